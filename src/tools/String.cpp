/*
 * Holds wide text as a single pointer to NUL-terminated characters with a header in front that
 * records length and capacity. A null pointer is the empty string; text with capacity 0 is
 * permanent, shared by its copies and not written in place. Assign, AppendRaw, Reserve and the
 * writable GetBuffer therefore compare against the capacity and move to new storage when it is too
 * small or not owned. Formatted text is first built in one shared scratch buffer and then copied
 * in. The searches, splitting and comparison below build on these primitives.
 */
#include "tools/String.h"

#include <cwchar>
#include <new>

#include "tools/Assert.h"
#include "tools/CaseTable.h"
#include "tools/Exception.h"
#include "tools/FormatWide.h"
#include "tools/TextSearch.h"

namespace DRAVIX {

namespace {

const wchar_t* kCharAtReason = L"DYNARRAY<ANYTYPE>::operator[](int index):  Index out of bounds";

// The capacity (NUL slot included) that holds aRequired characters, grown from aCapacity the
// way DYNARRAY grows: 16 first, then each growth adds twice the current capacity, so that a
// run of single-character appends costs linear time.
int GrownCapacity(int aCapacity, int aRequired) {
    // Computed in 64 bits, because tripling a large int would overflow before the limit is
    // checked. From capacity 0 with 20 required the steps are 16, then 16 + 32 = 48.
    long long capacity = aCapacity;
    while (capacity < aRequired) capacity += capacity == 0 ? 16 : capacity * 2;
    // Past the int range the tripled size is given up and exactly what is required is allocated.
    if (capacity > 0x7FFFFFFF) capacity = aRequired;
    return static_cast<int>(capacity);
}

// An 8-bit character compared with a wide one is sign-extended to the framework's 16-bit
// character, so bytes 0x80-0xFF become 0xFF80-0xFFFF and do not match the character with the
// same code.
inline wchar_t SignExtended(char aByte) {
    // Byte 0xE9 is -23 as a signed char and ends as 0xFFE9. The step through unsigned short stops
    // the sign from filling a wchar_t wider than 16 bits.
    return static_cast<wchar_t>(static_cast<unsigned short>(static_cast<short>(static_cast<signed char>(aByte))));
}

// A copy of aText with every character replaced by its image under MAPPING.
template <wchar_t (*MAPPING)(wchar_t)>
STRING MappedCopy(const STRING& aText) {
    int length = aText.Length();
    STRING result;
    // Reserve gives the result storage of its own, so the loop can write straight into the buffer.
    // SetLength must follow, because such writes do not update the header.
    result.Reserve(length);
    const wchar_t* source = aText.GetBuffer();
    wchar_t* target = result.GetBuffer();
    for (int i = 0; i < length; ++i) target[i] = MAPPING(source[i]);
    result.SetLength(length);
    return result;
}

void CheckStart(int aStart, int aLength) {
    // A start equal to the length is accepted: it means searching an empty tail, which finds
    // nothing.
    if (aStart < 0 || aStart > aLength) ThrowBoundsException(kCharAtReason, aStart);
}

// The shared scratch buffer of Format and the writers' Printf. It is created on first use and
// deliberately never destroyed, so that formatting stays usable during static destruction.
DYNARRAY<wchar_t>& Scratch() {
    static DYNARRAY<wchar_t>* scratch = nullptr;
    if (scratch == nullptr) {
        scratch = new DYNARRAY<wchar_t>();
        scratch->Grow(16);
    }
    return *scratch;
}

}  // namespace

// Formats into the shared buffer, enlarging it and starting over until the text fits. The returned
// pointer refers to that buffer, so the next call overwrites the text; callers must copy it before
// formatting again.
const wchar_t* FormatIntoScratch(const wchar_t* aFormat, va_list aArguments, int* aLength) {
    DYNARRAY<wchar_t>& scratch = Scratch();
    for (;;) {
        int size = scratch.GetCapacity();
        va_list arguments;
        // Each attempt consumes its argument list, so every round works on a fresh copy.
        va_copy(arguments, aArguments);
        int result = FormatWide(scratch.GetData(), size, aFormat, arguments);
        va_end(arguments);
        // A result that leaves no spare slot besides the NUL is not accepted either: with 16
        // slots, at most 14 characters pass. A negative result also leads to another round with a
        // larger buffer.
        if (result >= 0 && result < size - 1) {
            if (aLength != nullptr) *aLength = result;
            return scratch.GetData();
        }
        scratch.Grow(size);
    }
}

// Character storage is not zero-filled: every slot up to the NUL is written before it is
// read, and filling the spare capacity would touch memory that may never be used.
wchar_t* STRING::AllocateCharacters(int aCapacity) {
    // Header and characters share one block, and callers keep the address just behind the header.
    // aCapacity counts the NUL slot, so a text of n characters needs n + 1.
    void* block = AllocateStorage(sizeof(HEADER) + sizeof(wchar_t) * static_cast<size_t>(aCapacity));
    HEADER* header = new (block) HEADER{0, aCapacity};
    wchar_t* data = reinterpret_cast<wchar_t*>(header + 1);
    data[0] = 0;
    return data;
}

// Construction and assignment

STRING::STRING() : mData(nullptr) {}

STRING::STRING(const STRING& aOther) : OBJECT(), mData(nullptr) {
    if (aOther.Capacity() == 0) {
        // Empty, or permanent text, which the copy may refer to as well.
        mData = aOther.mData;
    } else {
        // The copy gets exactly the length plus the NUL; spare capacity of the source is not
        // carried over.
        Assign(aOther.GetBuffer(), aOther.Length());
    }
}

STRING::STRING(STRING&& aOther) noexcept : OBJECT(), mData(aOther.mData) {
    // The source becomes an empty string, so that only one of the two releases the block.
    aOther.mData = nullptr;
}

STRING::STRING(const wchar_t* aText) : mData(nullptr) {
    if (aText != nullptr) Assign(aText, static_cast<int>(std::wcslen(aText)));
}

STRING::STRING(const char* aBuffer) : mData(nullptr) {
    *this = aBuffer;
}

STRING::~STRING() {
    ReleaseOwned();
}

STRING& STRING::operator=(const STRING& aOther) {
    if (&aOther == this) return *this;
    // A source with no storage takes the other branch, where Assign with count 0 can keep this
    // string's own block for later use.
    if (aOther.mData != nullptr && aOther.Capacity() == 0) {
        ReleaseOwned();
        mData = aOther.mData;
    } else {
        Assign(aOther.GetBuffer(), aOther.Length());
    }
    return *this;
}

STRING& STRING::operator=(STRING&& aOther) noexcept {
    if (&aOther != this) {
        ReleaseOwned();
        mData = aOther.mData;
        aOther.mData = nullptr;
    }
    return *this;
}

STRING& STRING::operator=(const wchar_t* aText) {
    if (aText == nullptr) {
        Reset();
    } else {
        Assign(aText, static_cast<int>(std::wcslen(aText)));
    }
    return *this;
}

STRING& STRING::operator=(const char* aBuffer) {
    AssertIsTrue(aBuffer != nullptr, "aBuffer != null", __LINE__, __FILE__);
    int length = static_cast<int>(std::strlen(aBuffer));
    // Permanent text has capacity 0 and so lands here even for an empty buffer; it is replaced,
    // not overwritten.
    if (length + 1 > Capacity()) {
        ReleaseOwned();
        mData = nullptr;
        if (length == 0) return *this;
        mData = AllocateCharacters(length + 1);
    }
    // Bytes are widened without sign, 0xE9 becoming 0x00E9, whereas the narrow-text searches below
    // sign-extend theirs.
    for (int i = 0; i < length; ++i) mData[i] = static_cast<unsigned char>(aBuffer[i]);
    mData[length] = 0;
    Header()->length = length;
    return *this;
}

// Copies aCount characters (none of them NUL) in place of the content. aText may point into
// this string's own storage.
void STRING::Assign(const wchar_t* aText, int aCount) {
    // With capacity 0 this fails even for aCount 0, which is what keeps permanent text from being
    // overwritten.
    if (aCount + 1 <= Capacity()) {
        // A move rather than a copy, since source and target overlap when aText lies in this
        // storage.
        std::wmemmove(mData, aText, static_cast<size_t>(aCount));
        mData[aCount] = 0;
        Header()->length = aCount;
        return;
    }
    wchar_t* data = AllocateCharacters(aCount + 1);
    std::wmemcpy(data, aText, static_cast<size_t>(aCount));
    data[aCount] = 0;
    // Released only now, because aText may point into the old block, which must stay readable
    // until the copy is done.
    ReleaseOwned();
    mData = data;
    Header()->length = aCount;
}

void STRING::Reset() {
    ReleaseOwned();
    mData = nullptr;
}

void STRING::Reserve(int aLength) {
    // Unlike AppendRaw this grows to exactly the requested size, so calling it before each small
    // append would copy the text every time. Even a request for 0 characters leaves the string
    // with storage of its own.
    if (aLength + 1 <= Capacity()) return;
    int length = CachedLength();
    wchar_t* data = AllocateCharacters(aLength + 1);
    if (length > 0) std::wmemcpy(data, mData, static_cast<size_t>(length));
    data[length] = 0;
    ReleaseOwned();
    mData = data;
    Header()->length = length;
}

void STRING::SetLength(int aLength) {
    // REQUIRES: room for aLength + 1 characters, normally from an earlier Reserve. GetBuffer makes
    // the storage writable but does not enlarge it to fit aLength.
    wchar_t* data = GetBuffer();
    data[aLength] = 0;
    Header()->length = aLength;
}

void STRING::MakePermanent() {
    // The storage is simply no longer owned: nothing releases it, and copies share it.
    if (mData != nullptr) Header()->capacity = 0;
}

int STRING::ScanLength() const {
    return mData == nullptr ? 0 : static_cast<int>(std::wcslen(mData));
}

// Concatenation

void STRING::AppendRaw(const wchar_t* aText, int aCount) {
    // REQUIRES: no NUL among the aCount characters, as the header length would then disagree with
    // the text. Callers measure with wcslen, cut at the first NUL or skip it beforehand.
    if (aCount <= 0) return;
    int length = CachedLength();
    int required = length + aCount + 1;
    int capacity = Capacity();
    // "abc" in 4 slots plus "de" requires 6, so the capacity becomes 4 + 8 = 12. Permanent text
    // counts as capacity 0 and is copied out here, which leaves the shared original unchanged.
    if (required > capacity) {
        // The old storage is released only after copying, because aText may point into it.
        wchar_t* data = AllocateCharacters(GrownCapacity(capacity, required));
        if (length > 0) std::wmemcpy(data, mData, static_cast<size_t>(length));
        std::wmemcpy(data + length, aText, static_cast<size_t>(aCount));
        ReleaseOwned();
        mData = data;
    } else {
        std::wmemmove(mData + length, aText, static_cast<size_t>(aCount));
    }
    // The old NUL was overwritten by the first appended character, so the text needs a new one at
    // its end.
    mData[length + aCount] = 0;
    Header()->length = length + aCount;
}

STRING& STRING::Append(const wchar_t* aText, int aCount) {
    if (aText == nullptr || aCount <= 0) return *this;
    // The string ends at its first NUL, so an embedded NUL ends the appended text too.
    const wchar_t* nul = std::wmemchr(aText, 0, static_cast<size_t>(aCount));
    // Five characters "ab", NUL, "cd" thus append only "ab". The search is bounded by aCount, so
    // aText need not end in a NUL.
    if (nul != nullptr) aCount = static_cast<int>(nul - aText);
    AppendRaw(aText, aCount);
    return *this;
}

STRING& STRING::operator+=(const STRING& aOther) {
    AppendRaw(aOther.GetBuffer(), aOther.Length());
    return *this;
}

STRING& STRING::operator+=(const wchar_t* aText) {
    if (aText != nullptr) AppendRaw(aText, static_cast<int>(std::wcslen(aText)));
    return *this;
}

STRING& STRING::AppendCharacter(wchar_t aCharacter) {
    // A NUL would end the string where it already ends, so it is ignored.
    if (aCharacter != 0) AppendRaw(&aCharacter, 1);
    return *this;
}

STRING operator+(const STRING& aLeft, const STRING& aRight) {
    STRING result;
    // Room for both parts is made at once, so neither append has to reallocate.
    result.Reserve(aLeft.Length() + aRight.Length());
    result += aLeft;
    result += aRight;
    return result;
}

STRING operator+(const STRING& aLeft, const wchar_t* aRight) {
    STRING result(aLeft);
    result += aRight;
    return result;
}

STRING operator+(const STRING& aLeft, const char* aRight) {
    return aLeft + STRING(aRight);
}

STRING operator+(const STRING& aLeft, int aNumber) {
    STRING result;
    result.Format(L"%s%i", aLeft.GetBuffer(), aNumber);
    return result;
}

// Queries

wchar_t* STRING::GetBuffer() {
    // Returns writable storage, never null, even for an empty string. The pointer is good until
    // the string next changes its storage, and a caller that changes the text's length must follow
    // with SetLength.
    if (mData == nullptr) {
        mData = AllocateCharacters(16);
    } else if (Capacity() == 0) {
        // Permanent text is never written; the caller may write, so it gets a copy of its own.
        int length = CachedLength();
        // The permanent block is left alone, since other strings may still refer to it.
        wchar_t* data = AllocateCharacters(length + 1);
        std::wmemcpy(data, mData, static_cast<size_t>(length));
        data[length] = 0;
        mData = data;
        Header()->length = length;
    }
    return mData;
}

wchar_t STRING::CharAt(int aIndex) const {
    int length = CachedLength();
    if (aIndex < 0 || aIndex > length) ThrowBoundsException(kCharAtReason, aIndex);
    // The position just past the last character reads as NUL. It is answered without touching
    // mData, which may be null for an empty string.
    return aIndex == length ? 0 : mData[aIndex];
}

bool STRING::IsEqual(const STRING& aOther) const {
    int length = CachedLength();
    return length == aOther.Length() && std::wmemcmp(GetBuffer(), aOther.GetBuffer(), static_cast<size_t>(length)) == 0;
}

bool STRING::IsEqual(const char* aBuffer) const {
    AssertIsTrue(aBuffer != nullptr, "aBuffer != null", __LINE__, __FILE__);
    const wchar_t* text = GetBuffer();
    int length = CachedLength();
    int i = 0;
    for (; i < length; ++i) {
        // A shorter aBuffer ends the loop at its NUL, so nothing behind it is read.
        if (text[i] != static_cast<wchar_t>(static_cast<unsigned char>(aBuffer[i])) || aBuffer[i] == 0) return false;
    }
    // The whole string matched; aBuffer must end here too, or "ab" would equal "abc".
    return aBuffer[i] == 0;
}

bool STRING::IsEqual(const wchar_t* aText) const {
    // Null counts as equal to the empty string.
    if (aText == nullptr) return CachedLength() == 0;
    int length = CachedLength();
    return static_cast<int>(std::wcslen(aText)) == length &&
           std::wmemcmp(GetBuffer(), aText, static_cast<size_t>(length)) == 0;
}

int STRING::HashCode() const {
    const wchar_t* text = GetBuffer();
    int length = CachedLength();
    unsigned int sum = 0;
    // A plain sum of 16-bit codes ignores order: "ab" and "ba" both give 97 + 98 = 195. Unsigned
    // arithmetic makes wrapping on long texts well defined.
    for (int i = 0; i < length; ++i) sum += static_cast<unsigned short>(text[i]);
    return static_cast<int>(sum);
}

int STRING::IndexOf(wchar_t aCharacter, int aStart) const {
    int length = CachedLength();
    CheckStart(aStart, length);
    // The terminating NUL is not part of the text, so looking for it finds nothing.
    if (aCharacter == 0) return -1;
    const wchar_t* text = GetBuffer();
    const wchar_t* hit = std::wmemchr(text + aStart, aCharacter, static_cast<size_t>(length - aStart));
    return hit == nullptr ? -1 : static_cast<int>(hit - text);
}

int STRING::IndexOf(char aCharacter, int aStart) const {
    return IndexOf(SignExtended(aCharacter), aStart);
}

int STRING::IndexOf(const STRING& aText) const {
    return IndexOf(aText, 0);
}

int STRING::IndexOf(const STRING& aText, int aStart) const {
    return IndexOf(aText.GetBuffer(), aStart);
}

int STRING::IndexOf(const wchar_t* aText, int aStart) const {
    int length = CachedLength();
    CheckStart(aStart, length);
    // An empty search text is reported as not found, rather than found at aStart.
    if (aText == nullptr || aText[0] == 0) return -1;
    // FindText sees only the tail, so its offset is shifted back. Looking for "bc" in "abcabc"
    // from 2 searches "cabc", finds 2 and returns 4.
    int found = FindText(GetBuffer() + aStart, length - aStart, aText, static_cast<int>(std::wcslen(aText)));
    return found < 0 ? -1 : aStart + found;
}

int STRING::IndexOf(const char* aText) const {
    return IndexOf(aText, 0);
}

int STRING::IndexOf(const char* aText, int aStart) const {
    CheckStart(aStart, CachedLength());
    if (aText == nullptr || aText[0] == 0) return -1;
    STRING wide;
    int count = static_cast<int>(std::strlen(aText));
    wide.Reserve(count);
    // Widened by sign extension, so this search agrees with the single-character one.
    for (int i = 0; i < count; ++i) wide += SignExtended(aText[i]);
    return IndexOf(wide.GetBuffer(), aStart);
}

bool STRING::StartsWith(const char* aText) const {
    // A null prefix matches, as does an empty one, for which the loop below does not run.
    if (aText == nullptr) return true;
    const wchar_t* text = GetBuffer();
    int length = CachedLength();
    for (int i = 0; aText[i] != 0; ++i) {
        if (i >= length || text[i] != SignExtended(aText[i])) return false;
    }
    return true;
}

bool STRING::EndsWith(const char* aText) const {
    if (aText == nullptr) return true;
    int count = static_cast<int>(std::strlen(aText));
    int length = CachedLength();
    // Must come before the pointer below is formed, which would otherwise lie in front of the
    // text.
    if (count > length) return false;
    const wchar_t* text = GetBuffer() + (length - count);
    for (int i = 0; i < count; ++i) {
        if (text[i] != SignExtended(aText[i])) return false;
    }
    return true;
}

// Transformations

STRING STRING::Substring(int aStartChar, int aEndChar) const {
    // aEndChar is exclusive: Substring(1, 3) of "abcd" is "bc". Equal bounds are valid and give an
    // empty string without storage.
    if (aStartChar < 0 || aEndChar < 0 || aEndChar < aStartChar) {
        ThrowBoundsException(L"STRING::Substring(int startChar, int endChar) const:  Index out of bounds", aStartChar);
    }
    if (aEndChar > CachedLength()) ThrowBoundsException(L"endChar extends past end of string.", aEndChar);
    // Assigned rather than appended, so that the piece gets storage of exactly its size.
    STRING result;
    if (aEndChar > aStartChar) result.Assign(GetBuffer() + aStartChar, aEndChar - aStartChar);
    return result;
}

STRING STRING::Substring(int aStartChar) const {
    if (aStartChar < 0) {
        ThrowBoundsException(L"STRING::Substring(int startChar) const:  Index out of bounds.", aStartChar);
    }
    int length = CachedLength();
    if (aStartChar > length) ThrowBoundsException(L"Start char > end char", aStartChar);
    STRING result;
    if (length > aStartChar) result.Assign(GetBuffer() + aStartChar, length - aStartChar);
    return result;
}

STRING STRING::ToLowerCase() const {
    return MappedCopy<ToLowerChar>(*this);
}

STRING STRING::ToUpperCase() const {
    return MappedCopy<ToUpperChar>(*this);
}

STRING STRING::Trim() const {
    const wchar_t* text = GetBuffer();
    int length = CachedLength();
    int start = 0;
    while (start < length && IsSeparator(text[start])) ++start;
    // Stopping at start handles text made only of separators: start is then the length, last stays
    // at length - 1, and the result is empty. For "  ab " the bounds are 2 and 3, giving
    // Substring(2, 4).
    int last = length - 1;
    while (last >= start && IsSeparator(text[last])) --last;
    return Substring(start, last + 1);
}

STRING STRING::Replace(wchar_t aFrom, wchar_t aTo) const {
    STRING result(*this);
    int length = result.CachedLength();
    if (length == 0) return result;
    // The copy may still share permanent text; this call gives it characters of its own before the
    // first write.
    wchar_t* data = result.GetBuffer();
    for (int i = 0; i < length; ++i) {
        if (data[i] == aFrom) data[i] = aTo;
    }
    // Replacing a character by NUL ends the string there.
    if (aTo == 0) result.Header()->length = -1;
    return result;
}

// Mutators

STRING& STRING::Format(const wchar_t* aFormat, ...) {
    va_list arguments;
    va_start(arguments, aFormat);
    FormatV(aFormat, arguments);
    va_end(arguments);
    return *this;
}

STRING& STRING::FormatV(const wchar_t* aFormat, va_list aArguments) {
    // The text is complete in the scratch buffer before this string changes, so the arguments may
    // point into this string's own characters.
    const wchar_t* text = FormatIntoScratch(aFormat, aArguments, nullptr);
    // The formatter may have produced a NUL through "%c"; the string ends at the first one.
    Assign(text, static_cast<int>(std::wcslen(text)));
    return *this;
}

void STRING::ToNarrow(DYNARRAY<char>& aOut) const {
    int length = CachedLength();
    aOut.Reset();
    aOut.Extend(length + 1);
    char* target = aOut.GetData();
    const wchar_t* source = GetBuffer();
    for (int i = 0; i < length; ++i) {
        unsigned int code = static_cast<unsigned int>(source[i]);
        // Codes up to 255 keep their value as a byte; anything above, such as 0x20AC, becomes an
        // underscore, so the output has one byte per character.
        target[i] = code <= 255 ? static_cast<char>(code) : '_';
    }
    target[length] = 0;
}

// Free functions

STRING ReplaceAll(const STRING& aText, const STRING& aFind, const STRING& aReplacement) {
    const wchar_t* text = aText.GetBuffer();
    int length = aText.Length();
    int findLength = aFind.Length();
    STRING result;
    int position = 0;
    // An empty search text would match everywhere without advancing, so it is skipped and the text
    // comes back unchanged.
    if (findLength > 0) {
        for (;;) {
            int found = FindText(text + position, length - position, aFind.GetBuffer(), findLength);
            if (found < 0) break;
            result.Append(text + position, found);
            result += aReplacement;
            // Continues behind the match in the source, so inserted text is not searched. For
            // "a--b" with "--" replaced by "+", found is 1, position becomes 3, and the tail "b"
            // is appended after the loop.
            position += found + findLength;
        }
    }
    // Each match advances position by at least one, so 0 means there was none.
    if (position == 0) return aText;
    result.Append(text + position, length - position);
    return result;
}

namespace {

// Adds the pieces between delimiters to whatever aOut already holds. Runs of delimiters yield no
// empty pieces, and neither does an empty pair of quotes.
void SplitPieces(DYNARRAY<STRING>& aOut, const STRING& aText, const STRING& aDelimiters, bool aHonourQuotes) {
    const wchar_t* text = aText.GetBuffer();
    int length = aText.Length();
    const wchar_t* delimiters = aDelimiters.GetBuffer();
    int delimiterCount = aDelimiters.Length();
    STRING piece;
    bool insideQuotes = false;
    for (int i = 0; i < length; ++i) {
        wchar_t character = text[i];
        if (aHonourQuotes && character == L'"') {
            // Reading one past i is within bounds, because at the last character it meets the NUL.
            // Inside quotes a doubled quote stands for one quote character.
            if (insideQuotes && text[i + 1] == L'"') {
                piece += L'"';
                ++i;
            } else {
                // Quotes switch the mode without ending the piece: with a blank as delimiter, a"b
                // c"d is the single piece "ab cd".
                insideQuotes = !insideQuotes;
            }
            continue;
        }
        if (!insideQuotes && std::wmemchr(delimiters, character, static_cast<size_t>(delimiterCount)) != nullptr) {
            if (piece.Length() > 0) {
                aOut.Add(piece);
                piece.Reset();
            }
            continue;
        }
        piece += character;
    }
    // The last piece has no delimiter behind it; text after an unclosed quote is delivered here as
    // well.
    if (piece.Length() > 0) aOut.Add(piece);
}

}  // namespace

void Tokenize(DYNARRAY<STRING>& aOut, const STRING& aText, const STRING& aDelimiters) {
    SplitPieces(aOut, aText, aDelimiters, true);
}

void Split(DYNARRAY<STRING>& aOut, const STRING& aText, const STRING& aDelimiters) {
    SplitPieces(aOut, aText, aDelimiters, false);
}

STRING FromWide(const std::wstring& aText) {
    STRING text;
    // Append stops at the first NUL, so a std::wstring with an embedded NUL is cut there.
    text.Append(aText.data(), static_cast<int>(aText.size()));
    return text;
}

int CompareIgnoreCase(const wchar_t* aStr, const wchar_t* bStr) {
    AssertIsTrue(aStr != nullptr && bStr != nullptr, "aStr != null && bStr != null", __LINE__, __FILE__);
    int i = 0;
    for (;;) {
        wchar_t a = aStr[i];
        wchar_t b = bStr[i];
        if (a == 0 && b == 0) return 0;
        if (ToUpperChar(a) != ToUpperChar(b)) break;
        ++i;
    }
    // The characters decide the order as they stand, not in upper case: "a" against "B" compares
    // 97 with 66 and gives 1. A string that ends first has NUL here and comes before the longer
    // one.
    return static_cast<unsigned int>(aStr[i]) < static_cast<unsigned int>(bStr[i]) ? -1 : 1;
}

}  // namespace DRAVIX
