#include "dravix/Parse.h"

#include <cstdint>
#include <cwchar>
#include <utility>
#include <vector>

#include "dravix/CharacterReferences.h"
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

// The pieces that recur all through a document (the start and end tags of rows and cells,
// the line breaks and indentation between them, the tag a marked cell gets) are kept once for
// the whole program, and every element that holds one refers to that copy. A table of a
// million rows would otherwise store "</td>" millions of times. The pool is bounded: once it
// is full, further pieces are copied as before. It is never released, because the strings
// that refer to it may live until the program ends.
class PIECEPOOL {
public:
    // Longest piece worth sharing; longer ones are rarely repeated exactly.
    static const int MAXLENGTH = 64;

    // Cell bodies are shared too ("true", "42", a column's repeated value), but they may fill
    // only part of the pool, so that tags seen later still find room, and a body is added only
    // when it is met a second time: the many bodies that occur once (counters, names) would
    // otherwise fill the pool before a repeated one is met.
    static const int BODYENTRIES = 1024;
    static const int ENTRIES = 2048;

    // The shared copy of aText[0, aLength), added while fewer than aLimit pieces are kept
    // (and, when aRepeatedOnly, only if the same text was asked for before); null when the
    // piece is too long or was not added. Copies of it share its text.
    const STRING* Find(const wchar_t* aText, int aLength, int aLimit = ENTRIES, bool aRepeatedOnly = false) {
        if (aLength <= 0 || aLength > MAXLENGTH) {
            return nullptr;
        }
        unsigned int hash = 2166136261u;
        for (int i = 0; i < aLength; ++i) {
            hash = (hash ^ static_cast<unsigned int>(aText[i])) * 16777619u;
        }
        for (unsigned int slot = hash & (SLOTS - 1);; slot = (slot + 1) & (SLOTS - 1)) {
            ENTRY& entry = entries[slot];
            if (entry.length == 0) {
                // At most half the slots are filled, so every search ends at an empty one.
                if (used >= aLimit) {
                    return nullptr;
                }
                if (aRepeatedOnly) {
                    // Only the hash is remembered: a text that shares it with an earlier one
                    // is added at its first occurrence, which costs nothing but its room.
                    unsigned int& last = seen[hash & (SEENSLOTS - 1)];
                    if (last != hash) {
                        last = hash;
                        return nullptr;
                    }
                }
                entry.text.Reserve(aLength);
                entry.text.Append(aText, aLength);
                entry.text.MakePermanent();
                entry.length = aLength;
                entry.hash = hash;
                ++used;
                return &entry.text;
            }
            if (entry.hash == hash && entry.length == aLength &&
                wmemcmp(std::as_const(entry.text).GetBuffer(), aText, static_cast<size_t>(aLength)) == 0) {
                return &entry.text;
            }
        }
    }

private:
    static const unsigned int SLOTS = 2 * ENTRIES;
    static const unsigned int SEENSLOTS = 4096;

    struct ENTRY {
        STRING text;
        int length = 0;
        unsigned int hash = 0;
    };

    ENTRY entries[SLOTS];
    int used = 0;
    unsigned int seen[SEENSLOTS] = {};
};

PIECEPOOL& Pool() {
    // Created on first use and never destroyed, so that strings released during static
    // destruction still refer to valid text.
    static PIECEPOOL* pool = new PIECEPOOL();
    return *pool;
}

} // namespace

// Finds text in one document held in a single buffer. Every element is described by
// positions into that buffer; only the finished pieces are copied into the tree.
class PARSESCANNER {
public:
    // Every search is bounded by the end of the range being parsed, so the scanner needs no
    // length of its own.
    PARSESCANNER(const wchar_t* aText, const DYNARRAY<STRING>& aTags, int aBias)
        : text(aText), tags(aTags), bias(aBias) {}

    // Parses the range [aBegin, aEnd) at aLevel into aFirst and the siblings that
    // follow it. aNesting counts the tables this range is nested in.
    void ParseChain(PARSE* aFirst, int aBegin, int aEnd, int aLevel, int aNesting);

private:
    // First position at or after aFrom, before aEnd, where "<" (or "</" when
    // aClosing) and aName begin, matched in any letter case; -1 when there is none.
    int FindTag(int aFrom, int aEnd, const STRING& aName, bool aClosing) const;

    // The same, with the name matched exactly as written.
    int FindTagExact(int aFrom, int aEnd, const STRING& aName) const;

    // First position at or after aFrom, before aEnd, where "<" + aName or "</" + aName
    // begins, matched in any letter case; *aClosing tells which. -1 when there is none.
    int FindEitherTag(int aFrom, int aEnd, const STRING& aName, bool* aClosing) const;

    // Position of the first ">" at or after aFrom, before aEnd; -1 when there is none.
    int FindClose(int aFrom, int aEnd) const;

    // Position of the "</" + name that closes the element whose start tag ends before
    // aFrom. Start tags nested deeper than aDepthLimit inside the element fail at once.
    int FindMatchingEndTag(int aFrom, int aEnd, const STRING& aName, int aOffset, int aDepthLimit);

    [[noreturn]] void Fail(const STRING& aName, int aOffset) const;

    // Refuses a table that starts at aPosition nested deeper than the limit.
    [[noreturn]] void FailNesting(int aPosition) const;

    void Assign(STRING& aPiece, const wchar_t* aText, int aBegin, int aEnd);

    // As Assign, for pieces that are likely to recur: they refer to the pool's copy.
    void AssignRecurring(STRING& aPiece, const wchar_t* aText, int aBegin, int aEnd);

    const wchar_t* text;
    const DYNARRAY<STRING>& tags;
    int bias;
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

int PARSESCANNER::FindEitherTag(int aFrom, int aEnd, const STRING& aName, bool* aClosing) const {
    const wchar_t* name = aName.GetBuffer();
    int nameLength = aName.Length();
    int lastOpen = aEnd - 1 - nameLength;
    int lastClose = aEnd - 2 - nameLength;
    auto matches = [name, nameLength](const wchar_t* aCandidate) {
        int k = 0;
        while (k < nameLength && Fold(aCandidate[k]) == name[k]) {
            ++k;
        }
        return k == nameLength;
    };
    for (int i = aFrom; i <= lastOpen; ++i) {
        const wchar_t* found = wmemchr(text + i, L'<', static_cast<size_t>(lastOpen - i + 1));
        if (found == nullptr) {
            return -1;
        }
        i = static_cast<int>(found - text);
        if (matches(found + 1)) {
            *aClosing = false;
            return i;
        }
        if (found[1] == L'/' && i <= lastClose && matches(found + 2)) {
            *aClosing = true;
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

int PARSESCANNER::FindMatchingEndTag(int aFrom, int aEnd, const STRING& aName, int aOffset, int aDepthLimit) {
    int depth = 1;
    int result = 0;
    // Start and end tags are found by one scan that stops at whichever comes first, so
    // the text inside an element is read once however its tags are nested.
    while (depth >= 1) {
        bool closing = false;
        int found = FindEitherTag(aFrom, aEnd, aName, &closing);
        if (found < 0) {
            Fail(aName, aOffset);
        }
        if (!closing) {
            ++depth;
            if (depth > aDepthLimit) {
                FailNesting(found);
            }
        } else {
            --depth;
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
    // Reserving first gives the piece storage of exactly its size, where appending alone
    // would round it up to the growth policy; a tree holds millions of pieces, so that is
    // most of its memory.
    int count = aEnd - aBegin;
    aPiece.Reset();
    aPiece.Reserve(count);
    aPiece.Append(aText + aBegin, count);
}

void PARSESCANNER::AssignRecurring(STRING& aPiece, const wchar_t* aText, int aBegin, int aEnd) {
    const STRING* shared = aEnd > aBegin ? Pool().Find(aText + aBegin, aEnd - aBegin) : nullptr;
    if (shared != nullptr) {
        aPiece = *shared;
    } else {
        Assign(aPiece, aText, aBegin, aEnd);
    }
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
        // Tables nested in this one's text count against the limit before any of them is
        // parsed, so a document nested a hundred thousand deep fails after one scan.
        int depthLimit = aLevel == 0 ? PARSE::MAXTABLENESTING + 1 - aNesting : 0x7FFFFFFF;
        int startEnd = FindMatchingEndTag(endTag, aEnd, name, offset, depthLimit);
        int endClose = FindClose(startEnd, aEnd);
        if (endClose < 0) {
            Fail(name, offset);
        }
        int endEnd = endClose + 1;
        int startMore = FindTag(endEnd, aEnd, name, false);

        AssignRecurring(current->leader, text, begin, startTag);
        AssignRecurring(current->tag, text, startTag, endTag);
        AssignRecurring(current->end, text, startEnd, endEnd);
        if (startMore < 0) {
            AssignRecurring(current->trailer, text, endEnd, aEnd);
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
            const STRING* shared = Pool().Find(text + endTag, startEnd - endTag, PIECEPOOL::BODYENTRIES, true);
            if (shared != nullptr) {
                current->body = *shared;
            } else {
                Assign(current->body, text, endTag, startEnd);
            }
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
    PARSESCANNER scanner(aText.GetBuffer(), aTags, aOffset);
    scanner.ParseChain(this, 0, aText.Length(), aLevel, 0);
}

PARSE::PARSE(STRING&& aText, const DYNARRAY<STRING>& aTags) {
    STRING text(std::move(aText));
    if (aTags.GetSize() == 0) {
        (void)aTags[0];
    }
    const STRING& source = text;
    PARSESCANNER scanner(source.GetBuffer(), aTags, 0);
    scanner.ParseChain(this, 0, source.Length(), 0, 0);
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

namespace {

// The shared results of recent insertions into shared tags. Marking a column inserts the same
// colour into the same tag cell after cell; when both texts are permanent their addresses stand
// for their content, so the result is found again without building and looking up the tag.
struct MARKEDTAG {
    const wchar_t* tag = nullptr;
    const wchar_t* text = nullptr;
    const STRING* result = nullptr;
};

MARKEDTAG& MarkedTag(const wchar_t* aTag, const wchar_t* aText) {
    static MARKEDTAG entries[64];
    uintptr_t key = reinterpret_cast<uintptr_t>(aTag) ^ (reinterpret_cast<uintptr_t>(aText) >> 4);
    return entries[(key ^ (key >> 6) ^ (key >> 12)) & 63];
}

} // namespace

void PARSE::InsertIntoTag(const STRING& aText) {
    const STRING& current = tag;
    MARKEDTAG* memo = nullptr;
    if (current.IsPermanent() && aText.IsPermanent()) {
        memo = &MarkedTag(current.GetBuffer(), aText.GetBuffer());
        if (memo->tag == current.GetBuffer() && memo->text == aText.GetBuffer()) {
            tag = *memo->result;
            return;
        }
    }
    int tagLength = current.Length();
    int textLength = aText.Length();
    if (tagLength < 1 || tagLength + textLength > PIECEPOOL::MAXLENGTH) {
        tag = tag.Substring(0, tagLength - 1) + aText + L">";
        return;
    }
    // A short tag is built on the stack. Marking gives whole columns of cells the same tag,
    // so it is shared like a parsed one.
    wchar_t marked[PIECEPOOL::MAXLENGTH + 1];
    int length = tagLength + textLength;
    wmemcpy(marked, current.GetBuffer(), static_cast<size_t>(tagLength - 1));
    wmemcpy(marked + tagLength - 1, aText.GetBuffer(), static_cast<size_t>(textLength));
    marked[length - 1] = L'>';
    marked[length] = L'\0';
    const STRING* shared = Pool().Find(marked, length);
    if (shared == nullptr) {
        tag = marked;
        return;
    }
    if (memo != nullptr) {
        *memo = MARKEDTAG{current.GetBuffer(), aText.GetBuffer(), shared};
    }
    tag = *shared;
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
    // Each piece is written as it is; a piece never holds a NUL, so this is the text that
    // formatting it with "%s" would give, without going through the formatter.
    PARSE* element = this;
    for (;;) {
        aWriter.Write(element->leader);
        aWriter.Write(element->tag);
        if (element->firstChild != null) {
            open.push_back(element);
            element = element->firstChild.GetPointer();
            continue;
        }
        aWriter.Write(element->body);
        for (;;) {
            aWriter.Write(element->end);
            if (element->next != null) {
                element = element->next.GetPointer();
                break;
            }
            aWriter.Write(element->trailer);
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
    text = text.Replace(static_cast<wchar_t>(0x201C), L'"');
    text = text.Replace(static_cast<wchar_t>(0x201D), L'"');
    text = text.Replace(static_cast<wchar_t>(0x2018), L'\'');
    text = text.Replace(static_cast<wchar_t>(0x2019), L'\'');
    // "&amp;" and every other character reference, in one pass, last: the quotes folded above
    // touch none of "&amp;", so folding them first changes nothing that it gives, and a
    // reference then yields exactly the character it names ("&ldquo;" a typographic quote,
    // "&#160;" a no-break space); what "&amp;" gives is never decoded again ("&amp;lt;" stays
    // "&lt;").
    return DecodeCharacterReferences(text);
}

PARSE::PARSE() {}

} // namespace DRAVIX
