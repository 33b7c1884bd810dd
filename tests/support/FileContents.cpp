/*
 * Reads and writes files in binary mode, so that line endings stay as they are and comparisons see
 * the real bytes. The folder listings return sorted results, independent of the order in which the
 * file system gives its entries.
 */
#include "support/FileContents.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace DRAVIX {
namespace TESTING {

std::string ReadWholeFile(const std::string& aPath) {
    std::ifstream file(aPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::filesystem::path& aPath, const std::string& aText) {
    // A bare name such as "a.txt" has no parent path, so there is no folder to make.
    if (aPath.has_parent_path()) {
        std::filesystem::create_directories(aPath.parent_path());
    }
    // The temporary stream is closed at the end of this statement, so a caller can read the file
    // back at once.
    std::ofstream(aPath, std::ios::binary) << aText;
}

std::set<std::string> FilesBelow(const std::filesystem::path& aFolder) {
    std::set<std::string> files;
    for (const std::filesystem::directory_entry& entry : std::filesystem::recursive_directory_iterator(aFolder)) {
        if (entry.is_regular_file()) {
            // For the folder "out", the file "out/a/b.txt" is listed as "a/b.txt".
            files.insert(std::filesystem::relative(entry.path(), aFolder).string());
        }
    }
    return files;
}

std::map<std::string, std::string> FilesWithBytes(const std::filesystem::path& aFolder) {
    std::map<std::string, std::string> files;
    for (const std::string& file : FilesBelow(aFolder)) {
        files[file] = ReadWholeFile((aFolder / file).string());
    }
    return files;
}

std::vector<std::string> FolderNames(const std::filesystem::path& aFolder) {
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(aFolder)) {
        if (entry.is_directory()) {
            names.push_back(entry.path().filename().string());
        }
    }
    // directory_iterator gives its entries in no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace TESTING
}  // namespace DRAVIX
