// The lines of a Markdown text that md4c takes as they are written, not as Markdown: the lines of
// fenced code blocks, of indented code, and of the HTML blocks that only their end tag closes.
// Internal to document/: the division of a large document (TwoThreadMarkdown.h) must not fall
// inside a fence, and the widening of short delimiter rows (MarkdownDocument.cpp) must not alter a
// code block's text, which the page shows byte for byte.
//
// Each follower is fed the text's lines in order, from its first line, each line with or without
// its end. They look at the left margin only: a fence inside a list item or a quote is not seen.
// Copyable values; any thread, one text per follower.
#pragma once

#include <cstddef>
#include <string_view>

namespace DRAVIX {

// Follows the fenced code blocks (``` or ~~~, at most three blanks before them) of a text.
class FENCEDCODE {
public:
    // Whether aLine opens, lies inside or closes a fenced code block. A fence that is never closed
    // runs to the end of the text.
    bool Take(std::string_view aLine);

private:
    // The fence's character while a block is open, 0 outside one; and its length.
    char fence = 0;
    size_t fenceLength = 0;
};

// Whether aLine is indented far enough to be indented code: four columns of blanks before its
// first character, or a tab among them (a tab reaches the fourth column).
bool IsIndentedCodeLine(std::string_view aLine);

// Follows the HTML blocks that a blank line does not end: those that start with <pre>, <script>
// or <style>, each of which runs to the line that holds an end tag of one of the three. (Comments
// run to their end too, but the page leaves them out, so what is in them does not show.)
// FIXME: the HTML blocks that a blank line ends (<div>, <table>, a lone tag) keep their text
// too, and a short delimiter row under a pipe line inside one is still widened.
class VERBATIMHTML {
public:
    // Whether aLine starts, lies inside or ends such a block. It is not fed the lines of code
    // blocks, inside which a tag starts nothing.
    bool Take(std::string_view aLine);

    // Whether a block is open: the next line is inside it, whatever it holds.
    bool Open() const { return open; }

private:
    bool open = false;
};

}  // namespace DRAVIX
