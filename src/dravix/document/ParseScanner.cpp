/*
 * Runs the scanner over a document and turns its failures into the exceptions callers see. Text
 * that is only lent goes straight to the wide scanner. Text that is taken over is first brought
 * into a NUL-ended block of windows-1252 bytes for ParseBytes, and only a text that has no such
 * form is scanned wide. Each entry point catches SCANFAILURE itself, because the message needs the
 * tag list.
 */
#include "dravix/document/ParseScanner.h"

#include <cstring>
#include <limits>
#include <thread>
#include <utility>

#include "dravix/document/TableScanner.h"
#include "dravix/document/TwoThreadParse.h"

namespace DRAVIX {

void ParseInto(PARSE* aRoot, const STRING& aText, const DYNARRAY<STRING>& aTags, int aLevel, int aBias) {
    PARSESCANNER<wchar_t> scanner(aTags, aBias, PiecePool());
    try {
        // With no storage handed over, the scanner never compacts, so aText is neither moved nor
        // released.
        scanner.Parse(aRoot, aText.GetBuffer(), aText.Length(), aLevel, nullptr);
    } catch (const SCANFAILURE& aFailure) {
        ThrowParseException(aFailure, aTags);
    }
}

void ParseBytesTakenInto(PARSE* aRoot, std::string&& aBytes, const DYNARRAY<STRING>& aTags) {
    std::string text(std::move(aBytes));
    // Positions are ints, and refusing the maximum itself keeps length + 1, the position after the
    // last unit, in range.
    if (text.size() >= static_cast<size_t>(std::numeric_limits<int>::max())) {
        throw new PARSEEXCEPTION(STRING("The document is too large to parse"));
    }
    const int length = static_cast<int>(text.size());
    bool twoCores = length >= kTwoThreadsFrom && std::thread::hardware_concurrency() > 1;
    STORAGE<unsigned char> bytes(static_cast<unsigned char*>(AllocateStorage(text.size() + 1)));
    std::memcpy(bytes.get(), text.data(), text.size());
    bytes[text.size()] = 0;
    // Swapping with an empty string gives the buffer back, where clear() could keep its capacity;
    // it must follow the copy above.
    std::string().swap(text);
    try {
        ParseBytes(aRoot, std::move(bytes), length, aTags,
                   twoCores ? kTwoThreadsFrom : std::numeric_limits<int>::max());
    } catch (const SCANFAILURE& aFailure) {
        ThrowParseException(aFailure, aTags);
    }
}

void ParseTakenInto(PARSE* aRoot, STRING&& aText, const DYNARRAY<STRING>& aTags) {
    // The number of cores is read from a file of the system, so only for a text that is large
    // enough to divide.
    bool twoCores = aText.Length() >= kTwoThreadsFrom && std::thread::hardware_concurrency() > 1;
    ParseTakenInto(aRoot, std::move(aText), aTags, twoCores ? kTwoThreadsFrom : std::numeric_limits<int>::max());
}

// One byte stands for each character, so positions, and those in failures, are the same in either
// form.
void ParseTakenInto(PARSE* aRoot, STRING&& aText, const DYNARRAY<STRING>& aTags, int aTwoThreadsFrom) {
    STRING text(std::move(aText));
    const wchar_t* characters = std::as_const(text).GetBuffer();
    int length = text.Length();
    STORAGE<unsigned char> bytes(static_cast<unsigned char*>(AllocateStorage(static_cast<size_t>(length) + 1)));
    try {
        if (EncodeWindows1252Exactly(characters, static_cast<size_t>(length), reinterpret_cast<char*>(bytes.get()))) {
            bytes[static_cast<size_t>(length)] = 0;
            // From here on characters points to text that may be gone; only bytes is read.
            text.Reset();
            ParseBytes(aRoot, std::move(bytes), length, aTags, aTwoThreadsFrom);
            return;
        }
        // A text of other characters (a document read as UTF-8 that holds any) is read as it
        // is, and let go in the same way.
        bytes.reset();
        PARSESCANNER<wchar_t> scanner(aTags, 0, PiecePool());
        scanner.Parse(aRoot, std::move(text));
    } catch (const SCANFAILURE& aFailure) {
        ThrowParseException(aFailure, aTags);
    }
}

}  // namespace DRAVIX
