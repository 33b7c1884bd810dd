// SLINK<T> and SLINKLIST<T>: the framework's intrusive singly linked list. A class that is to
// be listed derives from SLINK of itself (class CELLADAPTER : public REFCOUNTED,
// public SLINK<CELLADAPTER>); the list threads its elements through their own next pointers.
//
// Ownership: a SLINKLIST owns nothing; elements belong to whoever created them, unless the
// holder calls DeleteAll. An element can be in at most one list at a time.
//
// Copyability: copying an SLINK copies its next pointer; copying an SLINKLIST copies its head
// pointer, so both copies see the same elements. Threads: main thread only (see Object.h).
#pragma once

#include "tools/Assert.h"
#include "tools/DynArray.h"
#include "tools/Null.h"
#include "tools/Object.h"

namespace DRAVIX {

template <class T>
class SLINK : public virtual OBJECT {
public:
    SLINK() : mNext(nullptr) {}
    virtual ~SLINK() {}

    virtual T* GetNext() { return mNext; }
    virtual const T* GetNext() const { return mNext; }
    virtual void SetNext(T* aNext) { mNext = aNext; }

private:
    T* mNext;
};

template <class T>
class SLINKLIST : public OBJECT {
public:
    SLINKLIST() : mHead(nullptr) {}
    virtual ~SLINKLIST() {}

    // The first element, or null for an empty list.
    virtual T* GetHead() { return mHead; }
    virtual const T* GetHead() const { return mHead; }

    // The element whose successor is null, found by walking; null for an empty list.
    virtual T* GetTail() {
        T* element = mHead;
        if (element == nullptr) return nullptr;
        while (element->GetNext() != nullptr) element = element->GetNext();
        return element;
    }
    virtual const T* GetTail() const { return const_cast<SLINKLIST*>(this)->GetTail(); }

    // Replaces the head pointer without touching any element.
    virtual void SetHead(T* aHead) { mHead = aHead; }

    // Number of elements, by walking.
    virtual int GetCount() const {
        int count = 0;
        for (const T* element = mHead; element != nullptr; element = element->GetNext()) ++count;
        return count;
    }

    // Walks aIndex links from the head (aIndex <= 0 gives the head). When the walk ends on
    // null, a non-empty list throws BOUNDSEXCEPTION "SLINKLIST out of bounds.", an empty list
    // returns null.
    virtual T* Get(int aIndex) {
        T* element = mHead;
        if (element == nullptr) return nullptr;
        for (int i = 0; i < aIndex && element != nullptr; ++i) element = element->GetNext();
        if (element == nullptr) ThrowBoundsException(L"SLINKLIST out of bounds.", 0);
        return element;
    }
    virtual const T* Get(int aIndex) const { return const_cast<SLINKLIST*>(this)->Get(aIndex); }

    // Unlinks the run of aCount consecutive elements starting at position aIndex, linking the
    // element before the run (or the head) to the element after it. The elements are not
    // deleted. Reaching the end of a non-empty list before the run is complete throws as Get.
    virtual void Remove(int aIndex, int aCount) {
        if (mHead == nullptr || aCount < 1) return;
        if (aIndex < 0) aIndex = 0;
        T* before = aIndex > 0 ? Get(aIndex - 1) : nullptr;
        T* last = before != nullptr ? before->GetNext() : mHead;
        if (last == nullptr) ThrowBoundsException(L"SLINKLIST out of bounds.", 0);
        for (int i = 1; i < aCount; ++i) {
            last = last->GetNext();
            if (last == nullptr) ThrowBoundsException(L"SLINKLIST out of bounds.", 0);
        }
        T* after = last->GetNext();
        if (before != nullptr) {
            before->SetNext(after);
        } else {
            mHead = after;
        }
    }

    // Unlinks the head repeatedly until the list is empty; no element is deleted.
    virtual void RemoveAll() {
        while (mHead != nullptr) Remove(mHead);
    }

    // Forgets the elements without touching them.
    virtual void Reset() { mHead = nullptr; }

    // Empties the list, then deletes every former element through its virtual destructor.
    virtual void DeleteAll() {
        T* element = mHead;
        mHead = nullptr;
        while (element != nullptr) {
            T* next = element->GetNext();
            delete element;
            element = next;
        }
    }

    // Unlinks aVal wherever it is in the list and sets its successor to null.
    // REQUIRES: aVal != null (fatal assertion).
    virtual void Remove(T* aVal) {
        DRAVIX_FATAL_ASSERT(aVal != null);
        if (mHead == aVal) {
            mHead = aVal->GetNext();
            aVal->SetNext(nullptr);
            return;
        }
        for (T* element = mHead; element != nullptr; element = element->GetNext()) {
            if (element->GetNext() == aVal) {
                element->SetNext(aVal->GetNext());
                aVal->SetNext(nullptr);
                return;
            }
        }
    }

    // Links aVal in front of the head. REQUIRES: aVal != null (fatal assertion).
    virtual void AddHead(T* aVal) {
        DRAVIX_FATAL_ASSERT(aVal != null);
        aVal->SetNext(mHead);
        mHead = aVal;
    }

    // Links aVal after the last element, or as the head of an empty list.
    // REQUIRES: aVal != null (fatal assertion).
    virtual void AddTail(T* aVal) {
        DRAVIX_FATAL_ASSERT(aVal != null);
        T* tail = GetTail();
        if (tail == nullptr) {
            mHead = aVal;
        } else {
            tail->SetNext(aVal);
        }
    }

private:
    T* mHead;
};

}  // namespace DRAVIX
