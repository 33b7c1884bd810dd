/*
 * Turns the character references in a text into the characters they name, trying each "&" once,
 * from left to right. ReferenceAt looks for the closing ";" within a short distance and passes
 * what lies between to NumericValue or LookUpName. Both answer a code point, and 0 means "no
 * reference" all the way up, so that the "&" stays as written. DecodeCharacterReferences copies
 * the text between references in whole stretches and goes on after each ";", so a decoded
 * character is never read again.
 */
#include "dravix/document/CharacterReferences.h"

#include <algorithm>
#include <cstring>

#include "tools/Charset.h"

namespace DRAVIX {

namespace {

// Names stand without "&" and ";". A new entry must go in at its strcmp place (digits, then
// capitals, then small letters), or the binary search can miss it, and it must not be longer than
// kLongestName, or LookUpName refuses it.
struct NAMEDREFERENCE {
    const char* name;
    unsigned int codePoint;
};

// One reference a line, sorted by name (byte order) for the binary search.
// clang-format off
const NAMEDREFERENCE kNamed[] = {
    {"AElig", 0x00C6},
    {"Aacute", 0x00C1},
    {"Acirc", 0x00C2},
    {"Agrave", 0x00C0},
    {"Aring", 0x00C5},
    {"Atilde", 0x00C3},
    {"Auml", 0x00C4},
    {"Ccedil", 0x00C7},
    {"Dagger", 0x2021},
    {"ETH", 0x00D0},
    {"Eacute", 0x00C9},
    {"Ecirc", 0x00CA},
    {"Egrave", 0x00C8},
    {"Euml", 0x00CB},
    {"Iacute", 0x00CD},
    {"Icirc", 0x00CE},
    {"Igrave", 0x00CC},
    {"Iuml", 0x00CF},
    {"Ntilde", 0x00D1},
    {"OElig", 0x0152},
    {"Oacute", 0x00D3},
    {"Ocirc", 0x00D4},
    {"Ograve", 0x00D2},
    {"Oslash", 0x00D8},
    {"Otilde", 0x00D5},
    {"Ouml", 0x00D6},
    {"Prime", 0x2033},
    {"Scaron", 0x0160},
    {"THORN", 0x00DE},
    {"Uacute", 0x00DA},
    {"Ucirc", 0x00DB},
    {"Ugrave", 0x00D9},
    {"Uuml", 0x00DC},
    {"Yacute", 0x00DD},
    {"Yuml", 0x0178},
    {"aacute", 0x00E1},
    {"acirc", 0x00E2},
    {"acute", 0x00B4},
    {"aelig", 0x00E6},
    {"agrave", 0x00E0},
    {"amp", 0x0026},
    {"apos", 0x0027},
    {"aring", 0x00E5},
    {"atilde", 0x00E3},
    {"auml", 0x00E4},
    {"bdquo", 0x201E},
    {"brvbar", 0x00A6},
    {"bull", 0x2022},
    {"ccedil", 0x00E7},
    {"cedil", 0x00B8},
    {"cent", 0x00A2},
    {"circ", 0x02C6},
    {"copy", 0x00A9},
    {"curren", 0x00A4},
    {"dagger", 0x2020},
    {"deg", 0x00B0},
    {"divide", 0x00F7},
    {"eacute", 0x00E9},
    {"ecirc", 0x00EA},
    {"egrave", 0x00E8},
    {"emsp", 0x2003},
    {"ensp", 0x2002},
    {"eth", 0x00F0},
    {"euml", 0x00EB},
    {"euro", 0x20AC},
    {"fnof", 0x0192},
    {"frac12", 0x00BD},
    {"frac14", 0x00BC},
    {"frac34", 0x00BE},
    {"frasl", 0x2044},
    {"gt", 0x003E},
    {"hellip", 0x2026},
    {"iacute", 0x00ED},
    {"icirc", 0x00EE},
    {"iexcl", 0x00A1},
    {"igrave", 0x00EC},
    {"iquest", 0x00BF},
    {"iuml", 0x00EF},
    {"laquo", 0x00AB},
    {"ldquo", 0x201C},
    {"lrm", 0x200E},
    {"lsaquo", 0x2039},
    {"lsquo", 0x2018},
    {"lt", 0x003C},
    {"macr", 0x00AF},
    {"mdash", 0x2014},
    {"micro", 0x00B5},
    {"middot", 0x00B7},
    {"minus", 0x2212},
    {"nbsp", 0x00A0},
    {"ndash", 0x2013},
    {"not", 0x00AC},
    {"ntilde", 0x00F1},
    {"oacute", 0x00F3},
    {"ocirc", 0x00F4},
    {"oelig", 0x0153},
    {"ograve", 0x00F2},
    {"oline", 0x203E},
    {"ordf", 0x00AA},
    {"ordm", 0x00BA},
    {"oslash", 0x00F8},
    {"otilde", 0x00F5},
    {"ouml", 0x00F6},
    {"para", 0x00B6},
    {"permil", 0x2030},
    {"plusmn", 0x00B1},
    {"pound", 0x00A3},
    {"prime", 0x2032},
    {"quot", 0x0022},
    {"raquo", 0x00BB},
    {"rdquo", 0x201D},
    {"reg", 0x00AE},
    {"rlm", 0x200F},
    {"rsaquo", 0x203A},
    {"rsquo", 0x2019},
    {"sbquo", 0x201A},
    {"scaron", 0x0161},
    {"sect", 0x00A7},
    {"shy", 0x00AD},
    {"sup1", 0x00B9},
    {"sup2", 0x00B2},
    {"sup3", 0x00B3},
    {"szlig", 0x00DF},
    {"thinsp", 0x2009},
    {"thorn", 0x00FE},
    {"tilde", 0x02DC},
    {"times", 0x00D7},
    {"trade", 0x2122},
    {"uacute", 0x00FA},
    {"ucirc", 0x00FB},
    {"ugrave", 0x00F9},
    {"uml", 0x00A8},
    {"uuml", 0x00FC},
    {"yacute", 0x00FD},
    {"yen", 0x00A5},
    {"yuml", 0x00FF},
    {"zwj", 0x200D},
    {"zwnj", 0x200C},
};
// clang-format on

// The longest name in the table, and the most digits a number is given, so that a ";" far
// away is not taken for the end of a reference.
const int kLongestName = 8;
// Ten digits leave room for leading zeros, as the largest code point, 1114111, has seven. The "#"
// and the "x" are not counted.
const int kMostDigits = 10;

// ASCII only, whatever the locale: LookUpName depends on this when it narrows characters to char.
bool IsAsciiLetter(wchar_t aCharacter) {
    return (aCharacter >= L'a' && aCharacter <= L'z') || (aCharacter >= L'A' && aCharacter <= L'Z');
}

bool IsAsciiDigit(wchar_t aCharacter) {
    return aCharacter >= L'0' && aCharacter <= L'9';
}

int HexDigit(wchar_t aCharacter) {
    if (IsAsciiDigit(aCharacter)) return aCharacter - L'0';
    if (aCharacter >= L'a' && aCharacter <= L'f') return aCharacter - L'a' + 10;
    if (aCharacter >= L'A' && aCharacter <= L'F') return aCharacter - L'A' + 10;
    return -1;
}

// The code point of the named reference text[aStart, aEnd) (without "&" and ";"), or 0.
unsigned int LookUpName(const wchar_t* aText, int aStart, int aEnd) {
    int length = aEnd - aStart;
    // The upper limit also keeps the copy below inside name, which has one place more for the
    // terminator.
    if (length < 2 || length > kLongestName) {
        return 0;
    }
    char name[kLongestName + 1];
    for (int i = 0; i < length; ++i) {
        name[i] = static_cast<char>(aText[aStart + i]);
    }
    name[length] = '\0';
    const NAMEDREFERENCE* end = kNamed + sizeof(kNamed) / sizeof(kNamed[0]);
    // The search gives the first entry not less than the name, which may be a mere neighbour:
    // "eur" lands on "euro", and the comparison after it turns that down. A name sorting after the
    // last entry gives end, which must not be read.
    const NAMEDREFERENCE* found = std::lower_bound(
        kNamed, end, name,
        [](const NAMEDREFERENCE& aEntry, const char* aName) { return std::strcmp(aEntry.name, aName) < 0; });
    return found != end && std::strcmp(found->name, name) == 0 ? found->codePoint : 0;
}

// The code point of the numeric reference whose digits are text[aStart, aEnd), or 0 when it
// names none that text may hold.
unsigned int NumericValue(const wchar_t* aText, int aStart, int aEnd, bool aHex) {
    if (aStart == aEnd) {
        return 0;
    }
    unsigned long long value = 0;
    for (int i = aStart; i < aEnd; ++i) {
        // A decimal reference takes no letters: "&#E9;" fails at the "E", while "&#xE9;" gives 14
        // * 16 + 9 = 233.
        int digit = aHex ? HexDigit(aText[i]) : (IsAsciiDigit(aText[i]) ? aText[i] - L'0' : -1);
        if (digit < 0) {
            return 0;
        }
        value = value * (aHex ? 16 : 10) + static_cast<unsigned int>(digit);
        // Tested after each digit rather than once at the end, so value is at most 0x10FFFF before
        // it is multiplied and cannot overflow.
        if (value > 0x10FFFF) {
            return 0;
        }
    }
    if (value >= 0xD800 && value <= 0xDFFF) {
        return 0;
    }
    // "&#128;" has the value 0x80 and is mapped as a windows-1252 byte; taken as a code point it
    // would be a control character.
    if (value >= 0x80 && value <= 0x9F) {
        return Windows1252ToCodePoint(static_cast<unsigned char>(value));
    }
    // "&#0;" gives 0 here, which the callers read as no reference, so it needs no test of its own.
    return static_cast<unsigned int>(value);
}

// The code point of the reference that starts with the "&" at aAmpersand, or 0 when there is
// none; aEnd receives the position after its ";".
unsigned int ReferenceAt(const wchar_t* aText, int aLength, int aAmpersand, int& aEnd) {
    int i = aAmpersand + 1;
    bool numeric = i < aLength && aText[i] == L'#';
    bool hex = false;
    if (numeric) {
        ++i;
        hex = i < aLength && (aText[i] == L'x' || aText[i] == L'X');
        if (hex) ++i;
    } else if (i >= aLength || !IsAsciiLetter(aText[i])) {
        return 0;
    }
    int start = i;
    int longest = numeric ? kMostDigits : kLongestName;
    // The limit keeps a text of many "&" from being scanned to its end for each one. A second "&"
    // stops the scan too: in "&x&amp;" the first stays text, and the caller then comes to the
    // second by itself.
    while (i < aLength && i - start <= longest && aText[i] != L';' && aText[i] != L'&') {
        ++i;
    }
    if (i >= aLength || aText[i] != L';') {
        return 0;
    }
    // Set before the value is known, so aEnd means something to the caller only when the result is
    // not 0.
    aEnd = i + 1;
    if (numeric) {
        return NumericValue(aText, start, i, hex);
    }
    // Must come before LookUpName, which keeps only the low byte of a character: U+016D would turn
    // into "m" there, and an "&amp;" spelled with it would be decoded.
    for (int k = start; k < i; ++k) {
        if (!IsAsciiLetter(aText[k]) && !IsAsciiDigit(aText[k])) {
            return 0;
        }
    }
    return LookUpName(aText, start, i);
}

}  // namespace

STRING DecodeCharacterReferences(const STRING& aText) {
    const wchar_t* text = aText.GetBuffer();
    int length = aText.Length();
    int ampersand = aText.IndexOf(L'&', 0);
    if (ampersand < 0) {
        return aText;
    }
    STRING result;
    // The result cannot outgrow the source: even a reference as short as "&lt;" takes four
    // characters and gives one.
    result.Reserve(length);
    int copied = 0;
    for (; ampersand >= 0 && ampersand < length; ampersand = aText.IndexOf(L'&', ampersand + 1)) {
        int end = 0;
        unsigned int codePoint = ReferenceAt(text, length, ampersand, end);
        if (codePoint == 0) {
            // copied stays where it is, so this "&" goes out with the next stretch of plain text.
            continue;
        }
        result.Append(text + copied, ampersand - copied);
        result += static_cast<wchar_t>(codePoint);
        copied = end;
        // The loop step adds one, so the next search starts right after the ";". In "&amp;lt;" end
        // is 5, the search goes on from 5 and finds nothing, and the tail "lt;" is added to the
        // decoded "&".
        ampersand = end - 1;
    }
    result.Append(text + copied, length - copied);
    return result;
}

}  // namespace DRAVIX
