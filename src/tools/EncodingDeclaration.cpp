/*
 * Decides whether a document is read as UTF-8 or windows-1252 from its first bytes alone.
 * DeclaredEncoding checks for a byte-order mark, then hands a capped window to a PRESCAN, whose
 * Run walks from one "<" to the next. Meta elements go through MetaElement, which gathers
 * attributes with NextAttribute and leaves a label for IsUtf8Label to judge. These steps share one
 * position that only moves forward, so each must leave it just past what it consumed. Running out
 * of bytes inside a construct ends the scan with windows-1252.
 */
#include "tools/EncodingDeclaration.h"

#include <string>

namespace DRAVIX {

namespace {

bool IsSpace(unsigned char aByte) {
    return aByte == ' ' || aByte == '\t' || aByte == '\n' || aByte == '\f' || aByte == '\r';
}

bool IsLetter(unsigned char aByte) {
    return (aByte >= 'a' && aByte <= 'z') || (aByte >= 'A' && aByte <= 'Z');
}

unsigned char Lower(unsigned char aByte) {
    return aByte >= 'A' && aByte <= 'Z' ? static_cast<unsigned char>(aByte - 'A' + 'a') : aByte;
}

// Only aText is lowered, so aWord must be given in lower case. Both must end together: "utf-80"
// and "utf" both differ from "utf-8".
bool EqualsNoCase(const std::string& aText, const char* aWord) {
    size_t i = 0;
    for (; i < aText.size() && aWord[i] != '\0'; ++i) {
        if (Lower(static_cast<unsigned char>(aText[i])) != static_cast<unsigned char>(aWord[i])) {
            return false;
        }
    }
    return i == aText.size() && aWord[i] == '\0';
}

// The scan of the first bytes of a document, with its position; the meta element and the
// attribute syntax follow the HTML standard's prescan, reduced to what a declaration needs.
class PRESCAN {
public:
    // The bytes are not copied, so they must outlive the scan.
    PRESCAN(const unsigned char* aText, size_t aLength) : text(aText), length(aLength), position(0) {}

    TEXTENCODING Run() {
        while (position < length) {
            if (text[position] != '<') {
                ++position;
            } else if (StartsWith("<!--")) {
                // An unclosed comment ends the whole scan, so a meta element inside it is never
                // taken for a declaration.
                size_t end = Find("-->", position + 4);
                if (end == kNotFound) {
                    break;
                }
                position = end + 3;
            } else if (StartsWith("<meta") && position + 5 < length &&
                       (IsSpace(text[position + 5]) || text[position + 5] == '/')) {
                // Stops on the space or slash after "<meta", which NextAttribute skips.
                position += 5;
                std::string label;
                if (!MetaElement(label)) {
                    break;
                }
                // An empty label still decides when declared is set: charset="" gives windows-1252
                // here. A meta element without a charset, such as a viewport one, lets the scan go
                // on.
                if (!label.empty() || declared) {
                    return IsUtf8Label(label) ? TEXTENCODING::UTF8 : TEXTENCODING::WINDOWS1252;
                }
            } else if (position + 1 < length && IsLetter(text[position + 1])) {
                // Another start tag: its attributes are read so that a ">" inside a quoted
                // value does not end it.
                position += 1;
                while (position < length && !IsSpace(text[position]) && text[position] != '>') {
                    ++position;
                }
                std::string name;
                std::string value;
                ATTRIBUTE next;
                while ((next = NextAttribute(name, value)) == ATTRIBUTE::FOUND) {
                }
                if (next == ATTRIBUTE::CUT) {
                    break;
                }
            } else if (position + 1 < length &&
                       (text[position + 1] == '/' || text[position + 1] == '!' || text[position + 1] == '?')) {
                // Attributes are not parsed here, so the first ">" ends the construct even within
                // quotes.
                size_t end = Find(">", position + 2);
                if (end == kNotFound) {
                    break;
                }
                position = end + 1;
            } else {
                ++position;
            }
        }
        // Reached when the bytes run out, whether between tags or inside one.
        return TEXTENCODING::WINDOWS1252;
    }

private:
    static const size_t kNotFound = static_cast<size_t>(-1);

    enum class ATTRIBUTE { FOUND, TAGEND, CUT };

    // Compares at the current position without moving it. aWord must be in lower case, and a word
    // that would run past the end does not match.
    bool StartsWith(const char* aWord) const {
        size_t i = 0;
        for (; aWord[i] != '\0'; ++i) {
            if (position + i >= length || Lower(text[position + i]) != static_cast<unsigned char>(aWord[i])) {
                return false;
            }
        }
        return true;
    }

    // Returns the offset where aWord starts, leaving position alone. The match is exact, and one
    // cut off by the end of the bytes does not count.
    size_t Find(const char* aWord, size_t aFrom) const {
        for (size_t at = aFrom; at < length; ++at) {
            size_t i = 0;
            while (aWord[i] != '\0' && at + i < length && text[at + i] == static_cast<unsigned char>(aWord[i])) {
                ++i;
            }
            if (aWord[i] == '\0') {
                return at;
            }
        }
        return kNotFound;
    }

    void SkipSpaces() {
        while (position < length && IsSpace(text[position])) {
            ++position;
        }
    }

    // Reads the next attribute of a tag (name in lower case): FOUND, TAGEND when the tag's ">"
    // came first (and is passed), CUT when the scanned bytes end inside the tag.
    ATTRIBUTE NextAttribute(std::string& aName, std::string& aValue) {
        aName.clear();
        aValue.clear();
        while (position < length && (IsSpace(text[position]) || text[position] == '/')) {
            ++position;
        }
        if (position >= length) {
            return ATTRIBUTE::CUT;
        }
        if (text[position] == '>') {
            ++position;
            return ATTRIBUTE::TAGEND;
        }
        // The first byte is taken whatever it is, even "=", so every FOUND has moved position
        // forward and the callers' loops come to an end.
        do {
            aName += static_cast<char>(Lower(text[position]));
            ++position;
        } while (position < length && !IsSpace(text[position]) && text[position] != '/' && text[position] != '>' &&
                 text[position] != '=');
        SkipSpaces();
        if (position >= length) {
            return ATTRIBUTE::CUT;
        }
        // An attribute without "=" has an empty value, and position already stands at whatever
        // follows the spaces.
        if (text[position] != '=') {
            return ATTRIBUTE::FOUND;
        }
        ++position;
        SkipSpaces();
        if (position >= length) {
            return ATTRIBUTE::CUT;
        }
        unsigned char quote = text[position];
        if (quote == '"' || quote == '\'') {
            // Spaces, slashes and ">" belong to a quoted value; only the same quote character
            // closes it. With the opening quote of "utf-8" at offset 10, end is 16 and the value
            // is 16 - 10 - 1 = 5 bytes long.
            size_t end = position + 1;
            while (end < length && text[end] != quote) {
                ++end;
            }
            if (end >= length) {
                return ATTRIBUTE::CUT;
            }
            aValue.assign(reinterpret_cast<const char*>(text + position + 1), end - position - 1);
            position = end + 1;
            return ATTRIBUTE::FOUND;
        }
        size_t start = position;
        // A slash does not end an unquoted value. The ">" is left in place so that the next call
        // reports TAGEND.
        while (position < length && !IsSpace(text[position]) && text[position] != '>') {
            ++position;
        }
        if (position >= length) {
            return ATTRIBUTE::CUT;
        }
        aValue.assign(reinterpret_cast<const char*>(text + start), position - start);
        return ATTRIBUTE::FOUND;
    }

    // Reads a meta element's attributes up to its ">". False when the scanned bytes end inside
    // it. aLabel receives the charset it names (charset attribute, or the charset parameter of
    // a Content-Type http-equiv), empty when it names none; declared tells whether it did.
    bool MetaElement(std::string& aLabel) {
        std::string charset;
        std::string httpEquiv;
        std::string content;
        bool hasCharset = false;
        bool hasContent = false;
        std::string name;
        std::string value;
        ATTRIBUTE next;
        // Attributes may come in any order, so they are only collected here and weighed once the
        // tag has ended. When charset or content is repeated, the first one counts, even if empty.
        while ((next = NextAttribute(name, value)) == ATTRIBUTE::FOUND) {
            if (name == "charset" && !hasCharset) {
                charset = value;
                hasCharset = true;
            } else if (name == "http-equiv" && httpEquiv.empty()) {
                httpEquiv = value;
            } else if (name == "content" && !hasContent) {
                content = value;
                hasContent = true;
            }
        }
        if (next == ATTRIBUTE::CUT) {
            return false;
        }
        // Cleared for each meta element, so that an earlier one cannot affect the test in Run.
        declared = false;
        // The charset attribute wins over http-equiv and content, wherever it stands in the tag.
        if (hasCharset) {
            declared = true;
            aLabel = charset;
        } else if (EqualsNoCase(httpEquiv, "content-type") && hasContent) {
            declared = CharsetOfContent(content, aLabel);
        }
        return true;
    }

    // The charset parameter of a Content-Type value such as "text/html; charset=utf-8".
    static bool CharsetOfContent(const std::string& aContent, std::string& aLabel) {
        // Adding 7 to at, rather than taking it from the size, keeps the unsigned arithmetic from
        // wrapping on short text.
        for (size_t at = 0; at + 7 <= aContent.size(); ++at) {
            if (!EqualsNoCase(aContent.substr(at, 7), "charset")) {
                continue;
            }
            size_t i = at + 7;
            while (i < aContent.size() && IsSpace(static_cast<unsigned char>(aContent[i]))) {
                ++i;
            }
            if (i >= aContent.size() || aContent[i] != '=') {
                // The word without "=" is passed over and the search resumes one character on, so
                // "charset charset=utf-8" still yields "utf-8".
                continue;
            }
            ++i;
            while (i < aContent.size() && IsSpace(static_cast<unsigned char>(aContent[i]))) {
                ++i;
            }
            if (i < aContent.size() && (aContent[i] == '"' || aContent[i] == '\'')) {
                size_t end = aContent.find(aContent[i], i + 1);
                if (end == std::string::npos) {
                    return false;
                }
                aLabel = aContent.substr(i + 1, end - i - 1);
                return true;
            }
            size_t end = i;
            while (end < aContent.size() && aContent[end] != ';' &&
                   !IsSpace(static_cast<unsigned char>(aContent[end]))) {
                ++end;
            }
            aLabel = aContent.substr(i, end - i);
            return true;
        }
        return false;
    }

    // Surrounding spaces are ignored: " UTF-8 " has first 1 and last 6, which leaves "UTF-8". Any
    // other label, including an empty one, makes Run answer windows-1252.
    static bool IsUtf8Label(const std::string& aLabel) {
        size_t first = 0;
        size_t last = aLabel.size();
        while (first < last && IsSpace(static_cast<unsigned char>(aLabel[first]))) {
            ++first;
        }
        while (last > first && IsSpace(static_cast<unsigned char>(aLabel[last - 1]))) {
            --last;
        }
        std::string trimmed = aLabel.substr(first, last - first);
        return EqualsNoCase(trimmed, "utf-8") || EqualsNoCase(trimmed, "utf8");
    }

    const unsigned char* text;
    size_t length;
    size_t position;
    // Tells an empty charset from no charset at all, which the label alone cannot.
    bool declared = false;
};

}  // namespace

TEXTENCODING DeclaredEncoding(const unsigned char* aBytes, size_t aLength) {
    // The mark outranks any meta element. The length is tested first, so shorter input is never
    // read past its end.
    if (aLength >= 3 && aBytes[0] == 0xEF && aBytes[1] == 0xBB && aBytes[2] == 0xBF) {
        return TEXTENCODING::UTF8;
    }
    PRESCAN scan(aBytes, aLength < kEncodingDeclarationWindow ? aLength : kEncodingDeclarationWindow);
    return scan.Run();
}

}  // namespace DRAVIX
