#include "dravix/document/ParseScanner.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "dravix/document/Parse.h"
#include "dravix/document/PiecePool.h"
#include "tools/CaseTable.h"
#include "tools/Charset.h"
#include "tools/Exception.h"

namespace DRAVIX {

namespace {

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

const BYTETABLES& ByteTables() {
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

[[noreturn]] void ThrowParseException(const SCANFAILURE& aFailure, const DYNARRAY<STRING>& aTags) {
    if (aFailure.nesting) {
        throw new PARSEEXCEPTION(STRING(L"Can't parse tables nested more than ") + PARSE::kMaxTableNesting + L" deep",
                                 aFailure.position);
    }
    throw new PARSEEXCEPTION(STRING(L"Can't find tag: ") + aTags[aFailure.level], aFailure.position);
}

} // namespace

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

    // The same at level 0 for a text whose characters the scanner takes over as they are.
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
        int nesting = 0;  // the tables this chain's range lies in
        bool inCell = false;  // a table chain in a cell body, which counts only if the body holds the exact name
        STATE state = SEEKSTART;
        int begin = 0;     // where the current element's leader begins; its failures are reported there
        int start = 0;     // its start tag
        int endTag = 0;    // just after the start tag's ">"
        int depth = 0;     // elements of this level open inside it, itself included
        int startEnd = 0;  // its end tag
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
            TAGKIND kind = NameAt<false>(aPosition + 1, level)           ? STARTTAG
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

    // Pooled pieces found recently, by their length and some of their units (see Recurring),
    // each with its units as they stand in the text, so that a piece is matched by comparing
    // units alone. Only pieces of at most kRecentUnits units are kept here.
    static const unsigned int kRecentPieces = 256;
    static const int kRecentUnits = 24;
    struct RECENT {
        const STRING* piece = nullptr;
        int length = 0;
        UNIT units[kRecentUnits];
    };
    RECENT recent[kRecentPieces];

    // What the "<" being read starts (see Classify).
    std::vector<TAGKIND> kinds;
    bool exact = false;

    PARSE* root = nullptr;
    // The open chains, outermost first; entries past count are kept for reuse.
    std::vector<CHAIN> chains;
    int count = 0;
    int skipping = 0;  // chains in SKIPPING
};

template <typename UNIT>
void PARSESCANNER<UNIT>::Run(PARSE* aRoot, int aLevel) {
    root = aRoot;
    Push(aLevel, 0, 0, false);
    int position = 0;
    int nextOpen = Find('<', 0);
    int nextClose = -1;
    for (;;) {
        // A ">" matters only to a chain waiting for one, so the text is searched for it only then.
        bool waiting = Waiting();
        if (waiting && nextClose < position) {
            nextClose = Find('>', position);
        }
        if (waiting && nextClose < nextOpen) {
            position = nextClose + 1;
            CloseBracket(nextClose);
        } else if (nextOpen < length) {
            position = nextOpen + 1;
            OpenBracket(nextOpen);
            nextOpen = Find('<', position);
        } else {
            break;
        }
    }
    // The document's chain ends with the text; a chain above it is inside one of its elements,
    // which then has no end, so its failure would give way to that element's own.
    PopTo(1);
    Finish(length);
}

template <typename UNIT>
bool PARSESCANNER<UNIT>::Waiting() const {
    // Below the top, chains only count tags inside their elements or pass up to a ">".
    STATE top = chains[static_cast<size_t>(count - 1)].state;
    return skipping > 0 || top == SEEKTAGCLOSE || top == SEEKENDCLOSE;
}

template <typename UNIT>
void PARSESCANNER<UNIT>::OpenBracket(int aPosition) {
    if (!Classify(aPosition)) {
        return;
    }
    // A chain that finishes or fails here removes those above it, so count is read each time.
    for (int i = 0; i < count; ++i) {
        CHAIN& chain = chains[static_cast<size_t>(i)];
        TAGKIND kind = kinds[static_cast<size_t>(chain.level)];
        if (chain.state == SEEKSTART) {
            if (kind == STARTTAG) {
                StartElement(i, aPosition);
            }
            continue;
        }
        if (chain.state == MATCHING && kind == STARTTAG) {
            ++chain.depth;
            // Tables nested in this one count against the limit before any of them is read, so
            // a document nested a hundred thousand deep fails at the first one too many.
            if (chain.level == 0 && chain.depth > PARSE::kMaxTableNesting + 1 - chain.nesting) {
                FAILURE failure;
                failure.nesting = true;
                failure.position = aPosition;
                Fail(i, failure);
                return;
            }
            chain.state = SKIPPING;
            ++skipping;
        } else if (chain.state == MATCHING && kind == ENDTAG) {
            if (--chain.depth == 0) {
                BodyEnded(i, aPosition);
                continue;
            }
            chain.state = SKIPPING;
            ++skipping;
        }
        if ((chain.state == MATCHING || chain.state == SKIPPING) && Innermost(chain)) {
            if (exact && chain.firstExact < 0) {
                chain.firstExact = aPosition;
            }
            if (!chain.nestedStarted && (exact || kinds[0] == STARTTAG)) {
                chain.nestedStarted = true;
                if (chain.nesting < PARSE::kMaxTableNesting) {
                    // The nested chain reads the body from its start; nothing before this
                    // position could have started a table.
                    Push(0, chain.nesting + 1, chain.endTag, true);
                }
            }
        }
    }
}

template <typename UNIT>
void PARSESCANNER<UNIT>::CloseBracket(int aPosition) {
    for (int i = 0; i < count; ++i) {
        CHAIN& chain = chains[static_cast<size_t>(i)];
        switch (chain.state) {
        case SKIPPING:
            chain.state = MATCHING;
            --skipping;
            break;
        case SEEKTAGCLOSE:
            TagClosed(i, aPosition);
            // The chain started for the body begins after this ">".
            return;
        case SEEKENDCLOSE:
            EndClosed(i, aPosition);
            return;
        default:
            break;
        }
    }
}

template <typename UNIT>
void PARSESCANNER<UNIT>::Push(int aLevel, int aNesting, int aBegin, bool aInCell) {
    if (static_cast<size_t>(count) == chains.size()) {
        chains.emplace_back();
    }
    CHAIN& chain = chains[static_cast<size_t>(count++)];
    chain.level = aLevel;
    chain.nesting = aNesting;
    chain.inCell = aInCell;
    chain.state = SEEKSTART;
    chain.begin = aBegin;
    chain.current = nullptr;
    chain.failure = FAILURE();
}

template <typename UNIT>
void PARSESCANNER<UNIT>::PopTo(int aCount) {
    while (count > aCount) {
        CHAIN& chain = chains[static_cast<size_t>(--count)];
        if (chain.state == SKIPPING) {
            --skipping;
        }
        chain.first = null;
        chain.nestedFirst = null;
    }
}

template <typename UNIT>
void PARSESCANNER<UNIT>::StartElement(int aIndex, int aPosition) {
    CHAIN& chain = chains[static_cast<size_t>(aIndex)];
    PARSE* element;
    if (aIndex == 0 && chain.current == nullptr) {
        element = root;
    } else {
        PTR<PARSE>& link = chain.current != nullptr ? chain.current->next
                           : chain.inCell           ? chain.first
                                                    : chains[static_cast<size_t>(aIndex - 1)].current->firstChild;
        link = new PARSE();
        element = link.GetPointer();
    }
    chain.current = element;
    AssignRecurring(element->leader, chain.begin, aPosition);
    chain.start = aPosition;
    chain.state = SEEKTAGCLOSE;
}

template <typename UNIT>
void PARSESCANNER<UNIT>::TagClosed(int aIndex, int aPosition) {
    CHAIN& chain = chains[static_cast<size_t>(aIndex)];
    AssignRecurring(chain.current->tag, chain.start, aPosition + 1);
    chain.endTag = aPosition + 1;
    chain.depth = 1;
    chain.state = MATCHING;
    chain.failure = FAILURE();
    chain.firstExact = -1;
    chain.nestedStarted = false;
    chain.nestedFailure = FAILURE();
    if (!Innermost(chain)) {
        Push(chain.level + 1, chain.nesting, chain.endTag, false);
    }
}

template <typename UNIT>
void PARSESCANNER<UNIT>::BodyEnded(int aIndex, int aPosition) {
    chains[static_cast<size_t>(aIndex)].startEnd = aPosition;
    // Whatever reads the body ends here: the chain above finishes (a chain above that one would
    // be inside an element of it that has not ended, so it would fail anyway).
    if (count > aIndex + 1) {
        PopTo(aIndex + 2);
        Finish(aPosition);
    }
    CHAIN& chain = chains[static_cast<size_t>(aIndex)];
    chain.state = SEEKENDCLOSE;
    if (!Innermost(chain)) {
        return;
    }
    if (chain.firstExact >= 0) {
        if (chain.nesting + 1 > PARSE::kMaxTableNesting) {
            chain.failure.nesting = true;
            chain.failure.position = chain.firstExact;
        } else if (chain.nestedFailure.Failed()) {
            chain.failure = chain.nestedFailure;
        } else {
            chain.current->firstChild = chain.nestedFirst;
        }
        chain.nestedFirst = null;
        return;
    }
    chain.nestedFirst = null;
    AssignBody(chain.current->body, chain.endTag, aPosition);
}

template <typename UNIT>
void PARSESCANNER<UNIT>::EndClosed(int aIndex, int aPosition) {
    CHAIN& chain = chains[static_cast<size_t>(aIndex)];
    AssignRecurring(chain.current->end, chain.startEnd, aPosition + 1);
    if (chain.failure.Failed()) {
        FAILURE failure = chain.failure;
        Fail(aIndex, failure);
        return;
    }
    chain.begin = aPosition + 1;
    chain.state = SEEKSTART;
    if (compacting && chain.begin >= nextCompaction) {
        Compact();
    }
}

template <typename UNIT>
void PARSESCANNER<UNIT>::Finish(int aEnd) {
    int index = count - 1;
    CHAIN& chain = chains[static_cast<size_t>(index)];
    if (chain.state != SEEKSTART || chain.current == nullptr) {
        FAILURE failure;
        failure.level = chain.level;
        failure.position = chain.begin;
        Fail(index, failure);
        return;
    }
    AssignRecurring(chain.current->trailer, chain.begin, aEnd);
    if (chain.inCell) {
        chains[static_cast<size_t>(index - 1)].nestedFirst = chain.first;
    }
    PopTo(index);
}

template <typename UNIT>
void PARSESCANNER<UNIT>::Fail(int aIndex, const FAILURE& aFailure) {
    PopTo(aIndex + 1);
    Report(aIndex, aFailure);
    PopTo(aIndex);
}

template <typename UNIT>
void PARSESCANNER<UNIT>::Report(int aIndex, const FAILURE& aFailure) {
    if (aIndex == 0) {
        Raise(aFailure);
    }
    // An element has one chain of children, so it is told at most once.
    CHAIN& below = chains[static_cast<size_t>(aIndex - 1)];
    if (chains[static_cast<size_t>(aIndex)].inCell) {
        below.nestedFailure = aFailure;
    } else {
        below.failure = aFailure;
    }
}

template <typename UNIT>
void PARSESCANNER<UNIT>::Raise(const FAILURE& aFailure) const {
    FAILURE raised = aFailure;
    raised.position += bias;
    throw raised;
}

template <typename UNIT>
int PARSESCANNER<UNIT>::Pinned() const {
    int pinned = length;
    for (int i = 0; i < count; ++i) {
        const CHAIN& chain = chains[static_cast<size_t>(i)];
        int position = length;
        switch (chain.state) {
        case SEEKSTART:
            position = chain.begin;
            break;
        case SEEKTAGCLOSE:
            position = chain.start;
            break;
        case MATCHING:
        case SKIPPING:
            // Only the innermost level copies its body; the others' bodies are their children.
            position = Innermost(chain) ? chain.endTag : length;
            break;
        case SEEKENDCLOSE:
            position = chain.startEnd;
            break;
        }
        pinned = position < pinned ? position : pinned;
    }
    return pinned;
}

template <typename UNIT>
void PARSESCANNER<UNIT>::Compact() {
    int pinned = Pinned();
    int kept = length - base;
    if (pinned < Halfway(base, length)) {
        // Something far back is still to be copied (a long cell); look again a little later.
        nextCompaction += kept / 8 + 1;
        return;
    }
    int rest = length - pinned;
    STORAGE<UNIT> smaller(static_cast<UNIT*>(AllocateStorage(sizeof(UNIT) * (static_cast<size_t>(rest) + 1))));
    std::copy(At(pinned), At(length) + 1, smaller.get());
    held = std::move(smaller);
    heldText.Reset();
    units = held.get();
    base = pinned;
    nextCompaction = Halfway(pinned, length);
}

template <typename UNIT>
void PARSESCANNER<UNIT>::Assign(STRING& aPiece, int aBegin, int aEnd) {
    aPiece.Reset();
    if (aEnd <= aBegin) {
        return;
    }
    // Reserving first gives the piece storage of exactly its size, where appending alone
    // would round it up to the growth policy; a tree holds millions of pieces, so that is
    // most of its memory.
    int pieceLength = aEnd - aBegin;
    aPiece.Reserve(pieceLength);
    Widen(At(aBegin), pieceLength, aPiece.GetBuffer());
    aPiece.SetLength(pieceLength);
}

template <typename UNIT>
void PARSESCANNER<UNIT>::AssignBody(STRING& aBody, int aBegin, int aEnd) {
    const STRING* shared = Pooled(aBegin, aEnd, PIECEPOOL::kBodyEntries, true);
    if (shared != nullptr) {
        aBody = *shared;
    } else {
        Assign(aBody, aBegin, aEnd);
    }
}

template <typename UNIT>
const wchar_t* PARSESCANNER<UNIT>::Characters(int aBegin, int aLength, wchar_t* aBuffer) const {
    if constexpr (std::is_same_v<UNIT, wchar_t>) {
        return At(aBegin);
    } else {
        Widen(At(aBegin), aLength, aBuffer);
        return aBuffer;
    }
}

template <typename UNIT>
const STRING* PARSESCANNER<UNIT>::Pooled(int aBegin, int aEnd, int aLimit, bool aRepeatedOnly) const {
    int pieceLength = aEnd - aBegin;
    if (pieceLength <= 0 || pieceLength > PIECEPOOL::kMaxLength) {
        return nullptr;
    }
    wchar_t buffer[PIECEPOOL::kMaxLength];
    return pool.Find(Characters(aBegin, pieceLength, buffer), pieceLength, aLimit, aRepeatedOnly);
}

template <typename UNIT>
const STRING* PARSESCANNER<UNIT>::Recurring(int aBegin, int aEnd) {
    int pieceLength = aEnd - aBegin;
    if (pieceLength <= 0 || pieceLength > kRecentUnits) {
        return Pooled(aBegin, aEnd);
    }
    // A pooled text is there for good and the pool gives it for every equal piece, so a piece
    // equal to one found recently is that one; most pieces are the same few tags. The slot
    // mixes the length with the second, the last but one and the last unit: tag names that
    // differ only in their last letter ("<td>" and "<tr>", "</td>" and "</tr>") alternate all
    // through a table, and must not take each other's slot.
    const UNIT* text = At(aBegin);
    unsigned int slot = (static_cast<unsigned int>(pieceLength) * 31u + static_cast<unsigned int>(text[1 % pieceLength]) * 7u +
                         static_cast<unsigned int>(text[pieceLength > 1 ? pieceLength - 2 : 0]) * 13u +
                         static_cast<unsigned int>(text[pieceLength - 1])) %
                        kRecentPieces;
    RECENT& entry = recent[slot];
    if (entry.length == pieceLength && std::equal(text, text + pieceLength, entry.units)) {
        return entry.piece;
    }
    const STRING* shared = Pooled(aBegin, aEnd);
    if (shared != nullptr) {
        entry.piece = shared;
        entry.length = pieceLength;
        std::copy(text, text + pieceLength, entry.units);
    }
    return shared;
}

template <typename UNIT>
void PARSESCANNER<UNIT>::AssignRecurring(STRING& aPiece, int aBegin, int aEnd) {
    const STRING* shared = Recurring(aBegin, aEnd);
    if (shared != nullptr) {
        aPiece = *shared;
    } else {
        Assign(aPiece, aBegin, aEnd);
    }
}

template <typename UNIT>
int PARSESCANNER<UNIT>::SplitPosition(const UNIT* aText, int aLength, int aTarget) {
    units = aText;
    base = 0;
    length = aLength;
    auto startTagAt = [this](int aPosition) { return NameAt<false>(aPosition + 1, 0); };
    int begin = 0;
    for (int elements = 0;; ++elements) {
        int start = Find('<', begin);
        while (start < length && !startTagAt(start)) {
            start = Find('<', start + 1);
        }
        if (start >= length) {
            return -1;
        }
        if (elements > 0 && begin >= aTarget) {
            return begin;
        }
        // The start tag's ">", then the level's tags up to the matching end tag, each passed up
        // to its ">", then the end tag's ">".
        int close = Find('>', start + 1);
        int from = close + 1;
        for (int depth = 1; depth > 0 && close < length;) {
            int open = Find('<', from);
            if (open >= length) {
                return -1;
            }
            bool startTag = startTagAt(open);
            if (!startTag && !(At(open)[1] == '/' && NameAt<false>(open + 2, 0))) {
                from = open + 1;
                continue;
            }
            depth += startTag ? 1 : -1;
            if (depth > PARSE::kMaxTableNesting + 1) {
                return -1;
            }
            close = Find('>', open + 1);
            from = close + 1;
        }
        if (close >= length) {
            return -1;
        }
        begin = close + 1;
    }
}

namespace {

// Texts shorter than this are parsed on one thread: starting a thread and walking level 0 first
// would cost more than the second thread saves.
const int kTwoThreadsFrom = 1 << 20;

// Whether the allocation hooks are the C library's, which may be called from any thread. A
// program's own hooks are only ever called from the main thread, as the thread rule promises.
bool HooksServeAnyThread() {
    return AllocateHook() == &std::malloc && ReleaseHook() == &std::free;
}

// Parses the windows-1252 bytes of a document, aLength of them followed by a NUL, at level 0
// into aRoot: on two threads when aLength is at least aTwoThreadsFrom and the document has a
// place where its level-0 elements divide, else on this one.
//
// The helper thread parses the elements after the place into a root of their own, with that
// place as its bias, while this thread parses those before it; then the two chains are joined.
// The helper builds elements that nothing else can reach until it is joined, takes its pieces
// from a pool of its own and throws its failure rather than an exception (see SCANFAILURE).
// The failure that counts is the first part's, since its elements come first in the
// level-by-level walk, and only without one the second part's.
void ParseBytes(PARSE* aRoot, STORAGE<unsigned char> aBytes, int aLength, const DYNARRAY<STRING>& aTags,
                int aTwoThreadsFrom) {
    PARSESCANNER<unsigned char> scanner(aTags, 0, PiecePool());
    // Read before the storage is handed on: the order of a call's arguments is unspecified.
    const unsigned char* units = aBytes.get();
    int split = -1;
    if (aLength >= aTwoThreadsFrom && aTags.GetSize() > 1 && HooksServeAnyThread()) {
        split = scanner.SplitPosition(units, aLength, aLength / 2);
    }
    if (split < 0) {
        scanner.Parse(aRoot, units, aLength, 0, std::move(aBytes));
        return;
    }
    int restLength = aLength - split;
    STORAGE<unsigned char> rest(static_cast<unsigned char*>(AllocateStorage(static_cast<size_t>(restLength) + 1)));
    std::memcpy(rest.get(), units + split, static_cast<size_t>(restLength) + 1);
    aBytes[static_cast<size_t>(split)] = 0;

    PTR<PARSE> restRoot;
    SCANFAILURE restFailure;
    std::exception_ptr restError;
    auto parseRest = [&] {
        try {
            restRoot = PARSESCANNER<unsigned char>::NewElement();
            PARSESCANNER<unsigned char> restScanner(aTags, split, HelperPiecePool());
            const unsigned char* restUnits = rest.get();
            restScanner.Parse(restRoot.GetPointer(), restUnits, restLength, 0, std::move(rest));
        } catch (const SCANFAILURE& aFailure) {
            restFailure = aFailure;
        } catch (...) {
            restError = std::current_exception();
        }
    };
    {
        // Joined when the block is left, also when the first part fails, so that nothing the
        // helper uses goes away under it.
        std::jthread helper;
        try {
            helper = std::jthread(parseRest);
        } catch (const std::system_error&) {
            // No thread to be had: the rest is parsed here, after the first part.
        }
        scanner.Parse(aRoot, units, split, 0, std::move(aBytes));
        if (!helper.joinable()) {
            parseRest();
        }
    }
    if (restError) {
        std::rethrow_exception(restError);
    }
    if (restFailure.Failed()) {
        throw restFailure;
    }
    aRoot->Last()->next = restRoot;
}

} // namespace

void ParseInto(PARSE* aRoot, const STRING& aText, const DYNARRAY<STRING>& aTags, int aLevel, int aBias) {
    PARSESCANNER<wchar_t> scanner(aTags, aBias, PiecePool());
    try {
        scanner.Parse(aRoot, aText.GetBuffer(), aText.Length(), aLevel, nullptr);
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

void ParseTakenInto(PARSE* aRoot, STRING&& aText, const DYNARRAY<STRING>& aTags, int aTwoThreadsFrom) {
    STRING text(std::move(aText));
    const wchar_t* characters = std::as_const(text).GetBuffer();
    int length = text.Length();
    STORAGE<unsigned char> bytes(static_cast<unsigned char*>(AllocateStorage(static_cast<size_t>(length) + 1)));
    try {
        if (EncodeWindows1252Exactly(characters, static_cast<size_t>(length), reinterpret_cast<char*>(bytes.get()))) {
            bytes[static_cast<size_t>(length)] = 0;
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

} // namespace DRAVIX
