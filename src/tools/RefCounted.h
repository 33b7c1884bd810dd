// REFCOUNTED implements MANAGED with a plain (non-atomic) reference count.
//
// Ownership: a new REFCOUNTED has count 0 and belongs to nobody until the first PTR takes it;
// every PTR holding it contributes exactly 1, and the last PTR to let go deletes it. Objects
// meant for PTR are never deleted directly by other code.
//
// Copyability: copying a REFCOUNTED subclass gives the copy a fresh count of 0; the count
// belongs to the object, not to its value. Thread rule: main thread only (the count is not
// atomic).
#pragma once

#include "tools/Object.h"

namespace DRAVIX {

class REFCOUNTED : public MANAGED, public virtual OBJECT {
public:
    REFCOUNTED() : mReferenceCount(0) {}
    REFCOUNTED(const REFCOUNTED&) : OBJECT(), MANAGED(), mReferenceCount(0) {}
    REFCOUNTED& operator=(const REFCOUNTED&) { return *this; }
    virtual ~REFCOUNTED() {}

    // Adds 1 to the count and returns the object.
    virtual REFCOUNTED* AddReference() override;

    // Subtracts 1; when the count reaches 0 deletes the object if aDeleteWhenUnreferenced
    // is true. Returns true exactly when the count reached 0.
    virtual bool RemoveReference(bool aDeleteWhenUnreferenced) override;

    virtual int GetReferenceCount() const;

private:
    int mReferenceCount;
};

}  // namespace DRAVIX
