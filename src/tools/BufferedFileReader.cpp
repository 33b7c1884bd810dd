#include "tools/BufferedFileReader.h"

#include <cstdio>
#include <cwchar>
#include <sys/stat.h>

#include "tools/Exception.h"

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

[[noreturn]] void ThrowDecodeFailure(const STRING& aFileName, const CHARSET& aCharset) {
    throw new IOEXCEPTION(STRING(L"Failed to read input file ") + aFileName + L" using " + aCharset.GetName() +
                          L" encoding.");
}

} // namespace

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

BUFFEREDFILEREADER::BUFFEREDFILEREADER(const STRING& aFileName) : position(0), length(0), closed(false) {
    DYNARRAY<char> narrow;
    aFileName.ToNarrow(narrow);
    FILE* file = fopen(narrow.GetData(), "rb");
    struct stat info;
    bool haveInfo = file != nullptr && fstat(fileno(file), &info) == 0;
    // A folder opens as a stream on POSIX but not on Windows; it is no document.
    if (haveInfo && S_ISDIR(info.st_mode)) {
        fclose(file);
        file = nullptr;
    }
    if (file == nullptr) {
        throw new IOEXCEPTION(L"File error on open");
    }
    FILECLOSER closer(file);

    // Reserving the file's size keeps a large document from being copied at every
    // growth of the array; a file that changes size meanwhile still reads whole.
    if (haveInfo && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size < 0x7FFF0000 - kBlockSize) {
        characters.Grow(static_cast<int>(info.st_size) + 4);
    }
    CHARSET& charset = GetWindows1252Charset();
    DECODER decoder(characters, charset);
    char block[kBlockSize];
    for (;;) {
        size_t got = fread(block, 1, kBlockSize, file);
        if (!decoder.Decode(block, static_cast<int>(got))) {
            ThrowDecodeFailure(aFileName, charset);
        }
        if (got < static_cast<size_t>(kBlockSize)) {
            if (ferror(file)) {
                throw new IOEXCEPTION(L"File read error");
            }
            if (feof(file)) {
                break;
            }
        }
    }
    // Four zero bytes follow the data, so the text always ends in NUL characters.
    const char zeros[4] = {0, 0, 0, 0};
    if (!decoder.Decode(zeros, 4)) {
        ThrowDecodeFailure(aFileName, charset);
    }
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
