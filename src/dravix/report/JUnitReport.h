// The JUnit XML report of a command line, in the form that Jenkins, GitLab and junitparser read:
// <testsuites> holding one <testsuite> per "-Dravix" run (a folder, or a single document), one
// <testcase> per document named by its relative path (or its input name), with <failure> when
// the document has wrong cells and <error> when it has exceptions or could not be run; the
// message gives the counts or the reason, and the text names the annotated output.
//
// The XML is written by tinyxml2, which escapes the markup characters; names and messages are
// made valid UTF-8 without the characters XML 1.0 forbids first (ReportText.h), so no name or
// message can make the file unreadable. Plain functions; no state.
#pragma once

#include <string>

#include "dravix/run/RunReport.h"

namespace DRAVIX {

// The whole report.
std::string JUnitReportText(const RUNREPORT& aReport);

// Writes the report to aPath. False with aError (the system's reason) when it cannot be written.
bool WriteJUnitReport(const std::string& aPath, const RUNREPORT& aReport, std::string& aError);

}  // namespace DRAVIX
