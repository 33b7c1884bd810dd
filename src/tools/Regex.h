// Pattern replacement for the cell-text cleanup of the HTML parser.
//
// Instead of a regular-expression engine the framework has a small matcher for patterns given
// as a list of pieces, matched one after the other. Each piece is one of these forms, tested
// in this order:
//   "...??"        the rest of the piece, read by the rules below; in addition the piece opens
//                  an optional group made of itself and the piece after it: when this piece
//                  fails both are skipped, when the second fails the group counts as absent
//   "^"            matches without consuming, only at the start of the very first attempt
//   "$"            matches without consuming at the end of the text
//   "."            any one character; carriage return and line feed only when dot matches
//                  newline
//   ".*?"          lazily any characters, up to where the next piece matches on its own
//   ".<other>"     never matches
//   "[set]" + "*"  zero or more characters of the set, greedy ("+": one or more; anything
//                  else or nothing: exactly one)
//   "lit" + "*"    zero or more whole repetitions of the literal ("+": one or more; "?": once
//                  or not at all, but two consecutive occurrences make the piece fail;
//                  nothing: exactly the literal)
// Sets are plain lists of characters (no ranges). In sets and literals a backslash takes the
// next character literally. Comparison is exact and case-sensitive. The matcher never
// backtracks except inside an optional group.
//
// A malformed piece (a set without "]", a literal ending in a lone backslash) is a
// programming error, reported when the piece is tried as an AssertIsTrue failure on the
// expression text "*aPattern", that is a thrown EXCEPTION.
//
// Ownership: results are new STRINGs; the pattern accessors return arrays that live until the
// program ends. Threads: main thread only (see Object.h), like the STRINGs and the shared
// pattern arrays they use.
#pragma once

#include "tools/DynArray.h"
#include "tools/String.h"

namespace DRAVIX {

// A new string in which every match of aPattern in aText is replaced by aReplacement,
// scanning left to right. Replaced text is never searched again. A pattern that matches an
// empty text inserts aReplacement there and the search moves on by one character.
STRING RegexReplaceAll(const STRING& aText, const DYNARRAY<STRING>& aPattern, const STRING& aReplacement,
                       bool aDotMatchesNewline);

// The three patterns of cell-text cleanup, with "ws" standing for the set of blank, tab, line
// feed, vertical tab, form feed and carriage return.
//
// Break tags: "<", ws*, "br", ws*, "/?", ws*, ">". Used with dot-matches-newline off.
const DYNARRAY<STRING>& BreakTagPattern();
// Paragraph boundaries: "<", ws*, "/", ws*, "p", ws*, ">", ws*, "<", ws*, "p", then an
// optional group of ws+ and ".*?", then ">". Used with dot-matches-newline on.
const DYNARRAY<STRING>& ParagraphBoundaryPattern();
// White-space runs: ws+. Used with dot-matches-newline off.
const DYNARRAY<STRING>& WhiteSpaceRunPattern();

// Every break tag (br, br with a slash, with blanks inside the brackets) becomes "<br />".
// Break tags in upper case are left alone.
STRING NormaliseBreakTags(const STRING& aText);
// Every paragraph boundary (an end tag of p, optional white space, and a start tag of p with
// or without attributes) becomes "<br />".
STRING NormaliseParagraphBoundaries(const STRING& aText);
// Every run of white space becomes a single blank.
STRING CondenseWhiteSpaceRuns(const STRING& aText);

}  // namespace DRAVIX
