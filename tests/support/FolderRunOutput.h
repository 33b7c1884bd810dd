// What a folder run of the test runner printed and wrote, as the tests of folder runs read it: the
// lines that name a document, and the outcome of each document in the results file.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace DRAVIX {
namespace TESTING {

// The document lines of a folder run's console, "<path>: ...", for documents named *.html.
std::vector<std::string> DocumentLines(const std::string& aConsole);

// The names of the documents the lines of aConsole are about, in their order: the part of each
// document line before its first ":".
std::vector<std::string> DocumentsOfLines(const std::string& aConsole);

// The documents of the results file aResults (dravix-results.json) by path, with their outcome;
// none when it cannot be read.
std::map<std::string, std::string> ResultOutcomes(const std::filesystem::path& aResults);

}  // namespace TESTING
}  // namespace DRAVIX
