// The checks of REFCOUNTED's count: each broken rule ends the program with the rule on standard
// error, in every build; the rules that hold let the object live and die as before.
#include "tools/RefCounted.h"

#include <climits>

#include <gtest/gtest.h>

namespace DRAVIX {

// Reaches the count directly, so that the maximum can be tested without two thousand million
// calls.
class REFCOUNTEDCHECKS {
public:
    static void SetCount(REFCOUNTED& aObject, int aCount) { aObject.mReferenceCount = aCount; }
};

namespace {

class COUNTED : public REFCOUNTED {};

TEST(RefCountedChecksDeathTest, DestroyingAReferencedObjectEndsTheProgram) {
    // An object that a holder has referenced is deleted by other code: the holder would
    // later release freed memory.
    EXPECT_DEATH(
        {
            COUNTED* object = new COUNTED();
            object->AddReference();
            delete object;
        },
        "a REFCOUNTED object is destroyed while still referenced");
    EXPECT_DEATH(
        {
            COUNTED onStack;
            onStack.AddReference();
        },
        "a REFCOUNTED object is destroyed while still referenced");
}

TEST(RefCountedChecksDeathTest, GivingBackAReferenceNotHeldEndsTheProgram) {
    EXPECT_DEATH(
        {
            COUNTED object;
            object.RemoveReference(false);
        },
        "a REFCOUNTED object gives back a reference it does not hold");
    // One reference given back twice: the second would take the count below zero (or free the
    // object a second time).
    EXPECT_DEATH(
        {
            COUNTED object;
            object.AddReference();
            object.RemoveReference(false);
            object.RemoveReference(false);
        },
        "a REFCOUNTED object gives back a reference it does not hold");
}

TEST(RefCountedChecksDeathTest, PassingTheMaximumEndsTheProgram) {
    EXPECT_DEATH(
        {
            COUNTED object;
            REFCOUNTEDCHECKS::SetCount(object, INT_MAX);
            object.AddReference();
        },
        "a REFCOUNTED object's count would pass its maximum");
}

TEST(RefCountedChecks, CountsWithinTheRulesPass) {
    COUNTED object;
    REFCOUNTEDCHECKS::SetCount(object, INT_MAX - 1);
    EXPECT_EQ(&object, object.AddReference());
    EXPECT_EQ(INT_MAX, object.GetReferenceCount());
    REFCOUNTEDCHECKS::SetCount(object, 1);
    EXPECT_TRUE(object.RemoveReference(false));
    EXPECT_EQ(0, object.GetReferenceCount());
    // An object whose count went back to 0 without being deleted may be destroyed by its owner.
}

}  // namespace
}  // namespace DRAVIX
