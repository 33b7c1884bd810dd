#include "dravix/document/BodyComments.h"

#include <cwchar>

#include "tools/TextSearch.h"

namespace DRAVIX {

namespace {

const size_t kNotFound = static_cast<size_t>(-1);

// The first position at or after aFrom where aPattern occurs in aText[0, aLength). Documents
// hold fewer than 2^31 characters, as STRING does.
size_t FindFrom(const wchar_t* aText, size_t aLength, size_t aFrom, const wchar_t* aPattern) {
    if (aFrom > aLength) {
        return kNotFound;
    }
    int found =
        FindText(aText + aFrom, static_cast<int>(aLength - aFrom), aPattern, static_cast<int>(wcslen(aPattern)));
    return found < 0 ? kNotFound : aFrom + static_cast<size_t>(found);
}

// The position of "<body" in any letter case. Only the four ASCII letters map to b, o, d and y
// under lower-casing, so an ASCII comparison finds the same place without a lowered copy.
size_t FindBodyTag(const wchar_t* aText, size_t aLength) {
    static const char kBody[] = "body";
    for (size_t position = 0; position + 5 <= aLength; ++position) {
        const wchar_t* candidate = wmemchr(aText + position, L'<', aLength - position - 4);
        if (candidate == nullptr) {
            return kNotFound;
        }
        position = static_cast<size_t>(candidate - aText);
        size_t i = 0;
        while (i < 4) {
            wchar_t c = candidate[1 + i];
            if (c >= L'A' && c <= L'Z') {
                c = c - L'A' + L'a';
            }
            if (c != static_cast<wchar_t>(kBody[i])) {
                break;
            }
            ++i;
        }
        if (i == 4) {
            return position;
        }
    }
    return kNotFound;
}

}  // namespace

// Whether StripComments would change aText: a comment start at or after the body tag.
bool HasCommentAfterBody(const STRING& aText) {
    const wchar_t* text = aText.GetBuffer();
    size_t length = static_cast<size_t>(aText.Length());
    size_t bodyStart = FindBodyTag(text, length);
    return FindFrom(text, length, bodyStart == kNotFound ? 0 : bodyStart, L"<!--") != kNotFound;
}

STRING StripCommentsAfterBody(const STRING& aText) {
    const wchar_t* source = aText.GetBuffer();
    size_t length = static_cast<size_t>(aText.Length());
    size_t bodyStart = FindBodyTag(source, length);
    if (bodyStart == kNotFound) {
        bodyStart = 0;
    }
    // The text being cut is kept as the finished part plus the untouched rest of the source, so
    // that removing many comments stays linear in the size of the document. A position in the
    // text being cut is "logical"; the rest of the source starts at logical position
    // keptLength. The result is never longer than the source, so its storage is made once: a
    // large document would otherwise be copied at every growth, each time into fresh memory.
    STRING kept;
    kept.Reserve(static_cast<int>(length));
    size_t keptLength = 0;
    size_t rest = 0;
    auto find = [&](const wchar_t* aPattern, size_t aFrom) -> size_t {
        size_t patternLength = wcslen(aPattern);
        if (aFrom < keptLength) {
            // A match that starts inside the finished part (at most a few characters of it are
            // searched) may run on into the rest: it is looked for in those characters joined to
            // the start of the rest.
            size_t joinedRest = length - rest < patternLength - 1 ? length - rest : patternLength - 1;
            STRING joined;
            joined.Append(kept.GetBuffer() + aFrom, static_cast<int>(keptLength - aFrom));
            joined.Append(source + rest, static_cast<int>(joinedRest));
            size_t found = FindFrom(joined.GetBuffer(), static_cast<size_t>(joined.Length()), 0, aPattern);
            if (found != kNotFound && found < keptLength - aFrom) {
                return aFrom + found;
            }
            aFrom = keptLength;
        }
        size_t found = FindFrom(source + rest, length - rest, aFrom - keptLength, aPattern);
        return found == kNotFound ? kNotFound : keptLength + found;
    };
    size_t from = bodyStart;
    for (;;) {
        size_t start = find(L"<!--", from);
        if (start == kNotFound) {
            break;
        }
        size_t end = find(L"-->", start);
        size_t newRest = end == kNotFound ? length : rest + (end + 3 - keptLength);
        if (start <= keptLength) {
            kept = kept.Substring(0, static_cast<int>(start));
        } else {
            kept.Append(source + rest, static_cast<int>(start - keptLength));
        }
        keptLength = start;
        rest = newRest;
        if (end == kNotFound) {
            break;
        }
        // A new comment start may be formed across the cut, so the search resumes just before it.
        from = start >= 3 ? start - 3 : 0;
        if (from < bodyStart) {
            from = bodyStart;
        }
    }
    kept.Append(source + rest, static_cast<int>(length - rest));
    return kept;
}

}  // namespace DRAVIX
