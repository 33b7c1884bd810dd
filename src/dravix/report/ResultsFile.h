// The results file of a folder run, OUTDIR/dravix-results.json: every document of the run with its
// path (relative to the suite folder), outcome ("passed", "wrong", "exceptions", "failed run" or
// "skipped"), counts, seconds and tags, and the totals. It is what a later run reads back:
// --rerun-failed runs the documents that did not pass in it, --timings balances shards by its
// times.
//
// The JSON is written and read with nlohmann/json. Names and reasons are bytes, as the file system
// and the console give them; they are written as ReadableUtf8 makes them (ReportText.h), and a
// path read back is compared in that form. The file is replaced in one step, like an output.
// Plain functions; no state.
#pragma once

#include <map>
#include <string>

#include "dravix/run/RunReport.h"

namespace DRAVIX {

// The results file's name inside the output folder.
extern const char kResultsFileName[];

// One document of a results file read back.
struct PREVIOUSRESULT {
    std::string outcome;
    double seconds = 0;
    bool timed = false;  // the document ran, so its seconds mean something
    // The document's entry as it stands, for a run that carries it over unchanged.
    std::string entry;
};

// What a results file says, by the documents' paths (as ReadableUtf8 writes them).
typedef std::map<std::string, PREVIOUSRESULT> PREVIOUSRESULTS;

// The outcome of aDocument as the file writes it.
const char* OutcomeWord(const DOCUMENTRESULT& aDocument);

// The file's text for aSuite. aCarried are entries of an earlier file to list unchanged (the
// documents --rerun-failed did not run again), by path.
std::string ResultsFileText(const SUITERESULT& aSuite, const PREVIOUSRESULTS& aCarried = PREVIOUSRESULTS());

// Writes the file. False with aError (the system's reason) when it cannot be written.
bool WriteResultsFile(const std::string& aPath, const SUITERESULT& aSuite, const PREVIOUSRESULTS& aCarried,
                      std::string& aError);

// Reads a results file. False with aError ("No such file or directory", "not a results file: ...")
// when it cannot be read or is not one.
bool ReadResultsFile(const std::string& aPath, PREVIOUSRESULTS& aResults, std::string& aError);

}  // namespace DRAVIX
