/*
 * Turns raw bytes into text a report can embed, and lists a document's findings as lines.
 * ReadableUtf8 walks its input once: DecodeUtf8 yields a code point or refuses, a refused byte is
 * read alone as windows-1252, and AppendUtf8 writes the character back. The HTML and URL functions
 * work byte by byte and check no encoding, so text that must also be valid UTF-8 goes through
 * ReadableUtf8 before EscapeForHtml.
 */
#include "dravix/report/ReportText.h"

#include "dravix/run/RunReport.h"
#include "tools/Charset.h"

namespace DRAVIX {

namespace {

// The caller must pass a code point up to 0x10FFFF; nothing is checked here. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& aOut, unsigned int aCodePoint) {
    if (aCodePoint < 0x80) {
        aOut += static_cast<char>(aCodePoint);
    } else if (aCodePoint < 0x800) {
        aOut += static_cast<char>(0xC0 | (aCodePoint >> 6));
        aOut += static_cast<char>(0x80 | (aCodePoint & 0x3F));
    } else if (aCodePoint < 0x10000) {
        aOut += static_cast<char>(0xE0 | (aCodePoint >> 12));
        aOut += static_cast<char>(0x80 | ((aCodePoint >> 6) & 0x3F));
        aOut += static_cast<char>(0x80 | (aCodePoint & 0x3F));
    } else {
        aOut += static_cast<char>(0xF0 | (aCodePoint >> 18));
        aOut += static_cast<char>(0x80 | ((aCodePoint >> 12) & 0x3F));
        aOut += static_cast<char>(0x80 | ((aCodePoint >> 6) & 0x3F));
        aOut += static_cast<char>(0x80 | (aCodePoint & 0x3F));
    }
}

// The length of the valid UTF-8 sequence at aText[aAt] and its code point; 0 when the bytes
// there are not one (overlong forms and surrogates included).
size_t DecodeUtf8(const std::string& aText, size_t aAt, unsigned int& aCodePoint) {
    unsigned char lead = static_cast<unsigned char>(aText[aAt]);
    size_t length;
    unsigned int lowest;
    if (lead < 0x80) {
        aCodePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        lowest = 0x80;
        aCodePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        lowest = 0x800;
        aCodePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        lowest = 0x10000;
        aCodePoint = lead & 0x07;
    } else {
        return 0;
    }
    // Tested before the loop, so that a sequence cut short by the end of the text is refused
    // instead of read past it.
    if (aAt + length > aText.size()) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        unsigned char next = static_cast<unsigned char>(aText[aAt + i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        aCodePoint = (aCodePoint << 6) | (next & 0x3F);
    }
    // The smallest code point that needs this length exposes overlong forms: C0 AF decodes to
    // 0x2F, below 0x80, and is refused.
    if (aCodePoint < lowest || aCodePoint > 0x10FFFF || (aCodePoint >= 0xD800 && aCodePoint <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// Surrogates need no test here, because DecodeUtf8 has already refused them.
bool AllowedInXml(unsigned int aCodePoint) {
    if (aCodePoint < 0x20) {
        return aCodePoint == 0x09 || aCodePoint == 0x0A || aCodePoint == 0x0D;
    }
    return aCodePoint != 0xFFFE && aCodePoint != 0xFFFF;
}

}  // namespace

std::string ReadableUtf8(const std::string& aBytes) {
    std::string out;
    out.reserve(aBytes.size());
    size_t at = 0;
    while (at < aBytes.size()) {
        unsigned int codePoint = 0;
        size_t length = DecodeUtf8(aBytes, at, codePoint);
        if (length == 0) {
            codePoint = Windows1252ToCodePoint(static_cast<unsigned char>(aBytes[at]));
            // Only the refused byte is consumed, so a valid sequence right after it survives: E9
            // C3 A9 gives U+00E9 twice, first from windows-1252, then from UTF-8.
            length = 1;
        }
        AppendUtf8(out, AllowedInXml(codePoint) ? codePoint : 0xFFFD);
        at += length;
    }
    return out;
}

std::string EscapeForHtml(const std::string& aText) {
    std::string out;
    out.reserve(aText.size());
    for (char c : aText) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string PercentEncodePath(const std::string& aPath) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : aPath) {
        // Plain char may be signed; without the cast a byte such as E9 could give a negative index
        // into kHex instead of "%E9".
        unsigned char byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::vector<std::string> FindingsText(const DOCUMENTRESULT& aDocument) {
    std::vector<std::string> lines = aDocument.findings;
    // The comparison also keeps the unsigned subtraction from wrapping. With 12 findings in total
    // and 10 kept, the added line says "... and 2 more".
    if (aDocument.findingsTotal > aDocument.findings.size()) {
        lines.push_back("... and " + std::to_string(aDocument.findingsTotal - aDocument.findings.size()) + " more");
    }
    return lines;
}

}  // namespace DRAVIX
