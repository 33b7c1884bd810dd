#include "dravix/document/TwoThreadMarkdown.h"

#include <cctype>
#include <cstring>
#include <string_view>
#include <strings.h>
#include <thread>

#include "dravix/document/MarkdownCodeLines.h"
#include "dravix/document/SourceLine.h"

namespace DRAVIX {

namespace {

// Whether the text holds, anywhere, what would keep a division from rendering as the whole: a
// link reference definition, or the start of an HTML block that only its own end closes.
bool HoldsWholeDocumentConstructs(std::string_view aText) {
    static const char* const kLongHtmlBlocks[] = {"<script", "<pre", "<style", "<textarea", "<?", "<!["};
    for (size_t at = aText.find('<'); at != std::string_view::npos; at = aText.find('<', at + 1)) {
        if (aText.size() - at >= 3 && aText[at + 1] == '!' && isalpha(static_cast<unsigned char>(aText[at + 2]))) {
            return true;
        }
        for (const char* start : kLongHtmlBlocks) {
            size_t length = strlen(start);
            if (aText.size() - at >= length && strncasecmp(aText.data() + at, start, length) == 0) {
                return true;
            }
        }
    }
    // A definition starts a line with "[" (after at most three blanks, inside any quotes) and has
    // "]:" after its label. Only a line's first character past its blanks and quote marks can be
    // that "[", so each line is looked at once; a search back from every "[" to its line's start
    // would be quadratic in a long line of brackets.
    for (size_t at = 0; at < aText.size();) {
        size_t lineEnd = aText.find('\n', at);
        std::string_view line =
            aText.substr(at, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - at);
        size_t first = line.find_first_not_of(" >");
        if (first != std::string_view::npos && line[first] == '[' && line.find("]:", first) != std::string_view::npos) {
            return true;
        }
        if (lineEnd == std::string_view::npos) {
            break;
        }
        at = lineEnd + 1;
    }
    return false;
}

}  // namespace

size_t MarkdownDivision(const char* aText, size_t aLength) {
    std::string_view text(aText, aLength);
    if (HoldsWholeDocumentConstructs(text)) {
        return 0;
    }
    // Walks the lines from the start, following fenced code blocks and comments, and takes the
    // first line past the middle that may start a part.
    FENCEDCODE fences;
    bool inComment = false;
    bool blankBefore = false;
    for (size_t at = 0; at < aLength;) {
        size_t end = text.find('\n', at);
        size_t next = end == std::string_view::npos ? aLength : end + 1;
        std::string_view line = text.substr(at, next - at);
        if (inComment) {
            inComment = line.find("-->") == std::string_view::npos;
        } else if (!fences.Take(line)) {
            if (at >= aLength / 2 && blankBefore && !line.empty() && (line[0] == '|' || line[0] == '#')) {
                return at;
            }
            size_t open = line.rfind("<!--");
            inComment = open != std::string_view::npos && line.find("-->", open + 4) == std::string_view::npos;
        }
        blankBefore = line.find_first_not_of(" \t\r\n") == std::string_view::npos;
        at = next;
    }
    return 0;
}

bool RenderMarkdownOnTwoThreads(const char* aText, size_t aLength, int aFirstLine, MARKDOWNRENDERING& aResult,
                                size_t aTwoThreadsFrom) {
    size_t division =
        aLength >= aTwoThreadsFrom && std::thread::hardware_concurrency() > 1 ? MarkdownDivision(aText, aLength) : 0;
    if (division == 0) {
        return RenderMarkdown(aText, aLength, aFirstLine, aResult);
    }
    int secondLine = aFirstLine + static_cast<int>(CountLineEnds(aText, division));
    MARKDOWNRENDERING second;
    bool secondRendered = false;
    std::thread helper;
    try {
        helper = std::thread([&] {
            try {
                secondRendered = RenderMarkdown(aText + division, aLength - division, secondLine, second);
            } catch (const std::bad_alloc&) {
                secondRendered = false;
            }
        });
    } catch (const std::system_error&) {
        return RenderMarkdown(aText, aLength, aFirstLine, aResult);
    }
    bool firstRendered = false;
    try {
        firstRendered = RenderMarkdown(aText, division, aFirstLine, aResult);
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    if (!firstRendered || !secondRendered) {
        return false;
    }
    aResult.html += second.html;
    if (aResult.title.empty()) {
        aResult.title = std::move(second.title);
    }
    aResult.tables += second.tables;
    return true;
}

}  // namespace DRAVIX
