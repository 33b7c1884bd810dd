#include "tools/Charset.h"

#include "tools/Utf8.h"

namespace DRAVIX {

namespace {

// Code points of the bytes 0x80-0xFF after the windows-1252 index of the WHATWG
// Encoding Standard. The five bytes that the index leaves to the C1 controls
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the code point of the same value, which is
// what lets every byte survive a read followed by a write.
const unsigned int kHighHalf[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

// Only the first 32 entries differ from Latin-1, so a code point outside the plain
// ranges is looked up among them.
unsigned char EncodeWithTable(unsigned int aCodePoint, const unsigned int* aTable) {
    if (aCodePoint < 0x80) {
        return static_cast<unsigned char>(aCodePoint);
    }
    if (aCodePoint >= 0xA0 && aCodePoint <= 0xFF) {
        return static_cast<unsigned char>(aCodePoint);
    }
    for (int i = 0; i < 32; ++i) {
        if (aTable[i] == aCodePoint) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return '?';
}

void* OpenWindows1252(const CHARSET&) {
    return const_cast<unsigned int*>(kHighHalf);
}

// The loop every converter runs: one code unit in, one out, for as long as both sides have
// room. Returns 0 when all input was converted, 1 when the output ran out first.
template <class INPUT, class OUTPUT, class CONVERT>
int ConvertEach(const INPUT** aInput, size_t* aInputLeft, OUTPUT** aOutput, size_t* aOutputLeft, CONVERT aConvert) {
    while (*aInputLeft > 0 && *aOutputLeft > 0) {
        **aOutput = aConvert(**aInput);
        ++*aInput;
        --*aInputLeft;
        ++*aOutput;
        --*aOutputLeft;
    }
    return *aInputLeft == 0 ? 0 : 1;
}

const unsigned int* TableOf(void* aState) {
    return aState != nullptr ? static_cast<const unsigned int*>(aState) : kHighHalf;
}

int DecodeWindows1252Block(void* aState, const unsigned char** aInput, size_t* aInputLeft, unsigned int** aOutput,
                           size_t* aOutputLeft) {
    const unsigned int* table = TableOf(aState);
    return ConvertEach(aInput, aInputLeft, aOutput, aOutputLeft,
                       [table](unsigned char aByte) { return aByte < 0x80 ? aByte : table[aByte - 0x80]; });
}

int EncodeWindows1252Block(void* aState, const unsigned int** aInput, size_t* aInputLeft, unsigned char** aOutput,
                           size_t* aOutputLeft) {
    const unsigned int* table = TableOf(aState);
    return ConvertEach(aInput, aInputLeft, aOutput, aOutputLeft,
                       [table](unsigned int aCodePoint) { return EncodeWithTable(aCodePoint, table); });
}

int DecodeIdentityBlock(void*, const unsigned char** aInput, size_t* aInputLeft, unsigned int** aOutput,
                        size_t* aOutputLeft) {
    return ConvertEach(aInput, aInputLeft, aOutput, aOutputLeft,
                       [](unsigned char aByte) { return static_cast<unsigned int>(aByte); });
}

int EncodeIdentityBlock(void*, const unsigned int** aInput, size_t* aInputLeft, unsigned char** aOutput,
                        size_t* aOutputLeft) {
    return ConvertEach(aInput, aInputLeft, aOutput, aOutputLeft, [](unsigned int aCodePoint) {
        return aCodePoint <= 127 ? static_cast<unsigned char>(aCodePoint) : static_cast<unsigned char>('?');
    });
}

const char* const kWindows1252Names[] = {"cp1252", "WINDOWS-1252", nullptr};
const char* const kIdentityNames[] = {"ASCII", nullptr};

CHARSET gWindows1252 = {kWindows1252Names,      OpenWindows1252,        nullptr, nullptr,
                        DecodeWindows1252Block, EncodeWindows1252Block, nullptr};
CHARSET gIdentity = {kIdentityNames, nullptr, nullptr, nullptr, DecodeIdentityBlock, EncodeIdentityBlock, nullptr};

CHARSET* gRegistry = nullptr;

}  // namespace

CHARSET& GetWindows1252Charset() {
    return gWindows1252;
}

CHARSET& GetIdentityCharset() {
    return gIdentity;
}

void RegisterCharsets() {
    if (gRegistry != nullptr) {
        return;
    }
    gIdentity.next = nullptr;
    gWindows1252.next = &gIdentity;
    gRegistry = &gWindows1252;
}

CHARSET* GetRegisteredCharsets() {
    return gRegistry;
}

unsigned int Windows1252ToCodePoint(unsigned char aByte) {
    return aByte < 0x80 ? aByte : kHighHalf[aByte - 0x80];
}

unsigned char Windows1252FromCodePoint(unsigned int aCodePoint) {
    return EncodeWithTable(aCodePoint, kHighHalf);
}

namespace {

// Encodes aText into aOutput; with aExact, stops and returns false at the first character that
// has no byte of its own (it would become "?"). Documents are mostly ASCII: each block of
// characters is narrowed in a loop of fixed length that the compiler can vectorise, and only a
// block that held a character above 0x7F goes again through the table, character by character.
bool EncodeBlocks(const wchar_t* aText, size_t aLength, char* aOutput, bool aExact) {
    const size_t blockSize = 32;
    for (size_t i = 0; i < aLength; i += blockSize) {
        size_t count = aLength - i < blockSize ? aLength - i : blockSize;
        unsigned int bits = 0;
        if (count == blockSize) {
            for (size_t k = 0; k < blockSize; ++k) {
                bits |= static_cast<unsigned int>(aText[i + k]);
                aOutput[i + k] = static_cast<char>(aText[i + k]);
            }
        } else {
            for (size_t k = 0; k < count; ++k) {
                bits |= static_cast<unsigned int>(aText[i + k]);
                aOutput[i + k] = static_cast<char>(aText[i + k]);
            }
        }
        if (bits < 0x80) {
            continue;
        }
        for (size_t k = 0; k < count; ++k) {
            unsigned int codePoint = static_cast<unsigned int>(aText[i + k]);
            unsigned char byte = EncodeWithTable(codePoint, kHighHalf);
            if (aExact && byte == '?' && codePoint != '?') {
                return false;
            }
            aOutput[i + k] = static_cast<char>(byte);
        }
    }
    return true;
}

}  // namespace

void EncodeWindows1252(const wchar_t* aText, size_t aLength, char* aOutput) {
    EncodeBlocks(aText, aLength, aOutput, false);
}

bool EncodeWindows1252Exactly(const wchar_t* aText, size_t aLength, char* aOutput) {
    return EncodeBlocks(aText, aLength, aOutput, true);
}

void DecodeWindows1252(const char* aInput, size_t aLength, wchar_t* aOutput) {
    // Documents are mostly ASCII: a block of bytes below 0x80 is widened by a loop of fixed length
    // that the compiler can vectorise; only a block that holds another byte goes through the table.
    const size_t blockSize = 32;
    size_t whole = aLength - aLength % blockSize;
    for (size_t i = 0; i < whole; i += blockSize) {
        unsigned char bits = 0;
        for (size_t k = 0; k < blockSize; ++k) {
            bits |= static_cast<unsigned char>(aInput[i + k]);
        }
        if (bits < 0x80) {
            for (size_t k = 0; k < blockSize; ++k) {
                aOutput[i + k] = static_cast<wchar_t>(static_cast<unsigned char>(aInput[i + k]));
            }
            continue;
        }
        for (size_t k = 0; k < blockSize; ++k) {
            aOutput[i + k] = static_cast<wchar_t>(Windows1252ToCodePoint(static_cast<unsigned char>(aInput[i + k])));
        }
    }
    for (size_t i = whole; i < aLength; ++i) {
        aOutput[i] = static_cast<wchar_t>(Windows1252ToCodePoint(static_cast<unsigned char>(aInput[i])));
    }
}

const char* TextEncodingName(TEXTENCODING aEncoding) {
    return aEncoding == TEXTENCODING::UTF8 ? "UTF-8" : "windows-1252";
}

size_t MaxEncodedBytes(TEXTENCODING aEncoding) {
    return aEncoding == TEXTENCODING::UTF8 ? kUtf8MaxBytes : 1;
}

size_t EncodeText(TEXTENCODING aEncoding, const wchar_t* aText, size_t aLength, char* aOutput) {
    if (aEncoding == TEXTENCODING::UTF8) {
        return EncodeUtf8(aText, aLength, aOutput, UTF8MODE::LOSSLESS);
    }
    EncodeWindows1252(aText, aLength, aOutput);
    return aLength;
}

std::string EncodeText(TEXTENCODING aEncoding, const wchar_t* aText, size_t aLength) {
    std::string bytes(MaxEncodedBytes(aEncoding) * aLength, '\0');
    bytes.resize(EncodeText(aEncoding, aText, aLength, bytes.data()));
    return bytes;
}

std::wstring DecodeText(TEXTENCODING aEncoding, const char* aBytes, size_t aLength) {
    std::wstring text(aLength, L'\0');
    if (aEncoding == TEXTENCODING::UTF8) {
        text.resize(DecodeUtf8(reinterpret_cast<const unsigned char*>(aBytes), aLength, text.data(), true, nullptr));
    } else {
        DecodeWindows1252(aBytes, aLength, text.data());
    }
    return text;
}

std::wstring DecodeOutsideText(const std::string& aBytes) {
    const TEXTENCODING encoding =
        IsValidUtf8(aBytes.data(), aBytes.size()) ? TEXTENCODING::UTF8 : TEXTENCODING::WINDOWS1252;
    return DecodeText(encoding, aBytes.data(), aBytes.size());
}

}  // namespace DRAVIX
