// FILEWRITER: a WRITER that collects text and, when closed, writes all of it to its
// file in the encoding of the document it writes: windows-1252 (the default; characters it
// cannot hold become "?") or UTF-8 (lossless, see Utf8.h: characters decoded from broken bytes
// become those bytes again, and everything else is valid UTF-8).
//
// A writer that replaces its file (aOverwrite) leaves the file as it was until Close, which
// writes the text beside it and puts it in the file's place in one step (see REPLACEMENTFILE):
// a run that fails half way, or is killed, leaves the old file (or none), never a part of the
// new one, and a document written over itself is never lost. A writer that appends adds the
// text at Close. Either way a write that fails (a full disk) is reported by Close and leaves a
// replaced file as it was. Closing twice writes once; a writer destroyed without Close() writes
// from its destructor, where a failure cannot be reported. Characters are gathered in a small
// buffer and encoded a buffer at a time (both encodings are stateless, so the bytes are the same
// as encoding the whole text at Close), which keeps one byte per character instead of a wide
// copy, while a printed tree's many short pieces (a tag, a cell) cost a copy each rather than an
// encoding call each. Past its first megabyte
// the encoded text goes to a nameless temporary file beside the output (see SPOOL), so a large
// document's output does not stay in memory until Close; where no such file can be made, or the
// disk fills, the rest is kept in memory as before.
//
// Ownership: owns the file (closed by Close() or the destructor), the spool and the collected
// bytes. Copying: not copyable. Threads: main thread only (see Object.h).
#pragma once

#include <memory>
#include <vector>

#include "tools/Charset.h"
#include "tools/FileDescriptor.h"
#include "tools/ReplacementFile.h"
#include "tools/Spool.h"
#include "tools/Writer.h"

namespace DRAVIX {

class FILEWRITER : public WRITER {
public:
    // Prepares to write aFileName without text translation, replacing it at Close when
    // aOverwrite is true (the file is not touched before) and appending to it otherwise (the
    // file is created when missing). Characters above 255 in the name become "_". Throws
    // IOEXCEPTION "Failed to open file for writing:  " + aFileName.
    FILEWRITER(const STRING& aFileName, bool aOverwrite, TEXTENCODING aEncoding = TEXTENCODING::WINDOWS1252);
    ~FILEWRITER() override;

    // Appends aText. Throws IOEXCEPTION "FILE* handle is closed, failed to write."
    // after Close().
    void Write(const STRING& aText) override;

    // Appends the formatted text; after Close() throws as Write does.
    void Printf(const wchar_t* aFormat, ...) override;

    // Appends aCount bytes as they are, after the text written so far: bytes of the input that
    // were never decoded go back to the file unchanged. After Close() throws as Write does.
    void WriteBytes(const char* aBytes, size_t aCount);

    // Writes the collected text to the file and closes it; does nothing when already
    // closed. When the text cannot be written (a full disk, a file-size limit) throws
    // IOEXCEPTION "Failed to write output file " + the file name + ": " + the system's
    // reason; a file being replaced then stays as it was. Either way the writer is closed.
    void Close() override;

    // Closes without writing the collected text, for a run that failed half way: the file
    // stays as it was. Afterwards the writer is closed as after Close().
    void Discard();

private:
    // Characters gathered before they are encoded.
    static const size_t kStagedCharacters = 4096;

    // Adds aText to the gathered characters, encoding them first when it does not fit.
    void Stage(const wchar_t* aText, size_t aLength);
    // Encodes the gathered characters into the chunks.
    void EncodeStaged();
    void Append(const wchar_t* aText, size_t aLength);
    // Copies encoded bytes into the chunks.
    void AppendBytes(const char* aBytes, size_t aCount);
    // The free space of the last chunk (aRoom bytes, at least one), after spilling or adding a
    // chunk when it is full.
    char* Room(size_t& aRoom);

    // Moves the one full chunk in memory to the spool so that it can be filled again; false
    // when there is no usable spool (or more than one chunk is held).
    bool SpillFullChunk();
    void ReleaseText();

    TEXTENCODING encoding;
    bool isOpen;
    // Where Close puts the text: the replacement of the file, or the file appended to.
    REPLACEMENTFILE replacement;
    FILEDESCRIPTOR appended;
    STRING fileName;
    // Hands a chunk back to the allocation hooks.
    struct CHUNKRELEASER {
        void operator()(char* aChunk) const { ReleaseStorage(aChunk); }
    };

    // Encoded bytes in fixed-size chunks from the allocation hooks, so that growing never
    // copies what is there.
    std::vector<std::unique_ptr<char, CHUNKRELEASER>> chunks;
    size_t lastChunkSize;
    size_t lastChunkUsed;
    // The encoded text before the chunks, once it outgrows the first chunk.
    SPOOL spool;
    bool spoolTried;
    wchar_t staged[kStagedCharacters];
    size_t stagedCount = 0;
};

}  // namespace DRAVIX
