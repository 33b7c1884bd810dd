/*
 * Cuts a wide path into drive, folder, name and extension by finding index boundaries in the text,
 * then copying the slices between them through CopyPart. The boundaries are found in order: the
 * drive's end, the stop at a further colon, the extension's dot, then the name's start. The STRING
 * overload runs the same split into temporary storage.
 */
#include "tools/SplitPath.h"

#include <cwchar>
#include <vector>

namespace DRAVIX {

namespace {

bool IsSeparator(wchar_t aChar) {
    return aChar == L'\\' || aChar == L'/';
}

void CopyPart(wchar_t* aOut, const wchar_t* aFrom, size_t aCount) {
    if (aOut == nullptr) {
        return;
    }
    wmemcpy(aOut, aFrom, aCount);
    aOut[aCount] = L'\0';
}

}  // namespace

void SplitPath(const wchar_t* aPath, wchar_t* aDrive, wchar_t* aDirectory, wchar_t* aName, wchar_t* aExtension) {
    if (aPath == nullptr) {
        aPath = L"";
    }
    size_t length = wcslen(aPath);
    size_t start = 0;
    if (length >= 2 && aPath[1] == L':') {
        start = 2;
    }
    CopyPart(aDrive, aPath, start);

    // The examined part stops at a further ":", as in an alternate data stream name.
    size_t stop = start;
    while (stop < length && aPath[stop] != L':') {
        ++stop;
    }

    size_t extensionStart = stop;
    bool hasExtension = false;
    // Scanning backwards finds the last dot, and stopping at a separator keeps a dot in a folder
    // name from counting. For "C:\a.b\c.txt" the parts are "C:", "\a.b\", "c" and ".txt".
    for (size_t i = stop; i > start; --i) {
        wchar_t c = aPath[i - 1];
        if (IsSeparator(c)) {
            break;
        }
        if (c == L'.') {
            extensionStart = i - 1;
            hasExtension = true;
            break;
        }
    }

    size_t nameStart = start;
    for (size_t i = extensionStart; i > start; --i) {
        if (IsSeparator(aPath[i - 1])) {
            nameStart = i;
            break;
        }
    }

    CopyPart(aDirectory, aPath + start, nameStart - start);
    CopyPart(aName, aPath + nameStart, extensionStart - nameStart);
    // The extension runs to the end of the whole text, past a stream separator too.
    if (hasExtension) {
        CopyPart(aExtension, aPath + extensionStart, length - extensionStart);
    } else {
        // Copies no characters, so a given buffer receives just the NUL.
        CopyPart(aExtension, aPath, 0);
    }
}

void SplitPath(const STRING& aPath, STRING* aDrive, STRING* aDirectory, STRING* aName, STRING* aExtension) {
    size_t size = wcslen(aPath.GetBuffer()) + 1;
    // Four slices of equal size, since each part could be the whole text. The outputs are assigned
    // after the split, so one of them may be aPath itself.
    std::vector<wchar_t> storage(4 * size);
    wchar_t* buffer = storage.data();
    SplitPath(aPath.GetBuffer(), buffer, buffer + size, buffer + 2 * size, buffer + 3 * size);
    if (aDrive != nullptr) {
        *aDrive = buffer;
    }
    if (aDirectory != nullptr) {
        *aDirectory = buffer + size;
    }
    if (aName != nullptr) {
        *aName = buffer + 2 * size;
    }
    if (aExtension != nullptr) {
        *aExtension = buffer + 3 * size;
    }
}

}  // namespace DRAVIX
