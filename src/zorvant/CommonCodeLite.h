// The maker's general text routines; in this program only the delimited-value splitting is used.
//
// Stateless and thread-safe. Texts are 8-bit (windows-1252); the pieces are new strings that the
// caller owns.
#pragma once

#include <string>
#include <vector>

namespace ZQCommonCodeLite {

// Splits text at every occurrence of delimiter. No quoting, no trimming: adjacent delimiters give
// empty pieces, a delimiter at the start or the end gives an empty first or last piece.
//   startPos / endPos: 1-based positions in text where splitting starts and stops (exclusive);
//                      1 or less means the start / the end.
//   skipFirst:         drop everything up to and including the first delimiter before splitting.
//   caseSensitive:     false compares lower-case forms (ASCII and windows-1252 letters); the
//                      pieces keep their case.
//   requireDelimiter:  a text without any delimiter gives an empty list instead of itself.
// An empty delimiter is never found.
std::vector<std::string> GetDelimitedValues(std::string text, std::string delimiter, int startPos, int endPos,
                                            bool skipFirst, bool caseSensitive, bool requireDelimiter);

}  // namespace ZQCommonCodeLite
