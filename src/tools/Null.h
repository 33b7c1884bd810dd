// NULLTYPE and its one constant `null`: the framework's typed "no object". PTR, VALUE and raw
// pointers compare equal to null exactly when they hold no object, and PTR and VALUE can be
// built from and assigned null. Included by Ptr.h; stands alone so that low-level headers can
// use it without the pointer templates.
//
// Copyability: a stateless marker; copies are interchangeable. Threads: immutable, safe from any
// thread.
#pragma once

namespace DRAVIX {

struct NULLTYPE {
    // Lets null stand wherever a raw pointer is expected (for example SetNext(null)).
    template <class T>
    constexpr operator T*() const {
        return nullptr;
    }
};

inline constexpr NULLTYPE null{};

// T is deduced with its qualifiers, so the pointer argument matches exactly and this
// comparison wins over the built-in one reached through the conversion above.
template <class T>
constexpr bool operator==(T* aPointer, NULLTYPE) {
    return aPointer == nullptr;
}

}  // namespace DRAVIX
