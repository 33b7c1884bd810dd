#include "tools/RefCounted.h"

namespace DRAVIX {

REFCOUNTED* REFCOUNTED::AddReference() {
    ++mReferenceCount;
    return this;
}

bool REFCOUNTED::RemoveReference(bool aDeleteWhenUnreferenced) {
    --mReferenceCount;
    if (mReferenceCount != 0) return false;
    if (aDeleteWhenUnreferenced) delete this;
    return true;
}

int REFCOUNTED::GetReferenceCount() const { return mReferenceCount; }

}  // namespace DRAVIX
