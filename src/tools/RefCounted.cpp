/*
 * Counts the holders of an object for PTR, which adds a reference on taking it and deletes it
 * through its last removal.
 */
#include "tools/RefCounted.h"

#include <climits>

#include "tools/Assert.h"

namespace DRAVIX {

REFCOUNTED::~REFCOUNTED() {
    DRAVIX_FATAL_ASSERT(mReferenceCount == 0 && "a REFCOUNTED object is destroyed while still referenced");
}

REFCOUNTED* REFCOUNTED::AddReference() {
    // Tested before the increment, because overflowing a signed int is undefined.
    DRAVIX_FATAL_ASSERT(mReferenceCount < INT_MAX && "a REFCOUNTED object's count would pass its maximum");
    ++mReferenceCount;
    return this;
}

bool REFCOUNTED::RemoveReference(bool aDeleteWhenUnreferenced) {
    DRAVIX_FATAL_ASSERT(mReferenceCount > 0 && "a REFCOUNTED object gives back a reference it does not hold");
    // Must precede the delete, whose destructor requires a count of 0.
    --mReferenceCount;
    if (mReferenceCount != 0) return false;
    if (aDeleteWhenUnreferenced) delete this;
    // Reads no member, since the object may already be gone.
    return true;
}

int REFCOUNTED::GetReferenceCount() const {
    return mReferenceCount;
}

}  // namespace DRAVIX
