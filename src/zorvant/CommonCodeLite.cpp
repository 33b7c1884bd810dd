#include "zorvant/CommonCodeLite.h"

#include <string_view>

namespace ZQCommonCodeLite {
namespace {

// Lower-casing of the system's 8-bit code page (windows-1252): ASCII letters, the accented
// capitals U+00C0..U+00DE except the multiplication sign, and the four capitals that code page
// places in 0x80..0x9F. Every byte keeps its length, so positions agree with the original text.
unsigned char LowerCase(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return static_cast<unsigned char>(c + 0x20);
    }
    switch (c) {
        case 0x8A: return 0x9A;  // S with caron
        case 0x8C: return 0x9C;  // ligature OE
        case 0x8E: return 0x9E;  // Z with caron
        case 0x9F: return 0xFF;  // Y with diaeresis
        default: return c;
    }
}

std::string LowerCopy(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(LowerCase(static_cast<unsigned char>(c)));
    }
    return lower;
}

}  // namespace

std::vector<std::string> GetDelimitedValues(std::string text, std::string delimiter, int startPos, int endPos,
                                            bool skipFirst, bool caseSensitive, bool requireDelimiter) {
    // The working text is the window [begin, text.size()) of text; cutting a front piece only moves
    // begin, so a text with many pieces is split in one pass instead of being copied per piece.
    if (endPos > 1 && static_cast<std::size_t>(endPos - 1) < text.size()) {
        text.resize(static_cast<std::size_t>(endPos - 1));
    }
    std::size_t begin = 0;
    if (startPos > 1) {
        begin = std::min(text.size(), static_cast<std::size_t>(startPos - 1));
    }

    // The search runs on a lower-cased copy when case does not matter; pieces come from text.
    const std::string searched = caseSensitive ? std::string() : LowerCopy(text);
    const std::string needle = caseSensitive ? delimiter : LowerCopy(delimiter);
    const std::string& haystack = caseSensitive ? text : searched;
    const auto find = [&](std::size_t from) {
        return needle.empty() ? std::string::npos : haystack.find(needle, from);
    };

    std::size_t found = find(begin);
    const bool occurred = found != std::string::npos;
    if (skipFirst && occurred) {
        begin = found + needle.size();
        found = find(begin);
    }

    std::vector<std::string> pieces;
    if (found == std::string::npos) {
        if (!(requireDelimiter && !occurred)) {
            pieces.emplace_back(text, begin);
        }
        return pieces;
    }
    while (found != std::string::npos) {
        pieces.emplace_back(text, begin, found - begin);
        begin = found + needle.size();
        found = find(begin);
    }
    pieces.emplace_back(text, begin);
    return pieces;
}

}  // namespace ZQCommonCodeLite
