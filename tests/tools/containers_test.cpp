#include <gtest/gtest.h>

#include "support/CatchException.h"
#include "support/StringForms.h"
#include "tools/DynArray.h"
#include "tools/RefCounted.h"
#include "tools/SLink.h"
#include "tools/String.h"

using namespace DRAVIX;
using DRAVIX::TESTING::CatchException;
using DRAVIX::TESTING::Text;

namespace {

DYNARRAY<int> ArrayOf(std::initializer_list<int> aValues) {
    DYNARRAY<int> array;
    for (int value : aValues) array.Add(value);
    return array;
}

std::vector<int> Contents(const DYNARRAY<int>& aArray) {
    std::vector<int> values;
    for (int i = 0; i < aArray.GetSize(); ++i) values.push_back(aArray[i]);
    return values;
}

// One refused call on an array of three elements. The index field holds the value the exception
// reports, which is not always a position: for Remove(1, 3) it is the count 3, and for Grow(0) the
// amount 0.
struct BoundsCase {
    const char* name;
    std::function<void(DYNARRAY<int>&)> action;
    const wchar_t* reason;
    int index;
};

class DynArrayBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(DynArrayBounds, ThrowsWithReasonAndValue) {
    DYNARRAY<int> array = ArrayOf({10, 20, 30});
    auto caught = CatchException([&] { GetParam().action(array); });
    // Stops here if nothing was thrown, since the fields compared below describe the exception.
    ASSERT_TRUE(caught.thrown);
    EXPECT_EQ(caught.name, "BOUNDSEXCEPTION");
    EXPECT_EQ(caught.reason, GetParam().reason);
    EXPECT_EQ(caught.index, GetParam().index);
    // A refused call must leave the array as it was, so the arguments have to be checked before
    // any element moves.
    EXPECT_EQ(Contents(array), (std::vector<int>{10, 20, 30}));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, DynArrayBounds,
    ::testing::Values(
        BoundsCase{"IndexPastEnd", [](DYNARRAY<int>& a) { a[3]; },
                   L"DYNARRAY<ANYTYPE>::operator[](int index):  Index out of bounds", 3},
        BoundsCase{"NegativeIndex", [](DYNARRAY<int>& a) { a[-1]; },
                   L"DYNARRAY<ANYTYPE>::operator[](int index):  Index out of bounds", -1},
        BoundsCase{"ConstIndex", [](DYNARRAY<int>& a) { static_cast<const DYNARRAY<int>&>(a)[7]; },
                   L"DYNARRAY<ANYTYPE>::operator[](int index) const:  Index out of bounds", 7},
        BoundsCase{"SetPastCount", [](DYNARRAY<int>& a) { a.Set(4, 1); },
                   L"DYNARRAY<ANYTYPE>::Set(int aIndex, ANYTYPE& aValue):  Index out of bounds", 4},
        BoundsCase{"InsertNegative", [](DYNARRAY<int>& a) { a.Insert(-2, 1); },
                   L"DYNARRAY<ANYTYPE>::Insert(int aIndex, ANYTYPE& aValue):  Index out of bounds", -2},
        BoundsCase{"RemoveAtCount", [](DYNARRAY<int>& a) { a.Remove(3, 1); },
                   L"DYNARRAY<ANYTYPE>::Remove(int aIndex, int aCountToRemove):  Index out of bounds", 3},
        BoundsCase{"RemoveZero", [](DYNARRAY<int>& a) { a.Remove(0, 0); }, L"Count to remove went out of bounds", 0},
        BoundsCase{"RemoveTooMany", [](DYNARRAY<int>& a) { a.Remove(1, 3); }, L"Count to remove went out of bounds", 3},
        BoundsCase{"GrowByZero", [](DYNARRAY<int>& a) { a.Grow(0); }, L"howMany <= 0", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DynArray, GrowthPolicyAddsTwiceTheCapacity) {
    DYNARRAY<int> array;
    std::vector<int> capacities;
    // A full array grows by twice its capacity: 16 + 32 = 48, 48 + 96 = 144, 144 + 288 = 432. The
    // 145th Add is the first that no longer fits in 144, hence the loop limit.
    for (int i = 0; i < 145; ++i) {
        array.Add(i);
        if (capacities.empty() || capacities.back() != array.GetCapacity()) capacities.push_back(array.GetCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{16, 48, 144, 432}));
    DYNARRAY<int> seventeen;
    for (int i = 0; i < 17; ++i) seventeen.Add(i);
    EXPECT_EQ(seventeen.GetCapacity(), 48);
}

// The contents go through {5}, {5, 7}, {4, 7}, {4, 6, 7} and {3, 4, 6, 7}. Set and Insert at an
// index equal to the count append instead of throwing.
TEST(DynArray, SetInsertRemoveEditInPlace) {
    DYNARRAY<int> array;
    array.Insert(0, 5);  // on an empty array: appends
    array.Set(1, 7);     // at count: appends
    array.Set(0, 4);
    array.Insert(1, 6);
    array.Insert(0, 3);
    EXPECT_EQ(Contents(array), (std::vector<int>{3, 4, 6, 7}));
    EXPECT_EQ(array.Remove(1, 2), 2);
    EXPECT_EQ(Contents(array), (std::vector<int>{3, 7}));
}

TEST(DynArray, ExtendCompactResetAndAssignment) {
    DYNARRAY<unsigned int> codes;
    EXPECT_EQ(codes.Extend(3), 3);
    EXPECT_EQ(codes.GetSize(), 3);
    EXPECT_EQ(codes[2], 0u);  // fresh storage is zero-filled
    codes[0] = 0x10041;       // a code point wider than 16 bits
    codes[1] = 0x42;
    DYNARRAY<unsigned short> narrow;
    narrow.Add(99);
    // The old 99 is dropped, and each element is narrowed on its own: 0x10041 keeps its low 16
    // bits, 0x0041.
    narrow = codes;  // converts by plain assignment
    ASSERT_EQ(narrow.GetSize(), 3);
    EXPECT_EQ(narrow[0], 0x0041);
    EXPECT_EQ(narrow[1], 0x42);
    // Compact cuts the capacity down to the size and keeps the elements; Reset gives up the
    // storage as well, leaving a null data pointer.
    codes.Compact();
    EXPECT_EQ(codes.GetCapacity(), 3);
    codes.Reset();
    EXPECT_EQ(codes.GetSize(), 0);
    EXPECT_EQ(codes.GetCapacity(), 0);
    EXPECT_EQ(codes.GetData(), nullptr);
}

TEST(DynArray, AddingAnOwnElementWhileGrowingKeepsItsValue) {
    DYNARRAY<STRING> strings;
    // Sixteen elements fill the first capacity step exactly, so the next Add has to move to new
    // storage.
    for (int i = 0; i < 16; ++i) strings.Add(STRING("s") + i);
    strings.Add(strings[3]);  // the argument lives in the storage that Add replaces
    // Here there is room, but the shift to the right overwrites slot 16 while the argument still
    // refers to it. The value must be saved before the elements move.
    strings.Insert(0, strings[16]);
    EXPECT_EQ(Text(strings[0]), L"s3");
    EXPECT_EQ(Text(strings[17]), L"s3");
    strings.Remove(0, 1);
    // Extend returns the number of slots added, not the new size, which is 18 here. Remove only
    // lowers the size, so slot 17 keeps "s3" and Extend brings it back into view.
    EXPECT_EQ(strings.Extend(1), 1);  // the reused slot still holds its earlier value
    EXPECT_EQ(Text(strings[17]), L"s3");
    DYNARRAY<STRING> copy(strings);
    strings[0] = "changed";
    EXPECT_EQ(Text(copy[0]), L"s0");
}

// The link to the next element is part of the object, through SLINK, so an ITEM can be in one list
// at a time. The counter is optional and must outlive the ITEM, because the destructor writes to
// it.
struct ITEM : public REFCOUNTED, public SLINK<ITEM> {
    explicit ITEM(int aId, int* aDestroyed = nullptr) : id(aId), destroyed(aDestroyed) {}
    ~ITEM() override {
        if (destroyed != nullptr) ++*destroyed;
    }
    int id;
    int* destroyed;
};

class SLinkListTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 5; ++i) list.AddTail(new ITEM(i, &destroyed));
    }
    // Runs while the counter still exists, which the ITEM destructors need. It frees only what is
    // linked at that moment; a test that takes elements out has to handle them itself.
    void TearDown() override { list.DeleteAll(); }
    std::vector<int> Ids() {
        std::vector<int> ids;
        for (ITEM* item = list.GetHead(); item != null; item = item->GetNext()) ids.push_back(item->id);
        return ids;
    }
    SLINKLIST<ITEM> list;
    int destroyed = 0;
};

TEST_F(SLinkListTest, WalksAndCounts) {
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.GetTail()->id, 4);
    // A negative index yields the head, whereas an index at or past the count throws if the list
    // has elements.
    EXPECT_EQ(list.Get(-3)->id, 0);
    EXPECT_EQ(list.Get(4)->id, 4);
    auto caught = CatchException([&] { list.Get(5); });
    EXPECT_EQ(caught.reason, L"SLINKLIST out of bounds.");
    EXPECT_EQ(caught.name, "BOUNDSEXCEPTION");
}

TEST_F(SLinkListTest, RemovesRunsAndSingleElements) {
    // Fetched before the removal, because afterwards the list no longer leads to these two
    // elements.
    ITEM* one = list.Get(1);
    ITEM* two = list.Get(2);
    list.Remove(1, 2);
    EXPECT_EQ(Ids(), (std::vector<int>{0, 3, 4}));
    ITEM* head = list.GetHead();
    list.Remove(head);
    EXPECT_EQ(head->GetNext(), nullptr);
    ITEM* tail = list.GetTail();
    list.Remove(tail);
    EXPECT_EQ(Ids(), (std::vector<int>{3}));
    // Linking both again also hands them back to TearDown for deletion.
    list.AddHead(head);
    list.AddTail(tail);
    EXPECT_EQ(Ids(), (std::vector<int>{0, 3, 4}));
    // Position 2 exists, but only one element is left from there, so a run of two is refused.
    auto caught = CatchException([&] { list.Remove(2, 2); });
    EXPECT_EQ(caught.reason, L"SLINKLIST out of bounds.");
    two->SetNext(nullptr);
    delete one;
    delete two;
}

TEST_F(SLinkListTest, RemoveAllKeepsElementsAndDeleteAllDestroysThem) {
    std::vector<ITEM*> items;
    for (ITEM* item = list.GetHead(); item != null; item = item->GetNext()) items.push_back(item);
    list.RemoveAll();
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(destroyed, 0);
    // RemoveAll destroyed nothing, so the saved pointers are still valid and are the only way back
    // to the elements.
    for (ITEM* item : items) list.AddTail(item);
    list.DeleteAll();
    EXPECT_EQ(destroyed, 5);
    EXPECT_EQ(list.GetCount(), 0);
}

// An empty list is more lenient than a filled one: Get returns null for an index that would throw
// there, and Remove does nothing.
TEST(SLinkList, EmptyListGetReturnsNull) {
    SLINKLIST<ITEM> list;
    EXPECT_EQ(list.Get(5), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
    list.Remove(0, 1);
    EXPECT_EQ(list.GetCount(), 0);
}

// Each statement runs in a child process that must die with the given text on its error output.
// GoogleTest runs suites whose names end in DeathTest before the others.
TEST(SLinkListDeathTest, NullElementIsFatal) {
    SLINKLIST<ITEM> list;
    EXPECT_DEATH(list.AddTail(nullptr), "aVal != null");
    EXPECT_DEATH(list.AddHead(nullptr), "aVal != null");
    EXPECT_DEATH(list.Remove(static_cast<ITEM*>(nullptr)), "aVal != null");
}

}  // namespace
