// REFCOUNTED implements MANAGED with a plain (non-atomic) reference count.
//
// Ownership: a new REFCOUNTED has count 0 and belongs to nobody until the first PTR takes it;
// every PTR holding it contributes exactly 1, and the last PTR to let go deletes it. Objects
// meant for PTR are never deleted directly by other code. An object that lives as a member of
// another (a declared cell adapter) is kept from deletion by a reference its owner takes, and
// gives that reference back before it is destroyed.
//
// The count is checked, not assumed: it never passes its maximum, a reference is never given
// back that was not taken, and an object is destroyed only when nothing references it any
// more. A broken rule means memory is about to be freed twice or used after it was freed, so
// each check ends the program at once with the rule on standard error (DRAVIX_FATAL_ASSERT,
// which stays on in optimised builds). The checks cost one comparison each.
//
// Copyability: copying a REFCOUNTED subclass gives the copy a fresh count of 0; the count
// belongs to the object, not to its value. Threads: main thread only (see Object.h); the count
// is a plain integer.
#pragma once

#include "tools/Object.h"

namespace DRAVIX {

class REFCOUNTED : public MANAGED, public virtual OBJECT {
public:
    REFCOUNTED() : mReferenceCount(0) {}
    REFCOUNTED(const REFCOUNTED&) : OBJECT(), MANAGED(), mReferenceCount(0) {}
    REFCOUNTED& operator=(const REFCOUNTED&) { return *this; }
    // REQUIRES: the count is 0.
    virtual ~REFCOUNTED();

    // Adds 1 to the count and returns the object.
    // REQUIRES: the count is below the largest int.
    virtual REFCOUNTED* AddReference() override;

    // Subtracts 1; when the count reaches 0 deletes the object if aDeleteWhenUnreferenced
    // is true. Returns true exactly when the count reached 0.
    // REQUIRES: the count is above 0.
    virtual bool RemoveReference(bool aDeleteWhenUnreferenced) override;

    virtual int GetReferenceCount() const;

private:
    // The tests of the checks above, which must reach the count's maximum without two
    // thousand million calls.
    friend class REFCOUNTEDCHECKS;

    int mReferenceCount;
};

}  // namespace DRAVIX
