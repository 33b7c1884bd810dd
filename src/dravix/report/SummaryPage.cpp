#include "dravix/report/SummaryPage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

#include "dravix/document/MarkdownDocument.h"
#include "dravix/report/ReportText.h"
#include "dravix/run/OutputPath.h"
#include "tools/ReplacementFile.h"

namespace DRAVIX {

const char kSummaryPageName[] = "dravix-summary.html";

namespace {

const char kStyle[] =
    "body{font-family:\"DejaVu Sans\",\"Segoe UI\",Roboto,Helvetica,Arial,sans-serif;margin:0;color:#1f2328;"
    "background:#f6f8fa}\n"
    "header{background:#24292f;color:#fff;padding:18px 32px}\n"
    "header h1{margin:0;font-size:22px;font-weight:600}\n"
    "header p{margin:6px 0 0;color:#d0d7de;font-size:14px}\n"
    "main{padding:20px 32px 32px}\n"
    ".tiles{display:flex;flex-wrap:wrap;gap:12px;margin:0 0 20px;padding:0;list-style:none}\n"
    ".tiles li{background:#fff;border:1px solid #d0d7de;border-left-width:6px;border-radius:6px;"
    "padding:8px 16px;min-width:120px}\n"
    ".tiles b{display:block;font-size:26px}\n"
    ".tiles li.passed{border-left-color:#2da44e}.tiles li.wrong{border-left-color:#cf222e}"
    ".tiles li.error{border-left-color:#bf8700}.tiles li.counts{border-left-color:#57606a}\n"
    "table{border-collapse:collapse;width:100%;background:#fff;border:1px solid #d0d7de;font-size:14px}\n"
    "th,td{padding:7px 12px;border-bottom:1px solid #d0d7de;text-align:left;vertical-align:top}\n"
    "th{background:#eaeef2;font-weight:600}\n"
    "td.n,th.n{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}\n"
    "tr.passed td{background:#cfffcf}tr.wrong td{background:#ffcfcf}tr.error td{background:#ffffcf}\n"
    "td a{color:#0550ae}\n"
    ".outcome{white-space:nowrap;font-weight:600}\n"
    ".reason{font-weight:normal;white-space:normal;word-break:break-word}\n"
    "p.empty{color:#57606a}\n";

// The style of the rows and the tile of documents that were not run, added only to a page that
// has such rows, so that every other page stays as it always was.
const char kSkippedStyle[] =
    "tr.skipped td{background:#efefef;color:#57606a}.tiles li.skipped{border-left-color:#8c959f}\n";

// The style of the findings of Markdown documents, which name the lines of their sources, added
// only to a page that shows such lines.
const char kNotesStyle[] =
    "ul.where{margin:4px 0 0;padding-left:18px;font-weight:normal;font-family:\"DejaVu Sans Mono\",Consolas,"
    "monospace;font-size:12px;word-break:break-word}\n";

// How many of a document's findings the page shows; the JUnit report has all that were kept.
const size_t kFindingsShown = 10;

// Whether the page shows the findings of aDocument: those of a Markdown document name the lines of
// its source, for a reader to go to; the row of an HTML document stays as it always was.
bool ShowsFindings(const DOCUMENTRESULT& aDocument) {
    return !aDocument.findings.empty() && IsMarkdownName(aDocument.name);
}

const char* RowClass(DOCUMENTRESULT::VERDICT aVerdict) {
    switch (aVerdict) {
        case DOCUMENTRESULT::PASSED: return "passed";
        case DOCUMENTRESULT::WRONG: return "wrong";
        case DOCUMENTRESULT::SKIPPED: return "skipped";
        default: return "error";
    }
}

const char* OutcomeText(DOCUMENTRESULT::VERDICT aVerdict) {
    switch (aVerdict) {
        case DOCUMENTRESULT::PASSED: return "passed";
        case DOCUMENTRESULT::WRONG: return "wrong cells";
        case DOCUMENTRESULT::EXCEPTIONS: return "exceptions";
        case DOCUMENTRESULT::SKIPPED: return "not run";
        default: return "failed run";
    }
}

std::string Seconds(double aSeconds) {
    char text[32];
    snprintf(text, sizeof text, "%.3f", aSeconds);
    return text;
}

std::string Html(const std::string& aBytes) {
    return EscapeForHtml(ReadableUtf8(aBytes));
}

// Whether this run wrote a document at aPath: an output left from an earlier run is not linked,
// nor the empty file a run that crashed leaves. A second of slack covers file systems whose
// clock lags the one that timed the start.
bool WrittenSince(const std::string& aPath, int64_t aStartTime) {
    struct stat status;
    return stat(aPath.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
           static_cast<int64_t>(status.st_mtime) + 1 >= aStartTime;
}

std::string Tile(const char* aClass, int aCount, const char* aLabel) {
    return std::string("<li class=\"") + aClass + "\"><b>" + std::to_string(aCount) + "</b>" + aLabel + "</li>\n";
}

}  // namespace

std::string SummaryPageText(const SUITERESULT& aSuite, const std::string& aOutputFolder) {
    int verdicts[5] = {0, 0, 0, 0, 0};
    bool notes = false;
    for (const DOCUMENTRESULT& document : aSuite.documents) {
        ++verdicts[document.Verdict()];
        notes = notes || ShowsFindings(document);
    }
    TALLY totals = aSuite.Totals();

    time_t start = static_cast<time_t>(aSuite.startTime);
    struct tm local;
    localtime_r(&start, &local);
    char machineDate[64];
    char readableDate[64];
    strftime(machineDate, sizeof machineDate, "%Y-%m-%dT%H:%M:%S%z", &local);
    strftime(readableDate, sizeof readableDate, "%Y-%m-%d %H:%M:%S %z", &local);

    const std::string name = Html(aSuite.name);
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Dravix summary: " +
        name + "</title>\n<style>\n" + kStyle + (verdicts[DOCUMENTRESULT::SKIPPED] > 0 ? kSkippedStyle : "") +
        (notes ? kNotesStyle : "") +
        "</style>\n</head>\n<body>\n"
        "<header>\n<h1>Dravix summary: " +
        name +
        "</h1>\n"
        "<p>Run on <time datetime=\"" +
        machineDate + "\">" + readableDate + "</time>; " + std::to_string(aSuite.documents.size()) +
        (aSuite.documents.size() == 1 ? " document" : " documents") + " in <span class=\"time\">" +
        Seconds(aSuite.seconds) +
        "</span> s</p>\n</header>\n<main>\n"
        "<ul class=\"tiles\">\n" +
        Tile("passed", verdicts[DOCUMENTRESULT::PASSED], "passed") +
        Tile("wrong", verdicts[DOCUMENTRESULT::WRONG], "with wrong cells") +
        Tile("error", verdicts[DOCUMENTRESULT::EXCEPTIONS], "with exceptions") +
        Tile("error", verdicts[DOCUMENTRESULT::FAILEDRUN], "failed runs") +
        (verdicts[DOCUMENTRESULT::SKIPPED] > 0 ? Tile("skipped", verdicts[DOCUMENTRESULT::SKIPPED], "not run") : "") +
        "<li class=\"counts\"><b>" + std::to_string(totals.right) + " / " + std::to_string(totals.wrong) + " / " +
        std::to_string(totals.ignores) + " / " + std::to_string(totals.exceptions) +
        "</b>right / wrong / ignored / exceptions</li>\n</ul>\n";

    if (aSuite.documents.empty()) {
        page += "<p class=\"empty\">No documents were run.</p>\n";
    } else {
        page +=
            "<table>\n<thead><tr><th>Document</th><th>Outcome</th><th class=\"n\">Right</th>"
            "<th class=\"n\">Wrong</th><th class=\"n\">Ignored</th><th class=\"n\">Exceptions</th>"
            "<th class=\"n\">Time (s)</th></tr></thead>\n<tbody>\n";
        for (const DOCUMENTRESULT& document : aSuite.documents) {
            DOCUMENTRESULT::VERDICT verdict = document.Verdict();
            std::string nameCell = Html(document.name);
            std::string outputPath = JoinPath(aOutputFolder, document.output);
            if (!document.output.empty() && WrittenSince(outputPath, aSuite.startTime)) {
                nameCell = "<a href=\"" + EscapeForHtml(PercentEncodePath(document.output)) + "\">" + nameCell + "</a>";
            }
            std::string outcome = std::string("<span class=\"outcome\">") + OutcomeText(verdict) + "</span>";
            if (document.failedRun || document.skipped) {
                outcome += "<br><span class=\"reason\">" + Html(document.reason) + "</span>";
            }
            if (ShowsFindings(document)) {
                size_t shown = std::min(document.findings.size(), kFindingsShown);
                outcome += "<ul class=\"where\">";
                for (size_t i = 0; i < shown; ++i) {
                    outcome += "<li>" + Html(document.findings[i]) + "</li>";
                }
                if (shown < document.findingsTotal) {
                    outcome += "<li>... and " + std::to_string(document.findingsTotal - shown) + " more</li>";
                }
                outcome += "</ul>";
            }
            page += std::string("<tr class=\"") + RowClass(verdict) + "\"><td>" + nameCell + "</td><td>" + outcome +
                    "</td><td class=\"n\">" + std::to_string(document.counts.right) + "</td><td class=\"n\">" +
                    std::to_string(document.counts.wrong) + "</td><td class=\"n\">" +
                    std::to_string(document.counts.ignores) + "</td><td class=\"n\">" +
                    std::to_string(document.counts.exceptions) + "</td><td class=\"n time\">" +
                    Seconds(document.seconds) + "</td></tr>\n";
        }
        page += "</tbody>\n</table>\n";
    }
    page += "</main>\n</body>\n</html>\n";
    return page;
}

bool WriteSummaryPage(const std::string& aPath, const std::string& aOutputFolder, const SUITERESULT& aSuite,
                      std::string& aError) {
    // Replaced in one step, so that a reader never finds half a report.
    if (!REPLACEMENTFILE::Replace(aPath.c_str(), SummaryPageText(aSuite, aOutputFolder))) {
        aError = strerror(errno);
        return false;
    }
    return true;
}

}  // namespace DRAVIX
