// RunGuarded: which handler each kind of throw reaches, and who deletes the thrown object when.
// The ASan build runs these with leak detection, so an object deleted twice or never fails
// there as well as in the counts below.
#include "tools/ThrownGuard.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace DRAVIX {
namespace {

// Both counts are raised by the destructors below and live as long as the program, so a test that
// reads them has to set them to zero first.
int gExceptionsDestroyed = 0;
int gFailuresDestroyed = 0;

// Stands two levels below EXCEPTION, so the count rises only if deleting through an EXCEPTION
// pointer reaches this destructor.
class COUNTEDEXCEPTION : public PARSEEXCEPTION {
public:
    COUNTEDEXCEPTION() : PARSEEXCEPTION(STRING(L"counted exception")) {}
    ~COUNTEDEXCEPTION() override { ++gExceptionsDestroyed; }
};

// Does the same for the FAILURE family, with a separate count so that a mix-up between the two
// would show.
class COUNTEDFAILURE : public FITFAILED {
public:
    COUNTEDFAILURE() : FITFAILED(STRING(L"counted failure")) {}
    ~COUNTEDFAILURE() override { ++gFailuresDestroyed; }
};

// What a guarded run saw: the handler that ran and the reason it was given.
struct SEEN {
    bool completed = false;
    std::string handler;
    std::wstring reason;
};

// Runs aThrow with all three handlers and records which one was called. The reasons are copied
// into SEEN, because the handlers own what they receive and let it be deleted when they are done.
SEEN Guard(void (*aThrow)()) {
    SEEN seen;
    seen.completed = RunGuarded(
        aThrow,
        [&](std::unique_ptr<EXCEPTION> e) {
            seen.handler = "exception";
            seen.reason = e != nullptr ? e->GetReason().GetBuffer() : L"<null>";
        },
        [&](std::unique_ptr<FAILURE> f) {
            seen.handler = "failure";
            seen.reason = f != nullptr ? f->GetReason().GetBuffer() : L"<null>";
        },
        [&] {
            seen.handler = "other";
            // The handler runs inside the catch clause: what was thrown can still be asked.
            try {
                // A bare throw with no exception being handled would end the program through
                // std::terminate, so this works only while RunGuarded still has the exception
                // active.
                throw;
            } catch (const std::exception& e) {
                std::string what = e.what();
                seen.reason = std::wstring(what.begin(), what.end());
            } catch (...) {
                seen.reason = L"?";
            }
        });
    return seen;
}

TEST(RunGuarded, EachKindReachesItsHandler) {
    // Handlers are chosen by the type of the thrown pointer, not by what it points to, so a null
    // pointer still reaches the handler of its family. Only the run that throws nothing counts as
    // completed, and it leaves the handler name empty.
    struct ROW {
        const char* name;
        void (*thrower)();
        bool completed;
        const char* handler;
        const wchar_t* reason;
    } rows[] = {
        {"nothing thrown", [] {}, true, "", L""},
        {"EXCEPTION", [] { throw new EXCEPTION(L"plain"); }, false, "exception", L"plain"},
        // A subclass is still the error family.
        {"BOUNDSEXCEPTION", [] { throw new BOUNDSEXCEPTION(L"bounds", 3); }, false, "exception", L"bounds"},
        {"null EXCEPTION", [] { throw static_cast<EXCEPTION*>(nullptr); }, false, "exception", L"<null>"},
        // A failure is not an EXCEPTION, whatever its subclass.
        {"FAILURE", [] { throw new FAILURE(STRING(L"failed")); }, false, "failure", L"failed"},
        {"FITASSERTIONFAILED", [] { throw new FITASSERTIONFAILED(); }, false, "failure", L"Assertion failed"},
        {"null FAILURE", [] { throw static_cast<FAILURE*>(nullptr); }, false, "failure", L"<null>"},
        {"std::exception", [] { throw std::out_of_range("vector"); }, false, "other", L"vector"},
        {"int", [] { throw 42; }, false, "other", L"?"},
        // A framework object thrown by value is not one of the framework's pointers.
        {"EXCEPTION by value", [] { throw EXCEPTION(L"value"); }, false, "other", L"?"},
    };
    for (const ROW& row : rows) {
        SEEN seen = Guard(row.thrower);
        EXPECT_EQ(row.completed, seen.completed) << row.name;
        EXPECT_EQ(row.handler, seen.handler) << row.name;
        EXPECT_EQ(std::wstring(row.reason), seen.reason) << row.name;
    }
}

TEST(RunGuarded, KeptObjectsAreDeletedOnceWhenTheHandlerReturns) {
    gExceptionsDestroyed = 0;
    gFailuresDestroyed = 0;
    // Starting at -1 tells a handler that never ran from one that ran and saw 0 deletions.
    int exceptionsDuringHandler = -1;
    int failuresDuringHandler = -1;
    // The unnamed parameter still owns the exception. The count read inside the handler must be 0
    // and the one after the call 1.
    RunGuarded([] { throw new COUNTEDEXCEPTION(); },
               [&](std::unique_ptr<EXCEPTION>) { exceptionsDuringHandler = gExceptionsDestroyed; },
               [](std::unique_ptr<FAILURE>) {}, [] {});
    RunGuarded([] { throw new COUNTEDFAILURE(); }, [](std::unique_ptr<EXCEPTION>) {},
               [&](std::unique_ptr<FAILURE>) { failuresDuringHandler = gFailuresDestroyed; }, [] {});
    EXPECT_EQ(0, exceptionsDuringHandler);
    EXPECT_EQ(0, failuresDuringHandler);
    EXPECT_EQ(1, gExceptionsDestroyed);
    EXPECT_EQ(1, gFailuresDestroyed);
}

TEST(RunGuarded, ReleasedObjectsBelongToTheirNewOwner) {
    gExceptionsDestroyed = 0;
    gFailuresDestroyed = 0;
    EXCEPTION* takenException = nullptr;
    FAILURE* takenFailure = nullptr;
    RunGuarded([] { throw new COUNTEDEXCEPTION(); },
               [&](std::unique_ptr<EXCEPTION> e) { takenException = e.release(); }, [](std::unique_ptr<FAILURE>) {},
               [] {});
    RunGuarded([] { throw new COUNTEDFAILURE(); }, [](std::unique_ptr<EXCEPTION>) {},
               [&](std::unique_ptr<FAILURE> f) { takenFailure = f.release(); }, [] {});
    EXPECT_EQ(0, gExceptionsDestroyed);
    EXPECT_EQ(0, gFailuresDestroyed);
    delete takenException;
    delete takenFailure;
    EXPECT_EQ(1, gExceptionsDestroyed);
    EXPECT_EQ(1, gFailuresDestroyed);
}

TEST(RunGuarded, AHandlerThatThrowsStillDeletesWhatItKept) {
    gExceptionsDestroyed = 0;
    EXCEPTION* escaped = nullptr;
    try {
        // Leaving the handler by a throw destroys its parameter, which deletes the first
        // exception. The new one must pass out of RunGuarded to the catch below, not into another
        // of its handlers.
        RunGuarded([] { throw new COUNTEDEXCEPTION(); },
                   [](std::unique_ptr<EXCEPTION>) { throw new EXCEPTION(L"from the handler"); },
                   [](std::unique_ptr<FAILURE>) {}, [] {});
    } catch (EXCEPTION* e) {
        escaped = e;
    }
    // An assertion that ends the test is needed here, because the next line reads through the
    // pointer.
    ASSERT_NE(nullptr, escaped);
    EXPECT_EQ(std::wstring(L"from the handler"), escaped->GetReason().GetBuffer());
    delete escaped;
    EXPECT_EQ(1, gExceptionsDestroyed);
}

TEST(RunGuarded, OneHandlerForAllKindsRunsAfterTheObjectIsGone) {
    gExceptionsDestroyed = 0;
    gFailuresDestroyed = 0;
    int handled = 0;
    int destroyedBeforeHandler = -1;
    // This form takes one handler without a parameter, so nobody can keep the object. It is
    // deleted before the handler runs, and the handler therefore already sees a count of 1.
    bool completed = RunGuarded([] { throw new COUNTEDEXCEPTION(); },
                                [&] {
                                    ++handled;
                                    destroyedBeforeHandler = gExceptionsDestroyed;
                                });
    EXPECT_FALSE(completed);
    EXPECT_EQ(1, destroyedBeforeHandler);
    completed = RunGuarded([] { throw new COUNTEDFAILURE(); },
                           [&] {
                               ++handled;
                               destroyedBeforeHandler = gFailuresDestroyed;
                           });
    EXPECT_FALSE(completed);
    EXPECT_EQ(1, destroyedBeforeHandler);
    EXPECT_FALSE(RunGuarded([] { throw std::runtime_error("product"); }, [&] { ++handled; }));
    EXPECT_FALSE(RunGuarded([] { throw static_cast<EXCEPTION*>(nullptr); }, [&] { ++handled; }));
    EXPECT_TRUE(RunGuarded([] {}, [&] { ++handled; }));
    // The four are the counted exception, the counted failure, the runtime_error and the null
    // pointer; the run that throws nothing must not call the handler. The last two throws leave
    // both destruction counts at 1.
    EXPECT_EQ(4, handled);
    EXPECT_EQ(1, gExceptionsDestroyed);
    EXPECT_EQ(1, gFailuresDestroyed);
}

}  // namespace
}  // namespace DRAVIX
