// The UTF-8 codec of the framework: lossless decoding of document bytes into wide characters
// and encoding back, strict encoding for peers that accept only valid UTF-8, and validation.
//
// One wchar_t holds one code point (wchar_t is 32 bits here), so a character above U+FFFF is
// one wchar_t and text is never split inside a character.
//
// Losslessness: a byte that does not belong to a valid UTF-8 sequence (a stray continuation
// byte, a lead byte without its continuation bytes, an overlong form, an encoded surrogate,
// a code point above U+10FFFF, a sequence cut off at the end, or the bytes 0xC0, 0xC1,
// 0xF5-0xFF) decodes to the reserved code point U+DC00 + byte, i.e. U+DC80-U+DCFF, one per
// byte. These are lone low surrogates, which valid UTF-8 never yields, so the lossless
// encoder turns each back into its byte and any decoded text encodes to exactly the bytes it
// came from. Only the shortest form of a code point is accepted, so valid sequences
// re-encode to themselves too.
//
// Free functions without state; safe from any thread.
#pragma once

#include <cstddef>
#include <string>

namespace DRAVIX {

// The reserved code point of an invalid byte is kUtf8EscapeBase + byte (bytes 0x80-0xFF).
const unsigned int kUtf8EscapeBase = 0xDC00;

// The character that stands for text no valid UTF-8 can carry.
const unsigned int kUtf8Replacement = 0xFFFD;

// The largest number of bytes one wchar_t encodes to.
const size_t kUtf8MaxBytes = 4;

// The code point of the invalid byte aByte. REQUIRES: aByte >= 0x80.
inline wchar_t Utf8EscapeOf(unsigned char aByte) {
    return static_cast<wchar_t>(kUtf8EscapeBase + aByte);
}

// True for the code points U+DC80-U+DCFF that stand for invalid bytes.
inline bool IsUtf8Escape(wchar_t aCharacter) {
    unsigned int code = static_cast<unsigned int>(aCharacter);
    return code >= kUtf8EscapeBase + 0x80 && code <= kUtf8EscapeBase + 0xFF;
}

// The length of the valid UTF-8 sequence at the start of aInput (1 to 4), or 0 when its
// first byte is invalid there: a stray or unexpected byte, or a sequence that is cut short
// by the end of aInput or by a byte that may not follow. An ASCII byte (NUL included) is a
// sequence of 1. REQUIRES: aLength > 0.
size_t Utf8SequenceLength(const unsigned char* aInput, size_t aLength);

// Decodes aLength bytes of aInput into aOutput and returns the number of characters written.
// Every byte of a valid sequence goes into one character; every other byte becomes its
// reserved code point. When aFinal is false, a sequence that is valid so far but cut short
// by the end of aInput is left undecoded for the next call (at most 3 bytes); the number of
// bytes used is stored in *aConsumed (when given). NUL bytes are decoded like any ASCII byte.
// REQUIRES: aOutput has room for aLength characters.
size_t DecodeUtf8(const unsigned char* aInput, size_t aLength, wchar_t* aOutput, bool aFinal, size_t* aConsumed);

// How reserved code points and other characters that valid UTF-8 cannot carry (surrogates,
// values above U+10FFFF) are written.
enum class UTF8MODE {
    // Reserved code points become their original bytes; the others become U+FFFD.
    LOSSLESS,
    // Everything that valid UTF-8 cannot carry becomes U+FFFD; the result is valid UTF-8.
    STRICT,
};

// Encodes aLength characters of aText into aOutput and returns the number of bytes written.
// REQUIRES: aOutput has room for kUtf8MaxBytes * aLength bytes.
size_t EncodeUtf8(const wchar_t* aText, size_t aLength, char* aOutput, UTF8MODE aMode);

// aText encoded into a new byte string.
std::string EncodeUtf8(const wchar_t* aText, size_t aLength, UTF8MODE aMode);

// The offset of the first byte of aBytes that does not begin a valid UTF-8 sequence (a stray
// byte, an overlong form, a sequence cut short, the end of the text included), or aLength when
// all aLength bytes are valid UTF-8.
size_t FirstInvalidUtf8(const char* aBytes, size_t aLength);

// Turns the valid UTF-8 aText into windows-1252, in place, when each of its characters has a
// windows-1252 byte of its own; otherwise (or when aText is not valid UTF-8) returns false and
// leaves aText as it was.
bool Utf8ToWindows1252Exactly(std::string& aText);

// True when all aLength bytes form valid UTF-8 (the empty text included).
bool IsValidUtf8(const char* aBytes, size_t aLength);

}  // namespace DRAVIX
