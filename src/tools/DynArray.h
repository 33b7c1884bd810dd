// DYNARRAY<ANYTYPE>: the framework's growable array whose element access verifies the index.
//
// Ownership: the array owns its element storage from the first growth until Reset, Compact to
// zero or destruction. Storage comes from the allocation hooks (Object.h) and is zero-filled;
// for class types every allocated slot, used or not, holds a constructed element, and
// releasing the storage destroys all of them. Elements are copied by assignment.
//
// Growth: capacity runs 0, 16, 48, 144, 432... when elements are added one at a time; each
// growth adds twice the current capacity (see ComputeGrowth).
//
// Copyability: copying copies the elements; no two arrays share storage.
// Threads: main thread only (see Object.h).
#pragma once

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "tools/Object.h"

namespace DRAVIX {

// Throws a new BOUNDSEXCEPTION (Exception.h) with the given reason and index. Declared here
// so that the array does not depend on the exception classes, which are built on STRING.
[[noreturn]] void ThrowBoundsException(const wchar_t* aReason, int aIndex);

template <class ANYTYPE>
class DYNARRAY : public virtual OBJECT {
public:
    // Empty: capacity 0, count 0, no storage.
    DYNARRAY() : mCapacity(0), mCount(0), mElements(nullptr) {}

    // Copies every element of aOther.
    DYNARRAY(const DYNARRAY& aOther) : OBJECT(), mCapacity(0), mCount(0), mElements(nullptr) { AppendAll(aOther); }

    // Takes aOther's storage; aOther is left empty.
    DYNARRAY(DYNARRAY&& aOther)
    noexcept : OBJECT(), mCapacity(aOther.mCapacity), mCount(aOther.mCount), mElements(aOther.mElements) {
        aOther.mCapacity = 0;
        aOther.mCount = 0;
        aOther.mElements = nullptr;
    }

    virtual ~DYNARRAY() { DYNARRAY::Reset(); }

    // Number of elements in use.
    virtual int GetSize() const { return mCount; }

    // Appends aValue, first growing by ComputeGrowth(1) when full. aValue may be an element
    // of this array.
    virtual void Add(const ANYTYPE& aValue) {
        if (mCount == mCapacity) {
            ANYTYPE copy(aValue);
            Grow(ComputeGrowth(1));
            mElements[mCount++] = std::move(copy);
            return;
        }
        mElements[mCount++] = aValue;
    }

    // 0 <= aIndex < count replaces the element; aIndex == count appends.
    // Otherwise throws BOUNDSEXCEPTION with aIndex.
    virtual void Set(int aIndex, const ANYTYPE& aValue) {
        if (aIndex >= 0 && aIndex < mCount) {
            mElements[aIndex] = aValue;
        } else if (aIndex == mCount) {
            Add(aValue);
        } else {
            ThrowBoundsException(L"DYNARRAY<ANYTYPE>::Set(int aIndex, ANYTYPE& aValue):  Index out of bounds", aIndex);
        }
    }

    // 0 <= aIndex < count moves elements aIndex.. up by one and stores aValue at aIndex;
    // aIndex == count appends. Otherwise throws BOUNDSEXCEPTION with aIndex.
    virtual void Insert(int aIndex, const ANYTYPE& aValue) {
        if (aIndex == mCount) {
            Add(aValue);
            return;
        }
        if (aIndex < 0 || aIndex > mCount) {
            ThrowBoundsException(L"DYNARRAY<ANYTYPE>::Insert(int aIndex, ANYTYPE& aValue):  Index out of bounds",
                                 aIndex);
        }
        ANYTYPE copy(aValue);
        if (mCount == mCapacity) Grow(ComputeGrowth(1));
        for (int i = mCount; i > aIndex; --i) mElements[i] = std::move(mElements[i - 1]);
        mElements[aIndex] = std::move(copy);
        ++mCount;
    }

    // Removes aCountToRemove elements starting at aIndex, moving the rest down; returns
    // aCountToRemove. Slots beyond the new count keep their old values until reused.
    // REQUIRES: 0 <= aIndex < count, aCountToRemove >= 1, aIndex + aCountToRemove <= count;
    // otherwise throws BOUNDSEXCEPTION (with aIndex or aCountToRemove).
    virtual int Remove(int aIndex, int aCountToRemove) {
        if (aIndex < 0 || aIndex >= mCount) {
            ThrowBoundsException(L"DYNARRAY<ANYTYPE>::Remove(int aIndex, int aCountToRemove):  Index out of bounds",
                                 aIndex);
        }
        if (aCountToRemove < 1 || aCountToRemove > mCount - aIndex) {
            ThrowBoundsException(L"Count to remove went out of bounds", aCountToRemove);
        }
        // Copied rather than moved, so that the slots left beyond the new count keep their old
        // values for a later Extend, as they do for plain element types.
        for (int i = aIndex + aCountToRemove; i < mCount; ++i) {
            mElements[i - aCountToRemove] = mElements[i];
        }
        mCount -= aCountToRemove;
        return aCountToRemove;
    }

    // Releases the storage; capacity and count become 0.
    virtual void Reset() {
        ReleaseElements(mElements, mCapacity);
        mElements = nullptr;
        mCapacity = 0;
        mCount = 0;
    }

    // Count 0: Reset. Otherwise shrinks the storage to exactly count elements.
    virtual void Compact() {
        if (mCount == 0) {
            Reset();
            return;
        }
        if (mCapacity > mCount) Reallocate(mCount);
    }

    // Makes aCount more elements usable at the end, growing first when fewer than aCount
    // slots are free; returns aCount. The new elements hold whatever their slots hold: zero
    // or default values in fresh storage, earlier values in reused slots. A negative aCount
    // changes nothing.
    virtual int Extend(int aCount) {
        if (aCount <= 0) return aCount;
        int shortfall = mCount + aCount - mCapacity;
        if (shortfall > 0) Grow(ComputeGrowth(shortfall));
        mCount += aCount;
        return aCount;
    }

    // Adds aHowMany slots to the capacity: new storage, the elements copied over, the old
    // storage released. aHowMany below 1 throws BOUNDSEXCEPTION with "howMany <= 0".
    virtual void Grow(int aHowMany) {
        if (aHowMany < 1) ThrowBoundsException(L"howMany <= 0", aHowMany);
        Reallocate(mCapacity + aHowMany);
    }

    // The growth that leaves at least aNeeded free slots: starting from the capacity, doubles
    // (0 becomes 16) until growth - count >= aNeeded.
    virtual int ComputeGrowth(int aNeeded) {
        int growth = mCapacity;
        do {
            growth *= 2;
            if (growth == 0) growth = 16;
        } while (growth - mCount < aNeeded);
        return growth;
    }

    // Element at aIndex. REQUIRES: 0 <= aIndex < count, otherwise throws BOUNDSEXCEPTION.
    ANYTYPE& operator[](int aIndex) {
        if (aIndex < 0 || aIndex >= mCount) {
            ThrowBoundsException(L"DYNARRAY<ANYTYPE>::operator[](int index):  Index out of bounds", aIndex);
        }
        return mElements[aIndex];
    }
    const ANYTYPE& operator[](int aIndex) const {
        if (aIndex < 0 || aIndex >= mCount) {
            ThrowBoundsException(L"DYNARRAY<ANYTYPE>::operator[](int index) const:  Index out of bounds", aIndex);
        }
        return mElements[aIndex];
    }

    // Reset, then append every element of aOther, each converted by plain assignment (a
    // 32-bit code point assigned to a 16-bit character keeps the low 16 bits).
    DYNARRAY& operator=(const DYNARRAY& aOther) {
        if (&aOther != this) {
            Reset();
            AppendAll(aOther);
        }
        return *this;
    }
    template <class OTHERTYPE>
    DYNARRAY& operator=(const DYNARRAY<OTHERTYPE>& aOther) {
        Reset();
        AppendAll(aOther);
        return *this;
    }
    DYNARRAY& operator=(DYNARRAY&& aOther) noexcept {
        if (&aOther != this) {
            ReleaseElements(mElements, mCapacity);
            mCapacity = aOther.mCapacity;
            mCount = aOther.mCount;
            mElements = aOther.mElements;
            aOther.mCapacity = 0;
            aOther.mCount = 0;
            aOther.mElements = nullptr;
        }
        return *this;
    }

    // Number of allocated slots.
    int GetCapacity() const { return mCapacity; }

    // The element storage without index checks, for bulk copying: null while the capacity is
    // 0; valid until the array next grows, shrinks or is reset.
    ANYTYPE* GetData() { return mElements; }
    const ANYTYPE* GetData() const { return mElements; }

private:
    template <class OTHERTYPE>
    void AppendAll(const DYNARRAY<OTHERTYPE>& aOther) {
        int n = aOther.GetSize();
        if (mCount + n >= mCapacity) Grow(ComputeGrowth(mCount + n - mCapacity));
        const OTHERTYPE* source = aOther.GetData();
        for (int i = 0; i < n; ++i) mElements[mCount + i] = static_cast<ANYTYPE>(source[i]);
        mCount += n;
    }

    static ANYTYPE* AllocateElements(int aCapacity) {
        ANYTYPE* elements = static_cast<ANYTYPE*>(AllocateZeroed(sizeof(ANYTYPE) * static_cast<size_t>(aCapacity)));
        if constexpr (!std::is_trivially_default_constructible_v<ANYTYPE>) {
            for (int i = 0; i < aCapacity; ++i) ::new (static_cast<void*>(elements + i)) ANYTYPE();
        }
        return elements;
    }

    static void ReleaseElements(ANYTYPE* aElements, int aCapacity) {
        if (aElements == nullptr) return;
        if constexpr (!std::is_trivially_destructible_v<ANYTYPE>) {
            for (int i = 0; i < aCapacity; ++i) aElements[i].~ANYTYPE();
        }
        ReleaseStorage(aElements);
    }

    void Reallocate(int aNewCapacity) {
        ANYTYPE* elements = AllocateElements(aNewCapacity);
        if constexpr (std::is_trivially_copyable_v<ANYTYPE>) {
            if (mCount > 0) std::memcpy(static_cast<void*>(elements), mElements, sizeof(ANYTYPE) * mCount);
        } else {
            for (int i = 0; i < mCount; ++i) elements[i] = std::move(mElements[i]);
        }
        ReleaseElements(mElements, mCapacity);
        mElements = elements;
        mCapacity = aNewCapacity;
    }

    int mCapacity;
    int mCount;
    ANYTYPE* mElements;
};

}  // namespace DRAVIX
