// Row fixture: a table of N expected rows checked against a query of N actual rows given in
// shuffled order, for N from 2,500 to 40,000. For each N it prints the time of the table's whole
// run (query, keys, matching, marking; the document is parsed beforehand) and of the matching
// alone, best of five runs, and the time per row, so that growth with N can be read off: a
// matching that is linear keeps the time per row flat as N quadruples. Two tables are measured:
// unique keys in the first column, and keys that repeat (200 customers), where the matching must
// split groups by the later columns.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "dravix/binding/Declaration.h"
#include "dravix/document/Parse.h"
#include "dravix/fixtures/RowFixture.h"
#include "dravix/fixtures/RowMatching.h"

namespace BENCH {

class ORDER : public DRAVIX::FIXTURE {
public:
    BEGIN_FIT_DECLARATION(BENCH, ORDER, DRAVIX::FIXTURE)
    FIT_FIELD(std::string, customer)
    FIT_FIELD(int, number)
    FIT_FIELD(double, amount)
    FIT_TEST(bool, paid)
    END_FIT_DECLARATION()
    bool paid() { return number % 3 == 0; }
};

struct ROWDATA {
    std::string customer;
    int number;
    double amount;
};

// The rows the next query gives.
std::vector<ROWDATA> gQueryRows;

class ORDERS : public DRAVIX::ROWFIXTURE {
public:
    void Query(DRAVIX::DYNARRAY<DRAVIX::PTR<DRAVIX::FIXTURE>>& aRows) override {
        for (const ROWDATA& data : gQueryRows) {
            ORDER* row = new ORDER();
            row->customer = data.customer;
            row->number = data.number;
            row->amount = data.amount;
            aRows.Add(DRAVIX::PTR<DRAVIX::FIXTURE>(row));
        }
    }
};

DRAVIX::REGISTERFIXTURECLASS<ORDERS> registerOrders("BENCH::ORDERS", "bench.Orders");

}  // namespace BENCH

namespace {

using namespace DRAVIX;
typedef std::chrono::steady_clock CLOCKTYPE;

std::vector<BENCH::ROWDATA> Rows(int aCount, int aCustomers) {
    std::vector<BENCH::ROWDATA> rows;
    for (int i = 0; i < aCount; ++i) {
        rows.push_back({"customer " + std::to_string(aCustomers > 0 ? i % aCustomers : i), i, (i % 1000) / 4.0});
    }
    return rows;
}

std::string Document(const std::vector<BENCH::ROWDATA>& aRows) {
    std::string text =
        "<table><tr><td>bench.Orders</td></tr>\n<tr><td>customer</td><td>number</td>"
        "<td>amount</td><td>paid()</td></tr>\n";
    char amount[32];
    for (const BENCH::ROWDATA& row : aRows) {
        snprintf(amount, sizeof amount, "%.2f", row.amount);
        text += "<tr><td>" + row.customer + "</td><td>" + std::to_string(row.number) + "</td><td>" + amount +
                "</td><td>" + (row.number % 3 == 0 ? "true" : "false") + "</td></tr>\n";
    }
    return text + "</table>\n";
}

double Seconds(CLOCKTYPE::time_point aStart) {
    return std::chrono::duration<double>(CLOCKTYPE::now() - aStart).count();
}

// The whole table's run, with the document parsed beforehand; checks that every row was right.
double RunTable(const std::string& aDocument, int aRows) {
    DYNARRAY<STRING> tags;
    tags.Add(STRING("table"));
    tags.Add(STRING("tr"));
    tags.Add(STRING("td"));
    PTR<PARSE> tables = new PARSE(STRING(aDocument.c_str()), tags);
    PTR<FIXTURE> top = new FIXTURE();
    CLOCKTYPE::time_point start = CLOCKTYPE::now();
    top->RunTables(tables);
    double seconds = Seconds(start);
    if (top->counts->right != 4 * aRows || top->counts->wrong != 0 || top->counts->exceptions != 0) {
        fprintf(stderr, "unexpected counts: %d right, %d wrong, %d exceptions\n", top->counts->right,
                top->counts->wrong, top->counts->exceptions);
    }
    return seconds;
}

// MatchRows alone, on keys as the fixture builds them.
double MatchOnly(const std::vector<BENCH::ROWDATA>& aExpected, const std::vector<BENCH::ROWDATA>& aActual) {
    auto keys = [](const std::vector<BENCH::ROWDATA>& aRows) {
        std::vector<std::vector<STRING>> keys;
        for (const BENCH::ROWDATA& row : aRows) {
            keys.push_back({STRING(("=" + row.customer).c_str()), STRING(("=" + std::to_string(row.number)).c_str())});
        }
        return keys;
    };
    std::vector<std::vector<STRING>> expected = keys(aExpected);
    std::vector<std::vector<STRING>> actual = keys(aActual);
    CLOCKTYPE::time_point start = CLOCKTYPE::now();
    ROWMATCH match = MatchRows(expected, actual);
    double seconds = Seconds(start);
    if (match.pairs.size() != aExpected.size()) fprintf(stderr, "unexpected pairs: %zu\n", match.pairs.size());
    return seconds;
}

}  // namespace

int main() {
    printf("%-22s %8s %12s %14s %14s\n", "keys", "rows", "table run s", "per row us", "matching s");
    for (int customers : {0, 200}) {
        for (int count : {2500, 10000, 40000}) {
            std::vector<BENCH::ROWDATA> expected = Rows(count, customers);
            std::string document = Document(expected);
            BENCH::gQueryRows = expected;
            std::shuffle(BENCH::gQueryRows.begin(), BENCH::gQueryRows.end(), std::mt19937(count));
            double best = 1e9;
            double bestMatch = 1e9;
            for (int run = 0; run < 5; ++run) {
                best = std::min(best, RunTable(document, count));
                bestMatch = std::min(bestMatch, MatchOnly(expected, BENCH::gQueryRows));
            }
            printf("%-22s %8d %12.3f %14.2f %14.4f\n", customers == 0 ? "unique first column" : "200 customers", count,
                   best, best * 1e6 / count, bestMatch);
        }
    }
    return 0;
}
