// FOLDERWATCH: which files below a few folders change while a run waits for them (--watch): a
// file written and closed, moved in or created, through Linux's inotify. A folder made below a
// watched one is watched from then on, so a new document in a new folder is seen too. One folder
// may be left out (an output folder inside its suite), so that the run's own outputs never count
// as changes.
//
// Ownership: owns the inotify descriptor and its watches. Not copyable. Threads: one at a time.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "dravix/suite/SuiteFolder.h"
#include "tools/FileDescriptor.h"

namespace DRAVIX {

class FOLDERWATCH {
public:
    FOLDERWATCH();
    FOLDERWATCH(const FOLDERWATCH&) = delete;
    FOLDERWATCH& operator=(const FOLDERWATCH&) = delete;

    // Whether the system gave a watch at all.
    bool IsOpen() const { return descriptor.IsOpen(); }

    // Watches aFolder and every folder below it but aLeftOut. False when aFolder cannot be watched.
    bool Watch(const std::string& aFolder, const FOLDERIDENTITY& aLeftOut = FOLDERIDENTITY());

    // The descriptor to poll: readable when something changed.
    int Descriptor() const { return descriptor.Get(); }

    // Reads the changes that are waiting, without blocking, and appends the paths of the files
    // that changed (as aFolder of Watch joined with their names).
    void Collect(std::vector<std::string>& aChanged);

private:
    // Watches aFolder and the folders below it; the files found in them go to aFound, when given.
    void WatchTree(const std::string& aFolder, std::vector<std::string>* aFound);

    FILEDESCRIPTOR descriptor;
    // The folder of each watch, by its watch descriptor.
    std::map<int, std::string> folders;
    FOLDERIDENTITY leftOut;
};

}  // namespace DRAVIX
