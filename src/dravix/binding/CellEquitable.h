// CELLEQUITABLE<T>: the value-equality interface of field adapters that hold a T. A field
// adapter compares by value only with another adapter of the same T; IsEqualTo finds out
// through this interface whether both sides qualify and otherwise compares cell texts.
//
// Ownership: an interface without data; the adapter that implements it owns everything.
// Copying: nothing to copy. Threads: main thread only (see Object.h).
#pragma once

namespace DRAVIX {

template <class T>
class CELLEQUITABLE {
public:
    virtual ~CELLEQUITABLE() {}

    // Whether aOther holds a value equal to this one.
    // REQUIRES: aOther is a FITFIELD<T>; anything else raises the AssertNotNull EXCEPTION.
    virtual bool IsEqualValue(CELLEQUITABLE<T>* aOther) = 0;
};

}  // namespace DRAVIX
