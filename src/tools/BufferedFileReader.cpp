#include "tools/BufferedFileReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <utility>

#include "tools/EncodingDeclaration.h"
#include "tools/Exception.h"
#include "tools/Utf8.h"

namespace DRAVIX {

namespace {

const int kBlockSize = 16384;

// Closes the stream on every way out of the loading code.
class FILECLOSER {
public:
    explicit FILECLOSER(FILE* aFile) : file(aFile) {}
    FILECLOSER(const FILECLOSER&) = delete;
    FILECLOSER& operator=(const FILECLOSER&) = delete;
    ~FILECLOSER() {
        if (file != nullptr) {
            fclose(file);
        }
    }

private:
    FILE* file;
};

// One conversion of a whole input, fed in blocks. The converters are stateless per
// byte, so decoding block by block gives the same code points as decoding all bytes in
// one call, without holding the bytes and the code points of the whole document.
class DECODER {
public:
    DECODER(DYNARRAY<wchar_t>& aTarget, CHARSET& aCharset)
        : target(aTarget), charset(aCharset), state(nullptr), failed(false) {
        RegisterCharsets();
        if (charset.open != nullptr) {
            state = charset.open(charset);
        }
    }
    DECODER(const DECODER&) = delete;
    DECODER& operator=(const DECODER&) = delete;
    ~DECODER() {
        if (charset.close != nullptr) {
            charset.close(state);
        }
    }

    // Decodes aCount bytes and appends the characters, each code point reduced to its
    // low 16 bits. Returns false once the decoder has reported a failure.
    bool Decode(const char* aBytes, int aCount) {
        const unsigned char* input = reinterpret_cast<const unsigned char*>(aBytes);
        while (aCount > 0 && !failed) {
            int piece = aCount < kBlockSize ? aCount : kBlockSize;
            size_t inputLeft = static_cast<size_t>(piece);
            unsigned int* output = block;
            size_t outputLeft = static_cast<size_t>(piece);
            failed = charset.decode(state, &input, &inputLeft, &output, &outputLeft) != 0;
            int produced = static_cast<int>(output - block);
            int first = target.GetSize();
            target.Extend(produced);
            wchar_t* characters = target.GetData() + first;
            for (int i = 0; i < produced; ++i) {
                characters[i] = static_cast<wchar_t>(block[i] & 0xFFFF);
            }
            aCount -= piece;
        }
        return !failed;
    }

private:
    DYNARRAY<wchar_t>& target;
    CHARSET& charset;
    void* state;
    bool failed;
    unsigned int block[kBlockSize];
};

// A text holds fewer than 2^31 characters, and a document read as windows-1252 has a character
// for every byte.
const size_t kLargestDocument = 0x7FFFFFF0u;

// Why a document cannot be read: its size (at least aBytes when the whole size is not known)
// against what the reader can hold.
[[noreturn]] void ThrowTooLarge(size_t aBytes, bool aAtLeast) {
    throw new IOEXCEPTION(STRING(L"The document is ") + STRING(aAtLeast ? "more than " : "") +
                          STRING(std::to_string(aAtLeast ? kLargestDocument : aBytes).c_str()) +
                          L" bytes long; documents of up to " + STRING(std::to_string(kLargestDocument).c_str()) +
                          L" bytes can be read");
}

// Makes room for aCharacters characters, or says how much memory that needed.
void ReserveText(STRING& aText, size_t aCharacters) {
    try {
        aText.Reserve(static_cast<int>(aCharacters));
    } catch (const std::bad_alloc&) {
        throw new IOEXCEPTION(STRING(L"Not enough memory to read the document: its ") +
                              STRING(std::to_string(aCharacters).c_str()) + L" bytes need " +
                              STRING(std::to_string((aCharacters + 1) * sizeof(wchar_t)).c_str()) + L" bytes as text");
    }
}

[[noreturn]] void ThrowDecodeFailure(const STRING& aFileName, const CHARSET& aCharset) {
    throw new IOEXCEPTION(STRING(L"Failed to read input file ") + aFileName + L" using " + aCharset.GetName() +
                          L" encoding.");
}

}  // namespace

void DecodeInput(DYNARRAY<wchar_t>& aTarget, DYNARRAY<char>& aBytes, int aCount, const STRING& aFileName,
                 CHARSET& aCharset) {
    aTarget.Reset();
    if (aCount > 0) {
        aTarget.Grow(aCount);
    }
    bool decoded;
    {
        DECODER decoder(aTarget, aCharset);
        decoded = decoder.Decode(aBytes.GetData(), aCount);
    }
    if (!decoded) {
        aTarget.Reset();
        ThrowDecodeFailure(aFileName, aCharset);
    }
}

namespace {

// Opens aFileName for reading and fills aInfo (aHaveInfo tells whether it could be had), or throws
// the reader's open failure. A folder opens as a stream on POSIX but not on Windows; it is no
// document.
FILE* OpenDocument(const STRING& aFileName, struct stat& aInfo, bool& aHaveInfo) {
    DYNARRAY<char> narrow;
    aFileName.ToNarrow(narrow);
    FILE* file = fopen(narrow.GetData(), "rb");
    int openError = errno;
    aHaveInfo = file != nullptr && fstat(fileno(file), &aInfo) == 0;
    if (aHaveInfo && S_ISDIR(aInfo.st_mode)) {
        fclose(file);
        file = nullptr;
        openError = EISDIR;
    }
    if (file == nullptr) {
        throw new IOEXCEPTION(STRING(L"File error on open: ") + STRING(strerror(openError)));
    }
    return file;
}

[[noreturn]] void ThrowReadError() {
    throw new IOEXCEPTION(STRING(L"File read error: ") + STRING(strerror(errno)));
}

}  // namespace

std::string ReadFileBytes(const STRING& aFileName) {
    struct stat info;
    bool haveInfo = false;
    FILE* file = OpenDocument(aFileName, info, haveInfo);
    FILECLOSER closer(file);
    std::string bytes;
    size_t expected = haveInfo && S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
    if (expected > kLargestDocument) {
        ThrowTooLarge(expected, false);
    }
    try {
        // One byte more than the size, so that a file of the size it claims is read without a
        // growth: the read that finds its end needs room to try.
        bytes.resize(expected + 1);
        size_t used = 0;
        for (;;) {
            if (used == bytes.size()) {
                if (used > kLargestDocument) {
                    ThrowTooLarge(used, true);
                }
                bytes.resize(std::min(2 * used + kBlockSize, kLargestDocument + 1));
            }
            size_t got = fread(&bytes[used], 1, bytes.size() - used, file);
            used += got;
            if (got == 0) {
                if (ferror(file)) {
                    ThrowReadError();
                }
                break;
            }
        }
        bytes.resize(used);
    } catch (const std::bad_alloc&) {
        throw new IOEXCEPTION(STRING(L"Not enough memory to read the document of ") +
                              STRING(std::to_string(expected).c_str()) + L" bytes");
    }
    return bytes;
}

BUFFEREDFILEREADER::BUFFEREDFILEREADER(const STRING& aFileName)
    : position(0), length(0), closed(false), encoding(TEXTENCODING::WINDOWS1252), nulOffset(-1) {
    struct stat info;
    bool haveInfo = false;
    FILE* file = OpenDocument(aFileName, info, haveInfo);

    // The bytes are read in blocks and decoded straight into the text, which is sized from
    // the file, so a large document is held once, as characters, and never copied at a
    // growth. No byte gives more than one character, so the text never needs more room than
    // the bytes read. The first NUL byte ends the text. The encoding is decided from the first
    // block, which holds every byte a declaration may stand in.
    RegisterCharsets();
    {
        FILECLOSER closer(file);
        size_t expected = haveInfo && S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
        if (expected > kLargestDocument) {
            ThrowTooLarge(expected, false);
        }
        size_t capacity = expected;
        ReserveText(text, capacity);
        wchar_t* characters = text.GetBuffer();
        size_t used = 0;
        size_t kept = 0;
        bool ended = false;
        bool first = true;
        // UTF-8: a sequence cut by the end of a block waits, at the front of the block buffer,
        // for the rest of it from the next read.
        size_t carried = 0;
        std::unique_ptr<unsigned char[]> block(new unsigned char[kBlockSize + kUtf8MaxBytes]);
        for (;;) {
            size_t got = fread(block.get() + carried, 1, kBlockSize, file);
            used += got;
            if (used > kLargestDocument) {
                ThrowTooLarge(used, true);
            }
            bool atEnd = false;
            if (got < static_cast<size_t>(kBlockSize)) {
                if (ferror(file)) {
                    ThrowReadError();
                }
                atEnd = feof(file) != 0;
            }
            if (first) {
                encoding = DeclaredEncoding(block.get(), got);
                first = false;
            }
            size_t available = carried + got;
            if (ended) {
                unreadBytes.append(reinterpret_cast<const char*>(block.get()) + carried, got);
            } else {
                if (kept + available > capacity) {
                    // The file grew after its size was taken.
                    text.SetLength(static_cast<int>(kept));
                    capacity = std::min(2 * (kept + available), kLargestDocument);
                    ReserveText(text, capacity);
                    characters = text.GetBuffer();
                }
                // The file offset of block[0]: the bytes read before this block, less those
                // carried over from the last one.
                const long long blockStart = static_cast<long long>(used - got - carried);
                const void* nul = memchr(block.get(), 0, available);
                size_t stop = nul == nullptr
                                  ? available
                                  : static_cast<size_t>(static_cast<const unsigned char*>(nul) - block.get());
                ended = nul != nullptr;
                if (ended) {
                    nulOffset = blockStart + static_cast<long long>(stop);
                    unreadBytes.assign(reinterpret_cast<const char*>(block.get()) + stop, available - stop);
                }
                if (encoding == TEXTENCODING::UTF8) {
                    size_t consumed = 0;
                    kept += DecodeUtf8(block.get(), stop, characters + kept, ended || atEnd, &consumed);
                    carried = stop - consumed;
                    memmove(block.get(), block.get() + consumed, carried);
                } else {
                    // Nothing is carried over: every byte is a character of its own.
                    DecodeWindows1252(reinterpret_cast<const char*>(block.get()), stop, characters + kept);
                    kept += stop;
                }
            }
            if (atEnd) {
                break;
            }
        }
        text.SetLength(static_cast<int>(kept));
        byteCount = static_cast<long long>(used);
    }
    length = text.Length();
}

void BUFFEREDFILEREADER::TakeText(STRING& aOut) {
    if (IsEof()) {
        aOut.Reset();
    } else if (position == 0) {
        aOut = std::move(text);
    } else {
        aOut = text.Substring(position, length);
    }
    text.Reset();
    Close();
}

BUFFEREDFILEREADER::~BUFFEREDFILEREADER() {
    Close();
}

bool BUFFEREDFILEREADER::IsEof() {
    return closed || position >= length;
}

int BUFFEREDFILEREADER::Read(int aCount, wchar_t* aBuffer) {
    if (IsEof()) {
        return -1;
    }
    int available = length - position;
    int count = aCount < available ? aCount : available;
    if (count < 0) {
        count = 0;
    }
    const STRING& characters = text;
    wmemcpy(aBuffer, characters.GetBuffer() + position, static_cast<size_t>(count));
    position += count;
    return count;
}

void BUFFEREDFILEREADER::Close() {
    closed = true;
}

}  // namespace DRAVIX
