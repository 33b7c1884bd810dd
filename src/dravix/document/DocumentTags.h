// The tags of a document: words a suite selects its documents by (--tags, --exclude-tags). An HTML
// document declares them in its head, as <meta name="dravix-tags" content="smoke, checkout">.
//
// A tag is a letter or digit followed by up to 63 letters, digits, ".", "_" or "-", and is matched
// exactly, as every name in a document is. A list of tags separates them with commas, with blanks
// around them as one likes.
//
// Plain functions over bytes; no state. Any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace DRAVIX {

bool IsTag(std::string_view aWord);

// aText without the blanks, tabs and line ends around it.
std::string_view Trimmed(std::string_view aText);

// Appends the tags of aList to aTags. False, with aProblem saying which word is no tag, when one
// is not (an empty word between two commas included).
bool SplitTagList(std::string_view aList, std::vector<std::string>& aTags, std::string& aProblem);

// The tags an HTML document declares: the content of every <meta name="dravix-tags"> before its
// body (attribute names in any letter case, values in double or single quotes). aText is the
// document's text from its start, as much of it as holds the head. False, with aProblem, when a
// declaration holds a word that is no tag.
bool ReadHtmlTags(std::string_view aText, std::vector<std::string>& aTags, std::string& aProblem);

}  // namespace DRAVIX
