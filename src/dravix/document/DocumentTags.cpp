/*
 * Reads the tags that an HTML document gives itself in "dravix-tags" meta elements before its
 * body, and splits and checks comma-separated tag lists. ReadHtmlTags goes from "<" to "<", takes
 * the name and content of each meta element through AttributeOf, and hands the content to
 * SplitTagList, which trims each word and tests it with IsTag. The first bad word ends the work:
 * false goes up with the reason in aProblem, while tags accepted before it stay in aTags.
 */
#include "dravix/document/DocumentTags.h"

#include <cctype>

namespace DRAVIX {

namespace {

// The message in SplitTagList spells this limit out as one character and up to 63 more, so the two
// must change together.
const size_t kLongestTag = 64;

bool IsTagCharacter(char aCharacter) {
    // The cast matters for bytes above 0x7F: where char is signed they are negative, which isalnum
    // does not accept.
    return std::isalnum(static_cast<unsigned char>(aCharacter)) || aCharacter == '.' || aCharacter == '_' ||
           aCharacter == '-';
}

char Lower(char aCharacter) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(aCharacter)));
}

// aPrefix must be in lower case, as only the text is lowered. aAt may be at most the text's size,
// or the subtraction wraps round.
bool StartsWithIgnoringCase(std::string_view aText, size_t aAt, std::string_view aPrefix) {
    if (aText.size() - aAt < aPrefix.size()) {
        return false;
    }
    for (size_t i = 0; i < aPrefix.size(); ++i) {
        if (Lower(aText[aAt + i]) != aPrefix[i]) {
            return false;
        }
    }
    return true;
}

// The value of attribute aName in the tag aTag (its text between "<" and ">"), and whether it has
// one.
bool AttributeOf(std::string_view aTag, std::string_view aName, std::string& aValue) {
    for (size_t at = 0; at < aTag.size(); ++at) {
        // The name must follow white space, so "name" is not found inside "data-name", nor at the
        // start of the tag, where the element's own name stands.
        bool boundary = at > 0 && std::isspace(static_cast<unsigned char>(aTag[at - 1]));
        if (!boundary || !StartsWithIgnoringCase(aTag, at, aName)) {
            continue;
        }
        size_t next = aTag.find_first_not_of(" \t\r\n", at + aName.size());
        if (next == std::string_view::npos || aTag[next] != '=') {
            continue;
        }
        size_t open = aTag.find_first_not_of(" \t\r\n", next + 1);
        if (open == std::string_view::npos) {
            return false;
        }
        if (aTag[open] == '"' || aTag[open] == '\'') {
            // Only the same kind of quote closes the value, so the other kind may stand inside it.
            size_t close = aTag.find(aTag[open], open + 1);
            if (close == std::string_view::npos) {
                return false;
            }
            aValue = std::string(aTag.substr(open + 1, close - open - 1));
        } else {
            size_t end = aTag.find_first_of(" \t\r\n/", open);
            aValue =
                std::string(aTag.substr(open, end == std::string_view::npos ? std::string_view::npos : end - open));
        }
        return true;
    }
    return false;
}

}  // namespace

std::string_view Trimmed(std::string_view aText) {
    size_t begin = aText.find_first_not_of(" \t\r\n");
    // Without this, a blank text would reach substr with npos, which throws.
    if (begin == std::string_view::npos) {
        return std::string_view();
    }
    size_t end = aText.find_last_not_of(" \t\r\n");
    return aText.substr(begin, end - begin + 1);
}

bool IsTag(std::string_view aWord) {
    if (aWord.empty() || aWord.size() > kLongestTag || !std::isalnum(static_cast<unsigned char>(aWord[0]))) {
        return false;
    }
    for (char character : aWord) {
        if (!IsTagCharacter(character)) {
            return false;
        }
    }
    return true;
}

bool SplitTagList(std::string_view aList, std::vector<std::string>& aTags, std::string& aProblem) {
    size_t start = 0;
    // "<=" lets a list that ends in a comma give one more, empty word: for "a," start becomes 2,
    // the size, and the list is refused. An empty list is refused in the same way.
    while (start <= aList.size()) {
        size_t comma = aList.find(',', start);
        std::string_view word =
            Trimmed(aList.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (!IsTag(word)) {
            aProblem = word.empty() ? std::string("an empty tag")
                                    : "'" + std::string(word) +
                                          "' is no tag (a tag is a letter or digit, then up to 63 letters, digits, "
                                          "'.', '_' or '-')";
            return false;
        }
        aTags.emplace_back(word);
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return true;
}

bool ReadHtmlTags(std::string_view aText, std::vector<std::string>& aTags, std::string& aProblem) {
    for (size_t at = aText.find('<'); at != std::string_view::npos; at = aText.find('<', at + 1)) {
        if (StartsWithIgnoringCase(aText, at + 1, "body")) {
            break;
        }
        // The character after "meta" must be white space, which rules out longer element names
        // such as "metadata".
        if (!StartsWithIgnoringCase(aText, at + 1, "meta") || at + 5 >= aText.size() ||
            !std::isspace(static_cast<unsigned char>(aText[at + 5]))) {
            continue;
        }
        size_t close = aText.find('>', at);
        if (close == std::string_view::npos) {
            break;
        }
        std::string_view tag = aText.substr(at + 1, close - at - 1);
        std::string name;
        std::string content;
        // Blank content counts as no tags; SplitTagList would refuse it. Several such elements add
        // up in aTags.
        if (AttributeOf(tag, "name", name) && name == "dravix-tags" && AttributeOf(tag, "content", content) &&
            !Trimmed(content).empty() && !SplitTagList(content, aTags, aProblem)) {
            return false;
        }
    }
    return true;
}

}  // namespace DRAVIX
