// The JUnit report names the cells a document's marks found wrong: the first of them, one a line,
// then how many more there were, then the annotated document.
#include <gtest/gtest.h>

#include "dravix/report/JUnitReport.h"

namespace DRAVIX {
namespace {

TEST(JUnitReport, AFailureNamesTheCellsAndHowManyMore) {
    RUNREPORT report;
    SUITERESULT suite;
    suite.name = "suite";
    suite.output = "out";
    suite.folder = true;
    DOCUMENTRESULT document;
    document.name = "a.html";
    document.output = "a.html";
    document.counts.wrong = 25;
    document.findings = {"table 1, row 3, column 2: expected 4, actual 5",
                         "table 2, row 1, column 1: <odd> & \"text\""};
    document.findingsTotal = 25;
    suite.documents.push_back(document);
    report.suites.push_back(suite);
    EXPECT_NE(std::string::npos, JUnitReportText(report).find(">table 1, row 3, column 2: expected 4, actual 5\n"
                                                              "table 2, row 1, column 1: &lt;odd&gt; &amp; \"text\"\n"
                                                              "... and 23 more\n"
                                                              "annotated document: out/a.html</failure>"))
        << JUnitReportText(report);
}

}  // namespace
}  // namespace DRAVIX
