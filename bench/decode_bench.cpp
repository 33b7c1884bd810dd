// Decoding speed of the two document encodings, side by side: the 100 MB mixed benchmark
// document (made by document_bench --generate, which must sit beside this program) as it is,
// windows-1252, and the same document saved as UTF-8 with a <meta charset="utf-8"> declaration.
// Each round reads both through the reader (read + decode, the road of every document) in
// alternating order, so that the machine's other load falls on both alike; the best and the
// median of the rounds are reported, with the ratio UTF-8 / windows-1252.
//
// Usage: decode_bench [folder for the generated files, default /tmp] [rounds, default 7]
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/BufferedFileReader.h"
#include "tools/Charset.h"
#include "tools/Utf8.h"

using namespace DRAVIX;

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

bool Generate(const std::string& aSelf, const std::string& aFile) {
    std::string generator = aSelf.substr(0, aSelf.rfind('/') + 1) + "document_bench";
    std::vector<std::string> arguments = {generator, "--generate", aFile, "100"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, generator.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ReadBytes(const std::string& aFile) {
    std::ifstream in(aFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The windows-1252 document re-encoded as UTF-8, with the declaration in its head.
std::string SavedAsUtf8(const std::string& aDocument) {
    std::wstring text = DecodeText(TEXTENCODING::WINDOWS1252, aDocument.data(), aDocument.size());
    std::string bytes = EncodeUtf8(text.data(), text.size(), UTF8MODE::STRICT);
    const std::string head = "<head>";
    size_t at = bytes.find(head);
    bytes.insert(at == std::string::npos ? 0 : at + head.size(), "<meta charset=\"utf-8\">");
    return bytes;
}

// Seconds to read and decode aFile; aCharacters receives the length, aEncoding the encoding.
double ReadDocument(const std::string& aFile, int& aCharacters, TEXTENCODING& aEncoding) {
    Clock::time_point start = Clock::now();
    STRING text;
    {
        BUFFEREDFILEREADER reader(STRING(aFile.c_str()));
        aEncoding = reader.GetEncoding();
        reader.TakeText(text);
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    aCharacters = text.Length();
    return seconds;
}

double Median(std::vector<double> aValues) {
    std::sort(aValues.begin(), aValues.end());
    return aValues[aValues.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : "/tmp";
    int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    std::string windows = folder + "/dravix_decode_bench_1252.html";
    std::string utf8 = folder + "/dravix_decode_bench_utf8.html";
    if (!Generate(argv[0], windows)) {
        std::fprintf(stderr, "cannot generate the document with document_bench\n");
        return 1;
    }
    {
        std::string document = ReadBytes(windows);
        std::ofstream(utf8, std::ios::binary) << SavedAsUtf8(document);
    }
    std::vector<double> windowsTimes;
    std::vector<double> utf8Times;
    int windowsCharacters = 0;
    int utf8Characters = 0;
    TEXTENCODING windowsEncoding = TEXTENCODING::UTF8;
    TEXTENCODING utf8Encoding = TEXTENCODING::WINDOWS1252;
    // One unmeasured read of each puts both files in the page cache.
    ReadDocument(windows, windowsCharacters, windowsEncoding);
    ReadDocument(utf8, utf8Characters, utf8Encoding);
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            windowsTimes.push_back(ReadDocument(windows, windowsCharacters, windowsEncoding));
            utf8Times.push_back(ReadDocument(utf8, utf8Characters, utf8Encoding));
        } else {
            utf8Times.push_back(ReadDocument(utf8, utf8Characters, utf8Encoding));
            windowsTimes.push_back(ReadDocument(windows, windowsCharacters, windowsEncoding));
        }
    }
    const double windowsMb = static_cast<double>(ReadBytes(windows).size()) / 1e6;
    const double utf8Mb = static_cast<double>(ReadBytes(utf8).size()) / 1e6;
    const double windowsBest = *std::min_element(windowsTimes.begin(), windowsTimes.end());
    const double utf8Best = *std::min_element(utf8Times.begin(), utf8Times.end());
    std::printf("windows-1252 %7.1f MB  %s  %d characters  best %6.3f s  median %6.3f s  %6.1f MB/s\n", windowsMb,
                TextEncodingName(windowsEncoding), windowsCharacters, windowsBest, Median(windowsTimes),
                windowsMb / windowsBest);
    std::printf("UTF-8        %7.1f MB  %s  %d characters  best %6.3f s  median %6.3f s  %6.1f MB/s\n", utf8Mb,
                TextEncodingName(utf8Encoding), utf8Characters, utf8Best, Median(utf8Times), utf8Mb / utf8Best);
    const double ratio = utf8Best / windowsBest;
    std::printf("UTF-8 / windows-1252: best %.3f, median %.3f (%d rounds, alternating)\n", ratio,
                Median(utf8Times) / Median(windowsTimes), rounds);
    // The same characters must come out of both, apart from the declaration's 22.
    const bool same = utf8Encoding == TEXTENCODING::UTF8 && windowsEncoding == TEXTENCODING::WINDOWS1252 &&
                      utf8Characters == windowsCharacters + 22;
    std::printf("\nBars:\n  %-60s %s\n  %-60s %s\n", "both documents decode to the same characters",
                same ? "met" : "NOT MET", "UTF-8 decoding at most 10% slower than windows-1252",
                ratio <= 1.10 ? "met" : "NOT MET");
    std::remove(windows.c_str());
    std::remove(utf8.c_str());
    return 0;
}
