// Test support: runs a callable that is expected to throw a framework exception pointer, takes
// ownership of what it throws and reports the reason and (for bounds exceptions) the index.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tools/Exception.h"

namespace DRAVIX::testing {

struct CaughtException {
    bool thrown = false;
    std::string name;
    std::wstring reason;
    int index = 0;
};

inline CaughtException CatchException(const std::function<void()>& aAction) {
    CaughtException caught;
    try {
        aAction();
    } catch (EXCEPTION* exception) {
        caught.thrown = true;
        caught.name = exception->GetName();
        caught.reason = exception->GetReason().GetBuffer();
        if (auto* bounds = dynamic_cast<BOUNDSEXCEPTION*>(exception)) caught.index = bounds->GetIndex();
        delete exception;
    }
    return caught;
}

inline std::wstring Text(const STRING& aString) { return std::wstring(aString.GetBuffer()); }

}  // namespace DRAVIX::testing
