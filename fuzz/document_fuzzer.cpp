// Fuzz target: one document through the whole run of a "-Dravix in.html out.html" triple:
// reading and decoding (encoding declarations, byte-order marks, NUL bytes), comment stripping,
// parsing, the walk with the engine's fixtures and the golden documents' test fixtures (column
// and action tables, typed fields, exceptions from fixtures), marking, and writing the output,
// with the fixture statics reset afterwards as between the documents of a command line.
//
// The message fixture is not linked in: a table naming it is an unknown fixture. A fuzzer that
// wrote a host and a port into a message row would otherwise make the run connect wherever the
// document says, and a message-file cell would read any file.
//
// Beyond crashes, hangs, leaks and sanitizer reports, a run must return one of its two results,
// leave the input document as it was, when it succeeded have written the output, and leave no
// other file behind (the output is written beside its place and moved there).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "dravix/run/DocumentRun.h"
#include "dravix/run/RunReport.h"
#include "tools/FileDescriptor.h"

// The name the document is run under; the Markdown target (markdown_fuzzer.cpp) builds this file
// with a Markdown name, which sends every input down the Markdown road.
#ifndef FUZZ_DOCUMENT_NAME
#define FUZZ_DOCUMENT_NAME "in.html"
#endif

namespace {

// The working folder and the two files in it, as absolute paths: the fuzzer is given its corpus
// folders relative to where it started, so the run must not change folder.
std::string gFolder;
std::string gInput;
std::string gOutput;

void RemoveWorkingFolder() {
    unlink(gInput.c_str());
    unlink(gOutput.c_str());
    rmdir(gFolder.c_str());
}

void WriteInput(const uint8_t* aData, size_t aSize) {
    DRAVIX::FILEDESCRIPTOR file(open(gInput.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file.IsOpen() || !file.WriteAll(std::string(reinterpret_cast<const char*>(aData), aSize))) {
        perror("document fuzzer: writing " FUZZ_DOCUMENT_NAME);
        abort();
    }
}

std::string ReadFile(const std::string& aName) {
    std::string bytes;
    DRAVIX::FILEDESCRIPTOR file(open(aName.c_str(), O_RDONLY | O_CLOEXEC));
    char buffer[65536];
    ssize_t count;
    while (file.IsOpen() && (count = read(file.Get(), buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<size_t>(count));
    }
    return bytes;
}

// How many entries the working folder holds besides "." and "..".
int CountFiles() {
    int count = 0;
    if (DIR* folder = opendir(gFolder.c_str())) {
        while (dirent* entry = readdir(folder)) {
            std::string name = entry->d_name;
            count += name != "." && name != "..";
        }
        closedir(folder);
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every run works in a folder of its own in memory (when the system has one), so the files
    // of a run cost no disk writes and runs of several fuzzers at once do not meet.
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
    gFolder = std::string(base) + "/dravix-document-fuzz-XXXXXX";
    if (mkdtemp(gFolder.data()) == nullptr) {
        perror("document fuzzer: making a working folder");
        abort();
    }
    gInput = gFolder + "/" FUZZ_DOCUMENT_NAME;
    gOutput = gFolder + "/out.html";
    atexit(RemoveWorkingFolder);
    // The run prints its counts and exception lines on standard output; libFuzzer reports on
    // standard error, which stays.
    if (freopen("/dev/null", "w", stdout) == nullptr) {
        abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
    WriteInput(aData, aSize);
    unlink(gOutput.c_str());
    DRAVIX::DOCUMENTRESULT document;
    std::optional<DRAVIX::RUNRESULT> ran =
        DRAVIX::RunDocument(DRAVIX::DOCUMENTREQUEST{"zedozov", gInput, gOutput, FUZZ_DOCUMENT_NAME}, document);
    fflush(stdout);
    if (!ran) {
        fprintf(stderr, "document fuzzer: an exception escaped the run\n");
        abort();
    }
    const int result = *ran;
    if (ReadFile(gInput) != std::string(reinterpret_cast<const char*>(aData), aSize)) {
        fprintf(stderr, "document fuzzer: the run changed its input document\n");
        abort();
    }
    struct stat info;
    if (result == 1 && stat(gOutput.c_str(), &info) != 0) {
        fprintf(stderr, "document fuzzer: the run succeeded without writing its output\n");
        abort();
    }
    if (CountFiles() > 2) {
        fprintf(stderr, "document fuzzer: the run left a file beside its input and output\n");
        abort();
    }
    return 0;
}
