#include "tools/BufferedFileReader.h"

#include <cstdio>
#include <cwchar>
#include <sys/stat.h>
#include <vector>

#include "tools/Exception.h"

namespace DRAVIX {

namespace {

const int kBlockSize = 16384;
const int kDecodeBlock = 65536;

// Closes the stream on every way out of the loading code.
class FILECLOSER {
public:
    explicit FILECLOSER(FILE* aFile) : file(aFile) {}
    FILECLOSER(const FILECLOSER&) = delete;
    FILECLOSER& operator=(const FILECLOSER&) = delete;
    ~FILECLOSER() { Close(); }
    void Close() {
        if (file != nullptr) {
            fclose(file);
            file = nullptr;
        }
    }

private:
    FILE* file;
};

void ReadWholeFile(FILE* aFile, DYNARRAY<char>& aBytes) {
    // Reserving the file's size up front keeps a large document from being copied at
    // every growth of the array; a file that changes size meanwhile still reads whole.
    struct stat info;
    if (fstat(fileno(aFile), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        info.st_size < 0x7FFF0000) {
        aBytes.Grow(static_cast<int>(info.st_size) + kBlockSize + 4);
    }
    for (;;) {
        int used = aBytes.GetSize();
        aBytes.Extend(kBlockSize);
        size_t got = fread(aBytes.GetData() + used, 1, kBlockSize, aFile);
        int unused = kBlockSize - static_cast<int>(got);
        if (unused > 0) {
            aBytes.Remove(used + static_cast<int>(got), unused);
        }
        if (got < static_cast<size_t>(kBlockSize)) {
            if (ferror(aFile)) {
                throw new IOEXCEPTION(L"File read error");
            }
            if (feof(aFile)) {
                return;
            }
        }
    }
}

} // namespace

void DecodeInput(DYNARRAY<wchar_t>& aTarget, DYNARRAY<char>& aBytes, int aCount,
                 const STRING& aFileName, CHARSET& aCharset) {
    RegisterCharsets();
    aTarget.Reset();
    if (aCount > 0) {
        aTarget.Grow(aCount);
    }
    void* state = aCharset.open != nullptr ? aCharset.open(aCharset) : nullptr;
    // The code points pass through a small block rather than a second array of the
    // document's size; the result is the same as one conversion of the whole input.
    std::vector<unsigned int> block(kDecodeBlock);
    const unsigned char* input = reinterpret_cast<const unsigned char*>(aBytes.GetData());
    int done = 0;
    int failed = 0;
    while (done < aCount && failed == 0) {
        int piece = aCount - done < kDecodeBlock ? aCount - done : kDecodeBlock;
        size_t inputLeft = static_cast<size_t>(piece);
        unsigned int* output = block.data();
        size_t outputLeft = block.size();
        failed = aCharset.decode(state, &input, &inputLeft, &output, &outputLeft);
        int produced = static_cast<int>(output - block.data());
        int first = aTarget.GetSize();
        aTarget.Extend(produced);
        wchar_t* target = aTarget.GetData() + first;
        for (int i = 0; i < produced; ++i) {
            target[i] = static_cast<wchar_t>(block[i] & 0xFFFF);
        }
        done += piece;
    }
    if (aCharset.close != nullptr) {
        aCharset.close(state);
    }
    if (failed != 0) {
        aTarget.Reset();
        throw new IOEXCEPTION(STRING(L"Failed to read input file ") + aFileName + L" using " +
                              aCharset.GetName() + L" encoding.");
    }
}

BUFFEREDFILEREADER::BUFFEREDFILEREADER(const STRING& aFileName) : position(0), length(0), closed(false) {
    std::vector<char> narrow;
    for (const wchar_t* p = aFileName.GetBuffer(); *p != L'\0'; ++p) {
        unsigned int c = static_cast<unsigned int>(*p);
        narrow.push_back(c <= 255 ? static_cast<char>(c) : '_');
    }
    narrow.push_back('\0');

    FILE* file = fopen(narrow.data(), "rb");
    // A folder opens as a stream on POSIX but not on Windows; it is no document.
    struct stat info;
    if (file != nullptr && fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        fclose(file);
        file = nullptr;
    }
    if (file == nullptr) {
        throw new IOEXCEPTION(L"File error on open");
    }
    DYNARRAY<char> bytes;
    {
        FILECLOSER closer(file);
        ReadWholeFile(file, bytes);
    }
    for (int i = 0; i < 4; ++i) {
        bytes.Add('\0');
    }
    DecodeInput(characters, bytes, bytes.GetSize(), aFileName, GetWindows1252Charset());
    length = static_cast<int>(wcslen(characters.GetData()));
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
    wmemcpy(aBuffer, characters.GetData() + position, static_cast<size_t>(count));
    position += count;
    return count;
}

void BUFFEREDFILEREADER::Close() {
    closed = true;
}

} // namespace DRAVIX
