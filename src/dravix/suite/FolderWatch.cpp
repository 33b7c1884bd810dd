/*
 * Watches a folder tree through inotify and gathers the paths of entries that appear or are
 * written in it. Watch sets the watches and must come before Collect, which empties the event
 * queue; both rely on folders, the map from a watch descriptor to its folder's path. A folder that
 * appears later goes through the same tree walk, which then also lists the files found.
 */
#include "dravix/suite/FolderWatch.h"

#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dravix/run/OutputPath.h"

namespace DRAVIX {

namespace {

// IN_CREATE is needed to hear of new folders; it also means that a new file can be reported twice,
// when made and when closed after writing.
const uint32_t kChanges = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE;

}  // namespace

// Non-blocking, so that the read in Collect fails once the queue is empty instead of waiting.
FOLDERWATCH::FOLDERWATCH() : descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

bool FOLDERWATCH::Watch(const std::string& aFolder, const FOLDERIDENTITY& aLeftOut) {
    if (!descriptor.IsOpen() || !IsFolder(aFolder)) {
        return false;
    }
    leftOut = aLeftOut;
    // No list is passed: files present at the start are not changes.
    WatchTree(aFolder, nullptr);
    return true;
}

void FOLDERWATCH::WatchTree(const std::string& aFolder, std::vector<std::string>* aFound) {
    if (FOLDERIDENTITY::Of(aFolder) == leftOut) {
        return;
    }
    // The watch is set before the folder is read, so a file arriving in between is not missed,
    // though it may be found both ways. For a folder already watched inotify returns the same
    // descriptor, so emplace fails and a loop of links ends.
    int watch = inotify_add_watch(descriptor.Get(), aFolder.c_str(), kChanges | IN_ONLYDIR);
    if (watch < 0 || !folders.emplace(watch, aFolder).second) {
        // Not watchable, or watched already (a link back to a folder on the way): nothing below it
        // is new either.
        return;
    }
    struct DIRCLOSER {
        void operator()(DIR* aDirectory) const { closedir(aDirectory); }
    };
    std::unique_ptr<DIR, DIRCLOSER> stream(opendir(aFolder.c_str()));
    while (stream != nullptr) {
        dirent* entry = readdir(stream.get());
        if (entry == nullptr) {
            break;
        }
        std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') {
            continue;
        }
        std::string path = JoinPath(aFolder, name);
        if (IsFolder(path)) {
            WatchTree(path, aFound);
        } else if (aFound != nullptr) {
            aFound->push_back(path);
        }
    }
}

void FOLDERWATCH::Collect(std::vector<std::string>& aChanged) {
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        ssize_t got = read(descriptor.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;
        }
        for (char* at = buffer; at < buffer + got;) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            auto folder = folders.find(event->wd);
            // Events without a name concern the watched folder itself, and a queue overflow
            // carries descriptor -1, which is not in the map.
            if (folder == folders.end() || event->len == 0) {
                continue;
            }
            std::string path = JoinPath(folder->second, event->name);
            if ((event->mask & IN_ISDIR) != 0) {
                // A new folder: what is in it already (it may have been filled before its watch
                // was set) and what comes later both count.
                WatchTree(path, &aChanged);
                continue;
            }
            aChanged.push_back(path);
        }
    }
}

}  // namespace DRAVIX
