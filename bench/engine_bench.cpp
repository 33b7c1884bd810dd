// End-to-end figures for zedozov: full runs of the built program on generated documents of
// fit.Fixture tables and of fit.ColumnFixture tables (10 MB and 100 MB), and on one document of
// 100,000 small tables. For each run it prints the throughput, the peak resident memory as a
// multiple of the document size, and the time per megabyte, so that growth from 10 MB to 100 MB
// can be compared. The program is found beside this benchmark's build folder
// (<build>/src/app/zedozov) or through the ZEDOZOV environment variable.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ProgramPath() {
    if (const char* path = std::getenv("ZEDOZOV")) {
        return path;
    }
    fs::path self = fs::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "src" / "app" / "zedozov").string();
}

// Rows of three cells under a fit.Fixture name row; every body cell is ignored.
std::string FixtureTable(int aRows, long& aCounter) {
    std::string table = "<table border=\"1\">\n<tr><td>fit.Fixture</td><td>argument</td></tr>\n";
    for (int row = 0; row < aRows; ++row) {
        ++aCounter;
        table += "<tr><td>cell " + std::to_string(aCounter) + "</td><td>some <b>bold</b> text</td><td>" +
                 std::to_string(aCounter * 7) + "</td></tr>\n";
    }
    return table + "</table>\n";
}

// A fit.ColumnFixture table: a header row, then rows of inputs and expected values, some blank.
std::string ColumnTable(int aRows, long& aCounter) {
    std::string table = "<table border=\"1\">\n<tr><td>fit.ColumnFixture</td></tr>\n"
                        "<tr><td>left</td><td>right</td><td>sum()</td></tr>\n";
    for (int row = 0; row < aRows; ++row) {
        ++aCounter;
        table += "<tr><td>" + std::to_string(aCounter) + "</td><td>" +
                 (row % 5 == 0 ? std::string() : std::to_string(aCounter % 97)) + "</td><td>" +
                 std::to_string(aCounter + aCounter % 97) + "</td></tr>\n";
    }
    return table + "</table>\n";
}

// Writes a document of about aBytes bytes made of tables of aRows rows each.
size_t WriteDocument(const fs::path& aPath, size_t aBytes, int aRows, bool aColumn,
                     size_t aMaxTables = static_cast<size_t>(-1)) {
    std::ofstream file(aPath, std::ios::binary);
    std::string head = "<html><head><title>generated</title></head><body>\n";
    file << head;
    size_t written = head.size();
    size_t tables = 0;
    long counter = 0;
    while (written < aBytes && tables < aMaxTables) {
        std::string table = aColumn ? ColumnTable(aRows, counter) : FixtureTable(aRows, counter);
        file << table;
        written += table.size();
        ++tables;
    }
    file << "</body></html>\n";
    return written + 15;
}

struct RunFigures {
    double seconds;
    double cpuSeconds;
    long peakKilobytes;
    std::string console;
};

RunFigures Run(const std::string& aProgram, const fs::path& aInput, const fs::path& aOutput) {
    fs::path consolePath = aOutput.string() + ".console";
    fflush(stdout);
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        FILE* console = freopen(consolePath.c_str(), "w", stdout);
        (void)console;
        execl(aProgram.c_str(), aProgram.c_str(), "-Dravix", aInput.c_str(), aOutput.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    wait4(child, &status, 0, &usage);
    auto end = std::chrono::steady_clock::now();
    RunFigures figures;
    figures.seconds = std::chrono::duration<double>(end - start).count();
    figures.peakKilobytes = usage.ru_maxrss;
    figures.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::ifstream console(consolePath);
    std::getline(console, figures.console);
    return figures;
}

void Report(const char* aName, size_t aBytes, const RunFigures& aFigures) {
    double megabytes = static_cast<double>(aBytes) / (1024.0 * 1024.0);
    // The machine may be shared, so the processor time (user + system) is shown beside the wall
    // time; the rate is computed from the wall time.
    printf("%-46s %7.1f MB %7.2f s wall %7.2f s cpu %7.1f MB/s %8.1f MB peak %6.2fx size %8.1f ms/MB  %s\n",
           aName, megabytes, aFigures.seconds, aFigures.cpuSeconds, megabytes / aFigures.seconds,
           static_cast<double>(aFigures.peakKilobytes) / 1024.0,
           static_cast<double>(aFigures.peakKilobytes) * 1024.0 / static_cast<double>(aBytes),
           aFigures.seconds * 1000.0 / megabytes, aFigures.console.c_str());
    fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::string program = ProgramPath();
    if (!fs::exists(program)) {
        fprintf(stderr, "zedozov not found at %s (set ZEDOZOV)\n", program.c_str());
        return 1;
    }
    // Sizes can be scaled down for a quick look: engine_bench 0.1 runs 1 MB and 10 MB documents.
    double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    fs::path folder = fs::temp_directory_path() / ("dravix-engine-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);

    struct Case {
        const char* name;
        double megabytes;
        int rows;
        bool column;
        size_t maxTables;
    };
    const std::vector<Case> cases = {
        {"fit.Fixture tables, 10 MB", 10, 1000, false, static_cast<size_t>(-1)},
        {"fit.Fixture tables, 100 MB", 100, 1000, false, static_cast<size_t>(-1)},
        {"fit.ColumnFixture tables, 10 MB", 10, 1000, true, static_cast<size_t>(-1)},
        {"fit.ColumnFixture tables, 100 MB", 100, 1000, true, static_cast<size_t>(-1)},
        {"100,000 small fit.Fixture tables", 1000, 1, false, 100000},
    };
    printf("zedozov: %s\n", program.c_str());
    for (const Case& entry : cases) {
        fs::path input = folder / "in.html";
        fs::path output = folder / "out.html";
        size_t bytes = WriteDocument(input, static_cast<size_t>(entry.megabytes * scale * 1024 * 1024),
                                     entry.rows, entry.column, entry.maxTables);
        // The first run after a large file was written pays for the kernel reclaiming the page
        // cache that the writing filled, which has nothing to do with the program; it is
        // reported, and then the best of it and two more runs (the peak is the highest).
        RunFigures first = Run(program, input, output);
        Report((std::string(entry.name) + " (first)").c_str(), bytes, first);
        RunFigures best = first;
        for (int round = 1; round < 3; ++round) {
            RunFigures again = Run(program, input, output);
            if (again.seconds < best.seconds) {
                long peak = best.peakKilobytes > again.peakKilobytes ? best.peakKilobytes : again.peakKilobytes;
                best = again;
                best.peakKilobytes = peak;
            } else if (again.peakKilobytes > best.peakKilobytes) {
                best.peakKilobytes = again.peakKilobytes;
            }
        }
        Report((std::string(entry.name) + " (best of 3)").c_str(), bytes, best);
        fs::remove(input);
        fs::remove(output);
    }
    fs::remove_all(folder);
    return 0;
}
