/*
 * Finds the front matter block at the start of a Markdown text, measures it and collects the tags
 * in it. ReadFrontMatter works in two passes: the first looks for the closing line and settles the
 * length and line count, the second looks through the lines between for the tags key. Whatever
 * form the value has, its items go through AddTag, which strips quotes and drops repeats. Whether
 * an item is a valid tag is not checked until ReadMarkdownTags hands it to SplitTagList; the other
 * two readers return the items as they find them.
 */
#include "dravix/document/FrontMatter.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "dravix/document/DocumentTags.h"

namespace DRAVIX {

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";

// aText without a YAML comment: from a "#" that starts the text or follows a blank, outside quotes.
std::string_view WithoutComment(std::string_view aText) {
    char quote = 0;
    for (size_t i = 0; i < aText.size(); ++i) {
        char c = aText[i];
        if (quote != 0) {
            quote = c == quote ? '\0' : quote;
        } else if (c == '"' || c == '\'') {
            // A "#" inside quotes is text: of "a #b" # c, the part up to the second "#" is kept.
            quote = c;
        } else if (c == '#' && (i == 0 || aText[i - 1] == ' ' || aText[i - 1] == '\t')) {
            return aText.substr(0, i);
        }
    }
    return aText;
}

void AddTag(std::string_view aItem, std::vector<std::string>& aTags) {
    std::string_view item = Trimmed(aItem);
    // The size test keeps a lone quote character from counting as both its own opening and closing
    // quote.
    if (item.size() >= 2 && (item.front() == '"' || item.front() == '\'') && item.back() == item.front()) {
        item = item.substr(1, item.size() - 2);
    }
    if (!item.empty() && std::find(aTags.begin(), aTags.end(), item) == aTags.end()) {
        aTags.emplace_back(item);
    }
}

// Adds the comma-separated items of aList, a comma inside quotes being part of its item.
void AddTags(std::string_view aList, std::vector<std::string>& aTags) {
    char quote = 0;
    size_t start = 0;
    for (size_t i = 0; i <= aList.size(); ++i) {
        // A comma is imagined one past the end, so that the last item is added like the others:
        // "a, b" gives "a" at index 1 and " b" at index 4.
        char c = i < aList.size() ? aList[i] : ',';
        if (quote != 0) {
            quote = c == quote ? '\0' : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ',') {
            AddTag(aList.substr(start, i - start), aTags);
            start = i + 1;
        }
    }
}

bool IsFence(std::string_view aLine, const char* aFence) {
    // Trimmed lets blanks or a carriage return follow the fence; the second test refuses blanks
    // before it.
    return Trimmed(aLine) == aFence && aLine.substr(0, 3) == aFence;
}

}  // namespace

FRONTMATTER ReadFrontMatter(const char* aText, size_t aLength) {
    FRONTMATTER result;
    std::string_view text(aText, aLength);
    size_t firstEnd = text.find('\n');
    if (firstEnd == std::string_view::npos || !IsFence(text.substr(0, firstEnd), "---")) {
        return result;
    }
    // The closing line is found first, so that a "---" that is never closed (a thematic break
    // over a whole document) costs one pass and no list of its lines.
    size_t blockStart = firstEnd + 1;
    size_t blockEnd = blockStart;
    int blockLines = 0;
    for (;;) {
        if (blockEnd >= text.size()) {
            // Never closed: the first line is a thematic break, and nothing here is front matter.
            return result;
        }
        size_t end = text.find('\n', blockEnd);
        size_t next = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(blockEnd, (end == std::string_view::npos ? text.size() : end) - blockEnd);
        if (IsFence(line, "---") || IsFence(line, "...")) {
            result.present = true;
            result.length = next;
            // The two added lines are the fences: "---\ntags: a\n---\n" gives a length of 16 and 3
            // lines.
            result.lines = blockLines + 2;
            break;
        }
        ++blockLines;
        blockEnd = next;
    }
    std::vector<std::string_view> lines;
    lines.reserve(static_cast<size_t>(blockLines));
    for (size_t at = blockStart; at < blockEnd;) {
        // A line end is always found, since the first pass moved blockEnd past one for each of
        // these lines.
        size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        // The key must start its line, so an indented "tags:" under another key is passed over.
        if (line.substr(0, 5) != "tags:") {
            continue;
        }
        std::string_view value = Trimmed(WithoutComment(line.substr(5)));
        if (value.empty()) {
            // A block sequence: the "- item" lines that follow.
            for (size_t j = i + 1; j < lines.size(); ++j) {
                std::string_view item = Trimmed(WithoutComment(lines[j]));
                // Blank lines and lines with only a comment do not end the sequence.
                if (item.empty()) {
                    continue;
                }
                if (item.front() != '-' || (lines[j].front() != ' ' && lines[j].front() != '-')) {
                    break;
                }
                AddTag(item.substr(1), result.tags);
            }
        } else if (value.front() == '[') {
            size_t close = value.rfind(']');
            // For "[a, b]" close is 5, so the 4 characters between the brackets are taken; without
            // a "]" the rest of the line is.
            AddTags(value.substr(1, close == std::string_view::npos || close == 0 ? value.size() - 1 : close - 1),
                    result.tags);
        } else {
            AddTags(value, result.tags);
        }
        // The first tags key decides; a later one is not read.
        break;
    }
    return result;
}

std::vector<std::string> FrontMatterTags(const std::string& aDocument) {
    size_t skip = aDocument.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
    return ReadFrontMatter(aDocument.data() + skip, aDocument.size() - skip).tags;
}

bool ReadMarkdownTags(const std::string& aText, std::vector<std::string>& aTags, std::string& aProblem) {
    for (const std::string& tag : FrontMatterTags(aText)) {
        // Tags added before a failing one stay in aTags.
        if (!SplitTagList(tag, aTags, aProblem)) {
            return false;
        }
    }
    return true;
}

}  // namespace DRAVIX
