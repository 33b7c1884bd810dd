#include "dravix/document/Parse.h"

#include <cstdint>
#include <cwchar>
#include <utility>
#include <vector>

#include "dravix/document/ParseScanner.h"
#include "dravix/document/PiecePool.h"
#include "tools/Exception.h"
#include "tools/FileWriter.h"

namespace DRAVIX {

namespace {

const wchar_t* const kFootnoteFolder = L"Reports/";
const int kFootnoteLimit = 25;
int gFootnoteCount = 0;

}  // namespace

PARSE::PARSE(const STRING& aText, const DYNARRAY<STRING>& aTags) : PARSE(aText, aTags, 0, 0) {}

PARSE::PARSE(const STRING& aText, const DYNARRAY<STRING>& aTags, int aLevel, int aOffset) {
    if (aLevel < 0 || aLevel >= aTags.GetSize()) {
        // Reads the missing tag entry the way the list itself reports a bad index.
        (void)aTags[aLevel];
    }
    ParseInto(this, aText, aTags, aLevel, aOffset);
}

PARSE::PARSE(STRING&& aText, const DYNARRAY<STRING>& aTags) {
    STRING text(std::move(aText));
    if (aTags.GetSize() == 0) {
        (void)aTags[0];
    }
    ParseTakenInto(this, std::move(text), aTags);
}

PARSE::PARSE(std::string&& aBytes, const DYNARRAY<STRING>& aTags) {
    std::string bytes(std::move(aBytes));
    if (aTags.GetSize() == 0) {
        (void)aTags[0];
    }
    ParseBytesTakenInto(this, std::move(bytes), aTags);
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

}  // namespace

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
    if (tagLength < 1 || tagLength + textLength > PIECEPOOL::kMaxLength) {
        tag = tag.Substring(0, tagLength - 1) + aText + L">";
        return;
    }
    // A short tag is built on the stack. Marking gives whole columns of cells the same tag,
    // so it is shared like a parsed one.
    wchar_t marked[PIECEPOOL::kMaxLength + 1];
    int length = tagLength + textLength;
    wmemcpy(marked, current.GetBuffer(), static_cast<size_t>(tagLength - 1));
    wmemcpy(marked + tagLength - 1, aText.GetBuffer(), static_cast<size_t>(textLength));
    marked[length - 1] = L'>';
    marked[length] = L'\0';
    const STRING* shared = PiecePool().Find(marked, length);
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

PARSE::PARSE() {}

}  // namespace DRAVIX
