// Document generators shared by the benchmarks: a small deterministic random source, so that
// every run and every build sees the same documents, and the documents whose size or shape,
// rather than their content, is what is measured.
#pragma once

#include <functional>
#include <string>

namespace BENCH {

struct RANDOM {
    unsigned int state = 12345;
    unsigned int Next(unsigned int aBound) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % aBound;
    }
};

// aHead, then aPiece(i) for i from 0 to aCount - 1, then aTail.
inline std::string Repeated(const char* aHead, int aCount, const std::function<std::string(int)>& aPiece,
                            const char* aTail) {
    std::string out = aHead;
    for (int i = 0; i < aCount; ++i) {
        out += aPiece(i);
    }
    return out + aTail;
}

// One fit.Fixture table of aRows rows of two cells.
inline std::string LongTable(int aRows) {
    return Repeated(
        "<html><body>\n<table>\n<tr><td>fit.Fixture</td></tr>\n", aRows,
        [](int aRow) { return "<tr><td>" + std::to_string(aRow) + "</td><td>x</td></tr>\n"; },
        "</table>\n</body></html>\n");
}

// aTables fit.Fixture tables of two rows of one cell.
inline std::string ManyTables(int aTables) {
    return Repeated(
        "<html><body>\n", aTables,
        [](int aTable) {
            return "<table><tr><td>fit.Fixture</td></tr><tr><td>" + std::to_string(aTable) + "</td></tr></table>\n";
        },
        "</body></html>\n");
}

}  // namespace BENCH
