// The fixtures of the test runner. Each exists to show one thing a folder run must cope with.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <signal.h>
#include <unistd.h>

#include "dravix/binding/Declaration.h"
#include "dravix/fixtures/ColumnFixture.h"

namespace SUITETEST {

// Adds two numbers: documents with right and wrong cells.
class ARITHMETIC : public DRAVIX::COLUMNFIXTURE {
public:
    BEGIN_FIT_DECLARATION(SUITETEST, ARITHMETIC, DRAVIX::COLUMNFIXTURE)
    FIT_FIELD(int, x)
    FIT_FIELD(int, y)
    FIT_TEST(int, sum)
    END_FIT_DECLARATION()

    int sum() { return x + y; }
};

// Counts its calls in static state that nothing resets: a second document that sees a count
// above 1 ran in a process an earlier document had used.
class CALLS : public DRAVIX::COLUMNFIXTURE {
public:
    BEGIN_FIT_DECLARATION(SUITETEST, CALLS, DRAVIX::COLUMNFIXTURE)
    FIT_TEST(int, count)
    END_FIT_DECLARATION()

    int count() { return ++calls; }
    inline static int calls = 0;
};

// A fixture with a fatal fault: its test aborts the process.
class CRASH : public DRAVIX::COLUMNFIXTURE {
public:
    BEGIN_FIT_DECLARATION(SUITETEST, CRASH, DRAVIX::COLUMNFIXTURE)
    FIT_TEST(bool, crash)
    END_FIT_DECLARATION()

    bool crash() {
        // What the document printed so far must still reach the console.
        printf("about to abort\n");
        fprintf(stderr, "crash: about to abort\n");
        abort();
    }
};

// A fixture that hangs: its test starts a helper process that sleeps, records the helper's
// process id in the file named in the pid cell, and then waits far longer than any test.
class HANG : public DRAVIX::COLUMNFIXTURE {
public:
    BEGIN_FIT_DECLARATION(SUITETEST, HANG, DRAVIX::COLUMNFIXTURE)
    FIT_FIELD(DRAVIX::STRING, pidFile)
    FIT_TEST(bool, hang)
    END_FIT_DECLARATION()

    bool hang() {
        pid_t helper = fork();
        if (helper == 0) {
            sleep(600);
            _exit(0);
        }
        DRAVIX::DYNARRAY<char> name;
        pidFile.ToNarrow(name);
        std::ofstream(&name[0]) << helper << "\n";
        sleep(600);
        return true;
    }
};

}  // namespace SUITETEST

static DRAVIX::REGISTERFIXTURECLASS<SUITETEST::ARITHMETIC> registerArithmetic("SUITETEST::ARITHMETIC",
                                                                              "test.Arithmetic");
static DRAVIX::REGISTERFIXTURECLASS<SUITETEST::CALLS> registerCalls("SUITETEST::CALLS", "test.Calls");
static DRAVIX::REGISTERFIXTURECLASS<SUITETEST::CRASH> registerCrash("SUITETEST::CRASH", "test.Crash");
static DRAVIX::REGISTERFIXTURECLASS<SUITETEST::HANG> registerHang("SUITETEST::HANG", "test.Hang");
