// The newer table families against the classic ones, measured side by side in one run so that the
// ratios hold on a shared machine:
//   - a decision table of 10,000 rows against the same table as a column table, with the same
//     members (two inputs, two outputs): the decision table should take at most 1.5 times as long;
//   - an ordered query of 2,500, 10,000 and 40,000 rows whose actual order has a shuffled quarter
//     (every fourth row placed at random), so that both the matching and the order check work:
//     the time per row should stay flat, or grow no faster than log n.
// Each figure is the best of five runs of the table (the document is parsed beforehand); the
// counts are checked, so a table that did not do its work is reported rather than timed.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "dravix/binding/Declaration.h"
#include "dravix/document/Parse.h"
#include "dravix/fixtures/ColumnFixture.h"
#include "dravix/fixtures/DecisionFixture.h"
#include "dravix/fixtures/QueryFixture.h"

namespace BENCH {

// The same members in both families, so that the two tables differ in their fixture alone.
#define LINE_FIXTURE(CLASS, BASE)                   \
    class CLASS : public BASE {                     \
    public:                                         \
        BEGIN_FIT_DECLARATION(BENCH, CLASS, BASE)   \
        FIT_FIELD(int, quantity)                    \
        FIT_FIELD(double, price)                    \
        FIT_TEST(double, total)                     \
        FIT_TEST(bool, bulk)                        \
        END_FIT_DECLARATION()                       \
        double total() { return quantity * price; } \
        bool bulk() { return quantity >= 100; }     \
    };

LINE_FIXTURE(LINECOLUMN, DRAVIX::COLUMNFIXTURE)
LINE_FIXTURE(LINEDECISION, DRAVIX::DECISIONFIXTURE)

class ITEM : public DRAVIX::FIXTURE {
public:
    BEGIN_FIT_DECLARATION(BENCH, ITEM, DRAVIX::FIXTURE)
    FIT_FIELD(int, number)
    FIT_FIELD(std::string, name)
    END_FIT_DECLARATION()
};

// The order the next query gives its rows in.
std::vector<int> gQueryOrder;

class ITEMS : public DRAVIX::ORDEREDQUERYFIXTURE {
public:
    void Query(DRAVIX::DYNARRAY<DRAVIX::PTR<DRAVIX::FIXTURE>>& aRows) override {
        for (int number : gQueryOrder) {
            ITEM* row = new ITEM();
            row->number = number;
            row->name = "item " + std::to_string(number);
            aRows.Add(DRAVIX::PTR<DRAVIX::FIXTURE>(row));
        }
    }
};

DRAVIX::REGISTERFIXTURECLASS<LINECOLUMN> registerColumn("BENCH::LINECOLUMN", "bench.LineColumn");
DRAVIX::REGISTERFIXTURECLASS<LINEDECISION> registerDecision("BENCH::LINEDECISION", "bench.LineDecision");
DRAVIX::REGISTERFIXTURECLASS<ITEMS> registerItems("BENCH::ITEMS", "bench.ItemsInOrder");

}  // namespace BENCH

namespace {

using namespace DRAVIX;
typedef std::chrono::steady_clock CLOCKTYPE;

std::string LineDocument(const char* aFixture, const char* aTotal, const char* aBulk, int aRows) {
    std::string text = std::string("<table><tr><td>") + aFixture +
                       "</td></tr>\n<tr><td>quantity</td><td>price</td><td>" + aTotal + "</td><td>" + aBulk +
                       "</td></tr>\n";
    char line[160];
    for (int i = 0; i < aRows; ++i) {
        const int quantity = i % 250;
        snprintf(line, sizeof line, "<tr><td>%d</td><td>0.5</td><td>%g</td><td>%s</td></tr>\n", quantity,
                 quantity * 0.5, quantity >= 100 ? "true" : "false");
        text += line;
    }
    return text + "</table>\n";
}

std::string ItemDocument(int aRows) {
    std::string text = "<table><tr><td>bench.ItemsInOrder</td></tr>\n<tr><td>number</td><td>name</td></tr>\n";
    for (int i = 0; i < aRows; ++i) {
        text += "<tr><td>" + std::to_string(i) + "</td><td>item " + std::to_string(i) + "</td></tr>\n";
    }
    return text + "</table>\n";
}

// Runs the document's tables once; the seconds of the walk, with the counts it left.
double RunOnce(const std::string& aDocument, TALLY& aCounts) {
    DYNARRAY<STRING> tags;
    tags.Add(STRING("table"));
    tags.Add(STRING("tr"));
    tags.Add(STRING("td"));
    PTR<PARSE> tables = new PARSE(STRING(aDocument.c_str()), tags);
    PTR<FIXTURE> top = new FIXTURE();
    const CLOCKTYPE::time_point start = CLOCKTYPE::now();
    top->RunTables(tables);
    const double seconds = std::chrono::duration<double>(CLOCKTYPE::now() - start).count();
    aCounts = top->counts->Tally();
    return seconds;
}

double Best(const std::string& aDocument, int aRight, int aWrong) {
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        TALLY counts;
        best = std::min(best, RunOnce(aDocument, counts));
        if (counts.right != aRight || counts.wrong != aWrong || counts.exceptions != 0) {
            fprintf(stderr, "unexpected counts: %s (expected %d right, %d wrong)\n", counts.Text().c_str(), aRight,
                    aWrong);
        }
    }
    return best;
}

// Every fourth position taken out and put back at random places: a shuffled quarter.
std::vector<int> ShuffledQuarter(int aRows) {
    std::mt19937 random(static_cast<unsigned>(aRows));
    std::vector<int> kept;
    std::vector<int> moved;
    for (int i = 0; i < aRows; ++i) (i % 4 == 0 ? moved : kept).push_back(i);
    for (int number : moved) {
        std::uniform_int_distribution<size_t> place(0, kept.size());
        kept.insert(kept.begin() + static_cast<long>(place(random)), number);
    }
    return kept;
}

}  // namespace

int main() {
    const int rows = 10000;
    const double column = Best(LineDocument("bench.LineColumn", "total()", "bulk()", rows), 2 * rows, 0);
    const double decision = Best(LineDocument("bench.LineDecision", "total?", "bulk?", rows), 2 * rows, 0);
    printf("%-34s %8s %12s %14s\n", "table", "rows", "best s", "per row us");
    printf("%-34s %8d %12.4f %14.2f\n", "column table", rows, column, column * 1e6 / rows);
    printf("%-34s %8d %12.4f %14.2f\n", "decision table", rows, decision, decision * 1e6 / rows);
    printf("decision / column: %.2f (at most 1.5)\n\n", decision / column);

    printf("%-34s %8s %12s %14s %16s\n", "ordered query, shuffled quarter", "rows", "best s", "per row us",
           "per row / log2 n");
    double first = 0;
    for (int count : {2500, 10000, 40000}) {
        BENCH::gQueryOrder = ShuffledQuarter(count);
        // Every paired cell is right; the rows out of order are wrong on their first cell, whose
        // number is then not counted right.
        std::vector<int> positions(static_cast<size_t>(count));
        for (int at = 0; at < count; ++at)
            positions[static_cast<size_t>(BENCH::gQueryOrder[static_cast<size_t>(at)])] = at;
        std::vector<int> tails;
        for (int position : positions) {
            auto place = std::lower_bound(tails.begin(), tails.end(), position);
            if (place == tails.end())
                tails.push_back(position);
            else
                *place = position;
        }
        const int outOfOrder = count - static_cast<int>(tails.size());
        const double seconds = Best(ItemDocument(count), 2 * count - outOfOrder, outOfOrder);
        const double perRow = seconds * 1e6 / count;
        if (first == 0) first = perRow / std::log2(2500.0);
        printf("%-34s %8d %12.4f %14.2f %16.3f\n", "", count, seconds, perRow, perRow / std::log2(count) / first);
    }
    return 0;
}
