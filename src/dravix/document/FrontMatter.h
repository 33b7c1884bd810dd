// The front matter of a Markdown document: a block of YAML at its very start, between a line
// "---" and a line "---" (or "..."), which code hosts do not show and which carries facts about
// the document rather than its text. Dravix reads one key of it, tags, in the forms YAML writes a
// list of words in:
//
//     tags: [smoke, checkout]          a flow sequence; items may be quoted
//     tags:                            a block sequence, one "- item" a line
//       - smoke
//     tags: smoke                      one tag (commas separate several: tags: smoke, checkout)
//
// Every other key is passed over. A first line "---" without a closing line is no front matter:
// it is the thematic break it reads as in Markdown. The reader removes the block before the
// Markdown is rendered, and counts its lines so that the lines it names are the file's.
//
// Plain functions over bytes; no state, any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace DRAVIX {

struct FRONTMATTER {
    // Whether the text starts with a front matter block.
    bool present = false;
    // The bytes the block takes, its closing line and that line's end included, and the number of
    // lines they make.
    size_t length = 0;
    int lines = 0;
    // The tags, in the order given, each once, without quotes and surrounding blanks.
    std::vector<std::string> tags;
};

// The front matter at the start of aLength bytes at aText (after a byte-order mark, which the
// caller skips). Linear in the length of the block; looks at nothing past its closing line.
FRONTMATTER ReadFrontMatter(const char* aText, size_t aLength);

// The tags of the front matter of a Markdown document's bytes (a byte-order mark may lead);
// empty when it has none.
std::vector<std::string> FrontMatterTags(const std::string& aDocument);

// The tags a Markdown document declares in its front matter, appended to aTags, as a suite selects
// its documents by them (--tags, DocumentTags.h); aText is the document from its start, as much of
// it as holds the front matter. False, with aProblem, when one of them is no tag.
bool ReadMarkdownTags(const std::string& aText, std::vector<std::string>& aTags, std::string& aProblem);

}  // namespace DRAVIX
