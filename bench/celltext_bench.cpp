// Cell-text conversion (PARSE::HtmlToText) against the step-by-step conversion it replaced
// (tests/support/HtmlToTextReference.h), side by side in alternating rounds, so that the
// machine's other load falls on both alike:
//  - "tags 120 KB": a cell of 40,000 "<b>" tags, where the step-by-step conversion rebuilds
//    the rest of the text for each tag;
//  - "tagged N KB": tagged words with breaks and entities, at growing sizes, to show how each
//    conversion grows with the cell; the step-by-step one only up to a size it finishes in;
//  - "ordinary cell": a short cell with a few tags and references, converted a million times,
//    the case of every document.
// Reported per case: the best and the median of the rounds, and the ratio old / new. The
// few-megabyte cell is converted by the new code only (the old one would take hours); its
// old time is then given as the quadratic extrapolation from the largest size it did finish.
//
// Usage: celltext_bench [rounds, default 3]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dravix/document/Parse.h"
#include "support/HtmlToTextReference.h"

using namespace DRAVIX;

namespace {

using Clock = std::chrono::steady_clock;

struct TIMES {
    std::vector<double> rounds;
    double Best() const { return *std::min_element(rounds.begin(), rounds.end()); }
    double Median() const {
        std::vector<double> sorted = rounds;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

// Seconds for aRepeats conversions of aCell; the result's length is folded into aSink so the
// work cannot be left out.
template <typename CONVERT>
double Time(CONVERT aConvert, const STRING& aCell, int aRepeats, long& aSink) {
    Clock::time_point start = Clock::now();
    for (int i = 0; i < aRepeats; ++i) aSink += aConvert(aCell).Length();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::wstring Tags(size_t aLength) {
    std::wstring text;
    while (text.size() < aLength) text += L"<b>";
    return text;
}

std::wstring TaggedWords(size_t aLength) {
    std::wstring text;
    while (text.size() < aLength) text += L"<b>word</b> &amp; <i>more</i><br>\n";
    return text;
}

// Both conversions over aCell in alternating order, aRounds times; prints one line.
void Compare(const char* aName, const std::wstring& aCell, int aRepeats, int aRounds, long& aSink) {
    STRING cell(aCell.c_str());
    if (!PARSE::HtmlToText(cell).IsEqual(DRAVIX::TESTING::ReferenceHtmlToText(cell))) {
        std::fprintf(stderr, "%s: the conversions differ\n", aName);
        std::exit(1);
    }
    TIMES now;
    TIMES before;
    for (int round = 0; round < aRounds; ++round) {
        if (round % 2 == 0) {
            now.rounds.push_back(Time(PARSE::HtmlToText, cell, aRepeats, aSink));
            before.rounds.push_back(Time(DRAVIX::TESTING::ReferenceHtmlToText, cell, aRepeats, aSink));
        } else {
            before.rounds.push_back(Time(DRAVIX::TESTING::ReferenceHtmlToText, cell, aRepeats, aSink));
            now.rounds.push_back(Time(PARSE::HtmlToText, cell, aRepeats, aSink));
        }
    }
    std::printf(
        "%-22s x%-8d step-by-step best %10.6f s median %10.6f s | one pass best %10.6f s median %10.6f s"
        " | ratio %8.0f\n",
        aName, aRepeats, before.Best(), before.Median(), now.Best(), now.Median(), before.Median() / now.Median());
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    long sink = 0;
    std::printf("cell-text conversion, %d alternating rounds\n", rounds);
    Compare("ordinary cell", L" <b>Total</b>&nbsp;due: &lt;42&gt; &amp; \x201cmore\x201d<br>", 1000000, rounds, sink);
    double largestBefore = 0;
    size_t largestSize = 0;
    for (size_t kilobytes : {15, 30, 60}) {
        char name[32];
        std::snprintf(name, sizeof name, "tagged %zu KB", kilobytes);
        Compare(name, TaggedWords(kilobytes * 1000), 1, rounds, sink);
    }
    // The case that showed the fault, timed once more on its own for the extrapolation.
    Compare("tags 120 KB", Tags(120000), 1, rounds, sink);
    {
        STRING cell(TaggedWords(60000).c_str());
        largestBefore = Time(DRAVIX::TESTING::ReferenceHtmlToText, cell, 1, sink);
        largestSize = 60000;
    }
    STRING large(TaggedWords(4000000).c_str());
    TIMES now;
    for (int round = 0; round < rounds; ++round) now.rounds.push_back(Time(PARSE::HtmlToText, large, 1, sink));
    double factor = 4000000.0 / static_cast<double>(largestSize);
    std::printf(
        "%-22s x%-8d step-by-step (extrapolated) %10.0f s                 | one pass best %10.6f s median %10.6f s\n",
        "tagged 4 MB", 1, largestBefore * factor * factor, now.Best(), now.Median());
    return sink == 42 ? 2 : 0;
}
