// test.Sum: the sum of two numbers as a decision table, whose cells store and read symbols ("$total="
// in its sum? column, "$total" in an input): documents whose tables share what an earlier table
// found, such as a set-up document's.
#include "dravix/binding/Declaration.h"
#include "dravix/fixtures/DecisionFixture.h"

namespace SUITETEST {

class SUM : public DRAVIX::DECISIONFIXTURE {
public:
    BEGIN_FIT_DECLARATION(SUITETEST, SUM, DRAVIX::DECISIONFIXTURE)
    FIT_FIELD(int, x)
    FIT_FIELD(int, y)
    FIT_TEST(int, sum)
    END_FIT_DECLARATION()

    int sum() { return x + y; }
};

}  // namespace SUITETEST

static DRAVIX::REGISTERFIXTURECLASS<SUITETEST::SUM> registerSum("SUITETEST::SUM", "test.Sum");
