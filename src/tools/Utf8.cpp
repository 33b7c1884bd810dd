#include "tools/Utf8.h"

#include "tools/Charset.h"

#include <cstdint>
#include <cstring>

namespace DRAVIX {

namespace {

// The top bit of each of eight bytes; a word ANDed with it is zero exactly when all eight are
// ASCII.
const uint64_t kHighBits = 0x8080808080808080ull;

// What stands at the start of a byte sequence.
enum class SEQUENCE { COMPLETE, INVALID, TRUNCATED };

bool IsContinuation(unsigned char aByte) {
    return (aByte & 0xC0) == 0x80;
}

// Classifies the sequence that starts with a non-ASCII byte at aInput and stores its length
// in aLength when it is complete. The second byte's range excludes overlong forms (after E0
// and F0), encoded surrogates (after ED) and code points above U+10FFFF (after F4).
SEQUENCE Classify(const unsigned char* aInput, size_t aLeft, size_t& aLength) {
    unsigned char lead = aInput[0];
    size_t length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 80 to BF are continuation bytes, and C0 and C1 could only begin overlong forms of ASCII, so
    // none of them can lead.
    if (lead < 0xC2) {
        return SEQUENCE::INVALID;
    } else if (lead < 0xE0) {
        length = 2;
    } else if (lead < 0xF0) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead < 0xF5) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return SEQUENCE::INVALID;
    }
    if (aLeft < 2) {
        return SEQUENCE::TRUNCATED;
    }
    // Checked before the later bytes are missed, so E0 80 at the end of the input is INVALID at
    // once: no further byte could complete it. E2 82 passes here and ends as TRUNCATED in the
    // loop.
    if (aInput[1] < low || aInput[1] > high) {
        return SEQUENCE::INVALID;
    }
    for (size_t k = 2; k < length; ++k) {
        if (k >= aLeft) {
            return SEQUENCE::TRUNCATED;
        }
        if (!IsContinuation(aInput[k])) {
            return SEQUENCE::INVALID;
        }
    }
    aLength = length;
    return SEQUENCE::COMPLETE;
}

wchar_t CodePointOf(const unsigned char* aInput, size_t aLength) {
    switch (aLength) {
        case 2: return static_cast<wchar_t>(((aInput[0] & 0x1F) << 6) | (aInput[1] & 0x3F));
        case 3:
            return static_cast<wchar_t>(((aInput[0] & 0x0F) << 12) | ((aInput[1] & 0x3F) << 6) | (aInput[2] & 0x3F));
        default:
            return static_cast<wchar_t>(((aInput[0] & 0x07) << 18) | ((aInput[1] & 0x3F) << 12) |
                                        ((aInput[2] & 0x3F) << 6) | (aInput[3] & 0x3F));
    }
}

// Documents are mostly ASCII; runs of it are found and widened 16 bytes at a time.
size_t AsciiRun(const unsigned char* aInput, size_t aLength) {
    size_t i = 0;
    while (i + 16 <= aLength) {
        uint64_t first;
        uint64_t second;
        // memcpy reads the words at any alignment, and byte order does not matter because only the
        // top bits are tested.
        std::memcpy(&first, aInput + i, 8);
        std::memcpy(&second, aInput + i + 8, 8);
        if (((first | second) & kHighBits) != 0) {
            break;
        }
        i += 16;
    }
    // Handles both a tail shorter than 16 bytes and the block that stopped the loop above, so the
    // result is the exact offset of the first non-ASCII byte.
    while (i < aLength && aInput[i] < 0x80) {
        ++i;
    }
    return i;
}

// Writes one to four bytes without a NUL and returns their number; the caller provides the room.
size_t EncodeOne(unsigned int aCode, char* aOutput, UTF8MODE aMode) {
    unsigned char* out = reinterpret_cast<unsigned char*>(aOutput);
    if (aCode < 0x80) {
        out[0] = static_cast<unsigned char>(aCode);
        return 1;
    }
    if (aCode < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (aCode >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (aCode & 0x3F));
        return 2;
    }
    if (aCode >= 0xD800 && aCode <= 0xDFFF) {
        // Only this window of the surrogate range stands for raw bytes: kUtf8EscapeBase + 0xFF is
        // written as the single byte FF. The other surrogates, and in other modes all of them, are
        // replaced.
        if (aMode == UTF8MODE::LOSSLESS && aCode >= kUtf8EscapeBase + 0x80 && aCode <= kUtf8EscapeBase + 0xFF) {
            out[0] = static_cast<unsigned char>(aCode - kUtf8EscapeBase);
            return 1;
        }
        aCode = kUtf8Replacement;
    } else if (aCode > 0x10FFFF) {
        // A negative wchar_t also lands here, since it arrives converted to a large unsigned
        // value.
        aCode = kUtf8Replacement;
    }
    if (aCode < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (aCode >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((aCode >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (aCode & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (aCode >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((aCode >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((aCode >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (aCode & 0x3F));
    return 4;
}

}  // namespace

// REQUIRES: aLength >= 1, as the first byte is read unconditionally. The answer 0 covers malformed
// and cut-off sequences alike.
size_t Utf8SequenceLength(const unsigned char* aInput, size_t aLength) {
    if (aInput[0] < 0x80) {
        return 1;
    }
    size_t length = 0;
    return Classify(aInput, aLength, length) == SEQUENCE::COMPLETE ? length : 0;
}

size_t DecodeUtf8(const unsigned char* aInput, size_t aLength, wchar_t* aOutput, bool aFinal, size_t* aConsumed) {
    size_t i = 0;
    size_t o = 0;
    while (i < aLength) {
        size_t ascii = AsciiRun(aInput + i, aLength - i);
        for (size_t k = 0; k < ascii; ++k) {
            aOutput[o + k] = static_cast<wchar_t>(aInput[i + k]);
        }
        i += ascii;
        o += ascii;
        if (i == aLength) {
            break;
        }
        size_t length = 0;
        SEQUENCE sequence = Classify(aInput + i, aLength - i, length);
        if (sequence == SEQUENCE::COMPLETE) {
            aOutput[o++] = CodePointOf(aInput + i, length);
            i += length;
        } else if (sequence == SEQUENCE::TRUNCATED && !aFinal) {
            break;
        } else {
            // Only the first byte is given up on; the bytes after it are looked at afresh, so a
            // valid sequence right after a broken one still decodes.
            aOutput[o++] = Utf8EscapeOf(aInput[i]);
            ++i;
        }
    }
    if (aConsumed != nullptr) {
        *aConsumed = i;
    }
    return o;
}

size_t EncodeUtf8(const wchar_t* aText, size_t aLength, char* aOutput, UTF8MODE aMode) {
    const size_t blockSize = 8;
    size_t i = 0;
    size_t o = 0;
    while (i < aLength) {
        // A block of ASCII characters is narrowed in one loop the compiler can vectorise.
        if (i + blockSize <= aLength) {
            unsigned int bits = 0;
            for (size_t k = 0; k < blockSize; ++k) {
                bits |= static_cast<unsigned int>(aText[i + k]);
            }
            // The combined bits stay below 0x80 only if all eight characters do. Otherwise a
            // single character goes through EncodeOne and the block test is retried one place
            // further on.
            if (bits < 0x80) {
                for (size_t k = 0; k < blockSize; ++k) {
                    aOutput[o + k] = static_cast<char>(aText[i + k]);
                }
                i += blockSize;
                o += blockSize;
                continue;
            }
        }
        o += EncodeOne(static_cast<unsigned int>(aText[i]), aOutput + o, aMode);
        ++i;
    }
    return o;
}

std::string EncodeUtf8(const wchar_t* aText, size_t aLength, UTF8MODE aMode) {
    // The encoder does not check for room, so the string starts at kUtf8MaxBytes per character and
    // is then cut to the bytes written.
    std::string bytes(kUtf8MaxBytes * aLength, '\0');
    bytes.resize(EncodeUtf8(aText, aLength, bytes.data(), aMode));
    return bytes;
}

size_t FirstInvalidUtf8(const char* aBytes, size_t aLength) {
    const unsigned char* input = reinterpret_cast<const unsigned char*>(aBytes);
    size_t i = 0;
    while (i < aLength) {
        i += AsciiRun(input + i, aLength - i);
        if (i == aLength) {
            break;
        }
        size_t length = 0;
        if (Classify(input + i, aLength - i, length) != SEQUENCE::COMPLETE) {
            return i;
        }
        i += length;
    }
    return aLength;
}

bool Utf8ToWindows1252Exactly(std::string& aText) {
    const unsigned char* input = reinterpret_cast<const unsigned char*>(aText.data());
    const size_t length = aText.size();
    // First only looked at, so that a text with a character windows-1252 lacks stays as it was.
    size_t i = AsciiRun(input, length);
    const size_t firstOther = i;
    // ASCII between the other characters is passed over (and below moved) a run at a time, as
    // before the first of them: a page is mostly ASCII wherever its first other character stands.
    while (i < length) {
        i += AsciiRun(input + i, length - i);
        if (i == length) {
            break;
        }
        size_t sequence = 0;
        if (Classify(input + i, length - i, sequence) != SEQUENCE::COMPLETE) {
            return false;
        }
        unsigned int code = static_cast<unsigned int>(CodePointOf(input + i, sequence));
        if (Windows1252FromCodePoint(code) == '?') {
            return false;
        }
        i += sequence;
    }
    // Every character takes no more bytes than before, so the text is narrowed in place.
    size_t out = firstOther;
    for (i = firstOther; i < length;) {
        size_t ascii = AsciiRun(input + i, length - i);
        if (ascii > 0) {
            // The run moves down over the bytes that the characters before it gave up.
            std::memmove(&aText[out], input + i, ascii);
            out += ascii;
            i += ascii;
            if (i == length) {
                break;
            }
        }
        size_t sequence = 0;
        Classify(input + i, length - i, sequence);
        aText[out++] =
            static_cast<char>(Windows1252FromCodePoint(static_cast<unsigned int>(CodePointOf(input + i, sequence))));
        i += sequence;
    }
    aText.resize(out);
    return true;
}

bool IsValidUtf8(const char* aBytes, size_t aLength) {
    return FirstInvalidUtf8(aBytes, aLength) == aLength;
}

}  // namespace DRAVIX
