// Document generators shared by the benchmarks: a small deterministic random source, so that
// every run and every build sees the same documents, and the documents whose size or shape,
// rather than their content, is what is measured.
#pragma once

#include <string>

namespace BENCH {

struct RANDOM {
    unsigned int state = 12345;
    unsigned int Next(unsigned int aBound) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % aBound;
    }
};

// One fit.Fixture table of aRows rows of two cells.
inline std::string LongTable(int aRows) {
    std::string out = "<html><body>\n<table>\n<tr><td>fit.Fixture</td></tr>\n";
    for (int r = 0; r < aRows; ++r) {
        out += "<tr><td>";
        out += std::to_string(r);
        out += "</td><td>x</td></tr>\n";
    }
    out += "</table>\n</body></html>\n";
    return out;
}

// aTables fit.Fixture tables of two rows of one cell.
inline std::string ManyTables(int aTables) {
    std::string out = "<html><body>\n";
    for (int t = 0; t < aTables; ++t) {
        out += "<table><tr><td>fit.Fixture</td></tr><tr><td>";
        out += std::to_string(t);
        out += "</td></tr></table>\n";
    }
    out += "</body></html>\n";
    return out;
}

}  // namespace BENCH
