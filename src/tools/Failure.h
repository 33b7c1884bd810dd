// The FAILURE family: test failures raised by fixture code. It is separate from EXCEPTION
// (not derived from it); handlers that must see both catch FAILURE* and EXCEPTION* apart.
//
// Ownership: thrown as pointers created with new, deleted by the consuming handler, like
// EXCEPTION. Copyability: copies copy the reason. Threads: main thread only (see Object.h).
#pragma once

#include "tools/Object.h"
#include "tools/String.h"

namespace DRAVIX {

class FAILURE : public virtual OBJECT {
public:
    explicit FAILURE(const STRING& aReason);
    virtual ~FAILURE();
    virtual STRING& GetReason();

private:
    STRING mReason;
};

// Reason "Failed", or "Failed: " followed by the given detail.
class FITFAILED : public FAILURE {
public:
    FITFAILED();
    explicit FITFAILED(const STRING& aDetail);
};

// Reason "Assertion failed", or "Assertion failed: " followed by the given detail.
class FITASSERTIONFAILED : public FAILURE {
public:
    FITASSERTIONFAILED();
    explicit FITASSERTIONFAILED(const STRING& aDetail);
};

}  // namespace DRAVIX
