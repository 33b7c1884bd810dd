// The parser against a reference: the level-by-level walk written as plainly as it is stated (on
// a lower-cased copy of the text, each level's range parsed on its own, recursion per level and
// per sibling), with the two guards the parser adds (a tag without its ">" and tables nested
// too deep fail). Thousands of generated documents, well formed and broken in every way the
// generator knows, must give the same tree, piece by piece, or the same failure and offset, for
// a text the caller keeps, for one handed over to the parser, and for one handed over and
// parsed on two threads, however small.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dravix/document/Parse.h"
#include "dravix/document/ParseScanner.h"
#include "support/CatchException.h"
#include "support/StringForms.h"
#include "tools/Exception.h"

namespace DRAVIX {
namespace {

using TESTING::Text;

struct NODE {
    std::wstring leader, tag, body, end, trailer;
    std::unique_ptr<NODE> next;
    std::unique_ptr<NODE> firstChild;
};

struct OUTCOME {
    std::unique_ptr<NODE> tree;  // null when the parse failed
    std::wstring reason;
    int offset = 0;
};

struct REFERENCEFAILURE {
    std::wstring reason;
    int offset;
};

class REFERENCE {
public:
    REFERENCE(const std::wstring& aText, const std::vector<std::wstring>& aTags)
        : text(aText), lower(STRING(aText.c_str()).ToLowerCase().GetBuffer()), tags(aTags) {}

    std::unique_ptr<NODE> Parse(int aLevel, int aBias) {
        bias = aBias;
        return Chain(0, static_cast<int>(text.size()), aLevel, 0);
    }

private:
    static const int kNone = 0x7FFFFFFF;

    // Position of aPattern in the lower-cased text inside [aFrom, aEnd), or kNone.
    int Find(const std::wstring& aIn, const std::wstring& aPattern, int aFrom, int aEnd) const {
        size_t found = aIn.find(aPattern, static_cast<size_t>(aFrom));
        if (found == std::wstring::npos || static_cast<int>(found + aPattern.size()) > aEnd) {
            return kNone;
        }
        return static_cast<int>(found);
    }

    [[noreturn]] void Fail(int aLevel, int aOffset) const {
        throw REFERENCEFAILURE{L"Can't find tag: " + tags[static_cast<size_t>(aLevel)], bias + aOffset};
    }

    [[noreturn]] void FailNesting(int aPosition) const {
        throw REFERENCEFAILURE{L"Can't parse tables nested more than 500 deep", bias + aPosition};
    }

    int CloseOf(int aFrom, int aEnd, int aLevel, int aOffset) const {
        int found = Find(lower, L">", aFrom, aEnd);
        if (found == kNone) {
            Fail(aLevel, aOffset);
        }
        return found;
    }

    int MatchingEnd(int aFrom, int aEnd, int aLevel, int aOffset, int aDepthLimit) const {
        const std::wstring open = L"<" + tags[static_cast<size_t>(aLevel)];
        const std::wstring close = L"</" + tags[static_cast<size_t>(aLevel)];
        int depth = 1;
        int result = 0;
        int a = -1;
        int b = -1;
        while (depth >= 1) {
            // Each search is repeated only once the walk has passed what it found.
            if (a < aFrom) {
                a = Find(lower, open, aFrom, aEnd);
            }
            if (b < aFrom) {
                b = Find(lower, close, aFrom, aEnd);
            }
            if (a == kNone && b == kNone) {
                Fail(aLevel, aOffset);
            }
            if (a <= b) {
                ++depth;
                if (depth > aDepthLimit) {
                    FailNesting(a);
                }
                result = a;
            } else {
                --depth;
                result = b;
            }
            aFrom = CloseOf(result, aEnd, aLevel, aOffset) + 1;
        }
        return result;
    }

    std::unique_ptr<NODE> Chain(int aBegin, int aEnd, int aLevel, int aNesting) const {
        const std::wstring open = L"<" + tags[static_cast<size_t>(aLevel)];
        int startTag = Find(lower, open, aBegin, aEnd);
        if (startTag == kNone) {
            Fail(aLevel, aBegin);
        }
        int endTag = CloseOf(startTag, aEnd, aLevel, aBegin) + 1;
        int depthLimit = aLevel == 0 ? 501 - aNesting : kNone;
        int startEnd = MatchingEnd(endTag, aEnd, aLevel, aBegin, depthLimit);
        int endEnd = CloseOf(startEnd, aEnd, aLevel, aBegin) + 1;
        int startMore = Find(lower, open, endEnd, aEnd);

        auto node = std::make_unique<NODE>();
        node->leader = text.substr(static_cast<size_t>(aBegin), static_cast<size_t>(startTag - aBegin));
        node->tag = text.substr(static_cast<size_t>(startTag), static_cast<size_t>(endTag - startTag));
        node->end = text.substr(static_cast<size_t>(startEnd), static_cast<size_t>(endEnd - startEnd));
        if (startMore == kNone) {
            node->trailer = text.substr(static_cast<size_t>(endEnd), static_cast<size_t>(aEnd - endEnd));
        }
        if (aLevel + 1 < static_cast<int>(tags.size())) {
            node->firstChild = Chain(endTag, startEnd, aLevel + 1, aNesting);
        } else {
            int exact = Find(text, L"<" + tags[0], endTag, startEnd);
            if (exact != kNone) {
                if (aNesting + 1 > 500) {
                    FailNesting(exact);
                }
                node->firstChild = Chain(endTag, startEnd, 0, aNesting + 1);
            } else {
                node->body = text.substr(static_cast<size_t>(endTag), static_cast<size_t>(startEnd - endTag));
            }
        }
        if (startMore != kNone) {
            node->next = Chain(endEnd, aEnd, aLevel, aNesting);
        }
        return node;
    }

    const std::wstring& text;
    const std::wstring lower;
    const std::vector<std::wstring>& tags;
    int bias = 0;
};

OUTCOME ReferenceParse(const std::wstring& aText, const std::vector<std::wstring>& aTags, int aLevel, int aBias) {
    OUTCOME outcome;
    try {
        outcome.tree = REFERENCE(aText, aTags).Parse(aLevel, aBias);
    } catch (const REFERENCEFAILURE& failure) {
        outcome.reason = failure.reason;
        outcome.offset = failure.offset;
    }
    return outcome;
}

// Compares the parser's tree with the reference's, element by element, without recursion.
void ExpectSameTree(PARSE* aParsed, const NODE* aExpected) {
    std::vector<std::pair<PARSE*, const NODE*>> pending{{aParsed, aExpected}};
    int elements = 0;
    while (!pending.empty()) {
        auto [parsed, expected] = pending.back();
        pending.pop_back();
        ASSERT_EQ(parsed == nullptr, expected == nullptr) << "after " << elements << " elements";
        if (parsed == nullptr) {
            continue;
        }
        ++elements;
        ASSERT_EQ(Text(parsed->leader), expected->leader);
        ASSERT_EQ(Text(parsed->tag), expected->tag);
        ASSERT_EQ(Text(parsed->body), expected->body);
        ASSERT_EQ(Text(parsed->end), expected->end);
        ASSERT_EQ(Text(parsed->trailer), expected->trailer);
        pending.emplace_back(parsed->next.GetPointer(), expected->next.get());
        pending.emplace_back(parsed->firstChild.GetPointer(), expected->firstChild.get());
    }
}

// How the parser is given the text.
enum class GIVEN {
    KEPT,           // the caller keeps it (at any level, with a bias)
    HANDED_OVER,    // handed over, at level 0 without bias, as the file runner does
    ON_TWO_THREADS  // the same, parsed on two threads wherever the text divides
};

const GIVEN kEveryWay[] = {GIVEN::KEPT, GIVEN::HANDED_OVER, GIVEN::ON_TWO_THREADS};

// Parses aText with the parser, as aGiven says, and compares with the reference.
void ExpectSameParse(const std::wstring& aText, const std::vector<std::wstring>& aTags, int aLevel, int aBias,
                     GIVEN aGiven) {
    DYNARRAY<STRING> tags;
    for (const std::wstring& tag : aTags) {
        tags.Add(STRING(tag.c_str()));
    }
    OUTCOME expected = ReferenceParse(aText, aTags, aLevel, aBias);
    PTR<PARSE> tree;
    const TESTING::CAUGHTEXCEPTION caught = TESTING::CatchException<PARSEEXCEPTION>([&] {
        if (aGiven == GIVEN::ON_TWO_THREADS) {
            // The parser fills in every piece of the root (a body only where it has no children,
            // and built empty here).
            PTR<PARSE> root = new PARSE(STRING(L"x"), STRING(), null, null);
            ParseTakenInto(root.GetPointer(), STRING(aText.c_str()), tags, 0);
            tree = root;
        } else if (aGiven == GIVEN::HANDED_OVER) {
            STRING handed(aText.c_str());
            tree = new PARSE(std::move(handed), tags);
        } else {
            tree = new PARSE(STRING(aText.c_str()), tags, aLevel, aBias);
        }
    });
    ASSERT_EQ(tree == null, expected.tree == nullptr) << (tree == null ? caught.reason : expected.reason);
    if (tree == null) {
        EXPECT_EQ(caught.reason, expected.reason);
        EXPECT_EQ(caught.offset, expected.offset);
        return;
    }
    ExpectSameTree(tree.GetPointer(), expected.tree.get());
}

struct RANDOM {
    unsigned int state;
    unsigned int Next(unsigned int aBound) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % aBound;
    }
    bool OneIn(unsigned int aChance) { return Next(aChance) == 0; }
};

// The tag list of the level and its name as a document might write it: in any case, with or
// without attributes, now and then a longer name that starts with it ("track" for "tr").
std::wstring Spelled(RANDOM& aRandom, const std::wstring& aName) {
    std::wstring name = aName;
    for (wchar_t& c : name) {
        if (aRandom.OneIn(4) && c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - 32);
        }
    }
    if (aRandom.OneIn(200)) {
        name += L"ack";
    }
    return name;
}

std::wstring StartTag(RANDOM& aRandom, const std::wstring& aName) {
    // A ">" in an attribute ends the tag for the parser; a "<td" in one is a cell to any level
    // that is looking for cells.
    const wchar_t* attributes[] = {L"", L"", L" border=\"1\"", L" title=\"a>b\""};
    return L"<" + Spelled(aRandom, aName) + (aRandom.OneIn(60) ? L" x=<td>" : attributes[aRandom.Next(4)]) + L">";
}

std::wstring EndTag(RANDOM& aRandom, const std::wstring& aName) {
    return L"</" + Spelled(aRandom, aName) + (aRandom.OneIn(30) ? L" " : L"") + L">";
}

// Text between and inside tags: words, entities, characters above 0x7F, markup of other
// elements, and now and then what breaks a document or fools a search: stray brackets, tag-like
// text and names of the levels in other forms (the Kelvin sign folds to "k", the capital I with
// a dot to "i", so the last piece is a wiki tag in any case). Those two have no windows-1252
// byte, so a text holding one is parsed from its wide characters even when handed over.
std::wstring Filler(RANDOM& aRandom) {
    const wchar_t* plain[] = {L"x",   L"some text",  L"&amp;",  L"caf\u00e9", L"<b>b</b>",    L"\n",
                              L"<p>", L"<!-- c -->", L"<br />", L"\u00a0",    L"\u20ac\u0178"};
    const wchar_t* tricky[] = {L">",      L"<",       L"<t",      L"</",    L"<tablex>", L"<!-- <td> -->",
                               L"<wiki>", L"</wiki>", L"<TaBlE>", L"</tr>", L"\u212a",   L"<W\u0130K\u0130>"};
    std::wstring text;
    int count = static_cast<int>(aRandom.Next(3));
    for (int i = 0; i < count; ++i) {
        text += aRandom.OneIn(120) ? tricky[aRandom.Next(sizeof(tricky) / sizeof(tricky[0]))]
                                   : plain[aRandom.Next(sizeof(plain) / sizeof(plain[0]))];
    }
    return text;
}

// A well-formed document of the given tag list with nested tables here and there.
void Element(RANDOM& aRandom, const std::vector<std::wstring>& aTags, size_t aLevel, int aNesting, std::wstring& aOut) {
    int siblings = 1 + static_cast<int>(aRandom.Next(aLevel == 0 || aNesting > 0 ? 2 : 4));
    for (int s = 0; s < siblings; ++s) {
        aOut += Filler(aRandom);
        aOut += StartTag(aRandom, aTags[aLevel]);
        if (aLevel + 1 < aTags.size()) {
            Element(aRandom, aTags, aLevel + 1, aNesting, aOut);
        } else if (aNesting < 2 && aRandom.OneIn(8)) {
            aOut += Filler(aRandom);
            Element(aRandom, aTags, 0, aNesting + 1, aOut);
        }
        aOut += Filler(aRandom);
        aOut += EndTag(aRandom, aTags[aLevel]);
    }
    aOut += Filler(aRandom);
}

// Breaks a document: removes, repeats or cuts a piece, or inserts a stray tag.
std::wstring Mutated(RANDOM& aRandom, std::wstring aText, const std::vector<std::wstring>& aTags) {
    int changes = static_cast<int>(aRandom.Next(4));
    for (int c = 0; c < changes && !aText.empty(); ++c) {
        size_t at = aRandom.Next(static_cast<unsigned int>(aText.size()));
        size_t span = 1 + aRandom.Next(12);
        switch (aRandom.Next(5)) {
            case 0: aText.erase(at, span); break;
            case 1: aText.insert(at, aText.substr(at, span)); break;
            case 2: aText.resize(at); break;
            case 3:
                aText.insert(at, StartTag(aRandom, aTags[aRandom.Next(static_cast<unsigned int>(aTags.size()))]));
                break;
            default:
                aText.insert(at, EndTag(aRandom, aTags[aRandom.Next(static_cast<unsigned int>(aTags.size()))]));
                break;
        }
    }
    return aText;
}

struct TAGLIST {
    const char* name;
    std::vector<std::wstring> tags;
};

class ParseDifferential : public ::testing::TestWithParam<TAGLIST> {};

TEST_P(ParseDifferential, GeneratedDocumentsParseAsTheLevelByLevelWalk) {
    const std::vector<std::wstring>& tags = GetParam().tags;
    RANDOM random{2024};
    for (int document = 0; document < 800; ++document) {
        std::wstring text;
        Element(random, tags, 0, 0, text);
        if (random.OneIn(2)) {
            text = Mutated(random, text, tags);
        }
        SCOPED_TRACE(::testing::Message() << "document " << document << ": " << std::string(text.begin(), text.end()));
        for (GIVEN given : kEveryWay) {
            ExpectSameParse(text, tags, 0, 0, given);
        }
        // Twice the text divides at its middle more often than the text alone, which may have one
        // element at level 0.
        ExpectSameParse(text + text, tags, 0, 0, GIVEN::ON_TWO_THREADS);
        int level = static_cast<int>(random.Next(static_cast<unsigned int>(tags.size())));
        ExpectSameParse(text, tags, level, static_cast<int>(random.Next(100)), GIVEN::KEPT);
        if (HasFatalFailure()) {
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TagLists, ParseDifferential,
                         ::testing::Values(TAGLIST{"tables", {L"table", L"tr", L"td"}},
                                           TAGLIST{"wiki", {L"wiki", L"table", L"tr", L"td"}},
                                           // Names that begin with one another, a one-level list, and a first name
                                           // that only the exact search can find.
                                           TAGLIST{"prefixes", {L"t", L"tr", L"trx"}}, TAGLIST{"one level", {L"td"}},
                                           TAGLIST{"capital first name", {L"Table", L"tr", L"td"}}),
                         [](const ::testing::TestParamInfo<TAGLIST>& aInfo) {
                             std::string name;
                             for (const char* c = aInfo.param.name; *c != '\0'; ++c) {
                                 name += *c == ' ' ? '_' : *c;
                             }
                             return name;
                         });

// Tables nested around the limit, in the first cell or deeper in a row, closed or cut off, with
// the innermost table written in lower case (a nested table) or upper case (a cell's text).
TEST(ParseDifferentialDeep, NestingAroundTheLimit) {
    const std::vector<std::wstring> tags = {L"table", L"tr", L"td"};
    for (int depth : {501, 502}) {
        for (const wchar_t* opening : {L"<table><tr><td>", L"<table><tr><td>a</td><td>"}) {
            for (const wchar_t* innermost : {L"x", L"<table><tr><td>y</td></tr></table>", L"<TABLE>z</TABLE>"}) {
                std::wstring open;
                std::wstring close;
                for (int d = 0; d < depth; ++d) {
                    open += opening;
                    close += L"</td></tr></table>";
                }
                for (const std::wstring& text : {open + innermost + close, open + innermost + close.substr(9)}) {
                    SCOPED_TRACE(::testing::Message()
                                 << depth << " " << std::string(opening, opening + 15) << " " << text.size());
                    for (GIVEN given : kEveryWay) {
                        ExpectSameParse(text, tags, 0, 0, given);
                    }
                }
            }
        }
    }
}

// Large documents: the handed-over text is given up in parts as the parse goes on, also when a
// long cell or a long stretch between tables holds part of it back, when the document breaks
// off near its end, and when it is held as wide characters rather than bytes. On two threads,
// the failure of the first part counts before one of the second, wherever the two fall.
TEST(ParseDifferentialLarge, HandedOverDocumentsOfMegabytesParseAsTheWalk) {
    RANDOM random{7};
    std::wstring text;
    while (text.size() < 2000000) {
        text += L"<p>between</p>\n<table border=\"1\"><tr><td>fit.Fixture</td></tr>\n";
        int rows = 1 + static_cast<int>(random.Next(300));
        for (int r = 0; r < rows; ++r) {
            text += L"<tr><td>" + std::to_wstring(r) + L"</td><td>";
            if (random.OneIn(200)) {
                text += std::wstring(200000, L'y');  // a long cell
            }
            if (random.OneIn(50)) {
                text += L"<table><tr><td>inner</td></tr></table>";
            }
            text += L"</td></tr>\n";
        }
        text += L"</table>\n";
        if (random.OneIn(20)) {
            text += std::wstring(300000, L' ');  // a long stretch between tables
        }
    }
    const std::vector<std::wstring> tags = {L"table", L"tr", L"td"};
    const std::wstring noCell = L"<table><tr>no cell</tr></table>";
    const std::wstring cut = L"<table><tr><td>cut";
    // The one that begins with U+0100 has a character without a windows-1252 byte, so it is let
    // go as wide text.
    for (const std::wstring& document :
         {text, text + cut, text.substr(0, text.size() - 9), L"\u0100" + text, noCell + text, text + noCell + text,
          noCell + text + cut, text + text.substr(0, text.size() / 3) + noCell}) {
        SCOPED_TRACE(document.size());
        for (GIVEN given : kEveryWay) {
            ExpectSameParse(document, tags, 0, 0, given);
        }
    }
}

}  // namespace
}  // namespace DRAVIX
