// PTR<T>: the framework's owning, intrusive reference-counting pointer; `null` (Null.h), the
// typed "no object"; and safe_dynamic_cast, the down-cast that verifies its result.
//
// Ownership: a PTR holding an object contributes exactly 1 to the object's count (the object
// must be a MANAGED, normally a REFCOUNTED). The last PTR to let go deletes the object. The new
// object is always referenced before the old one is released, so assigning a PTR the object it
// already holds, or an object reachable only through the old one, never frees it early.
//
// Copyability: PTRs are values; copying shares the object and raises its count by 1. They live
// as members or locals and are never shared by pointer. Threads: main thread only (see
// Object.h); counts are not atomic.
#pragma once

#include <type_traits>
#include <typeinfo>

#include "tools/Assert.h"
#include "tools/Exception.h"
#include "tools/Null.h"
#include "tools/Object.h"
#include "tools/Value.h"

namespace DRAVIX {

template <class T>
class PTR : public virtual OBJECT {
public:
    // Holds nothing.
    PTR() : mPointer(nullptr) {}
    PTR(NULLTYPE) : mPointer(nullptr) {}
    // aValue must be 0 (an empty pointer); any other value throws EXCEPTION
    // "Expected a null pointer for PTR<T>(unsigned int)".
    PTR(unsigned int aValue) : mPointer(nullptr) { CheckZero(aValue); }
    PTR(int aValue) : mPointer(nullptr) { CheckZero(static_cast<unsigned int>(aValue)); }
    // Takes aPointer, which must be a MANAGED.
    PTR(T* aPointer) : mPointer(nullptr) { SetPointer(aPointer); }
    PTR(const PTR& aOther) : OBJECT(), mPointer(nullptr) { SetPointer(aOther.mPointer); }
    // Converts from a related type; a held object must convert to a non-null T*.
    template <class U>
    PTR(const PTR<U>& aOther) : mPointer(nullptr) {
        SetPointer(ConvertRelated<T>(aOther.GetPointer()));
    }

    virtual ~PTR() {
        if (mPointer != nullptr) {
            T* pointer = mPointer;
            mPointer = nullptr;
            AsManaged(pointer)->RemoveReference(true);
        }
    }

    PTR& operator=(const PTR& aOther) {
        SetPointer(aOther.mPointer);
        return *this;
    }
    PTR& operator=(T* aPointer) {
        SetPointer(aPointer);
        return *this;
    }
    PTR& operator=(NULLTYPE) {
        SetPointer(nullptr);
        return *this;
    }
    template <class U>
    PTR& operator=(const PTR<U>& aOther) {
        SetPointer(ConvertRelated<T>(aOther.GetPointer()));
        return *this;
    }

    // The object. On an empty pointer throws EXCEPTION "Null pointer detected in PTR::operator->".
    T* operator->() const {
        if (mPointer == nullptr) throw new EXCEPTION(L"Null pointer detected in PTR::operator->");
        return mPointer;
    }
    // The object. On an empty pointer throws EXCEPTION "Null pointer detected in PTR::operator*".
    T& operator*() const {
        if (mPointer == nullptr) throw new EXCEPTION(L"Null pointer detected in PTR::operator*");
        return *mPointer;
    }

    // The raw pointer (null when empty), without any check.
    T* GetPointer() const { return mPointer; }

    bool operator==(NULLTYPE) const { return mPointer == nullptr; }
    bool operator==(const T* aPointer) const { return mPointer == aPointer; }
    template <class U>
    bool operator==(const PTR<U>& aOther) const {
        return mPointer == aOther.GetPointer();
    }

private:
    static void CheckZero(unsigned int aValue) {
        if (aValue != 0) throw new EXCEPTION(L"Expected a null pointer for PTR<T>(unsigned int)");
    }

    static MANAGED* AsManaged(T* aPointer) {
        if constexpr (std::is_base_of_v<MANAGED, T>) {
            return aPointer;
        } else {
            return dynamic_cast<MANAGED*>(aPointer);
        }
    }

    // Takes aPointer in place of the held object: the new one is referenced before the old
    // one is released.
    void SetPointer(T* aPointer) {
        T* old = mPointer;
        if (aPointer == old) return;
        MANAGED* oldManaged = old != nullptr ? AsManaged(old) : nullptr;
        mPointer = nullptr;
        if (aPointer != nullptr) {
            MANAGED* managed = AsManaged(aPointer);
            AssertIsTrue(managed != nullptr, "dynamic_cast<MANAGED*>(aPointer) != null", __LINE__, __FILE__);
            // typeid(T) is known when compiling; comparing type_info objects at run time costs a
            // string comparison on every assignment.
            AssertIsTrue(!std::is_same_v<std::remove_cv_t<T>, MANAGED>, "typeid(T) != typeid(MANAGED)", __LINE__,
                         __FILE__);
            mPointer = aPointer;
            AssertNotNull(mPointer);
            managed->AddReference();
        }
        if (oldManaged != nullptr) oldManaged->RemoveReference(true);
    }

    T* mPointer;
};

// aPointer converted to OUTTYPE*. A null aPointer throws EXCEPTION "Null pointer exception in
// safe_dynamic_cast"; an object that is not an OUTTYPE throws EXCEPTION "dynamic_cast failed
// to relate INTYPE to OUTTYPE". Usage: FIXTURE* fixture = safe_dynamic_cast<FIXTURE>(object);
template <class OUTTYPE, class INTYPE>
OUTTYPE* safe_dynamic_cast(INTYPE* aPointer) {
    if (aPointer == nullptr) throw new EXCEPTION(L"Null pointer exception in safe_dynamic_cast");
    OUTTYPE* result = dynamic_cast<OUTTYPE*>(aPointer);
    if (result == nullptr) throw new EXCEPTION(L"dynamic_cast failed to relate INTYPE to OUTTYPE");
    return result;
}

template <class OUTTYPE, class INTYPE>
const OUTTYPE* safe_dynamic_cast(const INTYPE* aPointer) {
    return safe_dynamic_cast<OUTTYPE>(const_cast<INTYPE*>(aPointer));
}

}  // namespace DRAVIX
