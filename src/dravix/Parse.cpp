#include "dravix/Parse.h"

#include <cwchar>
#include <vector>

#include "tools/CaseTable.h"
#include "tools/Exception.h"
#include "tools/FileWriter.h"
#include "tools/Regex.h"

namespace DRAVIX {

namespace {

// Tags are matched as if the text were mapped with ToLowerCase: the mapping keeps
// every position, so comparing mapped characters one by one finds the same places
// without building a lower-case copy of the document.
inline wchar_t Fold(wchar_t aCharacter) {
    if (aCharacter < 128) {
        return aCharacter >= L'A' && aCharacter <= L'Z' ? static_cast<wchar_t>(aCharacter + 32) : aCharacter;
    }
    return ToLowerChar(aCharacter);
}

} // namespace

// Finds text in one document held in a single buffer. Every element is described by
// positions into that buffer; only the finished pieces are copied into the tree.
class PARSESCANNER {
public:
    PARSESCANNER(const wchar_t* aText, int aLength, const DYNARRAY<STRING>& aTags, int aBias)
        : text(aText), length(aLength), tags(aTags), bias(aBias) {}

    // Parses the range [aBegin, aEnd) at aLevel into aFirst and the siblings that
    // follow it. aNesting counts the tables this range is nested in.
    void ParseChain(PARSE* aFirst, int aBegin, int aEnd, int aLevel, int aNesting);

private:
    // First position at or after aFrom, before aEnd, where "<" (or "</" when
    // aClosing) and aName begin, matched in any letter case; -1 when there is none.
    int FindTag(int aFrom, int aEnd, const STRING& aName, bool aClosing) const;

    // The same, with the name matched exactly as written.
    int FindTagExact(int aFrom, int aEnd, const STRING& aName) const;

    // Position of the first ">" at or after aFrom, before aEnd; -1 when there is none.
    int FindClose(int aFrom, int aEnd) const;

    // Position of the "</" + name that closes the element whose start tag ends before
    // aFrom. *aNextOpen receives the first start tag found at or after the end tag's
    // search position (or -1), so the caller need not search for it again.
    // Start tags nested deeper than aDepthLimit inside the element fail at once.
    int FindMatchingEndTag(int aFrom, int aEnd, const STRING& aName, int aOffset, int aDepthLimit, int* aOpenFrom,
                           int* aNextOpen);

    [[noreturn]] void Fail(const STRING& aName, int aOffset) const;

    // Refuses a table that starts at aPosition nested deeper than the limit.
    [[noreturn]] void FailNesting(int aPosition) const;

    void Assign(STRING& aPiece, const wchar_t* aText, int aBegin, int aEnd);

    const wchar_t* text;
    int length;
    const DYNARRAY<STRING>& tags;
    int bias;
    std::vector<wchar_t> scratch;
};

int PARSESCANNER::FindTag(int aFrom, int aEnd, const STRING& aName, bool aClosing) const {
    const wchar_t* name = aName.GetBuffer();
    int nameLength = aName.Length();
    int prefix = aClosing ? 2 : 1;
    int last = aEnd - prefix - nameLength;
    for (int i = aFrom; i <= last; ++i) {
        const wchar_t* found = wmemchr(text + i, L'<', static_cast<size_t>(last - i + 1));
        if (found == nullptr) {
            return -1;
        }
        i = static_cast<int>(found - text);
        if (aClosing && text[i + 1] != L'/') {
            continue;
        }
        const wchar_t* candidate = text + i + prefix;
        int k = 0;
        while (k < nameLength && Fold(candidate[k]) == name[k]) {
            ++k;
        }
        if (k == nameLength) {
            return i;
        }
    }
    return -1;
}

int PARSESCANNER::FindTagExact(int aFrom, int aEnd, const STRING& aName) const {
    const wchar_t* name = aName.GetBuffer();
    int nameLength = aName.Length();
    int last = aEnd - 1 - nameLength;
    for (int i = aFrom; i <= last; ++i) {
        const wchar_t* found = wmemchr(text + i, L'<', static_cast<size_t>(last - i + 1));
        if (found == nullptr) {
            return -1;
        }
        i = static_cast<int>(found - text);
        if (wmemcmp(text + i + 1, name, static_cast<size_t>(nameLength)) == 0) {
            return i;
        }
    }
    return -1;
}

int PARSESCANNER::FindClose(int aFrom, int aEnd) const {
    if (aFrom >= aEnd) {
        return -1;
    }
    const wchar_t* found = wmemchr(text + aFrom, L'>', static_cast<size_t>(aEnd - aFrom));
    return found == nullptr ? -1 : static_cast<int>(found - text);
}

void PARSESCANNER::Fail(const STRING& aName, int aOffset) const {
    throw new PARSEEXCEPTION(STRING(L"Can't find tag: ") + aName, aOffset);
}

int PARSESCANNER::FindMatchingEndTag(int aFrom, int aEnd, const STRING& aName, int aOffset, int aDepthLimit,
                                     int* aOpenFrom, int* aNextOpen) {
    int depth = 1;
    int result = 0;
    // A search result stays valid while the search position has not passed it, so each
    // kind of tag is looked for only once per occurrence; deeply nested or long runs of
    // tags are then scanned in linear time.
    int openFrom = -1;
    int open = -1;
    int closeFrom = -1;
    int close = -1;
    while (depth >= 1) {
        if (openFrom < 0 || (open >= 0 && open < aFrom)) {
            open = FindTag(aFrom, aEnd, aName, false);
            openFrom = aFrom;
        }
        if (closeFrom < 0 || (close >= 0 && close < aFrom)) {
            close = FindTag(aFrom, aEnd, aName, true);
            closeFrom = aFrom;
        }
        if (open < 0 && close < 0) {
            Fail(aName, aOffset);
        }
        int found;
        if (close < 0 || (open >= 0 && open < close)) {
            ++depth;
            found = open;
            if (depth > aDepthLimit) {
                FailNesting(found);
            }
        } else {
            --depth;
            found = close;
        }
        result = found;
        int closeBracket = FindClose(found, aEnd);
        if (closeBracket < 0) {
            // Without its ">" the tag has no end; searching on from the start of the
            // text, as a plain reading would, never finishes.
            Fail(aName, aOffset);
        }
        aFrom = closeBracket + 1;
    }
    *aOpenFrom = openFrom;
    *aNextOpen = open;
    return result;
}

void PARSESCANNER::FailNesting(int aPosition) const {
    throw new PARSEEXCEPTION(STRING(L"Can't parse tables nested more than ") + PARSE::MAXTABLENESTING + L" deep",
                             bias + aPosition);
}

void PARSESCANNER::Assign(STRING& aPiece, const wchar_t* aText, int aBegin, int aEnd) {
    if (aEnd <= aBegin) {
        aPiece.Reset();
        return;
    }
    // Assigning terminated text gives the piece storage of exactly its size, where
    // appending would round it up to the growth policy; a tree holds millions of
    // pieces, so that is most of its memory.
    size_t count = static_cast<size_t>(aEnd - aBegin);
    if (scratch.size() < count + 1) {
        scratch.resize(count + 1);
    }
    wmemcpy(scratch.data(), aText + aBegin, count);
    scratch[count] = L'\0';
    aPiece = scratch.data();
}

void PARSESCANNER::ParseChain(PARSE* aFirst, int aBegin, int aEnd, int aLevel, int aNesting) {
    const STRING& name = tags[aLevel];
    int levels = tags.GetSize();
    PARSE* current = aFirst;
    int begin = aBegin;
    int startTag = FindTag(begin, aEnd, name, false);
    for (;;) {
        int offset = bias + begin;
        if (startTag < 0) {
            Fail(name, offset);
        }
        int tagClose = FindClose(startTag, aEnd);
        if (tagClose < 0) {
            Fail(name, offset);
        }
        int endTag = tagClose + 1;
        int openFrom = -1;
        int nextOpen = -1;
        // Tables nested in this one's text count against the limit before any of them is
        // parsed, so a document nested a hundred thousand deep fails after one scan.
        int depthLimit = aLevel == 0 ? PARSE::MAXTABLENESTING + 1 - aNesting : 0x7FFFFFFF;
        int startEnd = FindMatchingEndTag(endTag, aEnd, name, offset, depthLimit, &openFrom, &nextOpen);
        int endClose = FindClose(startEnd, aEnd);
        if (endClose < 0) {
            Fail(name, offset);
        }
        int endEnd = endClose + 1;
        int startMore = (openFrom >= 0 && openFrom <= endEnd && (nextOpen < 0 || nextOpen >= endEnd))
                            ? nextOpen
                            : FindTag(endEnd, aEnd, name, false);

        Assign(current->leader, text, begin, startTag);
        Assign(current->tag, text, startTag, endTag);
        Assign(current->end, text, startEnd, endEnd);
        if (startMore < 0) {
            Assign(current->trailer, text, endEnd, aEnd);
        }

        if (aLevel + 1 < levels) {
            PTR<PARSE> child = new PARSE();
            ParseChain(child.GetPointer(), endTag, startEnd, aLevel + 1, aNesting);
            current->firstChild = child;
        } else if (FindTagExact(endTag, startEnd, tags[0]) >= 0) {
            if (aNesting + 1 > PARSE::MAXTABLENESTING) {
                FailNesting(FindTagExact(endTag, startEnd, tags[0]));
            }
            PTR<PARSE> child = new PARSE();
            ParseChain(child.GetPointer(), endTag, startEnd, 0, aNesting + 1);
            current->firstChild = child;
        } else {
            Assign(current->body, text, endTag, startEnd);
        }

        if (startMore < 0) {
            return;
        }
        PTR<PARSE> sibling = new PARSE();
        current->next = sibling;
        current = sibling.GetPointer();
        begin = endEnd;
        startTag = startMore;
    }
}

namespace {

const wchar_t* const kFootnoteFolder = L"Reports/";
const int kFootnoteLimit = 25;
int gFootnoteCount = 0;

} // namespace

PARSE::PARSE(const STRING& aText, const DYNARRAY<STRING>& aTags) : PARSE(aText, aTags, 0, 0) {}

PARSE::PARSE(const STRING& aText, const DYNARRAY<STRING>& aTags, int aLevel, int aOffset) {
    if (aLevel < 0 || aLevel >= aTags.GetSize()) {
        // Reads the missing tag entry the way the list itself reports a bad index.
        (void)aTags[aLevel];
    }
    PARSESCANNER scanner(aText.GetBuffer(), aText.Length(), aTags, aOffset);
    scanner.ParseChain(this, 0, aText.Length(), aLevel, 0);
}

PARSE::PARSE(const STRING& aTag, const STRING& aBody, const PTR<PARSE>& aFirstChild, const PTR<PARSE>& aNext)
    : leader(L"\n"),
      tag(STRING(L"<") + aTag + L">"),
      body(aBody),
      end(STRING(L"</") + aTag + L">"),
      next(aNext),
      firstChild(aFirstChild) {}

PARSE::~PARSE() {
    // Releasing next and firstChild through their own destructors would recurse once
    // per sibling, which a table of a million rows turns into a stack overflow. The
    // elements this one alone holds are therefore taken over and released from a list.
    if (next == null && firstChild == null) {
        return;
    }
    std::vector<PARSE*> pending;
    auto takeOver = [&pending](PTR<PARSE>& aLink) {
        PARSE* element = aLink.GetPointer();
        if (element != nullptr && element->GetReferenceCount() == 1) {
            element->AddReference();
            aLink = null;
            pending.push_back(element);
        }
    };
    takeOver(next);
    takeOver(firstChild);
    while (!pending.empty()) {
        PARSE* element = pending.back();
        pending.pop_back();
        takeOver(element->next);
        takeOver(element->firstChild);
        element->RemoveReference(true);
    }
}

void PARSE::InsertIntoTag(const STRING& aText) {
    tag = tag.Substring(0, tag.Length() - 1) + aText + L">";
}

void PARSE::AppendToBody(const STRING& aText) {
    body += aText;
}

int PARSE::Size() {
    int size = 1;
    for (PARSE* element = next.GetPointer(); element != nullptr; element = element->next.GetPointer()) {
        ++size;
    }
    return size;
}

VALUE<PARSE> PARSE::Last() {
    PARSE* element = this;
    while (element->next != null) {
        element = element->next.GetPointer();
    }
    return VALUE<PARSE>(element);
}

VALUE<PARSE> PARSE::Leaf() {
    PARSE* element = this;
    while (element->firstChild != null) {
        element = element->firstChild.GetPointer();
    }
    return VALUE<PARSE>(element);
}

VALUE<PARSE> PARSE::GetAt(int aI) {
    if (aI < 0) {
        return Last();
    }
    PARSE* element = this;
    for (int i = aI; i > 0 && element->next != null; --i) {
        element = element->next.GetPointer();
    }
    return VALUE<PARSE>(element);
}

VALUE<PARSE> PARSE::GetAt(int aI, int aJ) {
    return GetAt(aI)->firstChild->GetAt(aJ);
}

VALUE<PARSE> PARSE::GetAt(int aI, int aJ, int aK) {
    return GetAt(aI, aJ)->firstChild->GetAt(aK);
}

STRING PARSE::GetText() {
    return HtmlToText(body);
}

void PARSE::Print(WRITER& aWriter) {
    // Elements whose children are being printed; their end tag and what follows it
    // are still to come. Only nesting grows this list, siblings are walked in place.
    std::vector<PARSE*> open;
    PARSE* element = this;
    for (;;) {
        aWriter.Printf(L"%s", element->leader.GetBuffer());
        aWriter.Printf(L"%s", element->tag.GetBuffer());
        if (element->firstChild != null) {
            open.push_back(element);
            element = element->firstChild.GetPointer();
            continue;
        }
        aWriter.Printf(L"%s", element->body.GetBuffer());
        for (;;) {
            aWriter.Printf(L"%s", element->end.GetBuffer());
            if (element->next != null) {
                element = element->next.GetPointer();
                break;
            }
            aWriter.Printf(L"%s", element->trailer.GetBuffer());
            if (open.empty()) {
                return;
            }
            element = open.back();
            open.pop_back();
        }
    }
}

STRING PARSE::Footnote() {
    if (gFootnoteCount >= kFootnoteLimit) {
        return STRING(L"[-]");
    }
    ++gFootnoteCount;
    STRING html = STRING(L"footnotes/") + gFootnoteCount + L".html";
    FILEWRITER* writer = nullptr;
    try {
        writer = new FILEWRITER(STRING(kFootnoteFolder) + html, true);
        if (writer == nullptr) {
            throw new IOEXCEPTION(L"Create Footnote file operation failed");
        }
        Print(*writer);
        writer->Close();
        delete writer;
    } catch (IOEXCEPTION* e) {
        delete e;
        delete writer;
        return STRING(L"[!]");
    } catch (...) {
        delete writer;
        throw;
    }
    return STRING(L"<a href=/fit/Release/Reports/") + html + L"> [" + gFootnoteCount + L"]</a>";
}

bool PARSE::IsEqual(const OBJECT&) {
    throw new EXCEPTION(L"PARSE::IsEqual not yet implemented");
}

// Whether HtmlToText would return aText unchanged: no markup or entity, no white space other
// than single blanks between other characters, nothing that Trim removes at either end, and
// none of the characters that the last steps replace. Most cells of a large table hold such
// plain text, and the general path builds a score of temporary strings for each.
static bool IsPlainCellText(const STRING& aText) {
    const wchar_t* text = aText.GetBuffer();
    int length = aText.Length();
    if (length == 0) {
        return true;
    }
    auto isTrimmed = [](wchar_t c) {
        return c == 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 ||
               c == 0x3000;
    };
    if (isTrimmed(text[0]) || isTrimmed(text[length - 1])) {
        return false;
    }
    for (int i = 0; i < length; ++i) {
        wchar_t c = text[i];
        if (c == L'<' || c == L'&' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' ||
            c == L'\r' || c == 0xA0 || c == 0x201C || c == 0x201D || c == 0x2018 || c == 0x2019) {
            return false;
        }
        if (c == L' ' && text[i + 1] == L' ') {
            return false;
        }
    }
    return true;
}

STRING PARSE::HtmlToText(const STRING& aText) {
    if (IsPlainCellText(aText)) {
        return aText;
    }
    STRING text = NormaliseBreakTags(aText);
    text = NormaliseParagraphBoundaries(text);

    // Tags other than the normalised line breaks are removed.
    for (int i = 0;;) {
        int open = text.IndexOf(L'<', i);
        if (open < 0) {
            break;
        }
        int close = text.IndexOf(L'>', open);
        if (close < 0) {
            break;
        }
        STRING element = text.Substring(open, close + 1);
        if (element.IsEqual(L"<br />")) {
            i = open + 1;
        } else {
            text = text.Substring(0, open) + text.Substring(close + 1);
            i = open;
        }
    }

    text = CondenseWhiteSpaceRuns(text);
    text = text.Replace(static_cast<wchar_t>(0x00A0), L' ');
    text = ReplaceAll(text, STRING(L"&nbsp;"), STRING(L" "));
    text = text.Trim();

    text = ReplaceAll(text, STRING(L"<br />"), STRING(L"\n"));
    text = ReplaceAll(text, STRING(L"&lt;"), STRING(L"<"));
    text = ReplaceAll(text, STRING(L"&gt;"), STRING(L">"));
    text = ReplaceAll(text, STRING(L"&nbsp;"), STRING(L" "));
    text = ReplaceAll(text, STRING(L"&quot;"), STRING(L"\""));
    text = ReplaceAll(text, STRING(L"&amp;"), STRING(L"&"));
    text = text.Replace(static_cast<wchar_t>(0x201C), L'"');
    text = text.Replace(static_cast<wchar_t>(0x201D), L'"');
    text = text.Replace(static_cast<wchar_t>(0x2018), L'\'');
    text = text.Replace(static_cast<wchar_t>(0x2019), L'\'');
    return text;
}

PARSE::PARSE() {}

} // namespace DRAVIX
