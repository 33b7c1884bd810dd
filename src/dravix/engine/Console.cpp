/*
 * Encodes wide text into bytes of the current console encoding, writes them to standard output,
 * and builds the name prefixes of located lines. Encoding, location and section are file-level
 * state that printing and prefix functions read at the moment of the call. The scope objects save
 * the encoding or location they replace and put it back when destroyed, so nested ones must end in
 * reverse order. Location and section names are escaped as they are stored, so the prefix code
 * joins them unchanged.
 */
#include "dravix/engine/Console.h"

#include <cstdio>
#include <vector>

#include "dravix/engine/SourceLines.h"

namespace DRAVIX {

namespace {

TEXTENCODING gEncoding = TEXTENCODING::WINDOWS1252;

// The location of console lines; main thread only, like the whole walk.
std::string gLocation;
// The name of the other file whose tables the walk runs now, empty while it runs the document's.
std::string gSection;

}  // namespace

void PrintWide(const STRING& aText) {
    size_t length = static_cast<size_t>(aText.Length());
    if (length == 0) {
        return;
    }
    // Console lines are short; a longer text gets a buffer of its own.
    char shortBuffer[512];
    std::vector<char> longBuffer;
    char* bytes = shortBuffer;
    // EncodeText is passed no buffer size, so the room must cover the worst case for length
    // characters before it is called.
    size_t room = MaxEncodedBytes(gEncoding) * length;
    if (room > sizeof shortBuffer) {
        longBuffer.resize(room);
        bytes = longBuffer.data();
    }
    fwrite(bytes, 1, EncodeText(gEncoding, aText.GetBuffer(), length, bytes), stdout);
}

void WriteBytes(FILE* aStream, const std::string& aBytes) {
    if (!aBytes.empty()) {
        fwrite(aBytes.data(), 1, aBytes.size(), aStream);
    }
}

void PrintWideLine(const STRING& aText) {
    PrintWide(aText);
    fputc('\n', stdout);
}

namespace {

// Codes from 0x80 up do not count, so windows-1252 characters in that range, such as the euro sign
// at 0x80, stay as they are.
bool IsControl(unsigned int aCode) {
    return aCode < 0x20 || aCode == 0x7F;
}

// The escape of one control character.
std::string ControlEscape(unsigned int aCode) {
    switch (aCode) {
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '\t': return "\\t";
        default: {
            char escape[8];
            snprintf(escape, sizeof escape, "\\x%02x", aCode);
            return escape;
        }
    }
}

}  // namespace

// The result holds no control characters, so escaping it a second time changes nothing.
std::string EscapeControls(const std::string& aBytes) {
    std::string escaped;
    escaped.reserve(aBytes.size());
    for (char byte : aBytes) {
        unsigned int code = static_cast<unsigned char>(byte);
        if (IsControl(code)) {
            escaped += ControlEscape(code);
        } else {
            escaped += byte;
        }
    }
    return escaped;
}

STRING EscapeControls(const STRING& aText) {
    const wchar_t* characters = aText.GetBuffer();
    int length = aText.Length();
    int first = 0;
    while (first < length && !IsControl(static_cast<unsigned int>(characters[first]))) {
        ++first;
    }
    if (first == length) {
        return aText;
    }
    STRING escaped;
    // The clean start is copied in one piece: for "ab", a tab and "c", first is 2 and the loop
    // begins at the tab.
    escaped.Append(characters, first);
    for (int i = first; i < length; ++i) {
        unsigned int code = static_cast<unsigned int>(characters[i]);
        if (IsControl(code)) {
            escaped += STRING(ControlEscape(code).c_str());
        } else {
            escaped.Append(characters + i, 1);
        }
    }
    return escaped;
}

TEXTENCODING GetConsoleEncoding() {
    return gEncoding;
}

std::string ConsoleBytes(const STRING& aText) {
    return EncodeText(gEncoding, aText.GetBuffer(), static_cast<size_t>(aText.Length()));
}

std::string ConsoleBytes(const wchar_t* aText, size_t aLength) {
    return EncodeText(gEncoding, aText, aLength);
}

STRING ConsoleText(const std::string& aBytes) {
    return FromWide(DecodeText(gEncoding, aBytes.data(), aBytes.size()));
}

// previous is initialized before the body runs, so it takes the encoding that the assignment then
// replaces.
CONSOLEENCODING::CONSOLEENCODING(TEXTENCODING aEncoding) : previous(gEncoding) {
    gEncoding = aEncoding;
}

CONSOLEENCODING::~CONSOLEENCODING() {
    gEncoding = previous;
}

CONSOLELOCATION::CONSOLELOCATION(const std::string& aName) : previous(gLocation) {
    gLocation = EscapeControls(aName);
}

CONSOLELOCATION::~CONSOLELOCATION() {
    gLocation = previous;
    // The section is cleared, not restored: an enclosing location goes on under its own name until
    // SetLocatedSection is called again.
    gSection.clear();
    ForgetSourceLines();
}

void SetLocatedSection(const std::string& aName) {
    gSection = EscapeControls(aName);
}

const std::string& GetConsoleLocation() {
    return gLocation;
}

void PrintLocatedLine(const STRING& aText) {
    const std::string text = ConsoleBytes(aText);
    // A reason that already starts with the name (a Markdown document's, which names the line)
    // is not named twice.
    const std::string& name = gSection.empty() ? gLocation : gSection;
    // The colon must follow directly: with the name "a.md", "a.md:12: x" gets no second prefix,
    // but "a.md.bak: x" does.
    const bool named = !name.empty() && text.compare(0, name.size(), name) == 0 && text.size() > name.size() &&
                       text[name.size()] == ':';
    WriteBytes(stdout, (named ? std::string() : LocationPrefix(0)) + text + "\n");
}

namespace {

std::string PrefixOf(const std::string& aName, int aLine) {
    return aLine > 0 ? aName + ":" + std::to_string(aLine) + ": " : aName + ": ";
}

}  // namespace

std::string LocationPrefix(int aLine) {
    // A section alone gives no prefix; it only replaces the name of a location that is set.
    if (gLocation.empty()) {
        return std::string();
    }
    return PrefixOf(gSection.empty() ? gLocation : gSection, aLine);
}

std::string LocationPrefix(int aLine, const std::string& aSection) {
    if (gLocation.empty()) {
        return std::string();
    }
    // An empty aSection means the document even while gSection is set, so a line can name another
    // file than the walk's current one.
    return PrefixOf(aSection.empty() ? gLocation : EscapeControls(aSection), aLine);
}

}  // namespace DRAVIX
