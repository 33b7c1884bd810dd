// Whole files as tests read and write them: the bytes of a file, a file written in one go, the
// files below a folder and the folders in one.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace DRAVIX {
namespace TESTING {

// The whole content of a file, empty when it cannot be read.
std::string ReadWholeFile(const std::string& aPath);

// Writes aText as the whole content of aPath, making the folders it is in first.
void WriteWholeFile(const std::filesystem::path& aPath, const std::string& aText);

// The regular files below aFolder, at any depth, by their paths relative to it.
std::set<std::string> FilesBelow(const std::filesystem::path& aFolder);

// Every regular file below aFolder with its bytes, by its path relative to it.
std::map<std::string, std::string> FilesWithBytes(const std::filesystem::path& aFolder);

// The folders in aFolder (not below them), by name, sorted: the cases of a test over a folder of
// golden cases, one folder each.
std::vector<std::string> FolderNames(const std::filesystem::path& aFolder);

}  // namespace TESTING
}  // namespace DRAVIX
