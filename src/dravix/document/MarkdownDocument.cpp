#include "dravix/document/MarkdownDocument.h"

#include <cstring>
#include <new>
#include <string_view>
#include <strings.h>

#include "dravix/document/FrontMatter.h"
#include "dravix/document/MarkdownCodeLines.h"
#include "dravix/document/MarkdownRenderer.h"
#include "dravix/document/SourceLine.h"
#include "dravix/document/TwoThreadMarkdown.h"
#include "tools/Exception.h"
#include "tools/Utf8.h"

namespace DRAVIX {

const char kNoMarkdownTable[] =
    "The Markdown document holds no table. A table is a header row, a delimiter row such as "
    "| --- | --- | below it, and its body rows; lines of pipes without a delimiter row are text";

namespace {

// A text holds fewer than 2^31 characters.
const size_t kLargestPage = 0x7FFFFFF0u;

const char kByteOrderMark[] = "\xEF\xBB\xBF";

// The stylesheet of every page. The marks are bgcolor attributes of the cells, which any CSS
// background of a cell would hide, so cells get borders and padding here but no background.
const char kStyle[] =
    "body{font-family:\"DejaVu Sans\",\"Segoe UI\",Roboto,Helvetica,Arial,sans-serif;line-height:1.5;"
    "color:#1f2328;background:#fff;max-width:72em;margin:0 auto;padding:24px 32px}\n"
    "h1,h2{border-bottom:1px solid #d0d7de;padding-bottom:.3em}\n"
    "table{border-collapse:collapse;margin:16px 0;display:block;overflow:auto}\n"
    "td{border:1px solid #8c959f;padding:6px 13px;vertical-align:top}\n"
    "tr:first-child td{font-weight:600}\n"
    "td hr{border:0;border-top:1px solid #8c959f;margin:6px 0}\n"
    "td pre{margin:0;padding:0;background:none;white-space:pre-wrap;font-size:90%}\n"
    "code{font-family:\"DejaVu Sans Mono\",Consolas,monospace;font-size:90%;background:rgba(175,184,193,.25);"
    "padding:.1em .35em;border-radius:4px}\n"
    "pre{background:#f6f8fa;padding:12px 16px;overflow:auto;border-radius:6px}\n"
    "pre code{background:none;padding:0}\n"
    "blockquote{margin:0;padding:0 1em;color:#57606a;border-left:4px solid #d0d7de}\n"
    "li.task{list-style:none}\n"
    "a{color:#0550ae}\n";

// The line that offset aOffset of aText is on, counting from aFirstLine.
int LineAt(const char* aText, size_t aOffset, int aFirstLine) {
    return aFirstLine + static_cast<int>(CountLineEnds(aText, aOffset));
}

std::string Hex(unsigned char aByte) {
    static const char kDigits[] = "0123456789ABCDEF";
    return std::string("0x") + kDigits[aByte >> 4] + kDigits[aByte & 15];
}

// Refuses a text that is not UTF-8, or holds a NUL byte, naming the line and the byte offset in
// the file (aBase bytes lie before aText).
void CheckText(const char* aText, size_t aLength, size_t aBase, int aFirstLine, const std::string& aShownName) {
    size_t invalid = FirstInvalidUtf8(aText, aLength);
    const void* nul = memchr(aText, 0, invalid);
    if (nul != nullptr) {
        invalid = static_cast<size_t>(static_cast<const char*>(nul) - aText);
    }
    if (invalid == aLength) {
        return;
    }
    unsigned char byte = static_cast<unsigned char>(aText[invalid]);
    std::string where = aShownName + ":" + std::to_string(LineAt(aText, invalid, aFirstLine)) + ": ";
    std::string what = byte == 0 ? std::string("a NUL byte") : "the byte " + Hex(byte);
    std::string reason = where + what + " at offset " + std::to_string(aBase + invalid) +
                         (byte == 0 ? " cannot be read: a Markdown document is text, not binary"
                                    : " is not UTF-8: a Markdown document is UTF-8 text");
    throw new IOEXCEPTION(STRING(reason.c_str()));
}

// What aLine (without its line end) is as a delimiter row: cells of hyphens with an optional colon
// at either end, between pipes. A short one has a cell of fewer than three hyphens: GitHub takes
// "|-|-|" for a delimiter row; md4c wants three hyphens a cell.
enum DELIMITERROW { NODELIMITER, DELIMITER, SHORTDELIMITER };

DELIMITERROW DelimiterRowOf(std::string_view aLine) {
    size_t at = aLine.find_first_not_of(' ');
    if (at == std::string_view::npos || at > 3 || aLine.find('|') == std::string_view::npos) {
        return NODELIMITER;
    }
    bool shortCell = false;
    bool anyCell = false;
    while (at < aLine.size()) {
        char c = aLine[at];
        if (c == '|' || c == ' ' || c == '\t' || c == '\r') {
            ++at;
            continue;
        }
        if (c == ':') {
            ++at;
        }
        size_t dashes = 0;
        while (at < aLine.size() && aLine[at] == '-') {
            ++dashes;
            ++at;
        }
        if (at < aLine.size() && aLine[at] == ':') {
            ++at;
        }
        if (dashes == 0 ||
            (at < aLine.size() && aLine[at] != '|' && aLine[at] != ' ' && aLine[at] != '\t' && aLine[at] != '\r')) {
            return NODELIMITER;
        }
        anyCell = true;
        shortCell = shortCell || dashes < 3;
    }
    return !anyCell ? NODELIMITER : shortCell ? SHORTDELIMITER : DELIMITER;
}

// Gives every cell of the short delimiter rows of aText, from aStart on, three hyphens, so that
// md4c reads as a table what GitHub shows as one; lines and their ends stay where they are. Only a
// row under a line that holds a pipe (a header row) is changed, and never one of a code block or
// of an HTML block that keeps its text (MarkdownCodeLines.h): the page shows those as written. A
// row of a table's body stays too: "|-|-|" there is a row of cells that say "-".
void WidenDelimiterRows(std::string& aText, size_t aStart) {
    std::string_view text(aText);
    std::string widened;
    size_t copied = 0;
    bool pipeAbove = false;
    // Whether the line above is a row of a table, from its delimiter row on.
    bool inBody = false;
    // Whether the line above was text that a paragraph may go on from: an indented line under it
    // goes on with the paragraph (md4c reads "| a |" over "\t|---|" as a table), it is no code.
    bool textAbove = false;
    FENCEDCODE fences;
    VERBATIMHTML html;
    for (size_t at = aStart; at < text.size();) {
        size_t end = text.find('\n', at);
        size_t next = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(at, (end == std::string_view::npos ? text.size() : end) - at);
        // Inside an open HTML block no fence opens, inside code no HTML block starts, and a fence
        // at most three blanks in is no indented code.
        bool asWritten = html.Open() ? html.Take(line)
                                     : fences.Take(line) || (!textAbove && IsIndentedCodeLine(line)) || html.Take(line);
        textAbove = !asWritten && line.find_first_not_of(" \t\r") != std::string_view::npos;
        if (asWritten) {
            pipeAbove = false;
            inBody = false;
            at = next;
            continue;
        }
        const DELIMITERROW delimiter = DelimiterRowOf(line);
        if (pipeAbove && !inBody && delimiter == SHORTDELIMITER) {
            widened.append(text.substr(copied, at - copied));
            for (size_t i = 0; i < line.size(); ++i) {
                widened += line[i];
                bool lastDash = line[i] == '-' && (i + 1 == line.size() || line[i + 1] != '-');
                if (lastDash) {
                    size_t first = line.find_last_not_of('-', i);
                    size_t run = first == std::string_view::npos ? i + 1 : i - first;
                    widened.append(run < 3 ? 3 - run : 0, '-');
                }
            }
            copied = at + line.size();
        }
        const bool pipe = line.find('|') != std::string_view::npos;
        // A table's body goes on over lines with pipes; a line without one ends it here.
        inBody = pipe && (inBody || (pipeAbove && delimiter != NODELIMITER));
        pipeAbove = pipe;
        at = next;
    }
    if (copied > 0) {
        widened.append(text.substr(copied));
        aText.swap(widened);
    }
}

std::string BaseName(const std::string& aName) {
    size_t slash = aName.find_last_of('/');
    return slash == std::string::npos ? aName : aName.substr(slash + 1);
}

std::string Escaped(const std::string& aText) {
    std::string escaped;
    AppendEscapedHtml(escaped, aText.data(), aText.size());
    return escaped;
}

[[noreturn]] void ThrowTooLarge(size_t aBytes) {
    throw new IOEXCEPTION(STRING("The page of the Markdown document would be ") +
                          STRING(std::to_string(aBytes).c_str()) + " bytes long; pages of up to " +
                          STRING(std::to_string(kLargestPage).c_str()) + " bytes can be made");
}

}  // namespace

bool IsMarkdownName(const std::string& aName) {
    auto endsWith = [&aName](const char* aEnd) {
        size_t length = strlen(aEnd);
        return aName.size() > length && strncasecmp(aName.c_str() + aName.size() - length, aEnd, length) == 0;
    };
    return endsWith(".md") || endsWith(".markdown");
}

void MakeMarkdownPage(std::string&& aBytes, const std::string& aName, const std::string& aShownName,
                      MARKDOWNPAGE& aPage) {
    std::string bytes(std::move(aBytes));
    size_t start = bytes.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
    FRONTMATTER front = ReadFrontMatter(bytes.data() + start, bytes.size() - start);
    int firstLine = 1;
    if (front.present) {
        start += front.length;
        firstLine += front.lines;
    }
    // The front matter is checked too, from the first line, so that a bad byte in it is named.
    CheckText(bytes.data(), bytes.size(), 0, 1, aShownName);
    WidenDelimiterRows(bytes, start);

    MARKDOWNRENDERING rendering;
    try {
        if (bytes.size() - start > 0xFFFFFFF0u ||
            !RenderMarkdownOnTwoThreads(bytes.data() + start, bytes.size() - start, firstLine, rendering)) {
            throw std::bad_alloc();
        }
    } catch (const std::bad_alloc&) {
        throw new IOEXCEPTION(STRING("Not enough memory to render the Markdown document of ") +
                              STRING(std::to_string(bytes.size()).c_str()) + " bytes");
    }
    std::string().swap(bytes);

    std::string tags;
    for (const std::string& tag : front.tags) {
        tags += (tags.empty() ? "" : ", ") + tag;
    }
    std::string head =
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta name=\"generator\" content=\"Dravix\">\n";
    if (!tags.empty()) {
        head += "<meta name=\"dravix-tags\" content=\"" + Escaped(tags) + "\">\n";
    }
    head += "<title>" + (rendering.title.empty() ? Escaped(BaseName(aName)) : rendering.title) + "</title>\n<style>\n" +
            kStyle + "</style>\n</head>\n<body>\n";
    const char tail[] = "</body>\n</html>\n";

    // Each byte gives at most one character, so the bytes bound the characters.
    size_t bound = head.size() + rendering.html.size() + sizeof tail;
    if (bound >= kLargestPage) {
        ThrowTooLarge(bound);
    }
    aPage.tables = rendering.tables;
    try {
        std::string& page = aPage.bytes;
        page.clear();
        page.reserve(bound);
        page += head;
        page += rendering.html;
        std::string().swap(rendering.html);
        page += tail;
        // A page of characters that windows-1252 has (every page of ASCII text) is parsed from its
        // bytes, as a large HTML document is, and never made wide: a quarter of the memory.
        aPage.bytesHeld = Utf8ToWindows1252Exactly(page);
        if (aPage.bytesHeld) {
            return;
        }
        STRING& text = aPage.text;
        text.Reset();
        text.Reserve(static_cast<int>(bound) + 1);
        size_t used = DecodeUtf8(reinterpret_cast<const unsigned char*>(page.data()), page.size(), text.GetBuffer(),
                                 true, nullptr);
        std::string().swap(page);
        text.SetLength(static_cast<int>(used));
    } catch (const std::bad_alloc&) {
        throw new IOEXCEPTION(STRING("Not enough memory for the page of the Markdown document: ") +
                              STRING(std::to_string(bound).c_str()) + " bytes, or four times that as text");
    }
}

}  // namespace DRAVIX
