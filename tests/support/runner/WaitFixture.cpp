// A fixture that takes as long as its document says: suites of documents that wait for known
// times, for the tests of how shards are balanced by time.
#include <chrono>
#include <thread>

#include "dravix/binding/Declaration.h"
#include "dravix/fixtures/ColumnFixture.h"

namespace SUITETEST {

// Waits the milliseconds of its row, then is done.
class WAIT : public DRAVIX::COLUMNFIXTURE {
public:
    BEGIN_FIT_DECLARATION(SUITETEST, WAIT, DRAVIX::COLUMNFIXTURE)
    FIT_FIELD(int, milliseconds)
    FIT_TEST(bool, done)
    END_FIT_DECLARATION()

    bool done() {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return true;
    }
};

}  // namespace SUITETEST

static DRAVIX::REGISTERFIXTURECLASS<SUITETEST::WAIT> registerWait("SUITETEST::WAIT", "test.Wait");
