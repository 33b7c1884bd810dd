// The tally and its text.
#include "dravix/engine/Counts.h"

namespace DRAVIX {

// The words never change with the numbers: a single exception reads "1 exceptions".
std::string TALLY::Text() const {
    return std::to_string(right) + " right, " + std::to_string(wrong) + " wrong, " + std::to_string(ignores) +
           " ignored, " + std::to_string(exceptions) + " exceptions";
}

TALLY& TALLY::operator+=(const TALLY& aOther) {
    right += aOther.right;
    wrong += aOther.wrong;
    ignores += aOther.ignores;
    exceptions += aOther.exceptions;
    return *this;
}

// Text reads the counters at the call, so a string taken earlier does not follow later marks.
STRING COUNTS::ToString() const {
    return STRING((Text() + "\n").c_str());
}

}  // namespace DRAVIX
