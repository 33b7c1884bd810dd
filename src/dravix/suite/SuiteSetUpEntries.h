// The entries of a folder run in the order they start and print: its documents with the SuiteSetUp
// and SuiteTearDown documents (SetUpDocuments.h) placed around them. A folder's SuiteSetUp comes
// right before the first entry below the folder and its SuiteTearDown right after the last, so that
// those of a folder inside it are nested within them; the documents below a folder lie together in
// the order of their paths, so each folder's entries stay one stretch of the list.
//
// A SuiteSetUp or SuiteTearDown runs as a document of its own (its line, its output, its row in
// the reports), but only for a folder below which a document is to start in this run: where every
// document is left out (by tags, by another shard, by --rerun-failed, by an earlier failure under
// --fail-fast) or cannot be run at all, neither is listed. A document below a SuiteSetUp awaits it,
// and a SuiteTearDown awaits every entry of its folder (SCHEDULEDDOCUMENT).
//
// A plain function; no state. Any thread.
#pragma once

#include <vector>

#include "dravix/suite/DocumentScheduler.h"
#include "dravix/suite/SuiteFolder.h"

namespace DRAVIX {

// The entries that run aDocuments, documents of aRun in the order of their paths, with aRun's
// SuiteSetUp and SuiteTearDown documents around them; aDocuments as they are when aRun has none.
std::vector<SCHEDULEDDOCUMENT> WithSuiteSetUps(const PLANNEDRUN& aRun, std::vector<SCHEDULEDDOCUMENT> aDocuments);

}  // namespace DRAVIX
