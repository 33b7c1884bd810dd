#include "tools/FileWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <unistd.h>

#include "tools/Exception.h"
#include "tools/Utf8.h"

namespace DRAVIX {

namespace {

// The first chunk is small, so that a short file (a footnote) costs little; the others are
// large blocks of their own, just below a power of two so that an allocator's bookkeeping
// fits beside them in whole pages.
const size_t kFirstChunkSize = size_t(1) << 20;
const size_t kChunkSize = (size_t(8) << 20) - 64;

}  // namespace

FILEWRITER::FILEWRITER(const STRING& aFileName, bool aOverwrite, TEXTENCODING aEncoding)
    : encoding(aEncoding), isOpen(false), fileName(aFileName), lastChunkSize(0), lastChunkUsed(0), spoolTried(false) {
    DYNARRAY<char> narrow;
    aFileName.ToNarrow(narrow);
    if (aOverwrite) {
        isOpen = replacement.Open(narrow.GetData());
    } else {
        int opened;
        do {
            opened = open(narrow.GetData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        } while (opened < 0 && errno == EINTR);
        appended.Reset(opened);
        isOpen = opened >= 0;
    }
    if (!isOpen) {
        throw new IOEXCEPTION(STRING(L"Failed to open file for writing:  ") + aFileName);
    }
}

FILEWRITER::~FILEWRITER() {
    // Whoever needs to know that the text reached its file closes the writer first. Nothing may
    // leave a destructor, not even the allocation failure of a message.
    try {
        Close();
    } catch (EXCEPTION* e) {
        delete e;
    } catch (...) {
    }
}

char* FILEWRITER::Room(size_t& aRoom) {
    if (lastChunkUsed == lastChunkSize && SpillFullChunk()) {
        lastChunkUsed = 0;
    } else if (lastChunkUsed == lastChunkSize) {
        size_t size = chunks.empty() ? kFirstChunkSize : kChunkSize;
        chunks.emplace_back(static_cast<char*>(AllocateStorage(size)));
        lastChunkSize = size;
        lastChunkUsed = 0;
    }
    aRoom = lastChunkSize - lastChunkUsed;
    return chunks.back().get() + lastChunkUsed;
}

void FILEWRITER::Append(const wchar_t* aText, size_t aLength) {
    if (encoding == TEXTENCODING::WINDOWS1252) {
        // One byte per character: the characters are encoded straight into the chunks.
        while (aLength > 0) {
            size_t room = 0;
            char* bytes = Room(room);
            size_t piece = room < aLength ? room : aLength;
            EncodeWindows1252(aText, piece, bytes);
            lastChunkUsed += piece;
            aText += piece;
            aLength -= piece;
        }
        return;
    }
    // A character may take several bytes, so pieces are encoded into a buffer first and the
    // bytes then fill the chunks to the last byte.
    char buffer[16384];
    while (aLength > 0) {
        size_t piece = aLength < sizeof buffer / kUtf8MaxBytes ? aLength : sizeof buffer / kUtf8MaxBytes;
        AppendBytes(buffer, EncodeText(encoding, aText, piece, buffer));
        aText += piece;
        aLength -= piece;
    }
}

void FILEWRITER::AppendBytes(const char* aBytes, size_t aCount) {
    for (size_t done = 0; done < aCount;) {
        size_t room = 0;
        char* bytes = Room(room);
        size_t part = room < aCount - done ? room : aCount - done;
        memcpy(bytes, aBytes + done, part);
        lastChunkUsed += part;
        done += part;
    }
}

bool FILEWRITER::SpillFullChunk() {
    if (chunks.size() != 1) {
        return false;
    }
    if (!spoolTried) {
        spoolTried = true;
        DYNARRAY<char> narrow;
        fileName.ToNarrow(narrow);
        spool.Open(narrow.GetData());
    }
    return spool.Append(chunks.front().get(), lastChunkUsed);
}

void FILEWRITER::Stage(const wchar_t* aText, size_t aLength) {
    if (aLength > kStagedCharacters - stagedCount) {
        EncodeStaged();
        if (aLength >= kStagedCharacters) {
            Append(aText, aLength);
            return;
        }
    }
    std::copy(aText, aText + aLength, staged + stagedCount);
    stagedCount += aLength;
}

void FILEWRITER::EncodeStaged() {
    Append(staged, stagedCount);
    stagedCount = 0;
}

void FILEWRITER::Write(const STRING& aText) {
    if (!isOpen) {
        throw new IOEXCEPTION(L"FILE* handle is closed, failed to write.");
    }
    Stage(aText.GetBuffer(), static_cast<size_t>(aText.Length()));
}

void FILEWRITER::Printf(const wchar_t* aFormat, ...) {
    if (!isOpen) {
        throw new IOEXCEPTION(L"FILE* handle is closed, failed to write.");
    }
    va_list arguments;
    va_start(arguments, aFormat);
    const wchar_t* formatted = FormatToScratch(aFormat, arguments);
    va_end(arguments);
    Stage(formatted, wcslen(formatted));
}

void FILEWRITER::WriteBytes(const char* aBytes, size_t aCount) {
    if (!isOpen) {
        throw new IOEXCEPTION(L"FILE* handle is closed, failed to write.");
    }
    EncodeStaged();
    AppendBytes(aBytes, aCount);
}

void FILEWRITER::Close() {
    if (!isOpen) {
        return;
    }
    EncodeStaged();
    isOpen = false;
    RegisterCharsets();
    // The spool holds the start of the text, the chunks the rest.
    const int target = replacement.IsOpen() ? replacement.StartWriting() : appended.Get();
    bool written = spool.CopyTo(target);
    for (size_t i = 0; written && i < chunks.size(); ++i) {
        size_t used = i + 1 == chunks.size() ? lastChunkUsed : i == 0 ? kFirstChunkSize : kChunkSize;
        written = WriteAll(target, chunks[i].get(), used);
    }
    // The error number is taken before anything else can change it.
    int error = written ? 0 : errno;
    ReleaseText();
    if (replacement.IsOpen()) {
        if (!written) {
            replacement.Abandon();
        } else if (!replacement.Commit()) {
            written = false;
            error = errno;
        }
    } else if (close(appended.Release()) != 0 && errno != EINTR && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        throw new IOEXCEPTION(STRING(L"Failed to write output file ") + fileName + L": " + STRING(strerror(error)));
    }
}

void FILEWRITER::Discard() {
    if (!isOpen) {
        return;
    }
    isOpen = false;
    replacement.Abandon();
    appended.Reset();
    ReleaseText();
}

void FILEWRITER::ReleaseText() {
    stagedCount = 0;
    spool.Close();
    chunks.clear();
    lastChunkSize = 0;
    lastChunkUsed = 0;
}

}  // namespace DRAVIX
