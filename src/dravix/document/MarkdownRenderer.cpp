#include "dravix/document/MarkdownRenderer.h"

#include <cstring>
#include <md4c.h>
#include <string_view>

#include "dravix/document/SourceLine.h"

namespace DRAVIX {

namespace {

// The start and end tags the table parser looks for (in any letter case, as prefixes: "<tr" is
// also the start of "<track"). Raw HTML in a cell that begins with one of them is shown as text.
const char* const kStructureTags[] = {"<table", "</table", "<tr", "</tr", "<td", "</td", "<wiki", "</wiki"};

bool IsStructureTag(const char* aText, size_t aLength) {
    for (const char* tag : kStructureTags) {
        size_t length = strlen(tag);
        if (aLength >= length && strncasecmp(aText, tag, length) == 0) {
            return true;
        }
    }
    return false;
}

// The number of cells the row written on the line that starts at aLine (and ends before aEnd or
// its line end) has, as md4c splits it: by the pipes that are neither escaped nor inside a code
// span, a leading and a trailing pipe being no separators. aQuoteDepth block quote markers are
// passed over first.
int WrittenCells(const char* aLine, const char* aEnd, int aQuoteDepth) {
    const void* lineEnd = memchr(aLine, '\n', static_cast<size_t>(aEnd - aLine));
    const char* end = lineEnd != nullptr ? static_cast<const char*>(lineEnd) : aEnd;
    const char* p = aLine;
    auto skipBlanks = [&p, end] {
        while (p < end && (*p == ' ' || *p == '\t')) {
            ++p;
        }
    };
    for (int depth = 0; depth < aQuoteDepth; ++depth) {
        skipBlanks();
        if (p < end && *p == '>') {
            ++p;
        }
    }
    skipBlanks();
    while (end > p && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) {
        --end;
    }
    int pipes = 0;
    const char* lastPipe = nullptr;
    for (const char* s = p; s < end;) {
        if (*s == '\\' && s + 1 < end) {
            s += 2;
        } else if (*s == '`') {
            const char* run = s;
            while (s < end && *s == '`') {
                ++s;
            }
            size_t length = static_cast<size_t>(s - run);
            for (const char* t = s; t < end;) {
                if (*t != '`') {
                    ++t;
                    continue;
                }
                const char* close = t;
                while (t < end && *t == '`') {
                    ++t;
                }
                if (static_cast<size_t>(t - close) == length) {
                    s = t;
                    break;
                }
            }
        } else {
            if (*s == '|') {
                ++pipes;
                lastPipe = s;
            }
            ++s;
        }
    }
    bool leading = p < end && *p == '|';
    bool trailing = lastPipe != nullptr && lastPipe == end - 1 && !(leading && lastPipe == p);
    int cells = pipes + 1 - (leading ? 1 : 0) - (trailing ? 1 : 0);
    return cells < 1 ? 1 : cells;
}

// The walk of one document through md4c's callbacks.
class RENDERER {
public:
    RENDERER(const char* aText, size_t aLength, int aFirstLine, MARKDOWNRENDERING& aResult)
        : begin(aText), end(aText + aLength), lineAt(aText), line(aFirstLine), result(aResult) {}

    bool Run() {
        MD_PARSER parser = {};
        parser.flags = MD_DIALECT_GITHUB;
        parser.enter_block = [](MD_BLOCKTYPE aType, void* aDetail, void* aSelf) {
            return static_cast<RENDERER*>(aSelf)->EnterBlock(aType, aDetail);
        };
        parser.leave_block = [](MD_BLOCKTYPE aType, void* aDetail, void* aSelf) {
            return static_cast<RENDERER*>(aSelf)->LeaveBlock(aType, aDetail);
        };
        parser.enter_span = [](MD_SPANTYPE aType, void* aDetail, void* aSelf) {
            return static_cast<RENDERER*>(aSelf)->EnterSpan(aType, aDetail);
        };
        parser.leave_span = [](MD_SPANTYPE aType, void* aDetail, void* aSelf) {
            return static_cast<RENDERER*>(aSelf)->LeaveSpan(aType, aDetail);
        };
        parser.text = [](MD_TEXTTYPE aType, const MD_CHAR* aText, MD_SIZE aSize, void* aSelf) {
            return static_cast<RENDERER*>(aSelf)->Text(aType, aText, aSize);
        };
        return md_parse(begin, static_cast<MD_SIZE>(end - begin), &parser, this) == 0;
    }

private:
    // Where the HTML goes: the body, or the table being rendered, which is added to the body once
    // its line is known.
    std::string& Out() { return inTable ? table : result.html; }

    void Literal(const char* aText) { Out() += aText; }

    // The line of aPosition, found by counting line ends from the last position asked for; md4c
    // reports the text in the order of the document, so the counting is linear in its length.
    int LineOf(const char* aPosition) {
        if (aPosition >= lineAt) {
            line += static_cast<int>(CountLineEnds(lineAt, static_cast<size_t>(aPosition - lineAt)));
        } else {
            line -= static_cast<int>(CountLineEnds(aPosition, static_cast<size_t>(lineAt - aPosition)));
        }
        lineAt = aPosition;
        return line;
    }

    // Where line aLine starts, found by counting line ends from the last position asked for.
    const char* LineStart(int aLine) {
        while (lineAt > begin && lineAt[-1] != '\n') {
            --lineAt;
        }
        while (line > aLine && lineAt > begin) {
            --lineAt;
            --line;
            while (lineAt > begin && lineAt[-1] != '\n') {
                --lineAt;
            }
        }
        while (line < aLine) {
            const void* next = memchr(lineAt, '\n', static_cast<size_t>(end - lineAt));
            if (next == nullptr) {
                break;
            }
            lineAt = static_cast<const char*>(next) + 1;
            ++line;
        }
        return lineAt;
    }

    // A cell's text tells where its table starts: its row is one line of the source, as every row
    // of a pipe table is, so the table starts that many rows (and the delimiter row) above it.
    void NoteTablePosition(const char* aText) {
        if (inTable && tableLine == 0 && aText >= begin && aText < end) {
            int row = rowIndex < 0 ? 0 : rowIndex;
            tableLine = LineOf(aText) - (row == 0 ? 0 : row + 1);
        }
    }

    void Attribute(const MD_ATTRIBUTE& aAttribute) {
        std::string& out = Out();
        for (unsigned i = 0; aAttribute.substr_offsets[i] < aAttribute.size; ++i) {
            const char* text = aAttribute.text + aAttribute.substr_offsets[i];
            size_t length = aAttribute.substr_offsets[i + 1] - aAttribute.substr_offsets[i];
            switch (aAttribute.substr_types[i]) {
                case MD_TEXT_NULLCHAR: out += "\xEF\xBF\xBD"; break;
                case MD_TEXT_ENTITY: out.append(text, length); break;
                default: AppendEscapedHtml(out, text, length); break;
            }
        }
    }

    int EnterBlock(MD_BLOCKTYPE aType, void* aDetail) {
        switch (aType) {
            case MD_BLOCK_DOC: break;
            case MD_BLOCK_QUOTE:
                ++quoteDepth;
                Literal("<blockquote>\n");
                break;
            case MD_BLOCK_UL: Literal("<ul>\n"); break;
            case MD_BLOCK_OL: {
                unsigned start = static_cast<MD_BLOCK_OL_DETAIL*>(aDetail)->start;
                if (start == 1) {
                    Literal("<ol>\n");
                } else {
                    Out() += "<ol start=\"" + std::to_string(start) + "\">\n";
                }
                break;
            }
            case MD_BLOCK_LI: {
                const MD_BLOCK_LI_DETAIL* item = static_cast<MD_BLOCK_LI_DETAIL*>(aDetail);
                if (item->is_task) {
                    Literal(item->task_mark == ' ' ? "<li class=\"task\"><input type=\"checkbox\" disabled> "
                                                   : "<li class=\"task\"><input type=\"checkbox\" disabled checked> ");
                } else {
                    Literal("<li>");
                }
                break;
            }
            case MD_BLOCK_HR: Literal("<hr>\n"); break;
            case MD_BLOCK_H: {
                headingLevel = static_cast<MD_BLOCK_H_DETAIL*>(aDetail)->level;
                Out() += "<h" + std::to_string(headingLevel) + ">";
                break;
            }
            case MD_BLOCK_CODE: {
                const MD_BLOCK_CODE_DETAIL* code = static_cast<MD_BLOCK_CODE_DETAIL*>(aDetail);
                Literal("<pre><code");
                if (code->lang.text != nullptr && code->lang.size > 0) {
                    Literal(" class=\"language-");
                    Attribute(code->lang);
                    Literal("\"");
                }
                Literal(">");
                break;
            }
            case MD_BLOCK_HTML: break;
            case MD_BLOCK_P: Literal("<p>"); break;
            case MD_BLOCK_TABLE:
                inTable = true;
                tableLine = 0;
                rowIndex = -1;
                table.clear();
                ++result.tables;
                break;
            case MD_BLOCK_THEAD:
            case MD_BLOCK_TBODY: break;
            case MD_BLOCK_TR:
                ++rowIndex;
                cellIndex = -1;
                lastFilledCellEnd = std::string::npos;
                // md4c gives a row that is shorter than the table the cells it lacks, empty; they
                // are no cells of the document's, and a fixture would count them. Where the row
                // stands is known once a cell of the header row held text.
                writtenCells = rowIndex > 0 && tableLine > 0
                                   ? WrittenCells(LineStart(PipeTableRowLine(tableLine, rowIndex)), end, quoteDepth)
                                   : -1;
                Literal("<tr>");
                break;
            case MD_BLOCK_TH:
            case MD_BLOCK_TD: {
                inCell = true;
                ++cellIndex;
                cellStart = table.size();
                cellHasText = false;
                switch (static_cast<MD_BLOCK_TD_DETAIL*>(aDetail)->align) {
                    case MD_ALIGN_LEFT: Literal("<td align=\"left\">"); break;
                    case MD_ALIGN_CENTER: Literal("<td align=\"center\">"); break;
                    case MD_ALIGN_RIGHT: Literal("<td align=\"right\">"); break;
                    default: Literal("<td>"); break;
                }
                break;
            }
        }
        return 0;
    }

    int LeaveBlock(MD_BLOCKTYPE aType, void* /*aDetail*/) {
        switch (aType) {
            case MD_BLOCK_DOC: break;
            case MD_BLOCK_QUOTE:
                --quoteDepth;
                Literal("</blockquote>\n");
                break;
            case MD_BLOCK_UL: Literal("</ul>\n"); break;
            case MD_BLOCK_OL: Literal("</ol>\n"); break;
            case MD_BLOCK_LI: Literal("</li>\n"); break;
            case MD_BLOCK_HR: break;
            case MD_BLOCK_H:
                Out() += "</h" + std::to_string(headingLevel) + ">\n";
                headingLevel = 0;
                titleDone = titleDone || !result.title.empty();
                break;
            case MD_BLOCK_CODE: Literal("</code></pre>\n"); break;
            case MD_BLOCK_HTML: break;
            case MD_BLOCK_P: Literal("</p>\n"); break;
            case MD_BLOCK_TABLE: {
                inTable = false;
                std::string& out = result.html;
                // A table none of whose cells holds text cannot tell its line; it names none.
                out += tableLine > 0
                           ? "<table " + std::string(kSourceLineAttribute) + "=\"" + std::to_string(tableLine) + "\">\n"
                           : std::string("<table>\n");
                out += table;
                out += "</table>\n";
                break;
            }
            case MD_BLOCK_THEAD:
            case MD_BLOCK_TBODY: break;
            case MD_BLOCK_TR:
                // The first row must be as wide as the table (GitHub's rule), so the empty cells
                // at its end are there for the width alone: they are no arguments of the fixture.
                if (rowIndex == 0 && lastFilledCellEnd != std::string::npos) {
                    table.resize(lastFilledCellEnd);
                }
                Literal("</tr>\n");
                break;
            case MD_BLOCK_TH:
            case MD_BLOCK_TD:
                inCell = false;
                if (!cellHasText && writtenCells >= 0 && cellIndex >= writtenCells) {
                    table.resize(cellStart);
                    break;
                }
                Literal("</td>");
                if (cellHasText || lastFilledCellEnd == std::string::npos) {
                    lastFilledCellEnd = table.size();
                }
                break;
        }
        return 0;
    }

    int EnterSpan(MD_SPANTYPE aType, void* aDetail) {
        if (imageDepth > 0) {
            // Inside an image's description only the text counts: it becomes the alt attribute.
            imageDepth += aType == MD_SPAN_IMG;
            return 0;
        }
        switch (aType) {
            case MD_SPAN_EM: Literal("<em>"); break;
            case MD_SPAN_STRONG: Literal("<strong>"); break;
            case MD_SPAN_A: {
                const MD_SPAN_A_DETAIL* link = static_cast<MD_SPAN_A_DETAIL*>(aDetail);
                Literal("<a href=\"");
                Attribute(link->href);
                if (link->title.text != nullptr && link->title.size > 0) {
                    Literal("\" title=\"");
                    Attribute(link->title);
                }
                Literal("\">");
                break;
            }
            case MD_SPAN_IMG:
                Literal("<img src=\"");
                Attribute(static_cast<MD_SPAN_IMG_DETAIL*>(aDetail)->src);
                Literal("\" alt=\"");
                imageDepth = 1;
                break;
            case MD_SPAN_CODE: Literal("<code>"); break;
            case MD_SPAN_DEL: Literal("<del>"); break;
            case MD_SPAN_U: Literal("<u>"); break;
            default: break;
        }
        return 0;
    }

    int LeaveSpan(MD_SPANTYPE aType, void* aDetail) {
        if (imageDepth > 0) {
            imageDepth -= aType == MD_SPAN_IMG;
            if (imageDepth == 0) {
                const MD_SPAN_IMG_DETAIL* image = static_cast<MD_SPAN_IMG_DETAIL*>(aDetail);
                if (image->title.text != nullptr && image->title.size > 0) {
                    Literal("\" title=\"");
                    Attribute(image->title);
                }
                Literal("\">");
            }
            return 0;
        }
        switch (aType) {
            case MD_SPAN_EM: Literal("</em>"); break;
            case MD_SPAN_STRONG: Literal("</strong>"); break;
            case MD_SPAN_A: Literal("</a>"); break;
            case MD_SPAN_CODE: Literal("</code>"); break;
            case MD_SPAN_DEL: Literal("</del>"); break;
            case MD_SPAN_U: Literal("</u>"); break;
            default: break;
        }
        return 0;
    }

    // Raw HTML goes to the page as written, but without its comments, as the comments after an
    // HTML document's body tag are taken out before it is parsed: a table in a comment is not
    // run. A cell's tag that would open or close a table, a row or a cell is shown as text.
    void RawHtml(std::string& aOut, const char* aText, size_t aSize) {
        const char* p = aText;
        const char* stop = aText + aSize;
        while (p < stop) {
            if (inComment) {
                const char* close = static_cast<const char*>(memmem(p, static_cast<size_t>(stop - p), "-->", 3));
                if (close == nullptr) {
                    return;
                }
                inComment = false;
                p = close + 3;
                continue;
            }
            const char* open = static_cast<const char*>(memmem(p, static_cast<size_t>(stop - p), "<!--", 4));
            const char* piece = open == nullptr ? stop : open;
            size_t length = static_cast<size_t>(piece - p);
            if (imageDepth > 0 || (inCell && IsStructureTag(p, length))) {
                AppendEscapedHtml(aOut, p, length);
            } else {
                aOut.append(p, length);
                for (const char* t = p;
                     (t = static_cast<const char*>(memchr(t, '<', static_cast<size_t>(piece - t)))) != nullptr; ++t) {
                    result.tables += static_cast<size_t>(piece - t) >= 6 && strncasecmp(t, "<table", 6) == 0;
                }
            }
            if (open == nullptr) {
                return;
            }
            inComment = true;
            p = open + 4;
        }
    }

    int Text(MD_TEXTTYPE aType, const char* aText, MD_SIZE aSize) {
        NoteTablePosition(aText);
        cellHasText = cellHasText || inCell;
        std::string& out = Out();
        size_t titleBefore = out.size();
        switch (aType) {
            case MD_TEXT_NULLCHAR: out += "\xEF\xBF\xBD"; break;
            case MD_TEXT_BR: out += imageDepth > 0 ? " " : "<br>\n"; break;
            case MD_TEXT_SOFTBR: out += imageDepth > 0 ? " " : "\n"; break;
            case MD_TEXT_ENTITY: out.append(aText, aSize); break;
            case MD_TEXT_HTML: RawHtml(out, aText, aSize); break;
            default: AppendEscapedHtml(out, aText, aSize); break;
        }
        // The title is the first heading's text, without its markup: its text pieces as written
        // into the page.
        if (headingLevel > 0 && !titleDone && aType != MD_TEXT_HTML) {
            result.title.append(out, titleBefore, std::string::npos);
        }
        return 0;
    }

    const char* begin;
    const char* end;
    const char* lineAt;
    int line;
    MARKDOWNRENDERING& result;
    std::string table;
    bool inTable = false;
    bool inCell = false;
    int tableLine = 0;
    int rowIndex = -1;
    int cellIndex = -1;
    // The cells the current row has in the source, -1 when that is not known.
    int writtenCells = -1;
    size_t cellStart = 0;
    bool cellHasText = false;
    // Where the last cell of the current row that held text (or its first cell) ends in the table.
    size_t lastFilledCellEnd = std::string::npos;
    int quoteDepth = 0;
    unsigned headingLevel = 0;
    bool titleDone = false;
    int imageDepth = 0;
    bool inComment = false;
};

}  // namespace

void AppendEscapedHtml(std::string& aOut, const char* aText, size_t aLength) {
    size_t start = 0;
    for (size_t i = 0; i < aLength; ++i) {
        const char* reference;
        switch (aText[i]) {
            case '&': reference = "&amp;"; break;
            case '<': reference = "&lt;"; break;
            case '>': reference = "&gt;"; break;
            case '"': reference = "&quot;"; break;
            default: continue;
        }
        aOut.append(aText + start, i - start);
        aOut += reference;
        start = i + 1;
    }
    aOut.append(aText + start, aLength - start);
}

bool RenderMarkdown(const char* aText, size_t aLength, int aFirstLine, MARKDOWNRENDERING& aResult) {
    // The body is about two to three times the Markdown; room that is reserved but not written
    // costs no memory, while each growth of the text would copy all of it.
    aResult.html.reserve(aLength * 3 + 4096);
    RENDERER renderer(aText, aLength, aFirstLine, aResult);
    return renderer.Run();
}

}  // namespace DRAVIX
