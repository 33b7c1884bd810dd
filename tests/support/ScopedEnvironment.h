// An environment variable set (or removed) for as long as an object lives, such as the trust
// store variables of the TLS tests.
//
// Not copyable. It changes the process environment, which every thread reads: a test that uses
// it must not run code on other threads that reads that variable at the same moment.
#pragma once

#include <optional>
#include <string>

namespace DRAVIX {
namespace TESTING {

class SCOPEDENVIRONMENT {
public:
    // Sets aName to aValue, or removes it when aValue is nullopt.
    SCOPEDENVIRONMENT(std::string aName, const std::optional<std::string>& aValue);
    // Gives the variable back the value it had, or removes it when it had none.
    ~SCOPEDENVIRONMENT();
    SCOPEDENVIRONMENT(const SCOPEDENVIRONMENT&) = delete;
    SCOPEDENVIRONMENT& operator=(const SCOPEDENVIRONMENT&) = delete;

private:
    std::string name;
    std::optional<std::string> oldValue;
};

}  // namespace TESTING
}  // namespace DRAVIX
