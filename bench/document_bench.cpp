// Document throughput: generates test documents of 1 MB, 10 MB and 100 MB (many
// tables, rows and cells, with comments, entities, bytes above 0x7F and text between
// tables), plus one table of 1,000,000 rows and 100,000 small tables, and measures the
// road of a document through the program: read + decode, parse, print + encode +
// write. Each document runs in its own child process so that its peak resident memory
// is its own. The printed output is compared with the input afterwards.
//
// Usage: document_bench [folder for the generated files, default /tmp]
//        document_bench --run <file>                  runs one existing document, for profiling
//        document_bench --generate <file> <megabytes>   writes one mixed document
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/MemorySetup.h"
#include "dravix/document/Parse.h"
#include "generated_documents.h"
#include "tools/BufferedFileReader.h"
#include "tools/FileWriter.h"

using namespace DRAVIX;
using BENCH::LongTable;
using BENCH::ManyTables;
using BENCH::RANDOM;

// The framework's storage comes through the allocation hooks (the C library's malloc and free)
// from the program's allocator (src/app/MemorySetup.cpp), as in zedozov itself.

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point aFrom, Clock::time_point aTo) {
    return std::chrono::duration<double>(aTo - aFrom).count();
}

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
                              "e"};

void AppendWords(std::string& aOut, RANDOM& aRandom, int aCount) {
    for (int i = 0; i < aCount; ++i) {
        if (i > 0) {
            aOut += ' ';
        }
        aOut += kWords[aRandom.Next(sizeof(kWords) / sizeof(kWords[0]))];
    }
}

// Tables of 3 to 12 rows and 2 to 6 cells, separated by paragraphs and comments.
std::string MixedDocument(size_t aSize) {
    std::string out = "<html><head><title>Suite</title></head>\n<body>\n";
    RANDOM random;
    int table = 0;
    while (out.size() < aSize) {
        out += "<p>Between tables ";
        AppendWords(out, random, 8 + static_cast<int>(random.Next(20)));
        out += "</p>\n<!-- table ";
        out += std::to_string(table);
        out += " -->\n<table border=\"1\" cellspacing=\"0\">\n  <tr><td colspan=\"3\">fit.ColumnFixture</td></tr>\n";
        int rows = 3 + static_cast<int>(random.Next(10));
        int cells = 2 + static_cast<int>(random.Next(5));
        for (int r = 0; r < rows; ++r) {
            out += "  <tr>";
            for (int c = 0; c < cells; ++c) {
                out += c == 0 ? "<td>" : "<td align=\"right\">";
                AppendWords(out, random, 1 + static_cast<int>(random.Next(4)));
                out += "</td>";
            }
            out += "</tr>\n";
        }
        out += "</table>\n";
        ++table;
    }
    out += "</body></html>\n";
    return out;
}

bool WriteFile(const std::string& aPath, const std::string& aData) {
    FILE* file = fopen(aPath.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = fwrite(aData.data(), 1, aData.size(), file) == aData.size();
    return fclose(file) == 0 && ok;
}

bool SameFiles(const std::string& aLeft, const std::string& aRight) {
    FILE* left = fopen(aLeft.c_str(), "rb");
    FILE* right = fopen(aRight.c_str(), "rb");
    bool same = left != nullptr && right != nullptr;
    std::vector<char> a(1 << 20);
    std::vector<char> b(1 << 20);
    while (same) {
        size_t n = fread(a.data(), 1, a.size(), left);
        size_t m = fread(b.data(), 1, b.size(), right);
        same = n == m && memcmp(a.data(), b.data(), n) == 0;
        if (n == 0) {
            break;
        }
    }
    if (left != nullptr) {
        fclose(left);
    }
    if (right != nullptr) {
        fclose(right);
    }
    return same;
}

struct FIGURES {
    double read;
    double parse;
    double write;
    double total;
    long peakKb;
    int identical;
};

// The road of one document, as the file runner takes it: the decoded text is kept
// only until it is parsed, and the tree is printed into a file writer.
FIGURES RunDocument(const std::string& aInput, const std::string& aOutput) {
    FIGURES figures{};
    DYNARRAY<STRING> tags;
    tags.Add(STRING("table"));
    tags.Add(STRING("tr"));
    tags.Add(STRING("td"));

    Clock::time_point start = Clock::now();
    STRING text;
    {
        BUFFEREDFILEREADER reader(STRING(aInput.c_str()));
        reader.TakeText(text);
    }
    Clock::time_point read = Clock::now();
    PTR<PARSE> tree = new PARSE(std::move(text), tags);
    Clock::time_point parsed = Clock::now();
    {
        FILEWRITER writer(STRING(aOutput.c_str()), true);
        tree->Print(writer);
        writer.Close();
    }
    Clock::time_point written = Clock::now();
    tree = null;
    Clock::time_point released = Clock::now();

    figures.read = Seconds(start, read);
    figures.parse = Seconds(read, parsed);
    figures.write = Seconds(parsed, written);
    figures.total = Seconds(start, released);
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    figures.peakKb = usage.ru_maxrss;
    figures.identical = SameFiles(aInput, aOutput) ? 1 : 0;
    return figures;
}

// Runs the document in a child process and returns its figures.
bool Measure(const std::string& aInput, const std::string& aOutput, FIGURES& aFigures) {
    int channel[2];
    if (pipe(channel) != 0) {
        return false;
    }
    pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        FIGURES figures{};
        try {
            figures = RunDocument(aInput, aOutput);
        } catch (EXCEPTION* e) {
            fprintf(stderr, "exception: %ls\n", e->GetReason().GetBuffer());
            _exit(1);
        }
        ssize_t written = write(channel[1], &figures, sizeof(figures));
        _exit(written == static_cast<ssize_t>(sizeof(figures)) ? 0 : 1);
    }
    close(channel[1]);
    ssize_t got = read(channel[0], &aFigures, sizeof(aFigures));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return got == static_cast<ssize_t>(sizeof(aFigures)) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct RESULT {
    std::string name;
    double megabytes;
    FIGURES figures;
    bool ok;
};

// Writes the document, releases the generator's copy (a child process would otherwise
// count it in its peak memory) and measures the best of aRounds runs: the machine may be
// shared, and the fastest run is the one least disturbed by others. The peak memory is the
// highest of all runs.
RESULT Run(const std::string& aFolder, const std::string& aName, std::string aDocument, int aRounds = 3) {
    std::string input = aFolder + "/dravix_bench_" + aName + ".html";
    std::string output = aFolder + "/dravix_bench_" + aName + ".out.html";
    size_t bytes = aDocument.size();
    RESULT result{aName, bytes / 1e6, {}, false};
    bool written = WriteFile(input, aDocument);
    std::string().swap(aDocument);
    if (!written) {
        fprintf(stderr, "cannot write %s\n", input.c_str());
        return result;
    }
    result.ok = true;
    long peakKb = 0;
    for (int round = 0; round < aRounds && result.ok; ++round) {
        FIGURES figures{};
        result.ok = Measure(input, output, figures);
        if (round == 0 || figures.total < result.figures.total) {
            result.figures = figures;
        }
        peakKb = figures.peakKb > peakKb ? figures.peakKb : peakKb;
        result.figures.identical = result.figures.identical && figures.identical;
    }
    result.figures.peakKb = peakKb;
    const FIGURES& f = result.figures;
    printf(
        "%-14s %8.1f MB  read+decode %6.3f s  parse %6.3f s  print+encode+write %6.3f s  total %6.3f s"
        "  %7.1f MB/s  peak %7.1f MB (%4.1fx)  %s\n",
        aName.c_str(), result.megabytes, f.read, f.parse, f.write, f.total, result.megabytes / f.total,
        f.peakKb / 1024.0, f.peakKb * 1024.0 / bytes,
        !result.ok ? "FAILED" : (f.identical ? "output identical" : "OUTPUT DIFFERS"));
    fflush(stdout);
    remove(input.c_str());
    remove(output.c_str());
    return result;
}

void Bar(const char* aText, bool aMet) {
    printf("  %-60s %s\n", aText, aMet ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "--generate") == 0) {
        return WriteFile(argv[2], MixedDocument(static_cast<size_t>(atof(argv[3]) * 1e6))) ? 0 : 1;
    }
    if (argc == 3 && strcmp(argv[1], "--run") == 0) {
        FIGURES f = RunDocument(argv[2], std::string(argv[2]) + ".out.html");
        printf("read+decode %6.3f s  parse %6.3f s  print+encode+write %6.3f s  total %6.3f s  peak %7.1f MB  %s\n",
               f.read, f.parse, f.write, f.total, f.peakKb / 1024.0,
               f.identical ? "output identical" : "OUTPUT DIFFERS");
        return f.identical ? 0 : 1;
    }
    std::string folder = argc > 1 ? argv[1] : "/tmp";
    printf("allocator: %s\n", ZEDOZOV::AllocatorName());
    std::vector<RESULT> results;
    for (size_t megabytes : {1, 10, 100}) {
        results.push_back(Run(folder, std::to_string(megabytes) + "MB", MixedDocument(megabytes * 1000000)));
    }
    RESULT rows = Run(folder, "1M-rows", LongTable(1000000), 1);
    RESULT tables = Run(folder, "100k-tables", ManyTables(100000), 1);

    const RESULT& ten = results[1];
    const RESULT& hundred = results[2];
    printf("\nBars:\n");
    Bar("at least 50 MB/s on the 100 MB document", hundred.ok && hundred.megabytes / hundred.figures.total >= 50);
    bool memory = true;
    for (const RESULT& r : results) {
        memory = memory && r.ok && r.figures.peakKb * 1024.0 <= 12 * r.megabytes * 1e6;
    }
    Bar("peak memory at most 12 times the document size", memory);
    Bar("100 MB time at most 11 times the 10 MB time",
        ten.ok && hundred.ok && hundred.figures.total <= 11 * ten.figures.total);
    Bar("1,000,000-row table completes with identical output", rows.ok && rows.figures.identical);
    Bar("100,000 small tables complete with identical output", tables.ok && tables.figures.identical);
    return 0;
}
