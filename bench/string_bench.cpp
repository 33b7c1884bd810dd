// Throughput of the STRING operations that dominate a run: appending one character at a
// time, searching, replacing and lower-casing a large document. Figures are in MB/s, where
// one MB is a million characters (one character per byte of a windows-1252 document).
//
// Two figures are printed per operation: the first round, which pays for touching fresh memory
// (page faults, which are very expensive on some virtual machines), and the best of the
// following rounds, which shows the cost of the string code itself. For the second figure the
// C library is told to keep freed large blocks in the heap, so that later rounds can reuse
// memory that is already mapped instead of mapping and faulting in new memory each time.
// Times are the thread's CPU time (user and system), so that other processes competing for
// the machine's cores do not distort the figures.
#include <malloc.h>

#include <time.h>

#include <cstdio>
#include <functional>

#include "tools/String.h"

using namespace DRAVIX;

namespace {

const int kCharacters = 10 * 1000 * 1000;
const int kRounds = 5;

double ThreadSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct TIMING {
    double first;
    double best;
};

TIMING Measure(const std::function<void()>& aAction) {
    TIMING timing{0, 1e30};
    for (int round = 0; round < kRounds; ++round) {
        double start = ThreadSeconds();
        aAction();
        double elapsed = ThreadSeconds() - start;
        if (round == 0) {
            timing.first = elapsed;
        } else if (elapsed < timing.best) {
            timing.best = elapsed;
        }
    }
    return timing;
}

void Report(const char* aName, int aCharacters, TIMING aTiming, long long aCheck) {
    std::printf("%-40s first %8.1f MB/s   best %8.1f MB/s (%7.2f ms)   check %lld\n", aName,
                aCharacters / aTiming.first / 1e6, aCharacters / aTiming.best / 1e6, aTiming.best * 1e3, aCheck);
}

// A table-heavy HTML document of about aCharacters characters, mixed case, with some Latin-1.
STRING MakeDocument(int aCharacters) {
    const wchar_t* row = L"<TR><TD>Fixture Caf\u00e9 Row</TD><td>1234</td><Td>Expected Value</Td></tr>\n";
    STRING document;
    document.Reserve(aCharacters);
    while (document.Length() < aCharacters) document += row;
    return document;
}

}  // namespace

int main() {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1024 << 20);
    long long check = 0;
    TIMING seconds = Measure([&] {
        STRING text;
        for (int i = 0; i < kCharacters; ++i) text += static_cast<wchar_t>(L'a' + (i & 15));
        check = text.Length();
    });
    Report("append one character at a time", kCharacters, seconds, check);

    seconds = Measure([&] {
        STRING text;
        const wchar_t* piece = L"<td>cell</td>";
        for (int i = 0; i < kCharacters / 13; ++i) text += piece;
        check = text.Length();
    });
    Report("append 13-character pieces", kCharacters, seconds, check);

    STRING document = MakeDocument(kCharacters);
    int length = document.Length();
    STRING absent(L"</table>");
    seconds = Measure([&] { check = document.IndexOf(absent); });
    Report("IndexOf text, not present (full scan)", length, seconds, check);

    seconds = Measure([&] { check = document.IndexOf(L'|', 0); });
    Report("IndexOf character, not present", length, seconds, check);

    seconds = Measure([&] {
        int count = 0;
        for (int at = document.IndexOf("<td>"); at >= 0; at = document.IndexOf("<td>", at + 1)) ++count;
        check = count;
    });
    Report("IndexOf every \"<td>\" in turn", length, seconds, check);

    seconds =
        Measure([&] { check = ReplaceAll(document, STRING(L"<td>"), STRING(L"<td bgcolor=\"#cfffcf\">")).Length(); });
    Report("ReplaceAll \"<td>\" (grows the text)", length, seconds, check);

    seconds = Measure([&] { check = ReplaceAll(document, STRING(L"Value"), STRING(L"V")).Length(); });
    Report("ReplaceAll \"Value\" (shrinks the text)", length, seconds, check);

    seconds = Measure([&] { check = document.ToLowerCase().Length(); });
    Report("ToLowerCase", length, seconds, check);

    seconds = Measure([&] { check = document.ToUpperCase().Length(); });
    Report("ToUpperCase", length, seconds, check);

    seconds = Measure([&] { check = document.HashCode(); });
    Report("HashCode", length, seconds, check);
    return 0;
}
