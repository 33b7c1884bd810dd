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
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr double kBudgetMs = 1000.0 + 5000.0 + 100.0;

std::string ReadFile(const std::string& aPath) {
    std::ifstream in(aPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

pid_t Spawn(const std::vector<std::string>& aArguments, const std::vector<std::string>& aEnvironment,
            const std::string& aOutput) {
    std::vector<char*> argv;
    for (const std::string& argument : aArguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> entries(aEnvironment);
    for (char** variable = environ; *variable != nullptr; ++variable) entries.push_back(*variable);
    std::vector<char*> envp;
    for (const std::string& entry : entries) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, aOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

std::string Field(const std::string& aLine, const std::string& aKey) {
    std::istringstream fields(aLine);
    std::string field;
    while (fields >> field) {
        if (field.rfind(aKey + "=", 0) == 0) return field.substr(aKey.size() + 1);
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::filesystem::path build = std::filesystem::absolute(argv[0]).parent_path().parent_path();
    const std::string server = (build / "tools/msgr-loopback").string();
    const std::string zedozov = (build / "src/app/zedozov").string();
    std::string folder = (std::filesystem::temp_directory_path() / "msg-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) return 2;

    const pid_t serverPid = Spawn({server, "--dir", folder + "/srv", "--log", folder + "/record.log", "--ready",
                                   folder + "/ready", "--lifetime", "600", "--account", "alice@bench.test:pw-a",
                                   "--account", "bob@bench.test:pw-b"},
                                  {}, folder + "/server.out");
    if (serverPid < 0) {
        std::fprintf(stderr, "cannot start %s\n", server.c_str());
        return 2;
    }
    std::string ready;
    for (int i = 0; i < 3000 && ready.find("pid=") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ready = ReadFile(folder + "/ready");
    }
    int result = 0;
    if (ready.empty()) {
        std::fprintf(stderr, "msgr-loopback did not start: %s\n", ReadFile(folder + "/server.out").c_str());
        result = 2;
    } else {
        const std::string ns = Field(ready, "ns");
        const std::string login = Field(ready, "login");
        const std::vector<std::string> environment = {
            "SSL_CERT_FILE=" + Field(ready, "ca"), "MSM_PASSPORT_NEXUS=https://" + Field(ready, "nexus") + "/rdr/pprdr.asp",
            "MSM_PASSPORT_PORT=" + login.substr(login.rfind(':') + 1)};
        std::ofstream(folder + "/in.html")
            << "<html><body><table>\n<tr><td>zorvant.fixture_msm</td></tr>\n"
               "<tr><td>Host</td><td>Port</td><td>From</td><td>Password</td><td>To</td><td>Msg</td>"
               "<td>MsgFileName</td><td>SendMsg()</td></tr>\n<tr><td>"
            << ns.substr(0, ns.find(':')) << "</td><td>" << ns.substr(ns.find(':') + 1)
            << "</td><td>alice@bench.test</td><td>pw-a</td><td>bob@bench.test</td><td>Hello</td><td></td>"
               "<td>true</td></tr>\n</table></body></html>\n";

        std::ofstream(folder + "/empty.html") << "<html><body><table><tr><td>fit.Fixture</td></tr></table></body></html>\n";

        // Runs zedozov on aDocument; the wall and CPU time in milliseconds.
        auto time = [&](const std::string& aDocument, double& aCpu) {
            const auto start = std::chrono::steady_clock::now();
            const pid_t pid = Spawn({zedozov, "-Dravix", folder + "/" + aDocument, folder + "/out.html"}, environment,
                                    folder + "/run.txt");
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
            const bool right = ReadFile(folder + "/out.html").find("bgcolor=\"#cfffcf\">true") != std::string::npos;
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
    kill(serverPid, SIGTERM);
    int status = 0;
    waitpid(serverPid, &status, 0);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
