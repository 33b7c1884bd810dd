// Running one document in this process, exactly as a "-Dravix <input> <output>" triple runs it:
// a FILERUNNER inside the guard that turns whatever escapes it into a printed line, the fixture
// statics reset after it, and the outcome (the counts, whether and why the document could not be
// run, how long it took) recorded for the counts line, the exit code and the reports. Main thread
// only.
#pragma once

#include <optional>
#include <string>

#include "dravix/run/FileRunner.h"
#include "dravix/run/RunOptions.h"
#include "dravix/run/RunReport.h"

namespace DRAVIX {

// A document whose tables run in another document's run (a set-up or tear-down document of a
// folder run): the path to read it from, and the name its lines carry (its path in the suite).
struct SECTIONFILE {
    std::string input;
    std::string name;

    bool Given() const { return !input.empty(); }
};

struct DOCUMENTREQUEST {
    // The program name, the input and the output as the command line gives them (bytes).
    std::string program;
    std::string input;
    std::string output;
    // The name the document's lines and results carry: its path in a folder run, the input as
    // given when empty. A Markdown document's console lines are located by it (CONSOLELOCATION).
    std::string name;
    // Whether the fixture classes' static state is reset after the run, for the next run in this
    // process.
    bool resetStaticsAfter = true;
    // Whether the process ends soon after the run: the document's tree is then left for the system
    // to take back with the whole process rather than released element by element.
    bool processEndsAfter = false;
    // The symbols the run starts with (--define): set in the top-level fixture's symbol store
    // before the first table, so every table of the run sees them.
    std::vector<SYMBOLDEFINITION> definitions{};
    // Whether every console line and finding of the run names the document ("<name>: ...", with
    // the source line where one is known), as in a folder run; otherwise only a Markdown
    // document's are, so that an HTML document's lines stay as they always were.
    bool located = false;
    // The set-up and tear-down documents of a folder run: their tables run in this run, before and
    // after the document's own, and are shown in its output as sections of their own. Not given
    // when the input is not part of a suite.
    SECTIONFILE setUp{};
    SECTIONFILE tearDown{};
};

// Runs the document and fills aDocument's counts, failure and time (not its name). Returns the
// runner's result, or nothing when an exception escaped the runner (its line is printed).
std::optional<RUNRESULT> RunDocument(const DOCUMENTREQUEST& aRequest, DOCUMENTRESULT& aDocument);

}  // namespace DRAVIX
