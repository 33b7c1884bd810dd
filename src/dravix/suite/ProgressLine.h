// PROGRESSLINE: the sign of life of a long folder run on a terminal, one line redrawn in place:
// "37/500 documents, 2 failed, 0:12 elapsed". It is shown only when standard error is a terminal,
// so a log or a pipe gets exactly the text it always got. Whatever else goes to the terminal while
// the line stands clears it first (Hide), and the next Update draws it again.
//
// Ownership: writes to standard error; the destructor takes the line away. Not copyable. Threads:
// the thread that runs the folder.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace DRAVIX {

class PROGRESSLINE {
public:
    // A line for a run of aTotal documents; shown only when standard error is a terminal.
    explicit PROGRESSLINE(size_t aTotal);
    PROGRESSLINE(const PROGRESSLINE&) = delete;
    PROGRESSLINE& operator=(const PROGRESSLINE&) = delete;
    ~PROGRESSLINE();

    // Draws the line with aDone documents done, aFailed of them failed.
    void Update(size_t aDone, size_t aFailed);
    // Takes the line away, before other text is written to the terminal.
    void Hide();

    // Whether the line is shown at all (standard error is a terminal).
    bool Shown() const { return shown; }

    // "m:ss" up to an hour, "h:mm:ss" from then on.
    static std::string Elapsed(std::chrono::seconds aSeconds);

private:
    const bool shown;
    const size_t total;
    const std::chrono::steady_clock::time_point start;
    bool drawn = false;
};

}  // namespace DRAVIX
