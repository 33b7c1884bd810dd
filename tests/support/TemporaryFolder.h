// A folder of a test's own below the system's temporary folder, for files that only that test
// writes and reads.
//
// Ownership: the folder and all it holds belong to the TEMPORARYFOLDER and are removed by its
// destructor. Not copyable. Test-thread only.
#pragma once

#include <string>

namespace DRAVIX {
namespace TESTING {

class TEMPORARYFOLDER {
public:
    // Makes a fresh folder (mkdtemp, so no other test or test program has the same one); throws
    // std::runtime_error when it cannot.
    TEMPORARYFOLDER();
    ~TEMPORARYFOLDER();
    TEMPORARYFOLDER(const TEMPORARYFOLDER&) = delete;
    TEMPORARYFOLDER& operator=(const TEMPORARYFOLDER&) = delete;

    const std::string& Path() const noexcept { return path; }
    // The full name of aName in the folder.
    std::string operator/(const std::string& aName) const { return path + "/" + aName; }
    // Writes aContent to the file aName in the folder and returns the file's full name; throws
    // std::runtime_error when the file cannot be written.
    std::string WriteFile(const std::string& aName, const std::string& aContent) const;

private:
    std::string path;
};

}  // namespace TESTING
}  // namespace DRAVIX
