/*
 * Exercises the counted object model end to end: PTR holders share a count kept in the object,
 * while VALUE only points at one. Test objects report their destruction through an int owned by
 * the test, which stays readable after the object is gone. The allocation hooks defined here add
 * to running totals, so a test must compare differences between two readings, not absolute values.
 * The remaining tests pin down exception and failure types and the exact texts that assertions
 * produce.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "support/CatchException.h"
#include "support/StringForms.h"
#include "tools/Assert.h"
#include "tools/Failure.h"
#include "tools/Ptr.h"
#include "tools/RefCounted.h"
#include "tools/Value.h"

using namespace DRAVIX;
using DRAVIX::TESTING::CatchException;
using DRAVIX::TESTING::Text;

// This test program supplies its own allocation hooks, as a host program may: they count the
// calls and fill new storage with a pattern, so that missing zero-filling shows.
namespace {
long gAllocations = 0;
long gReleases = 0;
}  // namespace

namespace DRAVIX {
// The count rises even when malloc fails, and the null result is passed on unfilled. With the 0xAB
// pattern, an int that nobody clears reads as 0xABABABAB instead of an accidental 0.
ALLOCATEFUNCTION AllocateHook() {
    return [](size_t aByteCount) -> void* {
        ++gAllocations;
        void* storage = std::malloc(aByteCount);
        if (storage != nullptr) std::memset(storage, 0xAB, aByteCount);
        return storage;
    };
}
// Storage comes from malloc in AllocateHook, so it has to go back through free; change the two
// hooks together.
RELEASEFUNCTION ReleaseHook() {
    return [](void* aStorage) {
        ++gReleases;
        std::free(aStorage);
    };
}
}  // namespace DRAVIX

namespace {

// The int behind destroyed must outlive the object, since the destructor writes to it. The child
// member lets one object be the sole holder of another.
struct COUNTED : public REFCOUNTED {
    explicit COUNTED(int* aDestroyed = nullptr) : destroyed(aDestroyed) {}
    // This body runs before the child member is released, so a parent is counted before a child
    // that it alone holds.
    ~COUNTED() override {
        if (destroyed != nullptr) ++*destroyed;
    }
    int* destroyed;
    PTR<COUNTED> child;
};

struct DERIVED : public COUNTED {
    using COUNTED::COUNTED;
};

// An OBJECT without the REFCOUNTED base, so it has no count for PTR to use.
struct PLAIN : public virtual OBJECT {};

TEST(Ptr, CountsHoldersAndDeletesWithTheLast) {
    int destroyed = 0;
    COUNTED* object = new COUNTED(&destroyed);
    // A new object starts with no holder; until a PTR takes it, nothing would delete it.
    EXPECT_EQ(object->GetReferenceCount(), 0);
    {
        PTR<COUNTED> first = object;
        EXPECT_EQ(object->GetReferenceCount(), 1);
        {
            PTR<COUNTED> second(first);
            EXPECT_EQ(object->GetReferenceCount(), 2);
        }
        EXPECT_EQ(object->GetReferenceCount(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    // The object is gone here and the raw pointer dangles, so the test reads just the counter.
    EXPECT_EQ(destroyed, 1);
}

// The pointer is the sole holder, so releasing the old object before taking the new one would drop
// the count from 1 to 0 and delete the object being assigned.
TEST(Ptr, SelfAssignmentKeepsTheCount) {
    int destroyed = 0;
    PTR<COUNTED> pointer = new COUNTED(&destroyed);
    PTR<COUNTED>& alias = pointer;
    pointer = alias;
    pointer = pointer.GetPointer();
    EXPECT_EQ(pointer->GetReferenceCount(), 1);
    EXPECT_EQ(destroyed, 0);
}

TEST(Ptr, AssigningAnObjectOwnedOnlyByTheOldOneKeepsItAlive) {
    int destroyed = 0;
    PTR<COUNTED> pointer = new COUNTED(&destroyed);
    pointer->child = new COUNTED(&destroyed);
    // The right-hand side lives inside the object that this assignment frees. The child must
    // therefore gain its new holder first: its count goes from 1 to 2, then back to 1 as the
    // parent dies.
    pointer = pointer->child;  // the parent dies, the child it held must survive
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(pointer->GetReferenceCount(), 1);
    pointer = null;
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(pointer == null);
}

TEST(Ptr, ConvertsBetweenRelatedTypes) {
    int destroyed = 0;
    PTR<DERIVED> derived = new DERIVED(&destroyed);
    PTR<COUNTED> base = derived;
    PTR<OBJECT> root = base;
    EXPECT_EQ(derived->GetReferenceCount(), 3);
    // Going from OBJECT down to DERIVED depends on the object's real type, which is DERIVED here,
    // so it succeeds.
    PTR<DERIVED> back = root;
    EXPECT_TRUE(back == derived.GetPointer());
    PTR<COUNTED> other = new COUNTED(&destroyed);
    auto caught = CatchException([&] { PTR<DERIVED> wrong = other; });
    // Finding the text at position 0 makes this a prefix test; the line number and file that
    // follow may change freely.
    EXPECT_EQ(caught.reason.rfind(L"AssertIsTrue failed:  castedPointer != null, line ", 0), 0u);
    // A conversion that throws must not leave a reference behind, or the object would never be
    // deleted.
    EXPECT_EQ(other->GetReferenceCount(), 1);
}

TEST(Ptr, Failures) {
    struct Case {
        std::function<void()> action;
        const wchar_t* reason;
    };
    PTR<COUNTED> empty;
    const Case cases[] = {
        {[] { PTR<COUNTED> p(1); }, L"Expected a null pointer for PTR<T>(unsigned int)"},
        {[] { PTR<COUNTED> p(7u); }, L"Expected a null pointer for PTR<T>(unsigned int)"},
        {[&] { empty->GetReferenceCount(); }, L"Null pointer detected in PTR::operator->"},
        {[&] { (*empty).GetReferenceCount(); }, L"Null pointer detected in PTR::operator*"},
        {[] { safe_dynamic_cast<DERIVED>(static_cast<COUNTED*>(nullptr)); },
         L"Null pointer exception in safe_dynamic_cast"},
        {[] {
             COUNTED object;
             safe_dynamic_cast<DERIVED>(&object);
         },
         L"dynamic_cast failed to relate INTYPE to OUTTYPE"},
    };
    for (const Case& c : cases) {
        auto caught = CatchException(c.action);
        EXPECT_TRUE(caught.thrown);
        EXPECT_EQ(caught.reason, c.reason);
    }
    PTR<COUNTED> zero(0);
    EXPECT_TRUE(zero == null);
}

TEST(Ptr, RejectsObjectsThatAreNotManaged) {
    PLAIN* plain = new PLAIN();
    auto caught = CatchException([&] { PTR<OBJECT> p = plain; });
    EXPECT_EQ(caught.reason.rfind(L"AssertIsTrue failed:  dynamic_cast<MANAGED*>(aPointer) != null", 0), 0u);
    // The PTR was never constructed, so the object still belongs to the test.
    delete plain;
}

TEST(Value, HoldsWithoutOwning) {
    int destroyed = 0;
    {
        DERIVED object(&destroyed);
        // The object is on the stack, so a holder that counted and deleted with the last reference
        // would destroy it wrongly; the count must stay 0.
        VALUE<DERIVED> value(&object);
        VALUE<COUNTED> base = value;
        EXPECT_EQ(base.GetPointer(), &object);
        EXPECT_EQ(object.GetReferenceCount(), 0);
        EXPECT_FALSE(base == null);
        VALUE<COUNTED> nothing = null;
        EXPECT_TRUE(nothing == null);
        COUNTED plain;
        VALUE<COUNTED> wrong(&plain);
        auto caught = CatchException([&] {
            VALUE<DERIVED> down = wrong;
            (void)down;
        });
        EXPECT_EQ(caught.reason.rfind(L"AssertIsTrue failed:  castedPointer != null", 0), 0u);
    }
    // The one destruction is the end of the scope. The second object, plain, was built without a
    // counter and adds nothing.
    EXPECT_EQ(destroyed, 1);
}

TEST(AllocationHooks, ObjectsAndArrayStorageGoThroughTheHooks) {
    long allocated = gAllocations;
    long released = gReleases;
    {
        PTR<COUNTED> pointer = new COUNTED();
        DYNARRAY<int> array;
        array.Extend(5);
        // The hook filled this storage with 0xAB, so zeros prove that Extend cleared the new
        // elements.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(array[i], 0);
        STRING text(L"x");
        EXPECT_EQ(gAllocations - allocated, 3);
    }
    EXPECT_EQ(gReleases - released, 3);
}

TEST(Object, ToStringShowsTheAddress) {
    PLAIN object;
    // Ample room: the 11 characters before the digits, up to 16 hex digits and the terminator make
    // 28.
    char expected[64];
    std::snprintf(expected, sizeof expected, "OBJECT @ 0x%lx", reinterpret_cast<unsigned long>(&object));
    EXPECT_EQ(Text(object.ToString()), Text(STRING(expected)));
}

TEST(Exception, NamesReasonsAndValues) {
    struct Case {
        EXCEPTION* exception;
        const char* name;
    };
    const Case cases[] = {
        {new EXCEPTION(L"r"), "EXCEPTION"},
        {new PARSEEXCEPTION(STRING("r"), 12), "PARSEEXCEPTION"},
        {new BOUNDSEXCEPTION(L"r", 4), "BOUNDSEXCEPTION"},
        {new IOEXCEPTION(STRING("r")), "IOEXCEPTION"},
        {new CLASSNOTFOUNDEXCEPTION(STRING("r")), "CLASSNOTFOUNDEXCEPTION"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.exception->GetName(), c.name);
        c.exception->SetReason(L"replaced");
        EXPECT_EQ(Text(c.exception->GetReason()), L"replaced");
        // Deleting through the base pointer relies on EXCEPTION having a virtual destructor.
        delete c.exception;
    }
    BOUNDSEXCEPTION bounds(STRING("x"));
    EXPECT_EQ(bounds.GetIndex(), 0);
    bounds.SetIndex(9);
    EXPECT_EQ(bounds.GetIndex(), 9);
    PARSEEXCEPTION parse(STRING("y"), 3);
    EXPECT_EQ(parse.GetErrorOffset(), 3);
}

TEST(Failure, IsSeparateFromException) {
    try {
        throw new FITFAILED();
    } catch (EXCEPTION* exception) {
        // The handler owns the thrown pointer and must delete it before FAIL, which returns from
        // the test.
        delete exception;
        FAIL() << "a FAILURE must not be caught as an EXCEPTION";
    } catch (FAILURE* failure) {
        EXPECT_EQ(Text(failure->GetReason()), L"Failed");
        delete failure;
    }
    FITASSERTIONFAILED assertion(STRING("x == 1"));
    EXPECT_EQ(Text(assertion.GetReason()), L"Assertion failed: x == 1");
}

TEST(Assert, IsTrueReportsExpressionLineAndFile) {
    auto caught = CatchException([] { AssertIsTrue(false, "x > 0", 12, "demo"); });
    EXPECT_EQ(caught.reason, L"AssertIsTrue failed:  x > 0, line 12, file: demo");
    EXPECT_FALSE(CatchException([] { AssertIsTrue(true, "x", 1, "f"); }).thrown);
    EXPECT_EQ(CatchException([] { AssertNotNull(nullptr); }).reason, L"AssertNotNull failed");
    // The value is 0 but its address is not null, which shows that the pointer is checked and not
    // what it points to.
    int value = 0;
    EXPECT_FALSE(CatchException([&] { AssertNotNull(&value); }).thrown);
}

TEST(AssertDeathTest, FatalAssertionNamesTheExpression) {
    // The expected text is a regular expression, so the plus is escaped; unescaped, " +" would
    // mean a run of blanks and miss the literal sign. The statement runs in a child process, so
    // the test program survives.
    EXPECT_DEATH(DRAVIX_FATAL_ASSERT(1 + 1 == 3), "Assertion `1 \\+ 1 == 3' failed");
}

}  // namespace
