#include "tools/Regex.h"

#include <cwchar>
#include <initializer_list>
#include <vector>

#include "tools/Assert.h"

namespace DRAVIX {

namespace {

enum class PIECEKIND { START, END, ANY, LAZY, NEVER, SET, LITERAL, MALFORMED };
enum class REPEAT { ONCE, ZERO_OR_MORE, ONE_OR_MORE, OPTIONAL };

// One piece, read once per replacement instead of once per attempt. A malformed piece is
// kept as such and only reported when it is tried, so a pattern that never gets that far
// (an empty text, an earlier piece that fails) behaves as it always has.
struct PIECE {
    PIECEKIND kind = PIECEKIND::NEVER;
    REPEAT repeat = REPEAT::ONCE;
    bool opensGroup = false;
    std::vector<wchar_t> characters;  // the literal text, or the members of the set
};

bool IsPiece(const wchar_t* aText, int aLength, const wchar_t* aForm) {
    int formLength = static_cast<int>(std::wcslen(aForm));
    return aLength == formLength && std::wmemcmp(aText, aForm, static_cast<std::size_t>(aLength)) == 0;
}

// Reads "[set]" and its repetition suffix.
void ReadSet(const wchar_t* aText, int aLength, PIECE& aPiece) {
    int i = 1;
    for (;;) {
        if (i >= aLength) {
            aPiece.kind = PIECEKIND::MALFORMED;
            return;
        }
        wchar_t character = aText[i++];
        if (character == L']') break;
        if (character == L'\\') {
            if (i >= aLength) {
                aPiece.kind = PIECEKIND::MALFORMED;
                return;
            }
            character = aText[i++];
        }
        aPiece.characters.push_back(character);
    }
    aPiece.kind = PIECEKIND::SET;
    wchar_t suffix = i < aLength ? aText[i] : L'\0';
    aPiece.repeat = suffix == L'*' ? REPEAT::ZERO_OR_MORE : suffix == L'+' ? REPEAT::ONE_OR_MORE : REPEAT::ONCE;
}

// Reads a literal up to its first unescaped "*", "+" or "?", which gives the repetition.
void ReadLiteral(const wchar_t* aText, int aLength, PIECE& aPiece) {
    aPiece.kind = PIECEKIND::LITERAL;
    for (int i = 0; i < aLength; ++i) {
        wchar_t character = aText[i];
        if (character == L'\\') {
            if (i + 1 >= aLength) {
                aPiece.kind = PIECEKIND::MALFORMED;
                return;
            }
            aPiece.characters.push_back(aText[++i]);
        } else if (character == L'*') {
            aPiece.repeat = REPEAT::ZERO_OR_MORE;
            return;
        } else if (character == L'+') {
            aPiece.repeat = REPEAT::ONE_OR_MORE;
            return;
        } else if (character == L'?') {
            aPiece.repeat = REPEAT::OPTIONAL;
            return;
        } else {
            aPiece.characters.push_back(character);
        }
    }
}

PIECE CompilePiece(const STRING& aSource) {
    PIECE piece;
    const wchar_t* text = aSource.GetBuffer();
    int length = aSource.Length();
    if (length >= 2 && text[length - 1] == L'?' && text[length - 2] == L'?') {
        piece.opensGroup = true;
        length -= 2;
    }
    if (IsPiece(text, length, L"^")) {
        piece.kind = PIECEKIND::START;
    } else if (IsPiece(text, length, L"$")) {
        piece.kind = PIECEKIND::END;
    } else if (IsPiece(text, length, L".")) {
        piece.kind = PIECEKIND::ANY;
    } else if (IsPiece(text, length, L".*?")) {
        piece.kind = PIECEKIND::LAZY;
    } else if (length > 0 && text[0] == L'.') {
        piece.kind = PIECEKIND::NEVER;
    } else if (length > 0 && text[0] == L'[') {
        ReadSet(text, length, piece);
    } else {
        ReadLiteral(text, length, piece);
    }
    return piece;
}

bool IsLineEnd(wchar_t aCharacter) {
    return aCharacter == L'\r' || aCharacter == L'\n';
}

class PATTERN {
public:
    explicit PATTERN(const DYNARRAY<STRING>& aPieces) {
        int count = aPieces.GetSize();
        pieces.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) pieces.push_back(CompilePiece(aPieces[i]));
    }

    STRING ReplaceAll(const STRING& aText, const STRING& aReplacement, bool aDotMatchesNewline) const;

private:
    // What every piece of one attempt needs to know about the text being searched.
    struct SUBJECT {
        const wchar_t* text;
        int length;
        bool dotMatchesNewline;
        bool firstAttempt;  // the very first attempt of the whole replacement is running
    };

    bool MatchPiece(const SUBJECT& aSubject, int aPosition, const PIECE* aNext, const PIECE& aPiece, int& aEnd) const;
    bool MatchAttempt(const SUBJECT& aSubject, int aStart, int& aMatchStart, int& aMatchEnd) const;
    int SkipHopelessStarts(const SUBJECT& aSubject, int aStart) const;

    static bool InSet(const PIECE& aPiece, wchar_t aCharacter) {
        for (wchar_t member : aPiece.characters) {
            if (member == aCharacter) return true;
        }
        return false;
    }

    static bool LiteralAt(const SUBJECT& aSubject, int aPosition, const PIECE& aPiece) {
        std::size_t size = aPiece.characters.size();
        if (static_cast<std::size_t>(aSubject.length - aPosition) < size) return false;
        return size == 0 || std::wmemcmp(aSubject.text + aPosition, aPiece.characters.data(), size) == 0;
    }

    std::vector<PIECE> pieces;
};

bool PATTERN::MatchPiece(const SUBJECT& aSubject, int aPosition, const PIECE* aNext, const PIECE& aPiece,
                         int& aEnd) const {
    const wchar_t* text = aSubject.text;
    int length = aSubject.length;
    int position = aPosition;
    switch (aPiece.kind) {
        case PIECEKIND::START:
            if (!(aSubject.firstAttempt && aPosition == 0)) return false;
            break;
        case PIECEKIND::END:
            if (aPosition != length) return false;
            break;
        case PIECEKIND::ANY:
            if (position >= length) return false;
            if (!aSubject.dotMatchesNewline && IsLineEnd(text[position])) return false;
            ++position;
            break;
        case PIECEKIND::LAZY:
            // Stops as early as the next piece, tried on its own, allows; it never fails.
            for (;;) {
                int ignored;
                if (aNext != nullptr && MatchPiece(aSubject, position, nullptr, *aNext, ignored)) break;
                if (position >= length) break;
                if (!aSubject.dotMatchesNewline && IsLineEnd(text[position])) break;
                ++position;
            }
            break;
        case PIECEKIND::NEVER: return false;
        case PIECEKIND::SET:
            if (aPiece.repeat == REPEAT::ONCE) {
                if (position >= length || !InSet(aPiece, text[position])) return false;
                ++position;
            } else {
                while (position < length && InSet(aPiece, text[position])) ++position;
                if (aPiece.repeat == REPEAT::ONE_OR_MORE && position == aPosition) return false;
            }
            break;
        case PIECEKIND::LITERAL: {
            int size = static_cast<int>(aPiece.characters.size());
            switch (aPiece.repeat) {
                case REPEAT::ONCE:
                    if (!LiteralAt(aSubject, position, aPiece)) return false;
                    position += size;
                    break;
                case REPEAT::OPTIONAL:
                    if (LiteralAt(aSubject, position, aPiece)) {
                        if (size > 0 && LiteralAt(aSubject, position + size, aPiece)) return false;
                        position += size;
                    }
                    break;
                case REPEAT::ZERO_OR_MORE:
                case REPEAT::ONE_OR_MORE:
                    // An empty literal repeats without consuming anything, so it counts once.
                    if (size == 0) break;
                    while (LiteralAt(aSubject, position, aPiece)) position += size;
                    if (aPiece.repeat == REPEAT::ONE_OR_MORE && position == aPosition) return false;
                    break;
            }
            break;
        }
        case PIECEKIND::MALFORMED: AssertIsTrue(false, "*aPattern", __LINE__, __FILE__); return false;
    }
    aEnd = position;
    return true;
}

bool PATTERN::MatchAttempt(const SUBJECT& aSubject, int aStart, int& aMatchStart, int& aMatchEnd) const {
    const int count = static_cast<int>(pieces.size());
    int current = aStart;
    int matchStart = -1;
    int groupStart = -1;
    for (int i = 0; i < count;) {
        const PIECE& piece = pieces[static_cast<std::size_t>(i)];
        const PIECE* next = i + 1 < count ? &pieces[static_cast<std::size_t>(i) + 1] : nullptr;
        int end = current;
        if (MatchPiece(aSubject, current, next, piece, end)) {
            groupStart = piece.opensGroup ? current : -1;
            if (matchStart < 0) matchStart = current;
            current = end;
            ++i;
        } else if (piece.opensGroup) {
            i += 2;  // the whole optional group is absent
        } else if (groupStart >= 0) {
            // The group's first piece matched but its second did not: the group counts as
            // absent, and matching goes on from where the group began.
            current = groupStart;
            groupStart = -1;
            ++i;
        } else {
            return false;
        }
    }
    if (matchStart < 0) return false;
    aMatchStart = matchStart;
    aMatchEnd = current;
    return true;
}

// An attempt whose first piece must consume a character it cannot find fails at once, so
// such starts are skipped in one scan. Only pieces that are neither optional nor part of a
// group qualify, which keeps the outcome identical to trying every position.
int PATTERN::SkipHopelessStarts(const SUBJECT& aSubject, int aStart) const {
    if (pieces.empty()) return aStart;
    const PIECE& first = pieces.front();
    if (first.opensGroup) return aStart;
    if (first.kind == PIECEKIND::LITERAL && !first.characters.empty() &&
        (first.repeat == REPEAT::ONCE || first.repeat == REPEAT::ONE_OR_MORE)) {
        const wchar_t* found = std::wmemchr(aSubject.text + aStart, first.characters.front(),
                                            static_cast<std::size_t>(aSubject.length - aStart));
        return found == nullptr ? aSubject.length : static_cast<int>(found - aSubject.text);
    }
    if (first.kind == PIECEKIND::SET && first.repeat != REPEAT::ZERO_OR_MORE) {
        int position = aStart;
        while (position < aSubject.length && !InSet(first, aSubject.text[position])) ++position;
        return position;
    }
    return aStart;
}

STRING PATTERN::ReplaceAll(const STRING& aText, const STRING& aReplacement, bool aDotMatchesNewline) const {
    SUBJECT subject{aText.GetBuffer(), aText.Length(), aDotMatchesNewline, true};
    // The result is built as it goes: the text up to each match start, then the replacement.
    // Matching always runs on the original text, which is the same as matching the rewritten
    // text after the last replacement because no piece looks behind its start position.
    STRING result;
    bool replaced = false;
    int copied = 0;
    int attempt = 0;
    while (attempt < subject.length) {
        int candidate = SkipHopelessStarts(subject, attempt);
        if (candidate != attempt) {
            subject.firstAttempt = false;
            attempt = candidate;
            if (attempt >= subject.length) break;
        }
        int matchStart;
        int matchEnd;
        if (MatchAttempt(subject, attempt, matchStart, matchEnd)) {
            result.Append(subject.text + copied, matchStart - copied);
            result += aReplacement;
            replaced = true;
            copied = matchEnd;
            // A match that consumed nothing would be found again at the same place forever; the
            // search moves on by one character instead.
            attempt = matchEnd > attempt ? matchEnd : attempt + 1;
        } else {
            ++attempt;
        }
        subject.firstAttempt = false;
    }
    if (!replaced) return aText;
    result.Append(subject.text + copied, subject.length - copied);
    return result;
}

DYNARRAY<STRING> MakePattern(std::initializer_list<const wchar_t*> aPieces) {
    DYNARRAY<STRING> pattern;
    for (const wchar_t* piece : aPieces) pattern.Add(STRING(piece));
    return pattern;
}

// The white-space set of the cell-text patterns: blank, tab, line feed, vertical tab, form
// feed and carriage return.
#define DRAVIX_WS L"[ \t\n\v\f\r]"

}  // namespace

STRING RegexReplaceAll(const STRING& aText, const DYNARRAY<STRING>& aPattern, const STRING& aReplacement,
                       bool aDotMatchesNewline) {
    return PATTERN(aPattern).ReplaceAll(aText, aReplacement, aDotMatchesNewline);
}

const DYNARRAY<STRING>& BreakTagPattern() {
    static const DYNARRAY<STRING> kPattern =
        MakePattern({L"<", DRAVIX_WS L"*", L"br", DRAVIX_WS L"*", L"/?", DRAVIX_WS L"*", L">"});
    return kPattern;
}

const DYNARRAY<STRING>& ParagraphBoundaryPattern() {
    static const DYNARRAY<STRING> kPattern =
        MakePattern({L"<", DRAVIX_WS L"*", L"/", DRAVIX_WS L"*", L"p", DRAVIX_WS L"*", L">", DRAVIX_WS L"*", L"<",
                     DRAVIX_WS L"*", L"p", DRAVIX_WS L"+??", L".*?", L">"});
    return kPattern;
}

const DYNARRAY<STRING>& WhiteSpaceRunPattern() {
    static const DYNARRAY<STRING> kPattern = MakePattern({DRAVIX_WS L"+"});
    return kPattern;
}

STRING NormaliseBreakTags(const STRING& aText) {
    static const PATTERN pattern(BreakTagPattern());
    static const STRING replacement(L"<br />");
    return pattern.ReplaceAll(aText, replacement, false);
}

STRING NormaliseParagraphBoundaries(const STRING& aText) {
    static const PATTERN pattern(ParagraphBoundaryPattern());
    static const STRING replacement(L"<br />");
    return pattern.ReplaceAll(aText, replacement, true);
}

STRING CondenseWhiteSpaceRuns(const STRING& aText) {
    static const PATTERN pattern(WhiteSpaceRunPattern());
    static const STRING replacement(L" ");
    return pattern.ReplaceAll(aText, replacement, false);
}

#undef DRAVIX_WS

}  // namespace DRAVIX
