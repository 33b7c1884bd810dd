// The usage texts a run prints when its command line names no run, in one place: the short line a
// "-Dravix" without its two names gets (from the command line, and from a FILERUNNER handed other
// than four arguments), and the long text of a command line that names no run at all. The help of
// the options is printed with the options (cli/Options.h). Main thread only (see Object.h).
#pragma once

#include "tools/String.h"

namespace DRAVIX {

// "usage:  <aProgram> -Dravix <input_file> <output_file>", without a line feed, on standard output.
void PrintShortUsage(const STRING& aProgram);

// The three lines of usage and description, with an empty line before and after, on standard
// output; aProgram is the program path as the process got it.
void PrintUsage(const char* aProgram);

}  // namespace DRAVIX
