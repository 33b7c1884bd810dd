// PARSE::HtmlToText: the plain text of a cell's HTML, in one pass over the cell.
//
// The conversion is defined as a series of steps over the whole text: line-break tags and
// paragraph boundaries become "<br />", every other tag (from a "<" to the first ">" after it)
// is cut out, runs of white space become one blank, no-break spaces and "&nbsp;" become blanks,
// separators are trimmed from both ends, "<br />" becomes a line feed, "&lt;", "&gt;" and
// "&quot;" their characters, typographic quotes plain ones, and the character references are
// decoded last. Done literally, cutting each tag out rebuilds the rest of the text, so a cell
// of many tags takes time quadratic in its length. Here one scan produces the same text:
//  - a tag is recognised where the step-by-step cut would find it, and its form (a break, the
//    end of a paragraph followed by the start of the next) decides whether it stays a line
//    break, so the normalisations cost nothing extra;
//  - white space is condensed as it is copied, and the replacements of "&nbsp;", "&lt;",
//    "&gt;" and "&quot;" are made when their ";" is copied, on what has been copied so far,
//    which is the text those steps would see: none of the characters they give can be part
//    of another such reference, and none of them is a separator where its reference is not,
//    so making them before the trim changes nothing;
//  - the character references are decoded afterwards, over the finished text, since what a
//    reference gives must not be read again.
// The step-by-step conversion is kept beside the tests (tests/support/HtmlToTextReference.h);
// a differential test and the cell-text fuzz target hold the two to the same results.
#include <string>

#include "dravix/document/CharacterReferences.h"
#include "dravix/document/Parse.h"

namespace DRAVIX {

namespace {

// The white space that the cell text condenses: blank, tab, line feed, vertical tab, form feed
// and carriage return. It is not the set that Trim removes.
inline bool IsCellWhiteSpace(wchar_t aCharacter) {
    return aCharacter == L' ' || (aCharacter >= L'\t' && aCharacter <= L'\r');
}

// The first position at or after aPosition that is not white space.
int SkipWhiteSpace(const wchar_t* aText, int aLength, int aPosition) {
    while (aPosition < aLength && IsCellWhiteSpace(aText[aPosition])) ++aPosition;
    return aPosition;
}

// Whether aText[aStart, aEnd) is the inside of a break tag ("br", "br/", " br / ") or, with
// aParagraphEnd, of a paragraph end tag ("/p", " / p "): white space may stand before, between
// and after the pieces, but not inside "br".
bool IsTagInside(const wchar_t* aText, int aStart, int aEnd, bool aParagraphEnd) {
    static const wchar_t* const kBreak[] = {L"br", nullptr};
    static const wchar_t* const kParagraphEnd[] = {L"/", L"p", nullptr};
    int position = aStart;
    for (const wchar_t* const* piece = aParagraphEnd ? kParagraphEnd : kBreak; *piece != nullptr; ++piece) {
        position = SkipWhiteSpace(aText, aEnd, position);
        for (const wchar_t* character = *piece; *character != 0; ++character, ++position) {
            if (position >= aEnd || aText[position] != *character) return false;
        }
    }
    position = SkipWhiteSpace(aText, aEnd, position);
    if (!aParagraphEnd && position < aEnd && aText[position] == L'/') {
        position = SkipWhiteSpace(aText, aEnd, position + 1);
    }
    return position == aEnd;
}

// Where the start tag of a paragraph that begins at aOpen ("<p>", "< p class='x'>") ends: the
// position of its ">", or -1 when there is none there. After the "p" comes ">" at once, or
// white space and anything up to the first ">".
int ParagraphStartEnd(const wchar_t* aText, int aLength, int aOpen) {
    int position = SkipWhiteSpace(aText, aLength, aOpen + 1);
    if (position >= aLength || aText[position] != L'p') return -1;
    ++position;
    if (position < aLength && aText[position] == L'>') return position;
    if (position >= aLength || !IsCellWhiteSpace(aText[position])) return -1;
    for (; position < aLength; ++position) {
        if (aText[position] == L'>') return position;
    }
    return -1;
}

// Whether aText ends with aSuffix (a NUL-terminated reference such as "&lt;").
bool EndsWith(const std::wstring& aText, const wchar_t* aSuffix, size_t aSuffixLength) {
    return aText.size() >= aSuffixLength && aText.compare(aText.size() - aSuffixLength, aSuffixLength, aSuffix) == 0;
}

// The references that the conversion replaces by name before decoding the rest, and their
// characters.
struct NAMEDREPLACEMENT {
    const wchar_t* reference;
    size_t length;
    wchar_t character;
};
const NAMEDREPLACEMENT kNamedReplacements[] = {
    {L"&nbsp;", 6, L' '}, {L"&lt;", 4, L'<'}, {L"&gt;", 4, L'>'}, {L"&quot;", 6, L'"'}};

// Whether HtmlToText would return aText unchanged: no markup or entity, no white space other
// than single blanks between other characters, nothing that Trim removes at either end, and
// none of the characters that the conversion replaces. Most cells of a large table hold such
// plain text, and the conversion would copy each of them.
bool IsPlainCellText(const STRING& aText) {
    const wchar_t* text = aText.GetBuffer();
    int length = aText.Length();
    if (length == 0) {
        return true;
    }
    // The separators that Trim removes.
    auto isTrimmed = [](wchar_t c) {
        return c == 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 || c == 0x3000;
    };
    if (isTrimmed(text[0]) || isTrimmed(text[length - 1])) {
        return false;
    }
    for (int i = 0; i < length; ++i) {
        wchar_t c = text[i];
        if (c == L'<' || c == L'&' || (IsCellWhiteSpace(c) && c != L' ') || c == 0xA0 || c == 0x201C || c == 0x201D ||
            c == 0x2018 || c == 0x2019) {
            return false;
        }
        if (c == L' ' && text[i + 1] == L' ') {
            return false;
        }
    }
    return true;
}

}  // namespace

STRING PARSE::HtmlToText(const STRING& aText) {
    if (IsPlainCellText(aText)) {
        return aText;
    }
    const wchar_t* text = aText.GetBuffer();
    const int length = aText.Length();
    std::wstring converted;
    converted.reserve(static_cast<size_t>(length));
    // Whether the last character copied is the blank that stands for a run of white space;
    // the rest of the run is then skipped, even across tags that are cut out between.
    bool inWhiteSpace = false;
    // Whether a ">" may still follow; once a tag found none, every later "<" is text too, and
    // looking again for each would make a cell of many "<" quadratic after all.
    bool closeAhead = true;
    int position = 0;
    while (position < length) {
        wchar_t c = text[position];
        if (c == L'<' && closeAhead) {
            // The tag reaches the first ">"; without one, the rest is text.
            int close = position + 1;
            int lastOpen = position;
            while (close < length && text[close] != L'>') {
                if (text[close] == L'<') lastOpen = close;
                ++close;
            }
            if (close < length) {
                bool lineBreak = false;
                int end = close;
                // A paragraph end tag, white space and a paragraph start tag make one line
                // break; the end tag is the tag's last "<" (only there can it end at this ">").
                if (IsTagInside(text, lastOpen + 1, close, true)) {
                    int next = SkipWhiteSpace(text, length, close + 1);
                    int startEnd = next < length && text[next] == L'<' ? ParagraphStartEnd(text, length, next) : -1;
                    if (startEnd >= 0) {
                        end = startEnd;
                        lineBreak = lastOpen == position;
                    }
                }
                if (end == close) {
                    lineBreak = IsTagInside(text, position + 1, close, false);
                }
                if (lineBreak) {
                    converted.push_back(L'\n');
                    inWhiteSpace = false;
                }
                position = end + 1;
                continue;
            }
            closeAhead = false;
        }
        if (IsCellWhiteSpace(c)) {
            if (!inWhiteSpace) {
                converted.push_back(L' ');
                inWhiteSpace = true;
            }
            ++position;
            continue;
        }
        inWhiteSpace = false;
        switch (c) {
            case 0xA0: c = L' '; break;
            case 0x201C:
            case 0x201D: c = L'"'; break;
            case 0x2018:
            case 0x2019: c = L'\''; break;
            default: break;
        }
        converted.push_back(c);
        if (c == L';') {
            for (const NAMEDREPLACEMENT& named : kNamedReplacements) {
                if (EndsWith(converted, named.reference, named.length)) {
                    converted.resize(converted.size() - named.length);
                    converted.push_back(named.character);
                    break;
                }
            }
        }
        ++position;
    }
    // "&amp;" and every other character reference, in one pass, last: a reference then yields
    // exactly the character it names ("&ldquo;" a typographic quote, "&#160;" a no-break
    // space), and what "&amp;" gives is never decoded again ("&amp;lt;" stays "&lt;").
    return DecodeCharacterReferences(STRING(converted.c_str()).Trim());
}

}  // namespace DRAVIX
