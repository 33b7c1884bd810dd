// Markdown documents below the run: which names are Markdown, the tags of the front matter, the
// line a table's tag names, the page a document becomes (held as bytes or as text, the line of a
// bad byte), and the rendering on two threads, which must give exactly the rendering on one.
// What a whole run of a Markdown document gives is in the golden cases (tests/documents/cases/
// markdown-*).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dravix/document/FrontMatter.h"
#include "dravix/document/MarkdownDocument.h"
#include "dravix/document/MarkdownRenderer.h"
#include "dravix/document/SourceLine.h"
#include "dravix/document/TwoThreadMarkdown.h"
#include "tools/Exception.h"

namespace DRAVIX {
namespace {

TEST(MarkdownDocument, NamesEndingInMdOrMarkdownInAnyCase) {
    const struct {
        const char* name;
        bool markdown;
    } cases[] = {
        {"checkout.md", true},     {"docs/checkout.MD", true}, {"a/b.Markdown", true}, {"x.markdown", true},
        {"checkout.html", false},  {"checkout.mdx", false},    {"md", false},          {".md", false},
        {"readme.md.html", false}, {"notes.txt", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.markdown, IsMarkdownName(c.name)) << c.name;
    }
}

TEST(FrontMatter, TagsInTheFormsYamlWritesAListOfWordsIn) {
    const struct {
        const char* text;
        bool present;
        int lines;
        std::vector<std::string> tags;
    } cases[] = {
        {"---\ntags: [smoke, checkout]\n---\n# Title\n", true, 3, {"smoke", "checkout"}},
        {"---\ntitle: x\ntags: [ \"smoke test\", 'a, b' ]\n...\n", true, 4, {"smoke test", "a, b"}},
        {"---\ntags:\n  - smoke\n  - checkout # the till\nowner: me\n---\n", true, 6, {"smoke", "checkout"}},
        {"---\ntags:\n- smoke\n---\n", true, 4, {"smoke"}},
        {"---\ntags: smoke\n---\n", true, 3, {"smoke"}},
        {"---\ntags: smoke, checkout, smoke\n---\n", true, 3, {"smoke", "checkout"}},
        {"---\ntags: []\n---\n", true, 3, {}},
        {"---\r\ntags: [a]\r\n---\r\n", true, 3, {"a"}},
        {"---\nowner: me\n---\n", true, 3, {}},
        {"---\n  tags: [nested]\n---\n", true, 3, {}},  // not a key of the top level
        {"---\ntags: [a]\n", false, 0, {}},             // never closed: a thematic break
        {"---\ntags: [a]\n\n- b\n--\n", false, 0, {}},
        {"---\ntags: [a]\n---", true, 3, {"a"}},           // closed on the last line, without its end
        {"# Title\n---\ntags: [a]\n---\n", false, 0, {}},  // not at the start
        {"", false, 0, {}},
    };
    for (const auto& c : cases) {
        FRONTMATTER front = ReadFrontMatter(c.text, strlen(c.text));
        EXPECT_EQ(c.present, front.present) << c.text;
        EXPECT_EQ(c.lines, front.lines) << c.text;
        EXPECT_EQ(c.tags, front.tags) << c.text;
    }
    EXPECT_EQ(std::vector<std::string>({"smoke"}), FrontMatterTags("\xEF\xBB\xBF---\ntags: [smoke]\n---\n"));
}

TEST(SourceLine, TheLineATableTagNames) {
    const struct {
        const wchar_t* tag;
        int line;
    } cases[] = {
        {L"<table data-line=\"14\">", 14},
        {L"<table class=\"x\" data-line=\"1\">", 1},
        {L"<table>", 0},
        {L"<table data-line=\"\">", 0},
        {L"<table data-line=\"9x\">", 0},
        {L"<table data-line='3'>", 0},
        {L"<table data-line=\"99999999999\">", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.line, SourceLineOfTag(STRING(c.tag))) << c.tag;
    }
    // The header row on the table's line, the delimiter row below it, each body row a line.
    EXPECT_EQ(14, PipeTableRowLine(14, 0));
    EXPECT_EQ(16, PipeTableRowLine(14, 1));
    EXPECT_EQ(18, PipeTableRowLine(14, 3));
}

// The line ends of a text, the last byte included and nothing past the length counted.
TEST(SourceLine, CountsTheLineEndsOfATextUpToItsLength) {
    const std::string ends(1000, '\n');
    const struct {
        std::string text;
        size_t length;
        size_t lineEnds;
    } cases[] = {
        {"", 0, 0}, {"a", 1, 0}, {"\n", 1, 1}, {"a\r\nb\n\nc", 7, 3}, {"a\nb\n", 3, 1}, {ends, 999, 999},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.lineEnds, CountLineEnds(c.text.data(), c.length)) << c.text;
    }
}

// A page whose characters windows-1252 has is held as those bytes; any other as text.
TEST(MarkdownDocument, APageIsHeldAsBytesWhenWindows1252HoldsItsCharacters) {
    MARKDOWNPAGE page;
    MakeMarkdownPage("# Caf\xC3\xA9\n\n| fit.Fixture |\n| --- |\n| 5\xE2\x82\xAC |\n", "m.md", "m.md", page);
    EXPECT_TRUE(page.bytesHeld);
    EXPECT_EQ(1, page.tables);
    EXPECT_NE(std::string::npos, page.bytes.find("<title>Caf\xE9</title>"));
    EXPECT_NE(std::string::npos, page.bytes.find("<td>5\x80</td>"));

    MARKDOWNPAGE cyrillic;
    MakeMarkdownPage("# \xD0\x9C\xD0\xB8\xD1\x80\n\n<table><tr><td>fit.Fixture</td></tr></table>\n", "m.md", "m.md",
                     cyrillic);
    EXPECT_FALSE(cyrillic.bytesHeld);
    EXPECT_EQ(1, cyrillic.tables);
    EXPECT_GE(cyrillic.text.IndexOf(L"<title>\x41C\x438\x440</title>", 0), 0);
}

// A bad byte is named by its line in the file, front matter included, and by its offset.
TEST(MarkdownDocument, ABadByteIsAnErrorNamingItsLine) {
    const struct {
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"# T\n\ncaf\xE9\n", "d.md:3: the byte 0xE9 at offset 8 is not UTF-8: a Markdown document is UTF-8 text"},
        {"---\ntags: [caf\xE9]\n---\n",
         "d.md:2: the byte 0xE9 at offset 14 is not UTF-8: a Markdown document is UTF-8 text"},
        {"---\ntags: [a]\n---\n| a |\n| - |\n| \x80 |",
         "d.md:6: the byte 0x80 at offset 32 is not UTF-8: a Markdown document is UTF-8 text"},
        {std::string("x\n\n\0", 4),
         "d.md:3: a NUL byte at offset 3 cannot be read: a Markdown document is text, not binary"},
        {"\xEF\xBB", "d.md:1: the byte 0xEF at offset 0 is not UTF-8: a Markdown document is UTF-8 text"},
    };
    for (const auto& c : cases) {
        MARKDOWNPAGE page;
        std::string reason = "nothing thrown";
        try {
            MakeMarkdownPage(std::string(c.bytes), "d.md", "d.md", page);
        } catch (IOEXCEPTION* e) {
            const STRING& text = e->GetReason();
            reason.assign(text.GetBuffer(), text.GetBuffer() + text.Length());
            delete e;
        }
        EXPECT_EQ(c.reason, reason);
    }
}

// A short delimiter row ("|-|") is widened for md4c only where it is Markdown: the text of code
// blocks and of the HTML blocks that keep their text reaches the page as written, and a real
// table after them (or under a header row, its delimiter row indented by a tab) is still a table.
TEST(MarkdownDocument, ShortDelimiterRowsAreWidenedOutsideCodeOnly) {
    const std::string table = "\n| fit.Fixture | |\n|-|-|\n| one | two |\n";
    const struct {
        const char* what;
        std::string text;
        const char* kept;
        int tables;
    } cases[] = {
        {"a backtick fence", "```\n| a | b |\n|-|-|\n```\n" + table, "| a | b |\n|-|-|\n", 1},
        {"a tilde fence with a shorter one inside", "~~~~ text\n~~~\n| a |\n|-|-|\n~~~~\n" + table,
         "~~~\n| a |\n|-|-|\n", 1},
        {"an indented fence that is not closed", "  ```\n| a |\n|:-|-:|\n" + table, "\n| fit.Fixture | |\n|-|-|\n", 0},
        {"tab-indented code", "\t| a | b |\n\t|-|-|\n" + table, "| a | b |\n|-|-|\n</code>", 1},
        {"code indented by blanks and a tab", "Text.\n\n  \t| a |\n \t|-|\n" + table, "| a |\n|-|\n</code>", 1},
        {"a pre block", "<pre>\n\n| a | b |\n|-|-|\n</pre>\n" + table, "| a | b |\n|-|-|\n</pre>", 1},
        {"a script block in capitals", "<SCRIPT type=\"text/plain\">\n| a |\n|-|\n</script>" + table, "| a |\n|-|\n",
         1},
        {"a style block that an end tag of another block ends", "<style>\n| a |\n|-|\n</pre>\n" + table,
         "| a |\n|-|\n</pre>", 1},
        {"a style block that no end tag of the three ends", "<style>\n| a |\n|-|\n</textarea>\n" + table,
         "</textarea>\n\n| fit.Fixture | |\n|-|-|\n", 0},
        {"a textarea block, which a blank line ends", "<textarea>\n\n| fit.Fixture | |\n|-|-|\n" + table, nullptr, 2},
        {"a pre block ended on its own line", "<pre>| a |</pre>\n| fit.Fixture | |\n|-|-|\n" + table, nullptr, 2},
        {"a delimiter row indented by a tab", "| fit.Fixture | |\n\t|-|-|\n| one | two |\n", nullptr, 1},
        {"a body row of short dashes", "| fit.Fixture | |\n|---|---|\n| one | two |\n|-|-|\n", "<td>-</td><td>-</td>",
         1},
        {"a body row under a short delimiter row", "| fit.Fixture | |\n|-|-|\n| one | two |\n|-|:-|\n",
         "<td>-</td><td>:-</td>", 1},
        {"a table after the body of another", "| fit.Fixture | |\n|---|---|\n| one | two |\nText.\n" + table, nullptr,
         2},
        {"a tag whose name starts as pre", "<prefix>\n| a |\n|-|\n</PRE>\n" + table, "| a |\n|-|\n</PRE>", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MARKDOWNPAGE page;
        MakeMarkdownPage(std::string(c.text), "m.md", "m.md", page);
        ASSERT_TRUE(page.bytesHeld);
        EXPECT_EQ(c.tables, page.tables);
        if (c.kept != nullptr) {
            EXPECT_NE(std::string::npos, page.bytes.find(c.kept)) << page.bytes;
        }
        if (c.tables > 0) {
            EXPECT_NE(std::string::npos, page.bytes.find("<td>one</td><td>two</td>")) << page.bytes;
        }
    }
}

// A document of tables between prose, headings, lists, code blocks and comments, as large as asked.
std::string SampleDocument(int aSections) {
    std::string text = "# Sample\n\nSome *prose* and `code`.\n\n";
    for (int i = 0; i < aSections; ++i) {
        std::string n = std::to_string(i);
        text += "## Section " + n + "\n\n| fit.Fixture | " + n +
                " | |\n| --- | :---: | ---: |\n| a | **b** | c \\| d |\n| " + n + " |\n\n- item " + n +
                "\n- item with [a link](x.html)\n\n";
        if (i % 7 == 3) {
            text += "```\n| not | a table |\n\n| --- | --- |\n```\n\n";
        }
        if (i % 11 == 5) {
            text += "<!-- a comment\n\n| fit.Fixture |\n| --- |\n-->\n\n";
        }
    }
    return text;
}

MARKDOWNRENDERING Rendered(const std::string& aText, bool aTwoThreads) {
    MARKDOWNRENDERING rendering;
    EXPECT_TRUE(aTwoThreads ? RenderMarkdownOnTwoThreads(aText.data(), aText.size(), 3, rendering, 1)
                            : RenderMarkdown(aText.data(), aText.size(), 3, rendering));
    return rendering;
}

TEST(TwoThreadMarkdown, RendersExactlyAsOneThread) {
    for (int sections : {2, 3, 40, 301}) {
        SCOPED_TRACE(sections);
        const std::string text = SampleDocument(sections);
        size_t division = MarkdownDivision(text.data(), text.size());
        ASSERT_GT(division, text.size() / 2);
        EXPECT_TRUE(text[division] == '|' || text[division] == '#');
        MARKDOWNRENDERING one = Rendered(text, false);
        MARKDOWNRENDERING two = Rendered(text, true);
        EXPECT_EQ(one.html, two.html);
        EXPECT_EQ(one.title, two.title);
        EXPECT_EQ(one.tables, two.tables);
        EXPECT_EQ(sections, one.tables);
    }
}

// What reaches across the whole document keeps it on one thread: a link reference definition
// (a link may use it from anywhere), an HTML block that a blank line does not end, and a fenced
// code block or a comment over the middle, inside which no division is taken.
TEST(TwoThreadMarkdown, WhatReachesAcrossTheDocumentIsNotDivided) {
    const std::string sample = SampleDocument(20);
    const std::string fencedHalf = "```\n" + sample + "```\n";
    const std::string commentedHalf = "<!--\n" + sample + "-->\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a reference definition", sample + "[a link]: https://example.test\n"},
        {"an indented reference definition", sample + "   [x]: y\n"},
        {"a pre block", "<pre>\n\n" + sample + "</pre>\n"},
        {"a script block", sample + "<SCRIPT>\n\n</SCRIPT>\n"},
        {"a declaration", sample + "<!DOCTYPE html>\n"},
        {"a fence over the middle", fencedHalf + sample.substr(0, sample.size() / 4)},
        {"a comment over the middle", commentedHalf + sample.substr(0, sample.size() / 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        size_t division = MarkdownDivision(c.text.data(), c.text.size());
        if (division != 0) {
            // A division may only come after the fence or the comment has closed.
            EXPECT_GT(division,
                      c.text.find("```\n", 4) == std::string::npos ? c.text.find("-->") : c.text.find("```\n", 4));
        }
        EXPECT_EQ(Rendered(c.text, false).html, Rendered(c.text, true).html);
    }
}

// Brackets are looked at as the first character of their line only: a line of a quarter of a
// million "[a]" (no definition) still divides, and a definition is still found after a long line,
// behind quote marks or at the end of a long line that starts with a bracket.
TEST(TwoThreadMarkdown, LinesOfBracketsDivideUnlessTheyCouldDefineAReference) {
    const std::string sample = SampleDocument(20);
    std::string brackets;
    for (int i = 0; i < 280000; ++i) {
        brackets += "[a] ";
    }
    const struct {
        const char* what;
        std::string text;
        bool divides;
    } cases[] = {
        {"a long line of brackets", sample + brackets + "\n\n" + sample, true},
        {"brackets within a line", sample + "see [x]: y and " + brackets + "\n\n" + sample, true},
        {"a definition after a long line", sample + brackets + "\n[x]: y\n\n" + sample, false},
        {"a long line of brackets ending as a definition", sample + brackets + "[x]: y\n\n" + sample, false},
        {"a definition in a quote", sample + "> > [x]: y\n\n" + sample, false},
        {"a definition on the last line, without its end", sample + brackets + "\n\n" + sample + "[x]: y", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        size_t division = MarkdownDivision(c.text.data(), c.text.size());
        EXPECT_EQ(c.divides, division != 0);
        MARKDOWNRENDERING one = Rendered(c.text, false);
        MARKDOWNRENDERING two = Rendered(c.text, true);
        EXPECT_EQ(one.html, two.html);
        EXPECT_EQ(one.tables, two.tables);
        EXPECT_EQ(40, one.tables);
    }
}

}  // namespace
}  // namespace DRAVIX
