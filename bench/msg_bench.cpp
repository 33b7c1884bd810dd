// How long one message row takes end to end: zedozov runs a one-row zorvant.fixture_msm document
// against the loopback messenger server; the recipient is online and joins at once, and the
// switchboard stays silent after the message, as the real service did, so the session waits out
// the whole acknowledgement time. The row may take the prescribed waits (the pause of up to one
// second before speaking and the five-second acknowledgement wait) plus 100 ms. The time the
// program needs to start and end is measured with a document without message rows and taken off,
// so the figure is the row's own. The CPU time the run used shows that nothing spins while it
// waits.
//
// Usage: msg_bench [runs]   (default 5; finds zedozov and msgr-loopback in its own build folder)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "msgr-loopback/Launcher.h"

namespace {

constexpr double kBudgetMs = 1000.0 + 5000.0 + 100.0;

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::filesystem::path build = std::filesystem::absolute(argv[0]).parent_path().parent_path();
    const std::string server = (build / "tools/msgr-loopback").string();
    const std::string zedozov = (build / "src/app/zedozov").string();
    std::string folder = (std::filesystem::temp_directory_path() / "msg-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) return 2;

    loopback::Launcher launcher;
    std::string error;
    int result = 0;
    if (!launcher.Start(server, folder + "/server",
                        {"--account", "alice@bench.test:pw-a", "--account", "bob@bench.test:pw-b"}, 600, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        result = 2;
    } else {
        loopback::SpawnOptions options;
        options.environment = launcher.ClientEnvironment();
        options.outputPath = folder + "/run.txt";
        options.errorToOutput = true;
        std::ofstream(folder + "/in.html")
            << "<html><body><table>\n<tr><td>zorvant.fixture_msm</td></tr>\n"
               "<tr><td>Host</td><td>Port</td><td>From</td><td>Password</td><td>To</td><td>Msg</td>"
               "<td>MsgFileName</td><td>SendMsg()</td></tr>\n<tr><td>"
            << launcher.Host() << "</td><td>" << launcher.Port()
            << "</td><td>alice@bench.test</td><td>pw-a</td><td>bob@bench.test</td><td>Hello</td><td></td>"
               "<td>true</td></tr>\n</table></body></html>\n";

        std::ofstream(folder + "/empty.html")
            << "<html><body><table><tr><td>fit.Fixture</td></tr></table></body></html>\n";

        // Runs zedozov on aDocument; the wall and CPU time in milliseconds.
        auto time = [&](const std::string& aDocument, double& aCpu) {
            const auto start = std::chrono::steady_clock::now();
            const pid_t pid = loopback::SpawnProcess(
                {zedozov, "-Dravix", folder + "/" + aDocument, folder + "/out.html"}, options, error);
            int status = 0;
            struct rusage usage {};
            wait4(pid, &status, 0, &usage);
            aCpu = usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3 +
                   usage.ru_stime.tv_usec / 1e3;
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        };

        std::printf("message row, one recipient joining at once (budget %.0f ms)\n", kBudgetMs);
        std::vector<double> rows;
        for (int run = 0; run < runs; ++run) {
            double cpu = 0;
            double baseCpu = 0;
            const double base = time("empty.html", baseCpu);
            const double total = time("in.html", cpu);
            const bool right =
                loopback::ReadWholeFile(folder + "/out.html").find("bgcolor=\"#cfffcf\">true") != std::string::npos;
            const double row = total - base;
            std::printf("  run %d: row %8.1f ms (program %8.1f ms, start and end %6.1f ms), %6.1f ms CPU, %s\n",
                        run + 1, row, total, base, cpu, right ? "delivered" : "NOT DELIVERED");
            if (!right) result = 1;
            rows.push_back(row);
        }
        // The median, because other work on a shared machine lengthens single runs.
        std::sort(rows.begin(), rows.end());
        const double median = rows[rows.size() / 2];
        std::printf("median %.1f ms, best %.1f ms, worst %.1f ms: median %s the budget by %.1f ms\n", median,
                    rows.front(), rows.back(), median <= kBudgetMs ? "within" : "OVER",
                    median <= kBudgetMs ? kBudgetMs - median : median - kBudgetMs);
        if (median > kBudgetMs) result = 1;
    }
    launcher.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
