// The summary page of a folder run, OUTDIR/dravix-summary.html: an HTML5 page (UTF-8) with the
// totals and the run date on top and one row per document: a link to its output document, its
// four counts, its run time and its outcome, the row coloured like the cells of a document
// (green when all is right, red for wrong cells, yellow for exceptions or a failed run).
//
// The times and the date are the only parts that differ from one run of the same suite to the
// next; they stand in <time> elements and in cells of class "time", so that a comparison can
// leave them out. Plain functions; no state.
#pragma once

#include <string>

#include "dravix/run/RunReport.h"

namespace DRAVIX {

// The page's file name inside the output folder.
extern const char kSummaryPageName[];

// The whole page for aSuite; aOutputFolder is where the documents' outputs are, to link only
// to outputs written by this run.
std::string SummaryPageText(const SUITERESULT& aSuite, const std::string& aOutputFolder);

// Writes the page to aPath. False with aError (the system's reason) when it cannot be written.
bool WriteSummaryPage(const std::string& aPath, const std::string& aOutputFolder, const SUITERESULT& aSuite,
                      std::string& aError);

}  // namespace DRAVIX
