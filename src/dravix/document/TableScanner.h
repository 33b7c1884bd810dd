// PARSESCANNER<UNIT>: the scanner behind the parser's entry points (ParseScanner.h), which builds
// the tree of elements of a text in one pass over it, described below. Internal to document/:
// ParseScanner.cpp runs it, TwoThreadParse.cpp divides a large text between two of them, and
// RecentPieces.h keeps the pieces it found in the pool recently.
//
// Ownership: the elements are linked to the root it is given, as PARSE holds them; a scanner
// that owns the text it reads releases it as it goes. One scanner serves one parse, on one
// thread. Not copyable.
#pragma once

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "dravix/document/Parse.h"
#include "dravix/document/PiecePool.h"
#include "dravix/document/RecentPieces.h"
#include "tools/CaseTable.h"
#include "tools/Charset.h"
#include "tools/DynArray.h"
#include "tools/Exception.h"
#include "tools/String.h"

namespace DRAVIX {

// Tags are matched as if the text were mapped with ToLowerCase: the mapping keeps every
// position, so comparing mapped characters one by one finds the same places without building a
// lower-case copy of the document.
inline wchar_t Fold(wchar_t aCharacter) {
    if (aCharacter < 128) {
        return aCharacter >= L'A' && aCharacter <= L'Z' ? static_cast<wchar_t>(aCharacter + 32) : aCharacter;
    }
    return ToLowerChar(aCharacter);
}

// The character of each windows-1252 byte, and the same mapped with Fold.
struct BYTETABLES {
    wchar_t character[256];
    wchar_t folded[256];
    BYTETABLES() {
        for (int byte = 0; byte < 256; ++byte) {
            character[byte] = static_cast<wchar_t>(Windows1252ToCodePoint(static_cast<unsigned char>(byte)));
            folded[byte] = Fold(character[byte]);
        }
    }
};

inline const BYTETABLES& ByteTables() {
    static const BYTETABLES kTables;
    return kTables;
}

inline const wchar_t* FindUnit(const wchar_t* aText, wchar_t aUnit, size_t aCount) {
    return wmemchr(aText, aUnit, aCount);
}
inline const unsigned char* FindUnit(const unsigned char* aText, unsigned char aUnit, size_t aCount) {
    return static_cast<const unsigned char*>(memchr(aText, aUnit, aCount));
}

// Writes the characters of aCount units into aOutput.
inline void Widen(const wchar_t* aText, int aCount, wchar_t* aOutput) {
    wmemcpy(aOutput, aText, static_cast<size_t>(aCount));
}
inline void Widen(const unsigned char* aText, int aCount, wchar_t* aOutput) {
    DecodeWindows1252(reinterpret_cast<const char*>(aText), static_cast<size_t>(aCount), aOutput);
}

// Storage from the allocation hooks, handed back to them.
struct STORAGERELEASER {
    void operator()(void* aStorage) const { ReleaseStorage(aStorage); }
};
template <typename UNIT>
using STORAGE = std::unique_ptr<UNIT[], STORAGERELEASER>;

// A failure of the parse, raised once nothing before it in the level-by-level walk can fail.
// The scanner throws it as it is, and the thread that asked for the parse makes the
// PARSEEXCEPTION of it (ThrowParseException): a scanner on the helper thread must build no
// text through the formatter, whose scratch buffer the main thread uses.
struct SCANFAILURE {
    int level = -1;        // the level whose tag was not found
    bool nesting = false;  // a table nested too deep, rather than a missing tag
    int position = 0;      // where in the text (the bias is added when raised)
    bool Failed() const { return level >= 0 || nesting; }
};

[[noreturn]] inline void ThrowParseException(const SCANFAILURE& aFailure, const DYNARRAY<STRING>& aTags) {
    if (aFailure.nesting) {
        throw new PARSEEXCEPTION(STRING(L"Can't parse tables nested more than ") + PARSE::kMaxTableNesting + L" deep",
                                 aFailure.position);
    }
    throw new PARSEEXCEPTION(STRING(L"Can't find tag: ") + aTags[aFailure.level], aFailure.position);
}

// Builds the tree of a document in one pass over its text. Each nesting level is walked by a
// CHAIN: the elements of one level inside one range of the text (the tables of the document, the
// rows of a table, the cells of a row, the tables nested in a cell). A chain looks for the start
// tag of its level, that tag's ">", then the matching end tag by counting the start and end tags
// of its level (each tag it counts is passed up to its ">"), then that tag's ">", and then for
// the start tag of the next element. The chains that are open at a point of the text form a
// stack, from the document's tables down to the level being read, and every "<" and every ">"
// that someone waits for is shown to each of them once, outermost first. When a chain finds the
// end tag of its element, the range of the chain above it ends there.
//
// The result is that of parsing each level's range on its own (find the start tag; find the
// matching end tag; parse the text between at the next level; go on after the end tag), without
// reading the text once per level. Three rules keep it exactly that:
// - An event at the position where a range ends belongs to the outer chain only: the inner one
//   has ended before the outer one sees it.
// - The failure that counts is the first in the order of that level-by-level walk: an element's
//   own failure, then its children's, then those of the elements after it. A chain that fails
//   reports to the chain below it, whose element keeps the failure of its children until that
//   element is complete (the chain then stops with its children's failure) or fails itself (its
//   own failure replaces theirs). The document's own chain raises its failure at once.
// - A cell may hold a nested table only if its body holds "<" + the first tag name exactly as
//   written. Its table chain is started at the first start tag (in any case) or exact name in
//   the body and counts only when the body turns out to hold the exact name; its failures wait
//   in the cell until then, and are dropped with its elements otherwise.
//
// Positions are offsets into the whole text, read in units of UNIT: wide characters, or the
// windows-1252 bytes of a text the parser has taken over. A taken-over text is held from
// the earliest position still to be copied on: once half of what is held lies behind that, the
// rest is copied into a smaller block and the old one is released. The copies add up to the size
// of the text, and the text held at the end of the parse is a small remainder.
template <typename UNIT>
class PARSESCANNER {
public:
    // aPool is the piece pool of the thread the scanner runs on.
    PARSESCANNER(const DYNARRAY<STRING>& aTags, int aBias, PIECEPOOL& aPool)
        : levels(aTags.GetSize()), bias(aBias), pool(aPool), kinds(static_cast<size_t>(levels), NOTAG) {
        for (int level = 0; level < levels; ++level) {
            names.push_back(NAME{aTags[level].GetBuffer(), aTags[level].Length()});
        }
        const NAME& first = names[0];
        firstNameFolded = std::all_of(first.text, first.text + first.length,
                                      [](wchar_t aCharacter) { return Fold(aCharacter) == aCharacter; });
    }

    // Parses the aLength units of aText (followed by a NUL) at aLevel into aRoot. With aHeld,
    // aText is that storage, which the scanner then owns and may replace as it goes.
    // REQUIRES: 0 <= aLevel < the number of tags; no tag name holds "<".
    void Parse(PARSE* aRoot, const UNIT* aText, int aLength, int aLevel, STORAGE<UNIT> aHeld) {
        units = aText;
        length = aLength;
        held = std::move(aHeld);
        compacting = held != nullptr;
        nextCompaction = Halfway(0, length);
        Run(aRoot, aLevel);
    }

    // A new element with every piece empty, for a part of a text parsed into a root of its own.
    static PARSE* NewElement() { return new PARSE(); }

    // The same at level 0 for a text whose characters the scanner takes over as they are. A
    // template of its own, so that instantiating the byte scanner leaves it out.
    template <typename WIDE = UNIT>
    requires std::is_same_v<WIDE, wchar_t>
    void Parse(PARSE* aRoot, STRING&& aText) {
        heldText = std::move(aText);
        units = std::as_const(heldText).GetBuffer();
        length = heldText.Length();
        // Permanent text is never released, so copying its rest would only add memory.
        compacting = !heldText.IsPermanent();
        nextCompaction = Halfway(0, length);
        Run(aRoot, 0);
    }

    // Where the level-0 elements of aText (aLength units followed by a NUL) may be parsed in two
    // parts: the first position at or after aTarget where an element of level 0 has ended and
    // a start tag of that level follows, or -1 when there is none. Level 0 is walked on its own
    // as its chain walks it in Run, so the first part ends where that chain would be looking for
    // the next element; the rest, parsed with that position as its bias, gives the elements
    // and the failure that the parse of the whole text gives after it.
    // REQUIRES: more than one level.
    int SplitPosition(const UNIT* aText, int aLength, int aTarget);

private:
    enum STATE {
        SEEKSTART,     // looking for the start tag of the next element
        SEEKTAGCLOSE,  // looking for the ">" of its start tag
        MATCHING,      // looking for a start or end tag of the level inside the element
        SKIPPING,      // looking for the ">" of the last tag counted
        SEEKENDCLOSE   // looking for the ">" of the element's end tag
    };

    using FAILURE = SCANFAILURE;

    struct CHAIN {
        int level = 0;
        int nesting = 0;      // the tables this chain's range lies in
        bool inCell = false;  // a table chain in a cell body, which counts only if the body holds the exact name
        STATE state = SEEKSTART;
        int begin = 0;             // where the current element's leader begins; its failures are reported there
        int start = 0;             // its start tag
        int endTag = 0;            // just after the start tag's ">"
        int depth = 0;             // elements of this level open inside it, itself included
        int startEnd = 0;          // its end tag
        PARSE* current = nullptr;  // the element being read, or null before the first
        PTR<PARSE> first;          // an in-cell chain's first element, until the cell takes it
        FAILURE failure;           // the failure of the current element's children
        // For the innermost level: the first "<" + the first tag name written exactly in the
        // body, and the chain of tables nested in the body.
        int firstExact = -1;
        bool nestedStarted = false;
        FAILURE nestedFailure;
        PTR<PARSE> nestedFirst;
    };

    const UNIT* At(int aPosition) const { return units + (aPosition - base); }

    // The character of a unit, and the same mapped with Fold.
    wchar_t Character(UNIT aUnit) const {
        if constexpr (std::is_same_v<UNIT, wchar_t>) {
            return aUnit;
        } else {
            return byteTables.character[aUnit];
        }
    }
    wchar_t Folded(UNIT aUnit) const {
        if constexpr (std::is_same_v<UNIT, wchar_t>) {
            return Fold(aUnit);
        } else {
            return byteTables.folded[aUnit];
        }
    }

    // First position at or after aFrom holding aCharacter, or the length of the text. Tags
    // are mostly a few characters apart, where a plain look at each beats a library call.
    int Find(UNIT aUnit, int aFrom) const {
        const UNIT* text = At(aFrom);
        int left = length - aFrom;
        int near = left < 16 ? left : 16;
        for (int k = 0; k < near; ++k) {
            if (text[k] == aUnit) {
                return aFrom + k;
            }
        }
        if (left <= near) {
            return length;
        }
        const UNIT* found = FindUnit(text + near, aUnit, static_cast<size_t>(left - near));
        return found == nullptr ? length : aFrom + static_cast<int>(found - text);
    }

    // What a "<" starts at one level.
    enum TAGKIND : unsigned char { NOTAG, STARTTAG, ENDTAG };

    // A level's tag name; the tag list outlives the scanner.
    struct NAME {
        const wchar_t* text;
        int length;
    };

    // Whether the name of aLevel, matched in any letter case (or exactly, with aExact), begins at
    // aPosition. The text ends with a NUL, which no name holds, so the comparison never reads
    // past it.
    template <bool EXACT>
    bool NameAt(int aPosition, int aLevel) const {
        const UNIT* text = At(aPosition);
        const NAME& name = names[static_cast<size_t>(aLevel)];
        for (int k = 0; k < name.length; ++k) {
            if ((EXACT ? Character(text[k]) : Folded(text[k])) != name.text[k]) {
                return false;
            }
        }
        return true;
    }

    // Reads what the "<" at aPosition starts at every level into kinds, and whether "<" + the
    // first tag name, exactly as written, begins there into exact; false when it starts nothing
    // of either kind (a "<b>", a "<p>"), which no chain has to see. A position that could be
    // read as both a start and an end tag of a level is a start tag.
    bool Classify(int aPosition) {
        bool slash = At(aPosition)[1] == '/';
        bool any = false;
        for (int level = 0; level < levels; ++level) {
            TAGKIND kind = NameAt<false>(aPosition + 1, level)            ? STARTTAG
                           : slash && NameAt<false>(aPosition + 2, level) ? ENDTAG
                                                                          : NOTAG;
            kinds[static_cast<size_t>(level)] = kind;
            any = any || kind != NOTAG;
        }
        // A name written exactly is also a match in any case when folding leaves it as it is
        // (tag names are lower case), so the exact comparison is needed only after that one.
        exact = (kinds[0] == STARTTAG || !firstNameFolded) && NameAt<true>(aPosition + 1, 0);
        return any || exact;
    }

    bool Innermost(const CHAIN& aChain) const { return aChain.level + 1 == levels; }

    void Run(PARSE* aRoot, int aLevel);
    void OpenBracket(int aPosition);
    void CloseBracket(int aPosition);

    // True while some chain waits for a ">".
    bool Waiting() const;

    void Push(int aLevel, int aNesting, int aBegin, bool aInCell);
    void StartElement(int aIndex, int aPosition);
    void TagClosed(int aIndex, int aPosition);
    void BodyEnded(int aIndex, int aPosition);
    void EndClosed(int aIndex, int aPosition);

    // Ends the range of the top chain at aEnd: it succeeds when it holds complete elements and is
    // looking for another, and fails otherwise. The chain is removed either way.
    void Finish(int aEnd);

    // The chain at aIndex, and every chain above it, stop with aFailure, which goes to the chain
    // below (or is raised, for the document's own chain).
    void Fail(int aIndex, const FAILURE& aFailure);
    void Report(int aIndex, const FAILURE& aFailure);
    [[noreturn]] void Raise(const FAILURE& aFailure) const;

    void PopTo(int aCount);

    // The earliest position whose text is still to be copied into the tree.
    int Pinned() const;

    // The position half way from aFrom to aTo.
    static int Halfway(int aFrom, int aTo) { return aFrom + (aTo - aFrom) / 2; }
    void Compact();

    void Assign(STRING& aPiece, int aBegin, int aEnd);

    // As Assign, for an innermost element's body: one that recurs refers to the pool's copy.
    void AssignBody(STRING& aBody, int aBegin, int aEnd);

    // The characters of the aLength units from aBegin: the text itself when it is wide, else
    // aBuffer (of at least aLength slots) filled with them.
    const wchar_t* Characters(int aBegin, int aLength, wchar_t* aBuffer) const;

    // The pool's copy of [aBegin, aEnd) (see PIECEPOOL::Find), or null.
    const STRING* Pooled(int aBegin, int aEnd, int aLimit = PIECEPOOL::kEntries, bool aRepeatedOnly = false) const;

    // The same for a piece that is likely to recur (a tag, the text between tags).
    const STRING* Recurring(int aBegin, int aEnd);

    // As Assign, for pieces that are likely to recur: they refer to the pool's copy.
    void AssignRecurring(STRING& aPiece, int aBegin, int aEnd);

    const int levels;
    const int bias;
    PIECEPOOL& pool;
    std::vector<NAME> names;
    // Whether folding leaves the first tag name as it is.
    bool firstNameFolded = true;
    const BYTETABLES& byteTables = ByteTables();

    const UNIT* units = nullptr;  // the text from position base on, ended by a NUL
    int base = 0;
    int length = 0;
    STORAGE<UNIT> held;  // the storage of units, when the scanner owns it
    STRING heldText;     // or the string, when it took over one that it reads as it is
    bool compacting = false;
    int nextCompaction = 0;

    // Pooled pieces found recently (RecentPieces.h).
    RECENTPIECES<UNIT> recent;

    // What the "<" being read starts (see Classify).
    std::vector<TAGKIND> kinds;
    bool exact = false;

    PARSE* root = nullptr;
    // The open chains, outermost first; entries past count are kept for reuse.
    std::vector<CHAIN> chains;
    int count = 0;
    int skipping = 0;  // chains in SKIPPING
};

extern template class PARSESCANNER<wchar_t>;
extern template class PARSESCANNER<unsigned char>;

}  // namespace DRAVIX
