// STRING: the one text type of the framework. It holds wide characters, one wchar_t per
// character (wchar_t is 32 bits here, so a character above U+FFFF is one wchar_t; there is no
// surrogate processing), and is always terminated by a NUL character.
//
// Ownership: a STRING owns its character storage, taken from the allocation hooks, except
// after MakePermanent (or when copied from such a string): then it refers to text that lives
// for the rest of the program and is never released, and it takes storage of its own the
// first time it is changed (or its modifiable buffer is asked for).
// Copyability: copying a STRING copies its characters; only permanent text is shared, and
// it is never changed, so the sharing cannot be seen.
// Threads: main thread only (see Object.h). Format shares one unsynchronised scratch buffer
// with the writers' formatted output.
//
// The length is cached, so appending and searching never rescan the whole text. Characters
// may be changed in place through the modifiable GetBuffer, but the length stays as it was:
// to shorten a string, take a Substring instead of writing a NUL into it.
#pragma once

#include <cstdarg>
#include <string>

#include "tools/DynArray.h"
#include "tools/Object.h"

namespace DRAVIX {

class STRING : public virtual OBJECT {
public:
    // The empty string.
    STRING();
    STRING(const STRING& aOther);
    // Takes aOther's characters; aOther is left empty.
    STRING(STRING&& aOther) noexcept;
    // Copies the characters up to the first NUL; null gives the empty string.
    STRING(const wchar_t* aText);
    // Each byte b becomes the character with code b, up to the first NUL byte.
    // REQUIRES: aBuffer != null (assertion failure otherwise).
    STRING(const char* aBuffer);
    virtual ~STRING();

    STRING& operator=(const STRING& aOther);
    STRING& operator=(STRING&& aOther) noexcept;
    STRING& operator=(const wchar_t* aText);
    STRING& operator=(const char* aBuffer);

    // Appends in place. Appending a string to itself doubles it.
    STRING& operator+=(const STRING& aOther);
    STRING& operator+=(const wchar_t* aText);
    // Appending a NUL changes nothing, since the string would end there.
    STRING& operator+=(wchar_t aCharacter) {
        if (mData != nullptr && aCharacter != 0) {
            HEADER* header = Header();
            if (header->length >= 0 && header->length + 2 <= header->capacity) {
                mData[header->length] = aCharacter;
                mData[++header->length] = 0;
                return *this;
            }
        }
        return AppendCharacter(aCharacter);
    }
    // Appends aCount characters from aText (which may hold NULs only if the caller wants the
    // string to end there). REQUIRES: aCount >= 0.
    STRING& Append(const wchar_t* aText, int aCount);

    // Makes room for aLength characters without changing the content, so that appending up
    // to that length does not reallocate.
    void Reserve(int aLength);

    // Fixes the length after characters were written in place through the modifiable
    // GetBuffer: the string becomes its first aLength characters, and the NUL is written
    // after them. Lets a reader decode straight into the string's storage.
    // REQUIRES: 0 <= aLength < the room made by Reserve (or 16 for a string whose
    // storage the modifiable GetBuffer created); no NUL among the first aLength characters.
    void SetLength(int aLength);

    // The NUL-terminated characters; valid until the string is next changed or destroyed.
    // REQUIRES (modifiable form): no NUL is written before Length(), nor anything after it.
    wchar_t* GetBuffer();
    const wchar_t* GetBuffer() const { return mData == nullptr ? L"" : mData; }

    // Number of characters before the first NUL.
    int Length() const { return CachedLength(); }

    // Character at aIndex; aIndex == Length() yields the NUL. Otherwise throws
    // BOUNDSEXCEPTION "DYNARRAY<ANYTYPE>::operator[](int index):  Index out of bounds".
    wchar_t CharAt(int aIndex) const;

    // Case-sensitive equality of the characters. The 8-bit form widens aBuffer byte for byte;
    // REQUIRES: aBuffer != null. A null wide text equals the empty string.
    bool IsEqual(const STRING& aOther) const;
    bool IsEqual(const char* aBuffer) const;
    bool IsEqual(const wchar_t* aText) const;

    // Sum of the character codes as unsigned 16-bit values, wrapping in 32 bits.
    int HashCode() const;

    // First position at or after aStart holding aCharacter, or -1 when the NUL is reached.
    // The 8-bit form sign-extends the byte (to 16 bits), so bytes 0x80-0xFF do not match the
    // character with the same code. aStart outside 0..Length() throws as CharAt.
    int IndexOf(wchar_t aCharacter, int aStart) const;
    int IndexOf(char aCharacter, int aStart) const;

    // First position at or after aStart (0 when not given) where aText occurs; -1 when aText
    // is empty, null or does not occur. aStart outside 0..Length() throws as CharAt. 8-bit
    // texts are compared with their bytes sign-extended.
    int IndexOf(const STRING& aText) const;
    int IndexOf(const STRING& aText, int aStart) const;
    int IndexOf(const wchar_t* aText, int aStart) const;
    int IndexOf(const char* aText) const;
    int IndexOf(const char* aText, int aStart) const;

    // True when the string begins (ends) with aText; true for a null or empty aText. Bytes
    // are sign-extended as in IndexOf.
    bool StartsWith(const char* aText) const;
    bool EndsWith(const char* aText) const;

    // Characters aStartChar up to but excluding aEndChar. Throws BOUNDSEXCEPTION when
    // aStartChar < 0, aEndChar < 0 or aEndChar < aStartChar (value aStartChar), or when
    // aEndChar > Length() (value aEndChar).
    STRING Substring(int aStartChar, int aEndChar) const;
    // Characters from aStartChar to the end. Throws BOUNDSEXCEPTION when aStartChar < 0 or
    // aStartChar > Length().
    STRING Substring(int aStartChar) const;

    // Every character mapped by the Unicode simple case mapping (CaseTable.h).
    STRING ToLowerCase() const;
    STRING ToUpperCase() const;

    // Without leading and trailing separators (IsSeparator).
    STRING Trim() const;

    // The characters Trim removes: U+0020, U+00A0, U+2000-U+200B, U+2028, U+2029, U+3000. Tabs,
    // line ends and other control characters are none. A reader that decides on a text's first
    // character before it trims asks this, so that both agree on where the text starts.
    static bool IsSeparator(wchar_t aCharacter) {
        return aCharacter == 0x0020 || aCharacter == 0x00A0 || (aCharacter >= 0x2000 && aCharacter <= 0x200B) ||
               aCharacter == 0x2028 || aCharacter == 0x2029 || aCharacter == 0x3000;
    }

    // Every aFrom replaced by aTo.
    STRING Replace(wchar_t aFrom, wchar_t aTo) const;

    // Makes the string empty and releases its storage.
    void Reset();

    // Makes the string's storage permanent: it is never released, and copies of the string
    // refer to it instead of copying it. Lets a text that recurs millions of times (a cell's
    // end tag) be stored once. The string must then stay alive, unchanged, for the rest of the
    // program (a program-wide table of such strings), since its storage is never reclaimed;
    // changing a copy gives that copy storage of its own.
    void MakePermanent();

    // True when the string refers to permanent text, which it does not own.
    bool IsPermanent() const { return mData != nullptr && Header()->capacity == 0; }

    // Replaces the content with the formatted text (FormatWide conventions: %s takes a wide
    // string, %S an 8-bit string).
    STRING& Format(const wchar_t* aFormat, ...);
    STRING& FormatV(const wchar_t* aFormat, va_list aArguments);

    // Clears aOut and fills it with one byte per character (the code when 255 or below, "_"
    // otherwise), followed by a NUL byte.
    void ToNarrow(DYNARRAY<char>& aOut) const;

private:
    // Owned and permanent text is preceded by this header in the same block, so that a STRING
    // is one pointer besides its vtable pointer: a parse tree holds five strings per cell.
    struct HEADER {
        int length;    // -1 when unknown (see CachedLength)
        int capacity;  // slots for characters, including the one for the NUL; 0 for permanent
                       // text, which no string owns
    };

    HEADER* Header() const { return reinterpret_cast<HEADER*>(reinterpret_cast<char*>(mData) - sizeof(HEADER)); }

    // Slots this string owns; 0 when it is empty or refers to permanent text.
    int Capacity() const { return mData == nullptr ? 0 : Header()->capacity; }

    // The cached length. It is unknown (-1) only after Replace turned a character into a NUL,
    // which ends the text there, and is then counted once; handing out the modifiable buffer
    // keeps it, which is why writing a NUL through that buffer is not allowed.
    int CachedLength() const {
        if (mData == nullptr) return 0;
        HEADER* header = Header();
        if (header->length < 0) header->length = ScanLength();
        return header->length;
    }
    int ScanLength() const;
    void AppendRaw(const wchar_t* aText, int aCount);
    STRING& AppendCharacter(wchar_t aCharacter);
    void Assign(const wchar_t* aText, int aCount);

    // New storage for aCapacity slots, with the header filled in and an empty text.
    static wchar_t* AllocateCharacters(int aCapacity);

    // Releases the storage when the string owns it.
    void ReleaseOwned() {
        if (Capacity() > 0) ReleaseStorage(Header());
    }

    wchar_t* mData;  // the characters, after their header; null for an empty string that
                     // never needed storage
};

STRING operator+(const STRING& aLeft, const STRING& aRight);
STRING operator+(const STRING& aLeft, const wchar_t* aRight);
STRING operator+(const STRING& aLeft, const char* aRight);
// The left text followed by the decimal form of aNumber (format "%s%i"). A character on the
// right is promoted to int and so appends its code in decimal.
STRING operator+(const STRING& aLeft, int aNumber);

// Formats into the scratch buffer shared by STRING::Format and the writers' Printf, doubling
// it until the text fits. Returns the NUL-terminated text, valid until the next formatting
// call, and stores its length in *aLength when aLength is not null.
const wchar_t* FormatIntoScratch(const wchar_t* aFormat, va_list aArguments, int* aLength);

// A new string in which every occurrence of aFind is replaced by aReplacement, scanning left
// to right; inserted replacements are never rescanned. An empty aFind changes nothing.
STRING ReplaceAll(const STRING& aText, const STRING& aFind, const STRING& aReplacement);

// Appends to aOut the non-empty pieces of aText separated by any character of aDelimiters.
// A double quote toggles quoting and is removed; inside quotes a doubled quote stands for one
// literal quote, and delimiters are ordinary text.
void Tokenize(DYNARRAY<STRING>& aOut, const STRING& aText, const STRING& aDelimiters);

// As Tokenize, without any quote handling.
void Split(DYNARRAY<STRING>& aOut, const STRING& aText, const STRING& aDelimiters);

// The characters of a standard wide string (what the codecs of Charset.h give) as framework text;
// a NUL among them ends it there, as it ends every STRING.
STRING FromWide(const std::wstring& aText);

// -1, 0 or 1, comparing the upper-case mappings and at the first difference the unmapped
// characters as unsigned codes. REQUIRES: both pointers non-null (assertion failure
// "aStr != null && bStr != null" otherwise).
int CompareIgnoreCase(const wchar_t* aStr, const wchar_t* bStr);

}  // namespace DRAVIX
