// Fuzz target: the maker's delimited splitting (ZQCommonCodeLite::GetDelimitedValues), which
// the message fixture uses to take the fields out of the servers' replies. The first bytes of
// the input choose the options (flags, start and end positions, the delimiter's length), the
// rest is the delimiter and then the text.
//
// Checks: no piece holds the delimiter; the pieces, joined again with the delimiters that
// separated them, are exactly the part of the text that was split; and a text without the
// delimiter gives itself, or nothing when a delimiter is required.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zorvant/CommonCodeLite.h"

namespace {

[[noreturn]] void Fail(const char* aWhat) {
    fprintf(stderr, "delimited values: %s\n", aWhat);
    abort();
}

// The byte as the splitting compares it when case does not matter (windows-1252 letters).
unsigned char Lower(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<unsigned char>(c + 0x20);
    switch (c) {
        case 0x8A: return 0x9A;
        case 0x8C: return 0x9C;
        case 0x8E: return 0x9E;
        case 0x9F: return 0xFF;
        default: return c;
    }
}

bool Matches(const std::string& aText, size_t aAt, const std::string& aDelimiter, bool aCaseSensitive) {
    if (aAt + aDelimiter.size() > aText.size()) return false;
    for (size_t i = 0; i < aDelimiter.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(aText[aAt + i]);
        unsigned char b = static_cast<unsigned char>(aDelimiter[i]);
        if (aCaseSensitive ? a != b : Lower(a) != Lower(b)) return false;
    }
    return true;
}

bool Contains(const std::string& aText, const std::string& aDelimiter, bool aCaseSensitive) {
    for (size_t at = 0; at + aDelimiter.size() <= aText.size(); ++at) {
        if (Matches(aText, at, aDelimiter, aCaseSensitive)) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
    if (aSize < 4) return 0;
    const bool skipFirst = aData[0] & 1;
    const bool caseSensitive = aData[0] & 2;
    const bool requireDelimiter = aData[0] & 4;
    // Positions around the text's length, also past its end and below 1.
    const int startPos = static_cast<int>(aData[1]) - 2;
    const int endPos = static_cast<int>(aData[2]) - 2;
    size_t delimiterLength = aData[3] % 5;
    aData += 4;
    aSize -= 4;
    if (delimiterLength > aSize) delimiterLength = aSize;
    const std::string delimiter(reinterpret_cast<const char*>(aData), delimiterLength);
    const std::string text(reinterpret_cast<const char*>(aData) + delimiterLength, aSize - delimiterLength);

    std::vector<std::string> pieces = ZQCommonCodeLite::GetDelimitedValues(text, delimiter, startPos, endPos, skipFirst,
                                                                           caseSensitive, requireDelimiter);

    // The part that is split: the window [startPos, endPos) in 1-based positions, and after the
    // first delimiter in it when that is to be skipped.
    std::string window = text;
    if (endPos > 1 && static_cast<size_t>(endPos - 1) < window.size()) window.resize(static_cast<size_t>(endPos - 1));
    size_t begin = startPos > 1 ? std::min(window.size(), static_cast<size_t>(startPos - 1)) : 0;
    window.erase(0, begin);
    const bool found = !delimiter.empty() && Contains(window, delimiter, caseSensitive);
    if (skipFirst && found) {
        size_t at = 0;
        while (!Matches(window, at, delimiter, caseSensitive)) ++at;
        window.erase(0, at + delimiter.size());
    }

    if (!found) {
        if (requireDelimiter ? !pieces.empty() : pieces.size() != 1 || pieces[0] != window) {
            Fail("a text without the delimiter is not given back as it is (or as nothing)");
        }
        return 0;
    }
    if (pieces.empty()) Fail("a text with the delimiter gives no pieces");
    size_t at = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (!delimiter.empty() && Contains(pieces[i], delimiter, caseSensitive)) Fail("a piece holds the delimiter");
        if (window.compare(at, pieces[i].size(), pieces[i]) != 0) Fail("a piece is not the text at its place");
        at += pieces[i].size();
        if (i + 1 < pieces.size()) {
            if (!Matches(window, at, delimiter, caseSensitive)) Fail("the pieces are not separated by the delimiter");
            at += delimiter.size();
        }
    }
    if (at != window.size()) Fail("the pieces do not cover the text");
    return 0;
}
