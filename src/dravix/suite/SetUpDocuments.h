// The set-up and tear-down documents of a suite folder: which documents they are, which documents
// each applies to, and the refusal of a folder that holds two of one kind.
//
// A document whose name without its extension is, in any letter case, "SetUp", "TearDown",
// "SuiteSetUp" or "SuiteTearDown" (SETUPDOCUMENT) never runs as a test of its own. A document's
// SetUp is the one of its own folder or, when that has none, of the nearest folder above it up to
// the suite folder; its TearDown is found the same way, on its own, so a folder may have one
// without the other. A SuiteSetUp or SuiteTearDown applies to every document below its folder, at
// any depth (the folder run places them, SuiteSetUpEntries.h).
//
// Plain functions over a planned run (SuiteFolder.h); no state. Any thread.
#pragma once

#include <string>

#include "dravix/suite/SuiteFolder.h"

namespace DRAVIX {

// Whether aPath, a document's path, names a set-up document; its role in aRole when it does.
bool SetUpRoleOf(const std::string& aPath, SETUPDOCUMENT::ROLE& aRole);

// Whether a document of aRole runs as a document of its own (a SuiteSetUp, a SuiteTearDown), with
// its line, its output and its entry in the reports, rather than in the runs of others.
bool RunsOnItsOwn(SETUPDOCUMENT::ROLE aRole);

// The role as a document of it is named: "SetUp", "TearDown", "SuiteSetUp", "SuiteTearDown".
const char* RoleName(SETUPDOCUMENT::ROLE aRole);

// The folder of aPath (relative to the suite folder) as the start of the paths below it: "" for
// the suite folder itself, else the folders with a "/" after each ("a/b/" for "a/b/c.html").
std::string SuiteFolderOf(const std::string& aPath);

// Moves the set-up documents out of aRun.documents into aRun.setUps, gives each document that is
// left its SetUp and TearDown, and notes in aRun.setUpProblem the first folder that has two
// documents of one role, naming both as the command line shows them. An entry that cannot be run
// at all (a pipe named SetUp.html) stays a document, so that its run reports why.
void SortOutSetUpDocuments(PLANNEDRUN& aRun);

// Whether the run of aDocument uses aSetUp: as its SetUp or TearDown, or as the SuiteSetUp or
// SuiteTearDown of a folder it lies in, so that a change of aSetUp changes what it does.
bool Uses(const SUITEDOCUMENT& aDocument, const SETUPDOCUMENT& aSetUp);

}  // namespace DRAVIX
