/*
 * Turns the results of a run into a JUnit XML report and writes it to a path. The XML is streamed
 * through one printer: Text opens the root and calls Suite for each suite, which calls Case for
 * each of its documents. A start tag has to receive its attributes before any child or text
 * follows, so the totals are counted in a first pass over the documents and the elements are
 * written in a second.
 */
#include "dravix/report/JUnitReport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <tinyxml2.h>

#include "dravix/report/ReportText.h"
#include "dravix/run/OutputPath.h"
#include "tools/ReplacementFile.h"

namespace DRAVIX {

namespace {

// Rounds to three decimals, so 1.5 gives "1.500" and 0.0004 gives "0.000".
std::string Seconds(double aSeconds) {
    char text[32];
    snprintf(text, sizeof text, "%.3f", aSeconds);
    return text;
}

// The start of a run in UTC, as the JUnit format's timestamp (without a time zone) expects.
std::string Timestamp(int64_t aSeconds) {
    // A start of 0 gives "1970-01-01T00:00:00"; gmtime_r fills the local utc rather than a shared
    // static buffer.
    time_t seconds = static_cast<time_t>(aSeconds);
    struct tm utc;
    gmtime_r(&seconds, &utc);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    return text;
}

// Serves one report: the printer keeps all it has been given, so a second Text on the same object
// would append to the first.
class REPORTWRITER {
public:
    void Attribute(const char* aName, const std::string& aBytes) {
        printer.PushAttribute(aName, ReadableUtf8(aBytes).c_str());
    }
    // The cast picks one overload of PushAttribute exactly; where size_t is a different type from
    // uint64_t, the call could otherwise be ambiguous.
    void Attribute(const char* aName, size_t aCount) { printer.PushAttribute(aName, static_cast<uint64_t>(aCount)); }

    void Suite(const SUITERESULT& aSuite) {
        size_t failures = 0;
        size_t errors = 0;
        size_t skipped = 0;
        for (const DOCUMENTRESULT& document : aSuite.documents) {
            DOCUMENTRESULT::VERDICT verdict = document.Verdict();
            // Each comparison adds 0 or 1. Four documents that are passed, wrong, with exceptions
            // and a failed run give tests 4, failures 1, errors 2, skipped 0.
            failures += verdict == DOCUMENTRESULT::WRONG;
            errors += verdict == DOCUMENTRESULT::EXCEPTIONS || verdict == DOCUMENTRESULT::FAILEDRUN;
            skipped += verdict == DOCUMENTRESULT::SKIPPED;
        }
        printer.OpenElement("testsuite");
        Attribute("name", aSuite.name);
        Attribute("tests", aSuite.documents.size());
        Attribute("failures", failures);
        Attribute("errors", errors);
        Attribute("skipped", skipped);
        Attribute("time", Seconds(aSuite.seconds));
        Attribute("timestamp", Timestamp(aSuite.startTime));
        for (const DOCUMENTRESULT& document : aSuite.documents) {
            Case(aSuite, document);
        }
        printer.CloseElement();
    }

    // A passed document leaves its element without a child; any other verdict adds exactly one,
    // which is skipped, failure or error.
    void Case(const SUITERESULT& aSuite, const DOCUMENTRESULT& aDocument) {
        printer.OpenElement("testcase");
        Attribute("name", aDocument.name);
        Attribute("classname", aSuite.name);
        Attribute("time", Seconds(aDocument.seconds));
        DOCUMENTRESULT::VERDICT verdict = aDocument.Verdict();
        if (verdict == DOCUMENTRESULT::SKIPPED) {
            printer.OpenElement("skipped");
            Attribute("message", aDocument.reason);
            printer.CloseElement();
        } else if (verdict != DOCUMENTRESULT::PASSED) {
            printer.OpenElement(verdict == DOCUMENTRESULT::WRONG ? "failure" : "error");
            // A failed run is explained by its reason, the other two verdicts by their cell
            // counts.
            if (verdict == DOCUMENTRESULT::FAILEDRUN) {
                Attribute("message", "failed run: " + aDocument.reason);
                Attribute("type", "failed run");
            } else {
                Attribute("message", aDocument.counts.Text());
                Attribute("type", verdict == DOCUMENTRESULT::WRONG ? "wrong cells" : "exceptions");
            }
            // Where to look: each cell the marks found wrong (the first of them), and the annotated
            // document that shows them all.
            if (verdict != DOCUMENTRESULT::FAILEDRUN) {
                std::string text;
                for (const std::string& finding : FindingsText(aDocument)) {
                    text += finding + "\n";
                }
                std::string output = aSuite.folder ? JoinPath(aSuite.output, aDocument.output) : aDocument.output;
                // Comes after the message and type, because text closes the start tag and no
                // attribute can be added to it afterwards.
                printer.PushText(ReadableUtf8(text + "annotated document: " + output).c_str());
            }
            printer.CloseElement();
        }
        printer.CloseElement();
    }

    std::string Text(const RUNREPORT& aReport) {
        printer.PushDeclaration("xml version=\"1.0\" encoding=\"UTF-8\"");
        // Counted afresh over all suites, by the same rules as in Suite, since the root's
        // attributes are written before the first suite is visited.
        size_t tests = 0;
        size_t failures = 0;
        size_t errors = 0;
        size_t skipped = 0;
        double seconds = 0;
        for (const SUITERESULT& suite : aReport.suites) {
            for (const DOCUMENTRESULT& document : suite.documents) {
                DOCUMENTRESULT::VERDICT verdict = document.Verdict();
                ++tests;
                failures += verdict == DOCUMENTRESULT::WRONG;
                errors += verdict == DOCUMENTRESULT::EXCEPTIONS || verdict == DOCUMENTRESULT::FAILEDRUN;
                skipped += verdict == DOCUMENTRESULT::SKIPPED;
            }
            // Adds the suite's own time, not the sum of its documents' times.
            seconds += suite.seconds;
        }
        printer.OpenElement("testsuites");
        Attribute("name", "Dravix");
        Attribute("tests", tests);
        Attribute("failures", failures);
        Attribute("errors", errors);
        // Only a run with skipped documents says so, so that the report of every other run stays
        // as it always was.
        if (skipped > 0) {
            Attribute("skipped", skipped);
        }
        Attribute("time", Seconds(seconds));
        for (const SUITERESULT& suite : aReport.suites) {
            Suite(suite);
        }
        printer.CloseElement();
        // CStrSize includes the terminating null, which the subtraction keeps out of the string.
        return std::string(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
    }

private:
    tinyxml2::XMLPrinter printer;
};

}  // namespace

std::string JUnitReportText(const RUNREPORT& aReport) {
    REPORTWRITER writer;
    return writer.Text(aReport);
}

bool WriteJUnitReport(const std::string& aPath, const RUNREPORT& aReport, std::string& aError) {
    // Replaced in one step, so that a reader never finds half a report.
    if (!REPLACEMENTFILE::Replace(aPath.c_str(), JUnitReportText(aReport))) {
        // errno is read directly after the failed Replace, before another library call can
        // overwrite it. On success aError is left as it was.
        aError = strerror(errno);
        return false;
    }
    return true;
}

}  // namespace DRAVIX
