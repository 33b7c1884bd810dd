// CHARSET: a plain record describing one 8-bit character set and the converters
// between its bytes and 32-bit code points; and TEXTENCODING, the encoding a document is
// read in and written back in.
//
// Two descriptors exist: windows-1252, through which every document is decoded when
// read and encoded when written, and an identity descriptor for 8-bit literals. Both
// are static tables owned by this module; callers hold references and never free
// them. A conversion runs open (when present), reset (when present, encoding only),
// decode or encode, then close (when present).
//
// windows-1252 maps every byte 0x01-0xFF to a distinct code point and back, so any
// document, whatever its real encoding, passes through reading and writing unchanged.
// The console uses the same encoder (EncodeWindows1252), so bytes that came from a
// document are printed as they were read.
//
// Copying: descriptors are shared constant tables; copy the reference, not the record.
// Threads: main thread only (see Object.h): the converters are re-entrant, but the
// registry is filled on first use without locking.
#pragma once

#include <cstddef>
#include <string>

namespace DRAVIX {

struct CHARSET {
    // Names, first one used in messages; the list ends with a null entry.
    const char* const* names;

    // Produces the converter state for one conversion (may be null).
    void* (*open)(const CHARSET& aCharset);

    // Ends a conversion and releases the state that open produced (may be null).
    void (*close)(void* aState);

    // Prepares the output side before encoding (may be null). Returns 0 on success.
    int (*reset)(void* aState, unsigned char** aOutput, size_t* aOutputLeft);

    // Converts bytes to code points. Pointers and counters are advanced in place.
    // Returns 0 on success, non-zero on failure.
    int (*decode)(void* aState, const unsigned char** aInput, size_t* aInputLeft, unsigned int** aOutput,
                  size_t* aOutputLeft);

    // Converts code points to bytes with the same calling pattern. Returns 0 on success.
    int (*encode)(void* aState, const unsigned int** aInput, size_t* aInputLeft, unsigned char** aOutput,
                  size_t* aOutputLeft);

    // Link of the registry of character sets.
    CHARSET* next;

    // First name, for messages.
    const char* GetName() const { return names[0]; }
};

// The windows-1252 descriptor ("cp1252", "WINDOWS-1252"): the WHATWG index, including
// the five bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D that map to the C1 controls of the
// same value. Encoding never fails: unmappable code points become "?".
CHARSET& GetWindows1252Charset();

// The identity descriptor ("ASCII"): bytes decode to the code point of the same value;
// code points above 127 encode to "?".
CHARSET& GetIdentityCharset();

// Registers the descriptors in the registry list once per program run. Every
// conversion entry point calls it; calling it again does nothing.
void RegisterCharsets();

// Head of the registry list (null before RegisterCharsets ran).
CHARSET* GetRegisteredCharsets();

// The windows-1252 code point of aByte.
unsigned int Windows1252ToCodePoint(unsigned char aByte);

// The windows-1252 byte of aCodePoint; "?" when the character set has none.
unsigned char Windows1252FromCodePoint(unsigned int aCodePoint);

// Encodes aLength wide characters of aText into aOutput, one byte per character.
// REQUIRES: aOutput has room for aLength bytes. Writes no terminator.
void EncodeWindows1252(const wchar_t* aText, size_t aLength, char* aOutput);

// As EncodeWindows1252, but only as long as every character has a byte of its own: returns
// false, with aOutput partly written, at the first character that would become "?".
bool EncodeWindows1252Exactly(const wchar_t* aText, size_t aLength, char* aOutput);

// Decodes aLength bytes of aInput into aOutput, one wide character per byte.
// REQUIRES: aOutput has room for aLength characters. Writes no terminator.
void DecodeWindows1252(const char* aInput, size_t aLength, wchar_t* aOutput);

// The encoding of a document, decided once when it is read and used for everything written
// from it: its output file and the console lines that show its text. WINDOWS1252 is the
// byte-transparent default (every byte is a character of its own); UTF8 is the lossless codec
// of Utf8.h.
enum class TEXTENCODING { WINDOWS1252, UTF8 };

// "windows-1252" or "UTF-8".
const char* TextEncodingName(TEXTENCODING aEncoding);

// The largest number of bytes one wide character encodes to.
size_t MaxEncodedBytes(TEXTENCODING aEncoding);

// Encodes aLength characters of aText into aOutput and returns the number of bytes written:
// windows-1252 as EncodeWindows1252, UTF-8 losslessly (see Utf8.h).
// REQUIRES: aOutput has room for MaxEncodedBytes(aEncoding) * aLength bytes.
size_t EncodeText(TEXTENCODING aEncoding, const wchar_t* aText, size_t aLength, char* aOutput);

// aText encoded into a new byte string.
std::string EncodeText(TEXTENCODING aEncoding, const wchar_t* aText, size_t aLength);

// The characters of aLength bytes, the reverse of EncodeText (NUL bytes included).
std::wstring DecodeText(TEXTENCODING aEncoding, const char* aBytes, size_t aLength);

// The characters of a text that comes from outside any document (a command-line value, a file
// name): UTF-8 when its bytes are UTF-8 (what a terminal and a file system give), one character
// per byte otherwise.
std::wstring DecodeOutsideText(const std::string& aBytes);

}  // namespace DRAVIX
