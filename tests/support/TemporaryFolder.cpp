/*
 * Ties a folder on disk to an object's lifetime, with file names formed by joining onto its path.
 */
#include "support/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace DRAVIX {
namespace TESTING {

TEMPORARYFOLDER::TEMPORARYFOLDER() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dravix-test-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so pattern then holds the real name.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path = pattern;
}

TEMPORARYFOLDER::~TEMPORARYFOLDER() {
    // The error_code overload reports failures without throwing filesystem_error out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string TEMPORARYFOLDER::WriteFile(const std::string& aName, const std::string& aContent) const {
    const std::string fileName = *this / aName;
    std::ofstream out(fileName, std::ios::binary);
    out << aContent;
    if (!out) {
        throw std::runtime_error("cannot write " + fileName);
    }
    return fileName;
}

}  // namespace TESTING
}  // namespace DRAVIX
