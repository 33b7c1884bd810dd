// Small helpers for the cell-binding tests: running code that is expected to throw a
// framework exception and reading its reason as plain text.
#pragma once

#include <string>

#include "engine_test_helper.h"
#include "tools/Exception.h"
#include "tools/Failure.h"

namespace DRAVIX {
namespace TESTING {

// Runs aAction and returns the reason of the EXCEPTION it throws (deleting it), or
// "<no exception>" when it returns normally.
template <class ACTION>
std::string ReasonOf(ACTION aAction) {
    try {
        aAction();
    } catch (EXCEPTION* e) {
        std::string reason = Narrow(e->GetReason());
        delete e;
        return reason;
    }
    return "<no exception>";
}

// As ReasonOf, but also returns the exception's class name in aName.
template <class ACTION>
std::string ReasonOf(ACTION aAction, std::string& aName) {
    aName = "<none>";
    try {
        aAction();
    } catch (EXCEPTION* e) {
        aName = e->GetName();
        std::string reason = Narrow(e->GetReason());
        delete e;
        return reason;
    }
    return "<no exception>";
}

}  // namespace TESTING
}  // namespace DRAVIX
