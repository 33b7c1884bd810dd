// End-to-end figures for zedozov: full runs of the built program on generated documents, each run
// in its own process, with the wall time, the processor time and the peak resident memory.
//
//   engine_bench [scale]
//       runs this build's zedozov on every document and prints its figures. The program is found
//       beside this benchmark's build folder (<build>/src/app/zedozov) or through the ZEDOZOV
//       environment variable.
//   engine_bench --baseline <zedozov> [scale] [rounds]
//       side by side: every document goes through the baseline program and this build's,
//       alternately (baseline, new, baseline, new, after one unmeasured run of each), and the
//       ratios new / baseline are printed for the best time of two and the highest peak of two,
//       with the least processor time and the median time of the rounds beside them. More rounds
//       (the best of them counts) steady the figures when other work loads the machine; the
//       medians show whether the best times stand for the runs or for one lucky run.
//       The console texts and output documents of both programs must be identical; a difference
//       is reported. A one-table document is run many times, alternately, for the start-up time.
//   engine_bench --startup <zedozov>
//       the start-up comparison alone.
//   engine_bench --generate <kind> <file> <megabytes>
//       writes one document (kinds: mixed, column, fixture, small-tables, long-table, nested,
//       one-table), for profiling or for other tools.
//
// Sizes can be scaled down for a quick look: "engine_bench 0.1" runs 10 MB instead of 100 MB.
// The machine may be shared, which is why runs alternate and the best of them counts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/MemorySetup.h"
#include "generated_documents.h"

namespace {

namespace fs = std::filesystem;
using BENCH::RANDOM;

std::string ProgramPath() {
    if (const char* path = std::getenv("ZEDOZOV")) {
        return path;
    }
    fs::path self = fs::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "src" / "app" / "zedozov").string();
}

// Words of cell and paragraph text: entities, bytes above 0x7F (windows-1252: e-acute, i-diaeresis,
// sharp s, the euro sign), markup inside cells, numbers.
const char* const kWords[] = {"alpha",
                              "beta",
                              "gamma",
                              "delta",
                              "account",
                              "message",
                              "server",
                              "caf\xe9",
                              "na\xefve",
                              "&amp;",
                              "&lt;b&gt;",
                              "&nbsp;",
                              "42",
                              "-7",
                              "true",
                              "Stra\xdf"
                              "e",
                              "<b>bold</b>",
                              "\x80"
                              "12",
                              "&quot;x&quot;"};

void AppendWords(std::string& aOut, RANDOM& aRandom, int aCount) {
    for (int i = 0; i < aCount; ++i) {
        if (i > 0) {
            aOut += ' ';
        }
        aOut += kWords[aRandom.Next(sizeof(kWords) / sizeof(kWords[0]))];
    }
}

// The tag names of one table, in lower or upper case.
struct TAGS {
    const char* table;
    const char* tr;
    const char* td;
};

const TAGS kLower = {"table", "tr", "td"};
const TAGS kUpper = {"TABLE", "TR", "TD"};

std::string Cell(const TAGS& aTags, const std::string& aAttributes, const std::string& aText) {
    return std::string("<") + aTags.td + aAttributes + ">" + aText + "</" + aTags.td + ">";
}

// A document the way suites are written by hand: paragraphs and comments between tables,
// attributes, every third table in upper-case markup, and both fit.Fixture tables (every cell
// ignored) and fit.ColumnFixture tables (a header row, then rows of words and numbers).
std::string MixedDocument(size_t aBytes) {
    std::string out = "<html><head><title>Mixed suite</title>\n<!-- a comment in the head stays -->\n</head>\n<body>\n";
    RANDOM random;
    long counter = 0;
    for (int table = 0; out.size() < aBytes; ++table) {
        out += "<p class=\"note\">Between tables ";
        AppendWords(out, random, 8 + static_cast<int>(random.Next(20)));
        out += "</p>\n<!-- table " + std::to_string(table) + " -->\n";
        const TAGS& tags = table % 3 == 2 ? kUpper : kLower;
        bool column = table % 2 == 1;
        out += std::string("<") + tags.table + " border=\"1\" cellspacing=\"0\">\n  <" + tags.tr + ">" +
               Cell(tags, " colspan=\"3\"", column ? "fit.ColumnFixture" : "fit.Fixture") + "</" + tags.tr + ">\n";
        int cells = 2 + static_cast<int>(random.Next(4));
        if (column) {
            out += std::string("  <") + tags.tr + ">";
            for (int c = 0; c < cells; ++c) {
                out += Cell(tags, "", c + 1 == cells ? "total()" : "value" + std::to_string(c));
            }
            out += std::string("</") + tags.tr + ">\n";
        }
        int rows = 3 + static_cast<int>(random.Next(20));
        for (int r = 0; r < rows; ++r) {
            out += std::string("  <") + tags.tr + ">";
            for (int c = 0; c < cells; ++c) {
                std::string text;
                if (column && random.Next(3) != 0) {
                    text = std::to_string(++counter * 7);
                } else {
                    AppendWords(text, random, 1 + static_cast<int>(random.Next(4)));
                }
                out += Cell(tags, c == 0 ? "" : " align=\"right\"", text);
            }
            out += std::string("</") + tags.tr + ">\n";
        }
        out += std::string("</") + tags.table + ">\n";
    }
    out += "</body></html>\n";
    return out;
}

// About aBytes of tables that each open with aHead and have aRows rows; aRow writes one row, given
// the row's number in the document (from 1, so numbers never recur) and in its table (from 0).
std::string TablesDocument(size_t aBytes, const char* aHead, int aRows,
                           const std::function<std::string(long, int)>& aRow) {
    std::string out = "<html><head><title>generated</title></head><body>\n";
    long counter = 0;
    while (out.size() < aBytes) {
        out += aHead;
        for (int row = 0; row < aRows; ++row) {
            out += aRow(++counter, row);
        }
        out += "</table>\n";
    }
    out += "</body></html>\n";
    return out;
}

// fit.ColumnFixture tables of 200 rows: two inputs and an expected value per row, numbers that
// never recur, every fifth second input blank.
std::string ColumnDocument(size_t aBytes) {
    return TablesDocument(aBytes,
                          "<table border=\"1\">\n<tr><td>fit.ColumnFixture</td></tr>\n"
                          "<tr><td>left</td><td>right</td><td>sum()</td></tr>\n",
                          200, [](long aNumber, int aRow) {
                              return "<tr><td>" + std::to_string(aNumber) + "</td><td>" +
                                     (aRow % 5 == 0 ? std::string() : std::to_string(aNumber % 97)) + "</td><td>" +
                                     std::to_string(aNumber + aNumber % 97) + "</td></tr>\n";
                          });
}

// fit.Fixture tables of 1000 rows of three cells; every body cell is ignored.
std::string FixtureDocument(size_t aBytes) {
    return TablesDocument(
        aBytes, "<table border=\"1\">\n<tr><td>fit.Fixture</td><td>argument</td></tr>\n", 1000, [](long aNumber, int) {
            return "<tr><td>cell " + std::to_string(aNumber) + "</td><td>some <b>bold</b> text</td><td>" +
                   std::to_string(aNumber * 7) + "</td></tr>\n";
        });
}

// Tables nested aDepth deep, one in the only cell of the other: far deeper than a document may
// nest, so the run reports the parse failure.
std::string NestedTables(int aDepth) {
    std::string out = "<html><body>\n";
    for (int d = 0; d < aDepth; ++d) {
        out += "<table><tr><td>";
    }
    out += "fit.Fixture";
    for (int d = 0; d < aDepth; ++d) {
        out += "</td></tr></table>";
    }
    return out + "\n</body></html>\n";
}

std::string OneTable() {
    return "<html><body>\n<table><tr><td>fit.ColumnFixture</td></tr>\n<tr><td>a</td><td>b()</td></tr>\n"
           "<tr><td>1</td><td>2</td></tr>\n</table>\n</body></html>\n";
}

// The document of aKind at about aMegabytes (where the kind has a size); empty for an unknown kind.
std::string Document(const std::string& aKind, double aMegabytes) {
    size_t bytes = static_cast<size_t>(aMegabytes * 1024 * 1024);
    if (aKind == "mixed") return MixedDocument(bytes);
    if (aKind == "column") return ColumnDocument(bytes);
    if (aKind == "fixture") return FixtureDocument(bytes);
    if (aKind == "small-tables") return BENCH::ManyTables(100000);
    if (aKind == "long-table") return BENCH::LongTable(1000000);
    if (aKind == "nested") return NestedTables(100000);
    if (aKind == "one-table") return OneTable();
    return std::string();
}

bool WriteFile(const fs::path& aPath, const std::string& aData) {
    std::ofstream file(aPath, std::ios::binary);
    file.write(aData.data(), static_cast<std::streamsize>(aData.size()));
    return static_cast<bool>(file);
}

// The first line of a file.
std::string FirstLine(const fs::path& aPath) {
    std::ifstream file(aPath, std::ios::binary);
    std::string line;
    std::getline(file, line);
    return line;
}

// Whether two files hold the same bytes, read a block at a time (see WriteDocument for why the
// benchmark holds no whole output).
bool SameFiles(const fs::path& aFirst, const fs::path& aSecond) {
    std::ifstream first(aFirst, std::ios::binary);
    std::ifstream second(aSecond, std::ios::binary);
    std::vector<char> a(1 << 16);
    std::vector<char> b(1 << 16);
    while (first && second) {
        first.read(a.data(), static_cast<std::streamsize>(a.size()));
        second.read(b.data(), static_cast<std::streamsize>(b.size()));
        if (first.gcount() != second.gcount() || memcmp(a.data(), b.data(), static_cast<size_t>(first.gcount())) != 0) {
            return false;
        }
    }
    return first.eof() && second.eof();
}

// Writes the document of aKind to aPath from a child process and returns its size in megabytes
// (0 when it could not be written). The peak resident memory that a run's process reports counts
// the memory it shared with this benchmark when it was forked, and the benchmark's allocator (the
// program's) keeps memory it once used resident, so the benchmark itself never holds a document.
double WriteDocument(const std::string& aKind, double aMegabytes, const fs::path& aPath) {
    fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        _exit(WriteFile(aPath, Document(aKind, aMegabytes)) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return 0;
    }
    return static_cast<double>(fs::file_size(aPath)) / (1024.0 * 1024.0);
}

struct RUN {
    double seconds = 0;
    double cpuSeconds = 0;
    long peakKilobytes = 0;
    bool exited = false;  // ended normally with code 0
};

// One full run of aProgram on aInput, in its own process; the console text goes to aConsole.
RUN Run(const std::string& aProgram, const fs::path& aInput, const fs::path& aOutput, const fs::path& aConsole) {
    fflush(stdout);
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        if (freopen(aConsole.c_str(), "w", stdout) == nullptr) {
            _exit(126);
        }
        execl(aProgram.c_str(), aProgram.c_str(), "-Dravix", aInput.c_str(), aOutput.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    wait4(child, &status, 0, &usage);
    auto end = std::chrono::steady_clock::now();
    RUN run;
    run.seconds = std::chrono::duration<double>(end - start).count();
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakKilobytes = usage.ru_maxrss;
    run.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

double Megabytes(long aKilobytes) {
    return static_cast<double>(aKilobytes) / 1024.0;
}

struct CASE {
    const char* name;
    const char* kind;
    double megabytes;  // scaled; ignored by kinds of a fixed size
};

const std::vector<CASE> kCases = {
    {"mixed document, 100 MB", "mixed", 100},         {"fit.ColumnFixture document, 100 MB", "column", 100},
    {"fit.Fixture document, 100 MB", "fixture", 100}, {"1,000,000-row table", "long-table", 0},
    {"100,000 small tables", "small-tables", 0},      {"tables nested 100,000 deep", "nested", 0},
};

// The figures of this build alone: the first run after the document was written, then the best
// of it and two more (the peak is the highest of the three).
int Figures(const std::string& aProgram, double aScale, const fs::path& aFolder) {
    printf("zedozov: %s\nallocator: %s\n", aProgram.c_str(), ZEDOZOV::AllocatorName());
    printf("%-40s %8s %8s %8s %9s %10s %7s  %s\n", "document", "MB", "wall s", "cpu s", "MB/s", "peak MB", "x size",
           "console");
    for (const CASE& entry : kCases) {
        fs::path input = aFolder / "in.html";
        fs::path output = aFolder / "out.html";
        fs::path console = aFolder / "console.txt";
        double megabytes = WriteDocument(entry.kind, entry.megabytes * aScale, input);
        RUN best;
        for (int round = 0; round < 3; ++round) {
            RUN run = Run(aProgram, input, output, console);
            if (round == 0 || run.seconds < best.seconds) {
                long peak = std::max(best.peakKilobytes, run.peakKilobytes);
                best = run;
                best.peakKilobytes = peak;
            } else {
                best.peakKilobytes = std::max(best.peakKilobytes, run.peakKilobytes);
            }
            best.exited = best.exited && run.exited;
        }
        std::string text = FirstLine(console);
        printf("%-40s %8.1f %8.2f %8.2f %9.1f %10.1f %7.2f  %s%s\n", entry.name, megabytes, best.seconds,
               best.cpuSeconds, megabytes / best.seconds, Megabytes(best.peakKilobytes),
               Megabytes(best.peakKilobytes) / megabytes, text.c_str(), best.exited ? "" : "  (FAILED)");
        fflush(stdout);
    }
    return 0;
}

// The middle value of aValues (the mean of the two middle ones for an even count).
double Median(std::vector<double> aValues) {
    std::sort(aValues.begin(), aValues.end());
    size_t middle = aValues.size() / 2;
    return aValues.size() % 2 == 1 ? aValues[middle] : (aValues[middle - 1] + aValues[middle]) / 2;
}

// Start-up: a one-table document, many short runs alternately; the least and the middle time.
void CompareStartup(const std::string& aBaseline, const std::string& aProgram, const fs::path& aFolder) {
    fs::path input = aFolder / "in.html";
    WriteFile(input, OneTable());
    const int rounds = 41;
    std::vector<double> times[2];
    for (int round = 0; round < rounds; ++round) {
        for (int p = 0; p < 2; ++p) {
            RUN run = Run(p == 0 ? aBaseline : aProgram, input, aFolder / "out.html", aFolder / "console.txt");
            times[p].push_back(run.seconds * 1000.0);
        }
    }
    const double medians[2] = {Median(times[0]), Median(times[1])};
    printf(
        "one-table document, %d runs each: baseline least %.2f ms, median %.2f ms; new least %.2f ms, "
        "median %.2f ms (ratio of medians %.2f)\n",
        rounds, *std::min_element(times[0].begin(), times[0].end()), medians[0],
        *std::min_element(times[1].begin(), times[1].end()), medians[1], medians[1] / medians[0]);
}

// Side by side with a baseline program; see the head of the file.
int Compare(const std::string& aBaseline, const std::string& aProgram, double aScale, int aRounds,
            const fs::path& aFolder) {
    printf("baseline: %s\nnew:      %s (allocator: %s)\nbest of %d alternating rounds\n", aBaseline.c_str(),
           aProgram.c_str(), ZEDOZOV::AllocatorName(), aRounds);
    printf("%-36s %9s | %9s %9s | %9s %9s | %6s %6s | %s\n", "document", "MB", "base s", "new s", "base MB", "new MB",
           "time", "peak", "outputs");
    bool allSame = true;
    for (const CASE& entry : kCases) {
        fs::path input = aFolder / "in.html";
        double megabytes = WriteDocument(entry.kind, entry.megabytes * aScale, input);
        const std::string programs[2] = {aBaseline, aProgram};
        RUN best[2];
        double leastCpu[2] = {0, 0};
        std::vector<double> seconds[2];
        std::string runs[2];
        bool exited[2] = {true, true};
        for (int round = 0; round <= aRounds; ++round) {
            for (int p = 0; p < 2; ++p) {
                fs::path output = aFolder / ("out" + std::to_string(p) + ".html");
                fs::path console = aFolder / ("console" + std::to_string(p) + ".txt");
                RUN run = Run(programs[p], input, output, console);
                exited[p] = exited[p] && run.exited;
                if (round == 0) {
                    continue;  // warms the page cache and the file system for both alike
                }
                char figures[64];
                snprintf(figures, sizeof figures, " %.2fs(%.2fs cpu)/%.0fMB", run.seconds, run.cpuSeconds,
                         Megabytes(run.peakKilobytes));
                runs[p] += figures;
                seconds[p].push_back(run.seconds);
                leastCpu[p] = round == 1 ? run.cpuSeconds : std::min(leastCpu[p], run.cpuSeconds);
                if (round == 1 || run.seconds < best[p].seconds) {
                    long peak = std::max(best[p].peakKilobytes, run.peakKilobytes);
                    best[p] = run;
                    best[p].peakKilobytes = peak;
                } else {
                    best[p].peakKilobytes = std::max(best[p].peakKilobytes, run.peakKilobytes);
                }
            }
        }
        bool same = SameFiles(aFolder / "out0.html", aFolder / "out1.html") &&
                    SameFiles(aFolder / "console0.txt", aFolder / "console1.txt");
        allSame = allSame && same && exited[0] && exited[1];
        printf("%-36s %9.1f | %9.2f %9.2f | %9.1f %9.1f | %6.2f %6.2f | %s%s\n", entry.name, megabytes, best[0].seconds,
               best[1].seconds, Megabytes(best[0].peakKilobytes), Megabytes(best[1].peakKilobytes),
               best[1].seconds / best[0].seconds,
               static_cast<double>(best[1].peakKilobytes) / static_cast<double>(best[0].peakKilobytes),
               same ? "identical" : "DIFFERENT", exited[0] && exited[1] ? "" : " (a run FAILED)");
        // Other work on a shared machine stretches the wall time more than the processor time.
        printf("    runs: baseline%s; new%s; least processor time ratio %.2f, median time ratio %.2f\n",
               runs[0].c_str(), runs[1].c_str(), leastCpu[1] / leastCpu[0], Median(seconds[1]) / Median(seconds[0]));
        fflush(stdout);
    }

    CompareStartup(aBaseline, aProgram, aFolder);
    return allSame ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && strcmp(argv[1], "--generate") == 0) {
        std::string document = Document(argv[2], std::atof(argv[4]));
        if (document.empty()) {
            fprintf(stderr, "unknown kind of document: %s\n", argv[2]);
            return 2;
        }
        return WriteFile(argv[3], document) ? 0 : 1;
    }
    std::string program = ProgramPath();
    if (!fs::exists(program)) {
        fprintf(stderr, "zedozov not found at %s (set ZEDOZOV)\n", program.c_str());
        return 1;
    }
    fs::path folder = fs::temp_directory_path() / ("dravix-engine-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    int result;
    if (argc == 3 && strcmp(argv[1], "--startup") == 0) {
        CompareStartup(argv[2], program, folder);
        result = 0;
    } else if (argc >= 3 && strcmp(argv[1], "--baseline") == 0) {
        result = Compare(argv[2], program, argc > 3 ? std::atof(argv[3]) : 1.0,
                         argc > 4 ? std::max(1, std::atoi(argv[4])) : 2, folder);
    } else {
        result = Figures(program, argc > 1 ? std::atof(argv[1]) : 1.0, folder);
    }
    fs::remove_all(folder);
    return result;
}
