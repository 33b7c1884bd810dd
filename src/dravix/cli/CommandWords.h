// The words of a command line, as the run has always read them from the process arguments.
//
// The arguments stand one after another with a blank between them, an argument that holds a
// blank and does not start with a double quote counting as quoted as a whole; then blanks outside
// double quotes separate the words, a double quote starts or ends a quoted stretch and is dropped,
// a doubled double quote inside one stands for one double quote, and empty words are dropped. So
// an argument with blanks stays one word, an empty argument vanishes, and quotes written into an
// argument (`"my file.html"`, as a script written for another shell passes it) are taken out,
// joining arguments up to the closing quote. The program path is word 0.
//
// A plain function; no state. Any thread.
#pragma once

#include <string>
#include <vector>

namespace DRAVIX {

std::vector<std::string> CommandWords(const std::vector<std::string>& aArguments);

}  // namespace DRAVIX
