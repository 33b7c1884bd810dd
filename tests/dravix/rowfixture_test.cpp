// Row objects whose values cannot be read: a test that throws a framework EXCEPTION, a FAILURE
// or a std::exception becomes a mark in a paired row and "error" in grey in a surplus row, never
// a crash; "error" in an expected cell pairs with such a row.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "binding_document.h"
#include "dravix/Declaration.h"
#include "dravix/RowFixture.h"
#include "dravix/Runner.h"
#include "tools/Exception.h"
#include "tools/Failure.h"

namespace SAMPLES {

class READING : public DRAVIX::FIXTURE {
public:
    BEGIN_FIT_DECLARATION(SAMPLES, READING, DRAVIX::FIXTURE)
    FIT_FIELD(int, id)
    FIT_TEST(int, value)
    END_FIT_DECLARATION()

    int value() {
        if (id == 2) throw new DRAVIX::EXCEPTION(L"sensor 2 is broken");
        if (id == 3) throw new DRAVIX::FITFAILED(DRAVIX::STRING(L"sensor 3"));
        if (id == 4) throw std::runtime_error("sensor 4 is gone");
        return id * 10;
    }
};

// Readings 1 to 4.
class READINGS : public DRAVIX::ROWFIXTURE {
public:
    void Query(DRAVIX::DYNARRAY<DRAVIX::PTR<DRAVIX::FIXTURE>>& aRows) override {
        for (int id = 1; id <= 4; ++id) {
            READING* row = new READING();
            row->id = id;
            aRows.Add(DRAVIX::PTR<DRAVIX::FIXTURE>(row));
        }
    }
};

}  // namespace SAMPLES

namespace DRAVIX {
namespace {

using namespace TESTING;

REGISTERFIXTURECLASS<SAMPLES::READINGS> registerReadings("SAMPLES::READINGS", "samples.Readings");

std::string Labelled(const std::string& aText, const std::string& aLabel) {
    return "<td bgcolor=\"#ffcfcf\">" + aText + " <font size=-1 color=\"#c08080\"><i>" + aLabel + "</i></font></td>";
}

const std::string kForeign =
    "System generated exception or unknown user exception type (exceptions thrown from a FIXTURE class should "
    "extend DRAVIX::EXCEPTION.)";

TEST(RowFixture, ValuesThatCannotBeReadArePairedAndMarked) {
    RUNRESULT run = RunDocument(
        TableOf("samples.Readings", Cells({{"id", "value()"}, {"1", "10"}, {"2", "error"}, {"3", "error"}, {"4", "40"}})));
    EXPECT_EQ(TableOf("samples.Readings", {{Plain("id"), Plain("value()")},
                                           {Right("1"), Right("10")},
                                           {Right("2"), Right("error")},
                                           {Right("3"), Right("error")},
                                           // The value is read again to check it, and the throw is marked.
                                           {Right("4"), Error("40", kForeign + "  std::runtime_error:  sensor 4 is gone")}}),
              run.output);
    EXPECT_EQ(7, run.right);
    EXPECT_EQ(0, run.wrong);
    EXPECT_EQ(1, run.exceptions);
}

TEST(RowFixture, SurplusRowsShowValuesThatCannotBeReadAsErrors) {
    RUNRESULT run = RunDocument(TableOf("samples.Readings", Cells({{"id", "value()"}})));
    EXPECT_EQ(TableOf("samples.Readings", {{Plain("id"), Plain("value()")},
                                           {Labelled("1", "surplus"), Info("10")},
                                           {Labelled("2", "surplus"), Info("error")},
                                           {Labelled("3", "surplus"), Info("error")},
                                           {Labelled("4", "surplus"), Info("error")}}),
              run.output);
    EXPECT_EQ(0, run.right);
    EXPECT_EQ(4, run.wrong);
    EXPECT_EQ(0, run.exceptions);
}

}  // namespace
}  // namespace DRAVIX
