// VALUE<T>: a plain, non-owning pointer holder used to hand out references to objects that
// something else owns.
//
// Ownership: a VALUE never changes a reference count and never deletes; it must not outlive
// the object's owner. Copyability: a value; copies hold the same pointer.
// Threads: main thread only (see Object.h), like the pointee.
#pragma once

#include <type_traits>

#include "tools/Assert.h"
#include "tools/Null.h"

namespace DRAVIX {

// aPointer as a T*: converted as the language converts where U* becomes T* implicitly, otherwise
// with dynamic_cast. Null gives null; a non-null pointer that gives null fails the assertion
// "castedPointer != null" (an EXCEPTION, see Assert.h).
template <class T, class U>
T* ConvertRelated(U* aPointer) {
    if (aPointer == nullptr) return nullptr;
    T* castedPointer;
    if constexpr (std::is_convertible_v<U*, T*>) {
        castedPointer = aPointer;
    } else {
        castedPointer = dynamic_cast<T*>(aPointer);
    }
    DRAVIX_ASSERT(castedPointer != null);
    return castedPointer;
}

template <class T>
class VALUE {
public:
    VALUE() : mPointer(nullptr) {}
    VALUE(NULLTYPE) : mPointer(nullptr) {}
    VALUE(T* aPointer) : mPointer(aPointer) {}
    // Converts from a related type; a non-null source must convert to a non-null pointer.
    template <class U>
    VALUE(const VALUE<U>& aOther) : mPointer(ConvertRelated<T>(aOther.GetPointer())) {}

    T* operator->() const { return mPointer; }
    T& operator*() const { return *mPointer; }
    T* GetPointer() const { return mPointer; }

    bool operator==(NULLTYPE) const { return mPointer == nullptr; }
    bool operator==(const T* aPointer) const { return mPointer == aPointer; }

private:
    T* mPointer;
};

}  // namespace DRAVIX
