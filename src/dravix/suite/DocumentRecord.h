// The record a document's child process hands back to the folder run through a pipe: the
// counts, whether and why the document could not be run, and where its marks found something.
// Lines of text: "R W I E F N" (the four counts, 1 for a failed run, the number of findings in
// all), then the reason, then one finding a line; a backslash or a line feed inside a text is
// written "\\" or "\n".
//
// Plain functions; no state. Any thread.
#pragma once

#include <string>

#include "dravix/run/RunReport.h"

namespace DRAVIX {

std::string RecordOf(const DOCUMENTRESULT& aDocument);

// Reads aRecord into aDocument's counts, failure and findings. False when it is no complete record.
bool ReadRecord(const std::string& aRecord, DOCUMENTRESULT& aDocument);

}  // namespace DRAVIX
