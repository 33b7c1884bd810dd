#include "dravix/document/MarkdownCodeLines.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace DRAVIX {

namespace {

const char kLineEndBlanks[] = " \t\r\n";

// The elements whose content md4c keeps whole, blank lines included. The md4c we link follows
// CommonMark 0.29, which has no <textarea> among them: a lone <textarea> line is an HTML block
// that a blank line ends, as a <div> is.
const char* const kVerbatimElements[] = {"pre", "script", "style"};

// Whether aText holds the end tag of one of the elements, in any case: any of them ends the block.
bool HoldsVerbatimEndTag(std::string_view aText) {
    for (size_t at = aText.find("</"); at != std::string_view::npos; at = aText.find("</", at + 1)) {
        for (const char* name : kVerbatimElements) {
            size_t length = strlen(name);
            if (aText.size() - at >= length + 3 && strncasecmp(aText.data() + at + 2, name, length) == 0 &&
                aText[at + 2 + length] == '>') {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool FENCEDCODE::Take(std::string_view aLine) {
    size_t indent = aLine.find_first_not_of(' ');
    std::string_view content = indent == std::string_view::npos ? std::string_view() : aLine.substr(indent);
    if (fence != 0) {
        size_t run = std::min(content.find_first_not_of(fence), content.size());
        if (indent <= 3 && run >= fenceLength &&
            content.substr(run).find_first_not_of(kLineEndBlanks) == std::string_view::npos) {
            fence = 0;
        }
        return true;
    }
    if (indent == std::string_view::npos || indent > 3 || content.size() < 3 ||
        (content[0] != '`' && content[0] != '~') || content[1] != content[0] || content[2] != content[0]) {
        return false;
    }
    size_t length = content.find_first_not_of(content[0]);
    length = length == std::string_view::npos ? content.size() : length;
    // A backtick in the info string makes the line a code span, not a fence.
    if (content[0] == '`' && content.find('`', length) != std::string_view::npos) {
        return false;
    }
    fence = content[0];
    fenceLength = length;
    return true;
}

bool IsIndentedCodeLine(std::string_view aLine) {
    size_t first = aLine.find_first_not_of(" \t");
    std::string_view blanks = aLine.substr(0, first);
    if (first == std::string_view::npos || aLine.find_first_not_of(kLineEndBlanks, first) == std::string_view::npos) {
        return false;  // a blank line is no code of its own
    }
    return first >= 4 || blanks.find('\t') != std::string_view::npos;
}

bool VERBATIMHTML::Take(std::string_view aLine) {
    if (!open) {
        size_t indent = aLine.find_first_not_of(' ');
        if (indent == std::string_view::npos || indent > 3 || aLine[indent] != '<') {
            return false;
        }
        // md4c takes any tag whose name starts with one of the elements' for the element itself
        // ("<prefix>" opens a block that "</pre>" ends), and so must this, or a row of the block
        // would be widened.
        std::string_view tag = aLine.substr(indent + 1);
        for (const char* name : kVerbatimElements) {
            size_t length = strlen(name);
            open = open || (tag.size() >= length && strncasecmp(tag.data(), name, length) == 0);
        }
        if (!open) {
            return false;
        }
    }
    // The end may stand on the start's own line.
    open = !HoldsVerbatimEndTag(aLine);
    return true;
}

}  // namespace DRAVIX
