/*
 * Saves a variable's value on construction and puts it back on destruction, so objects for the
 * same name must end in reverse order.
 */
#include "support/ScopedEnvironment.h"

#include <cstdlib>
#include <utility>

namespace DRAVIX {
namespace TESTING {

SCOPEDENVIRONMENT::SCOPEDENVIRONMENT(std::string aName, const std::optional<std::string>& aValue)
    : name(std::move(aName)) {
    if (const char* old = std::getenv(name.c_str())) {
        // Copied now, because setenv may invalidate the pointer from getenv.
        oldValue = old;
    }
    if (aValue) {
        setenv(name.c_str(), aValue->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

SCOPEDENVIRONMENT::~SCOPEDENVIRONMENT() {
    if (oldValue) {
        setenv(name.c_str(), oldValue->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

}  // namespace TESTING
}  // namespace DRAVIX
