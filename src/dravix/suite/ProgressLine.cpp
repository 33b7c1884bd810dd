/*
 * Keeps one status line on standard error by clearing it and writing it again without a newline,
 * so the cursor stays on it. Update sets drawn, and Hide, which the destructor also calls, erases
 * the line only while drawn is set.
 */
#include "dravix/suite/ProgressLine.h"

#include <cstdio>
#include <unistd.h>

namespace DRAVIX {

namespace {

// Back to the start of the line, and the line cleared.
const char kClearLine[] = "\r\x1b[K";

}  // namespace

PROGRESSLINE::PROGRESSLINE(size_t aTotal)
    : shown(isatty(2) == 1), total(aTotal), start(std::chrono::steady_clock::now()) {}

PROGRESSLINE::~PROGRESSLINE() {
    Hide();
}

std::string PROGRESSLINE::Elapsed(std::chrono::seconds aSeconds) {
    long long seconds = aSeconds.count();
    char text[32];
    // So 3599 seconds give "59:59" and 3600 give "1:00:00"; the leading number is never padded,
    // the ones after it have two digits.
    if (seconds < 3600) {
        snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    } else {
        snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    }
    return text;
}

void PROGRESSLINE::Update(size_t aDone, size_t aFailed) {
    if (!shown) {
        return;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    fprintf(stderr, "%s%zu/%zu documents, %zu failed, %s elapsed", kClearLine, aDone, total, aFailed,
            Elapsed(elapsed).c_str());
    fflush(stderr);
    drawn = true;
}

void PROGRESSLINE::Hide() {
    if (drawn) {
        fputs(kClearLine, stderr);
        fflush(stderr);
        drawn = false;
    }
}

}  // namespace DRAVIX
