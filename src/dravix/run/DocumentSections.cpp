#include "dravix/run/DocumentSections.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <string>
#include <utility>

#include "dravix/document/BodyComments.h"
#include "dravix/document/MarkdownDocument.h"
#include "dravix/document/Parse.h"
#include "dravix/engine/Fixture.h"
#include "dravix/engine/SourceLines.h"
#include "tools/BufferedFileReader.h"
#include "tools/DynArray.h"
#include "tools/Exception.h"
#include "tools/String.h"

namespace DRAVIX {

namespace {

std::wstring Wide(const STRING& aText) {
    return std::wstring(aText.GetBuffer() != nullptr ? aText.GetBuffer() : L"", static_cast<size_t>(aText.Length()));
}

std::wstring Lower(const std::wstring& aText) {
    std::wstring lower = aText;
    for (wchar_t& c : lower) {
        if (c < 0x80) {
            c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        }
    }
    return lower;
}

// Where the end of the start tag that begins with aName (lower case, "<body") is in aLower, the
// text in lower case: the place after its ">"; npos when there is none.
size_t AfterStartTag(const std::wstring& aLower, const wchar_t* aName) {
    const size_t length = std::char_traits<wchar_t>::length(aName);
    for (size_t at = aLower.find(aName); at != std::wstring::npos; at = aLower.find(aName, at + 1)) {
        const wchar_t next = at + length < aLower.size() ? aLower[at + length] : L'\0';
        if (next == L'>' || next == L'/' || std::iswspace(static_cast<wint_t>(next))) {
            size_t end = aLower.find(L'>', at);
            return end == std::wstring::npos ? std::wstring::npos : end + 1;
        }
    }
    return std::wstring::npos;
}

// Where a body's content starts in the text before a document's first table: after its body tag,
// or after its head when it has no body tag, or after its html tag; at the start when it has none.
size_t BodyContentStart(const std::wstring& aLeader) {
    const std::wstring lower = Lower(aLeader);
    for (const wchar_t* tag : {L"<body", L"</head", L"<html"}) {
        size_t at = AfterStartTag(lower, tag);
        if (at != std::wstring::npos) {
            return at;
        }
    }
    return 0;
}

// Where a body's content ends in the text after a document's last table: at its last body end
// tag, or at its last html end tag; at the end when it has neither.
size_t BodyContentEnd(const std::wstring& aTrailer) {
    const std::wstring lower = Lower(aTrailer);
    for (const wchar_t* tag : {L"</body", L"</html"}) {
        size_t at = lower.rfind(tag);
        if (at != std::wstring::npos) {
            return at;
        }
    }
    return aTrailer.size();
}

// aText without its meta elements: a set-up's text without a head of its own may declare its
// encoding, which in the document's body would tell a browser to read the whole page in it.
std::wstring WithoutMetaElements(const std::wstring& aText) {
    const std::wstring lower = Lower(aText);
    std::wstring kept;
    size_t from = 0;
    for (size_t at = lower.find(L"<meta"); at != std::wstring::npos; at = lower.find(L"<meta", from)) {
        const size_t end = lower.find(L'>', at);
        if (end == std::wstring::npos) {
            break;
        }
        kept += aText.substr(from, at - from);
        from = end + 1;
    }
    return kept + aText.substr(from);
}

std::wstring EscapedForHtml(const std::wstring& aText) {
    std::wstring escaped;
    for (wchar_t c : aText) {
        switch (c) {
            case L'&': escaped += L"&amp;"; break;
            case L'<': escaped += L"&lt;"; break;
            case L'>': escaped += L"&gt;"; break;
            case L'"': escaped += L"&quot;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

// aText with every character that windows-1252 has no byte for written as a character reference,
// which a browser shows and a cell's text reads back as the character.
STRING HeldBy(const STRING& aText, TEXTENCODING aEncoding) {
    if (aEncoding != TEXTENCODING::WINDOWS1252) {
        return aText;
    }
    const std::wstring text = Wide(aText);
    auto unheld = [](wchar_t aCharacter) {
        return aCharacter != L'?' && Windows1252FromCodePoint(static_cast<unsigned int>(aCharacter)) == '?';
    };
    if (std::none_of(text.begin(), text.end(), unheld)) {
        return aText;
    }
    std::wstring held;
    for (wchar_t c : text) {
        held += unheld(c) ? L"&#" + std::to_wstring(static_cast<unsigned long>(c)) + L";" : std::wstring(1, c);
    }
    return FromWide(held);
}

// Applies HeldBy to every piece of the tree from aFirst on. A loop with a stack of its own: rows
// and cells chain without bound.
void HoldAll(PARSE* aFirst, TEXTENCODING aEncoding) {
    std::vector<PARSE*> pending = {aFirst};
    while (!pending.empty()) {
        PARSE* element = pending.back();
        pending.pop_back();
        for (; element != nullptr; element = element->next.GetPointer()) {
            for (STRING* piece : {&element->leader, &element->tag, &element->body, &element->end, &element->trailer}) {
                *piece = HeldBy(*piece, aEncoding);
            }
            if (element->firstChild != null) {
                pending.push_back(element->firstChild.GetPointer());
            }
        }
    }
}

// Whether a cell from aFirst's chain to aLast (or one nested in them) carries a wrong or an
// exception mark.
bool HoldsProblemMark(PARSE* aFirst, const PARSE* aLast) {
    const STRING wrong = STRING("bgcolor=\"") + kWrongColor + "\"";
    const STRING error = STRING("bgcolor=\"") + kErrorColor + "\"";
    std::vector<PARSE*> pending;
    for (PARSE* table = aFirst; table != nullptr; table = table->next.GetPointer()) {
        pending.push_back(table->firstChild.GetPointer());
        if (table == aLast) {
            break;
        }
    }
    while (!pending.empty()) {
        PARSE* element = pending.back();
        pending.pop_back();
        for (; element != nullptr; element = element->next.GetPointer()) {
            if (element->tag.IndexOf(wrong) >= 0 || element->tag.IndexOf(error) >= 0) {
                return true;
            }
            if (element->firstChild != null) {
                pending.push_back(element->firstChild.GetPointer());
            }
        }
    }
    return false;
}

// The start of a section's element, closed as long as nothing in it needs a look; its heading
// names the file, in aEncoding's characters.
std::wstring SectionStart(const char* aClass, const char* aTitle, const std::string& aName, TEXTENCODING aEncoding) {
    const std::wstring name = Wide(HeldBy(FromWide(EscapedForHtml(DecodeOutsideText(aName))), aEncoding));
    return L"<details class=\"" + DecodeOutsideText(aClass) +
           L"\" style=\"border:1px solid #8c959f;border-radius:4px;margin:8px 0;padding:0 8px\">"
           L"<summary style=\"cursor:pointer;padding:4px 0;font-weight:bold\">" +
           DecodeOutsideText(aTitle) + L": " + name + L"</summary>\n";
}

const wchar_t kSectionEnd[] = L"\n</details>\n";

}  // namespace

DOCUMENTSECTIONS::DOCUMENTSECTIONS(const SECTIONFILE& aSetUp, const SECTIONFILE& aTearDown) {
    setUp.file = aSetUp;
    setUp.role = "set-up";
    setUp.title = "Set-up";
    setUp.className = "dravix-setup";
    tearDown.file = aTearDown;
    tearDown.role = "tear-down";
    tearDown.title = "Tear-down";
    tearDown.className = "dravix-teardown";
}

void DOCUMENTSECTIONS::ReadSection(SECTION& aSection, TEXTENCODING aEncoding) {
    if (!aSection.file.Given()) {
        return;
    }
    const STRING path(aSection.file.input.c_str());
    DYNARRAY<STRING> tags;
    tags.Add(STRING("table"));
    tags.Add(STRING("tr"));
    tags.Add(STRING("td"));
    try {
        PTR<PARSE> tables;
        if (IsMarkdownName(aSection.file.input)) {
            MARKDOWNPAGE page;
            MakeMarkdownPage(ReadFileBytes(path), aSection.file.input, aSection.file.name, page);
            if (page.tables == 0) {
                throw new PARSEEXCEPTION(STRING(kNoMarkdownTable));
            }
            tables = page.bytesHeld ? new PARSE(std::move(page.bytes), tags) : new PARSE(std::move(page.text), tags);
        } else {
            BUFFEREDFILEREADER reader(path);
            if (reader.GetNulOffset() >= 0) {
                throw new IOEXCEPTION(STRING(("it holds a NUL byte at offset " + std::to_string(reader.GetNulOffset()) +
                                              "; it is no text document")
                                                 .c_str()));
            }
            STRING text;
            reader.TakeText(text);
            reader.Close();
            if (HasCommentAfterBody(text)) {
                text = StripCommentsAfterBody(text);
            }
            tables = new PARSE(std::move(text), tags);
        }
        HoldAll(tables.GetPointer(), aEncoding);
        aSection.first = tables;
        aSection.last = tables->Last().GetPointer();
    } catch (EXCEPTION* e) {
        STRING reason = STRING("The ") + aSection.role + " document '" + STRING(aSection.file.name.c_str()) +
                        "' cannot be run: " + e->GetReason();
        delete e;
        throw new EXCEPTION(reason);
    }
}

void DOCUMENTSECTIONS::Read(TEXTENCODING aEncoding) {
    encoding = aEncoding;
    ReadSection(setUp, aEncoding);
    ReadSection(tearDown, aEncoding);
}

void DOCUMENTSECTIONS::Splice(PTR<PARSE>& aTables) {
    PTR<PARSE> documentTables = aTables;
    documentFirst = documentTables.GetPointer();
    documentLast = documentTables->Last().GetPointer();
    if (setUp.first != null) {
        // document head | section start | set-up body ... set-up tables ... | section end | document body
        const std::wstring leader = Wide(documentFirst->leader);
        const size_t head = BodyContentStart(leader);
        const std::wstring ownLeader = Wide(setUp.first->leader);
        const std::wstring ownTrailer = Wide(setUp.last->trailer);
        setUp.first->leader =
            FromWide(leader.substr(0, head) + SectionStart(setUp.className, setUp.title, setUp.file.name, encoding) +
                     WithoutMetaElements(ownLeader.substr(BodyContentStart(ownLeader))));
        documentFirst->leader =
            FromWide(ownTrailer.substr(0, BodyContentEnd(ownTrailer)) + kSectionEnd + leader.substr(head));
        setUp.last->trailer.Reset();
        setUp.last->next = documentTables;
        aTables = setUp.first;
    }
    if (tearDown.first != null) {
        // document body | section start | tear-down body ... tear-down tables ... | section end | document end
        const std::wstring trailer = Wide(documentLast->trailer);
        const size_t end = BodyContentEnd(trailer);
        const std::wstring ownLeader = Wide(tearDown.first->leader);
        const std::wstring ownTrailer = Wide(tearDown.last->trailer);
        tearDown.first->leader = FromWide(
            trailer.substr(0, end) + SectionStart(tearDown.className, tearDown.title, tearDown.file.name, encoding) +
            WithoutMetaElements(ownLeader.substr(BodyContentStart(ownLeader))));
        tearDown.last->trailer =
            FromWide(ownTrailer.substr(0, BodyContentEnd(ownTrailer)) + kSectionEnd + trailer.substr(end));
        documentLast->trailer.Reset();
        documentLast->next = tearDown.first;
    }
    if (setUp.first != null) {
        NoteSection(setUp.first, setUp.last, setUp.file.name);
    }
    NoteSection(documentTables, nullptr, std::string());
    if (tearDown.first != null) {
        NoteSection(tearDown.first, tearDown.last, tearDown.file.name);
    }
}

std::vector<const PARSE*> DOCUMENTSECTIONS::Starts() const {
    return {setUp.first.GetPointer(), documentFirst, tearDown.first.GetPointer()};
}

void DOCUMENTSECTIONS::OpenMarkedSections() {
    for (SECTION* section : {&setUp, &tearDown}) {
        if (section->first == null || !HoldsProblemMark(section->first.GetPointer(), section->last)) {
            continue;
        }
        // The start of the section stands at the start of its first table's leader, after what
        // the document put before it.
        STRING& leader = section->first->leader;
        const int at = leader.IndexOf(STRING("<details class=\"") + section->className + "\"");
        if (at >= 0) {
            const int tagEnd = at + static_cast<int>(strlen("<details"));
            leader = leader.Substring(0, tagEnd) + " open" + leader.Substring(tagEnd);
        }
    }
}

}  // namespace DRAVIX
