#include "dravix/Parse.h"

#include <cstdint>
#include <cwchar>
#include <utility>
#include <vector>

#include "dravix/CharacterReferences.h"
#include "tools/CaseTable.h"
#include "tools/Exception.h"
#include "tools/FileWriter.h"
#include "tools/Regex.h"

namespace DRAVIX {

namespace {

// Tags are matched as if the text were mapped with ToLowerCase: the mapping keeps
// every position, so comparing mapped characters one by one finds the same places
// without building a lower-case copy of the document.
inline wchar_t Fold(wchar_t aCharacter) {
    if (aCharacter < 128) {
        return aCharacter >= L'A' && aCharacter <= L'Z' ? static_cast<wchar_t>(aCharacter + 32) : aCharacter;
    }
    return ToLowerChar(aCharacter);
}

// The pieces that recur all through a document (the start and end tags of rows and cells,
// the line breaks and indentation between them, the tag a marked cell gets) are kept once for
// the whole program, and every element that holds one refers to that copy. A table of a
// million rows would otherwise store "</td>" millions of times. The pool is bounded: once it
// is full, further pieces are copied as before. It is never released, because the strings
// that refer to it may live until the program ends.
class PIECEPOOL {
public:
    // Longest piece worth sharing; longer ones are rarely repeated exactly.
    static const int MAXLENGTH = 64;

    // Cell bodies are shared too ("true", "42", a column's repeated value), but they may fill
    // only part of the pool, so that tags seen later still find room, and a body is added only
    // when it is met a second time: the many bodies that occur once (counters, names) would
    // otherwise fill the pool before a repeated one is met.
    static const int BODYENTRIES = 1024;
    static const int ENTRIES = 2048;

    // The shared copy of aText[0, aLength), added while fewer than aLimit pieces are kept
    // (and, when aRepeatedOnly, only if the same text was asked for before); null when the
    // piece is too long or was not added. Copies of it share its text.
    const STRING* Find(const wchar_t* aText, int aLength, int aLimit = ENTRIES, bool aRepeatedOnly = false) {
        if (aLength <= 0 || aLength > MAXLENGTH) {
            return nullptr;
        }
        unsigned int hash = 2166136261u;
        for (int i = 0; i < aLength; ++i) {
            hash = (hash ^ static_cast<unsigned int>(aText[i])) * 16777619u;
        }
        for (unsigned int slot = hash & (SLOTS - 1);; slot = (slot + 1) & (SLOTS - 1)) {
            ENTRY& entry = entries[slot];
            if (entry.length == 0) {
                // At most half the slots are filled, so every search ends at an empty one.
                if (used >= aLimit) {
                    return nullptr;
                }
                if (aRepeatedOnly) {
                    // Only the hash is remembered: a text that shares it with an earlier one
                    // is added at its first occurrence, which costs nothing but its room.
                    unsigned int& last = seen[hash & (SEENSLOTS - 1)];
                    if (last != hash) {
                        last = hash;
                        return nullptr;
                    }
                }
                entry.text.Reserve(aLength);
                entry.text.Append(aText, aLength);
                entry.text.MakePermanent();
                entry.length = aLength;
                entry.hash = hash;
                ++used;
                return &entry.text;
            }
            if (entry.hash == hash && entry.length == aLength &&
                wmemcmp(std::as_const(entry.text).GetBuffer(), aText, static_cast<size_t>(aLength)) == 0) {
                return &entry.text;
            }
        }
    }

private:
    static const unsigned int SLOTS = 2 * ENTRIES;
    static const unsigned int SEENSLOTS = 4096;

    struct ENTRY {
        STRING text;
        int length = 0;
        unsigned int hash = 0;
    };

    ENTRY entries[SLOTS];
    int used = 0;
    unsigned int seen[SEENSLOTS] = {};
};

PIECEPOOL& Pool() {
    // Created on first use and never destroyed, so that strings released during static
    // destruction still refer to valid text.
    static PIECEPOOL* pool = new PIECEPOOL();
    return *pool;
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
// Positions are offsets into the whole text. A text the parser has taken over is held from the
// earliest position still to be copied on: once half of what it holds lies behind that, the rest
// is copied into a new string and the old one is released, so a large document is not held twice,
// as text and as tree, at the end of its parse. The text of a caller is read in place.
class PARSESCANNER {
public:
    PARSESCANNER(const DYNARRAY<STRING>& aTags, int aBias)
        : tags(aTags), levels(aTags.GetSize()), bias(aBias), kinds(static_cast<size_t>(levels), NOTAG) {
        for (int level = 0; level < levels; ++level) {
            names.push_back(NAME{aTags[level].GetBuffer(), aTags[level].Length()});
        }
    }

    // Parses aText at aLevel into aRoot and the elements linked to it.
    // REQUIRES: 0 <= aLevel < the number of tags; no tag name holds "<".
    void Parse(PARSE* aRoot, const STRING& aText, int aLevel) {
        characters = aText.GetBuffer();
        length = aText.Length();
        Run(aRoot, aLevel);
    }

    // The same for a text the scanner takes over and may release as it goes.
    void Parse(PARSE* aRoot, STRING&& aText, int aLevel) {
        held = std::move(aText);
        characters = std::as_const(held).GetBuffer();
        length = held.Length();
        // Permanent text is never released, so copying its rest would only add memory.
        compacting = !held.IsPermanent();
        nextCompaction = length / 2;
        Run(aRoot, aLevel);
    }

private:
    enum STATE {
        SEEKSTART,     // looking for the start tag of the next element
        SEEKTAGCLOSE,  // looking for the ">" of its start tag
        MATCHING,      // looking for a start or end tag of the level inside the element
        SKIPPING,      // looking for the ">" of the last tag counted
        SEEKENDCLOSE   // looking for the ">" of the element's end tag
    };

    // A failure of the parse, raised once nothing before it in the level-by-level walk can fail.
    struct FAILURE {
        int level = -1;        // the level whose tag was not found
        bool nesting = false;  // a table nested too deep, rather than a missing tag
        int position = 0;      // where in the text (the bias is added when raised)
        bool Failed() const { return level >= 0 || nesting; }
    };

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

    const wchar_t* At(int aPosition) const { return characters + (aPosition - base); }

    // First position at or after aFrom holding aCharacter, or the length of the text. Tags
    // are mostly a few characters apart, where a plain look at each beats a library call.
    int Find(wchar_t aCharacter, int aFrom) const {
        const wchar_t* text = At(aFrom);
        int left = length - aFrom;
        int near = left < 16 ? left : 16;
        for (int k = 0; k < near; ++k) {
            if (text[k] == aCharacter) {
                return aFrom + k;
            }
        }
        if (left <= near) {
            return length;
        }
        const wchar_t* found = wmemchr(text + near, aCharacter, static_cast<size_t>(left - near));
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
    bool NameAt(int aPosition, int aLevel, bool aExact) const {
        const wchar_t* text = At(aPosition);
        const NAME& name = names[static_cast<size_t>(aLevel)];
        for (int k = 0; k < name.length; ++k) {
            if ((aExact ? text[k] : Fold(text[k])) != name.text[k]) {
                return false;
            }
        }
        return true;
    }

    // Reads what the "<" at aPosition starts at every level into kinds, and whether "<" + the
    // first tag name, exactly as written, begins there into exact. A position that could be read
    // as both a start and an end tag of a level is a start tag.
    void Classify(int aPosition) {
        bool slash = At(aPosition)[1] == L'/';
        for (int level = 0; level < levels; ++level) {
            kinds[static_cast<size_t>(level)] = NameAt(aPosition + 1, level, false)           ? STARTTAG
                                                : slash && NameAt(aPosition + 2, level, false) ? ENDTAG
                                                                                                : NOTAG;
        }
        exact = NameAt(aPosition + 1, 0, true);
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
    void Compact();

    void Assign(STRING& aPiece, int aBegin, int aEnd);

    // As Assign, for pieces that are likely to recur: they refer to the pool's copy.
    void AssignRecurring(STRING& aPiece, int aBegin, int aEnd);

    const DYNARRAY<STRING>& tags;
    const int levels;
    const int bias;
    std::vector<NAME> names;

    const wchar_t* characters = nullptr;  // the text from position base on, ended by a NUL
    int base = 0;
    int length = 0;
    STRING held;  // the text, when the scanner has taken it over
    bool compacting = false;
    int nextCompaction = 0;

    // What the "<" being read starts (see Classify).
    std::vector<TAGKIND> kinds;
    bool exact = false;

    PARSE* root = nullptr;
    // The open chains, outermost first; entries past count are kept for reuse.
    std::vector<CHAIN> chains;
    int count = 0;
};

void PARSESCANNER::Run(PARSE* aRoot, int aLevel) {
    root = aRoot;
    Push(aLevel, 0, 0, false);
    int position = 0;
    int nextOpen = Find(L'<', 0);
    int nextClose = -1;
    for (;;) {
        // A ">" matters only to a chain waiting for one, so the text is searched for it only then.
        bool waiting = Waiting();
        if (waiting && nextClose < position) {
            nextClose = Find(L'>', position);
        }
        if (waiting && nextClose < nextOpen) {
            position = nextClose + 1;
            CloseBracket(nextClose);
        } else if (nextOpen < length) {
            position = nextOpen + 1;
            OpenBracket(nextOpen);
            nextOpen = Find(L'<', position);
        } else {
            break;
        }
    }
    // The document's chain ends with the text; a chain above it is inside one of its elements,
    // which then has no end, so its failure would give way to that element's own.
    PopTo(1);
    Finish(length);
}

bool PARSESCANNER::Waiting() const {
    const CHAIN& top = chains[static_cast<size_t>(count - 1)];
    if (top.state == SEEKTAGCLOSE || top.state == SEEKENDCLOSE || top.state == SKIPPING) {
        return true;
    }
    // Only the top chain looks for anything but a tag inside its element.
    for (int i = 0; i + 1 < count; ++i) {
        if (chains[static_cast<size_t>(i)].state == SKIPPING) {
            return true;
        }
    }
    return false;
}

void PARSESCANNER::OpenBracket(int aPosition) {
    Classify(aPosition);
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
            if (chain.level == 0 && chain.depth > PARSE::MAXTABLENESTING + 1 - chain.nesting) {
                FAILURE failure;
                failure.nesting = true;
                failure.position = aPosition;
                Fail(i, failure);
                return;
            }
            chain.state = SKIPPING;
        } else if (chain.state == MATCHING && kind == ENDTAG) {
            if (--chain.depth == 0) {
                BodyEnded(i, aPosition);
                continue;
            }
            chain.state = SKIPPING;
        }
        if ((chain.state == MATCHING || chain.state == SKIPPING) && Innermost(chain)) {
            if (exact && chain.firstExact < 0) {
                chain.firstExact = aPosition;
            }
            if (!chain.nestedStarted && (exact || kinds[0] == STARTTAG)) {
                chain.nestedStarted = true;
                if (chain.nesting < PARSE::MAXTABLENESTING) {
                    // The nested chain reads the body from its start; nothing before this
                    // position could have started a table.
                    Push(0, chain.nesting + 1, chain.endTag, true);
                }
            }
        }
    }
}

void PARSESCANNER::CloseBracket(int aPosition) {
    for (int i = 0; i < count; ++i) {
        CHAIN& chain = chains[static_cast<size_t>(i)];
        switch (chain.state) {
        case SKIPPING:
            chain.state = MATCHING;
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

void PARSESCANNER::Push(int aLevel, int aNesting, int aBegin, bool aInCell) {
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

void PARSESCANNER::PopTo(int aCount) {
    while (count > aCount) {
        CHAIN& chain = chains[static_cast<size_t>(--count)];
        chain.first = null;
        chain.nestedFirst = null;
    }
}

void PARSESCANNER::StartElement(int aIndex, int aPosition) {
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

void PARSESCANNER::TagClosed(int aIndex, int aPosition) {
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

void PARSESCANNER::BodyEnded(int aIndex, int aPosition) {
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
        if (chain.nesting + 1 > PARSE::MAXTABLENESTING) {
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
    int endTag = chain.endTag;
    const STRING* shared = Pool().Find(At(endTag), aPosition - endTag, PIECEPOOL::BODYENTRIES, true);
    if (shared != nullptr) {
        chain.current->body = *shared;
    } else {
        Assign(chain.current->body, endTag, aPosition);
    }
}

void PARSESCANNER::EndClosed(int aIndex, int aPosition) {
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

void PARSESCANNER::Finish(int aEnd) {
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

void PARSESCANNER::Fail(int aIndex, const FAILURE& aFailure) {
    PopTo(aIndex + 1);
    Report(aIndex, aFailure);
    PopTo(aIndex);
}

void PARSESCANNER::Report(int aIndex, const FAILURE& aFailure) {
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

void PARSESCANNER::Raise(const FAILURE& aFailure) const {
    if (aFailure.nesting) {
        throw new PARSEEXCEPTION(STRING(L"Can't parse tables nested more than ") + PARSE::MAXTABLENESTING + L" deep",
                                 bias + aFailure.position);
    }
    throw new PARSEEXCEPTION(STRING(L"Can't find tag: ") + tags[aFailure.level], bias + aFailure.position);
}

int PARSESCANNER::Pinned() const {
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

void PARSESCANNER::Compact() {
    int pinned = Pinned();
    int kept = length - base;
    if (2 * static_cast<long long>(pinned - base) < kept) {
        // Something far back is still to be copied (a long cell); look again a little later.
        nextCompaction += kept / 8;
        return;
    }
    STRING rest;
    rest.Reserve(length - pinned);
    rest.Append(At(pinned), length - pinned);
    held = std::move(rest);
    characters = std::as_const(held).GetBuffer();
    base = pinned;
    nextCompaction = pinned + (length - pinned) / 2;
}

void PARSESCANNER::Assign(STRING& aPiece, int aBegin, int aEnd) {
    if (aEnd <= aBegin) {
        aPiece.Reset();
        return;
    }
    // Reserving first gives the piece storage of exactly its size, where appending alone
    // would round it up to the growth policy; a tree holds millions of pieces, so that is
    // most of its memory.
    int pieceLength = aEnd - aBegin;
    aPiece.Reset();
    aPiece.Reserve(pieceLength);
    aPiece.Append(At(aBegin), pieceLength);
}

void PARSESCANNER::AssignRecurring(STRING& aPiece, int aBegin, int aEnd) {
    const STRING* shared = aEnd > aBegin ? Pool().Find(At(aBegin), aEnd - aBegin) : nullptr;
    if (shared != nullptr) {
        aPiece = *shared;
    } else {
        Assign(aPiece, aBegin, aEnd);
    }
}
namespace {

const wchar_t* const kFootnoteFolder = L"Reports/";
const int kFootnoteLimit = 25;
int gFootnoteCount = 0;

} // namespace

PARSE::PARSE(const STRING& aText, const DYNARRAY<STRING>& aTags) : PARSE(aText, aTags, 0, 0) {}

PARSE::PARSE(const STRING& aText, const DYNARRAY<STRING>& aTags, int aLevel, int aOffset) {
    if (aLevel < 0 || aLevel >= aTags.GetSize()) {
        // Reads the missing tag entry the way the list itself reports a bad index.
        (void)aTags[aLevel];
    }
    PARSESCANNER scanner(aTags, aOffset);
    scanner.Parse(this, aText, aLevel);
}

PARSE::PARSE(STRING&& aText, const DYNARRAY<STRING>& aTags) {
    STRING text(std::move(aText));
    if (aTags.GetSize() == 0) {
        (void)aTags[0];
    }
    PARSESCANNER scanner(aTags, 0);
    scanner.Parse(this, std::move(text), 0);
}

PARSE::PARSE(const STRING& aTag, const STRING& aBody, const PTR<PARSE>& aFirstChild, const PTR<PARSE>& aNext)
    : leader(L"\n"),
      tag(STRING(L"<") + aTag + L">"),
      body(aBody),
      end(STRING(L"</") + aTag + L">"),
      next(aNext),
      firstChild(aFirstChild) {}

PARSE::~PARSE() {
    // Releasing next and firstChild through their own destructors would recurse once
    // per sibling, which a table of a million rows turns into a stack overflow. The
    // elements this one alone holds are therefore taken over and released from a list.
    if (next == null && firstChild == null) {
        return;
    }
    std::vector<PARSE*> pending;
    auto takeOver = [&pending](PTR<PARSE>& aLink) {
        PARSE* element = aLink.GetPointer();
        if (element != nullptr && element->GetReferenceCount() == 1) {
            element->AddReference();
            aLink = null;
            pending.push_back(element);
        }
    };
    takeOver(next);
    takeOver(firstChild);
    while (!pending.empty()) {
        PARSE* element = pending.back();
        pending.pop_back();
        takeOver(element->next);
        takeOver(element->firstChild);
        element->RemoveReference(true);
    }
}

namespace {

// The shared results of recent insertions into shared tags. Marking a column inserts the same
// colour into the same tag cell after cell; when both texts are permanent their addresses stand
// for their content, so the result is found again without building and looking up the tag.
struct MARKEDTAG {
    const wchar_t* tag = nullptr;
    const wchar_t* text = nullptr;
    const STRING* result = nullptr;
};

MARKEDTAG& MarkedTag(const wchar_t* aTag, const wchar_t* aText) {
    static MARKEDTAG entries[64];
    uintptr_t key = reinterpret_cast<uintptr_t>(aTag) ^ (reinterpret_cast<uintptr_t>(aText) >> 4);
    return entries[(key ^ (key >> 6) ^ (key >> 12)) & 63];
}

} // namespace

void PARSE::InsertIntoTag(const STRING& aText) {
    const STRING& current = tag;
    MARKEDTAG* memo = nullptr;
    if (current.IsPermanent() && aText.IsPermanent()) {
        memo = &MarkedTag(current.GetBuffer(), aText.GetBuffer());
        if (memo->tag == current.GetBuffer() && memo->text == aText.GetBuffer()) {
            tag = *memo->result;
            return;
        }
    }
    int tagLength = current.Length();
    int textLength = aText.Length();
    if (tagLength < 1 || tagLength + textLength > PIECEPOOL::MAXLENGTH) {
        tag = tag.Substring(0, tagLength - 1) + aText + L">";
        return;
    }
    // A short tag is built on the stack. Marking gives whole columns of cells the same tag,
    // so it is shared like a parsed one.
    wchar_t marked[PIECEPOOL::MAXLENGTH + 1];
    int length = tagLength + textLength;
    wmemcpy(marked, current.GetBuffer(), static_cast<size_t>(tagLength - 1));
    wmemcpy(marked + tagLength - 1, aText.GetBuffer(), static_cast<size_t>(textLength));
    marked[length - 1] = L'>';
    marked[length] = L'\0';
    const STRING* shared = Pool().Find(marked, length);
    if (shared == nullptr) {
        tag = marked;
        return;
    }
    if (memo != nullptr) {
        *memo = MARKEDTAG{current.GetBuffer(), aText.GetBuffer(), shared};
    }
    tag = *shared;
}

void PARSE::AppendToBody(const STRING& aText) {
    body += aText;
}

int PARSE::Size() {
    int size = 1;
    for (PARSE* element = next.GetPointer(); element != nullptr; element = element->next.GetPointer()) {
        ++size;
    }
    return size;
}

VALUE<PARSE> PARSE::Last() {
    PARSE* element = this;
    while (element->next != null) {
        element = element->next.GetPointer();
    }
    return VALUE<PARSE>(element);
}

VALUE<PARSE> PARSE::Leaf() {
    PARSE* element = this;
    while (element->firstChild != null) {
        element = element->firstChild.GetPointer();
    }
    return VALUE<PARSE>(element);
}

VALUE<PARSE> PARSE::GetAt(int aI) {
    if (aI < 0) {
        return Last();
    }
    PARSE* element = this;
    for (int i = aI; i > 0 && element->next != null; --i) {
        element = element->next.GetPointer();
    }
    return VALUE<PARSE>(element);
}

VALUE<PARSE> PARSE::GetAt(int aI, int aJ) {
    return GetAt(aI)->firstChild->GetAt(aJ);
}

VALUE<PARSE> PARSE::GetAt(int aI, int aJ, int aK) {
    return GetAt(aI, aJ)->firstChild->GetAt(aK);
}

STRING PARSE::GetText() {
    return HtmlToText(body);
}

void PARSE::Print(WRITER& aWriter) {
    // Elements whose children are being printed; their end tag and what follows it
    // are still to come. Only nesting grows this list, siblings are walked in place.
    std::vector<PARSE*> open;
    // Each piece is written as it is; a piece never holds a NUL, so this is the text that
    // formatting it with "%s" would give, without going through the formatter.
    PARSE* element = this;
    for (;;) {
        aWriter.Write(element->leader);
        aWriter.Write(element->tag);
        if (element->firstChild != null) {
            open.push_back(element);
            element = element->firstChild.GetPointer();
            continue;
        }
        aWriter.Write(element->body);
        for (;;) {
            aWriter.Write(element->end);
            if (element->next != null) {
                element = element->next.GetPointer();
                break;
            }
            aWriter.Write(element->trailer);
            if (open.empty()) {
                return;
            }
            element = open.back();
            open.pop_back();
        }
    }
}

STRING PARSE::Footnote() {
    if (gFootnoteCount >= kFootnoteLimit) {
        return STRING(L"[-]");
    }
    ++gFootnoteCount;
    STRING html = STRING(L"footnotes/") + gFootnoteCount + L".html";
    FILEWRITER* writer = nullptr;
    try {
        writer = new FILEWRITER(STRING(kFootnoteFolder) + html, true);
        if (writer == nullptr) {
            throw new IOEXCEPTION(L"Create Footnote file operation failed");
        }
        Print(*writer);
        writer->Close();
        delete writer;
    } catch (IOEXCEPTION* e) {
        delete e;
        delete writer;
        return STRING(L"[!]");
    } catch (...) {
        delete writer;
        throw;
    }
    return STRING(L"<a href=/fit/Release/Reports/") + html + L"> [" + gFootnoteCount + L"]</a>";
}

bool PARSE::IsEqual(const OBJECT&) {
    throw new EXCEPTION(L"PARSE::IsEqual not yet implemented");
}

// Whether HtmlToText would return aText unchanged: no markup or entity, no white space other
// than single blanks between other characters, nothing that Trim removes at either end, and
// none of the characters that the last steps replace. Most cells of a large table hold such
// plain text, and the general path builds a score of temporary strings for each.
static bool IsPlainCellText(const STRING& aText) {
    const wchar_t* text = aText.GetBuffer();
    int length = aText.Length();
    if (length == 0) {
        return true;
    }
    auto isTrimmed = [](wchar_t c) {
        return c == 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 ||
               c == 0x3000;
    };
    if (isTrimmed(text[0]) || isTrimmed(text[length - 1])) {
        return false;
    }
    for (int i = 0; i < length; ++i) {
        wchar_t c = text[i];
        if (c == L'<' || c == L'&' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' ||
            c == L'\r' || c == 0xA0 || c == 0x201C || c == 0x201D || c == 0x2018 || c == 0x2019) {
            return false;
        }
        if (c == L' ' && text[i + 1] == L' ') {
            return false;
        }
    }
    return true;
}

STRING PARSE::HtmlToText(const STRING& aText) {
    if (IsPlainCellText(aText)) {
        return aText;
    }
    STRING text = NormaliseBreakTags(aText);
    text = NormaliseParagraphBoundaries(text);

    // Tags other than the normalised line breaks are removed.
    for (int i = 0;;) {
        int open = text.IndexOf(L'<', i);
        if (open < 0) {
            break;
        }
        int close = text.IndexOf(L'>', open);
        if (close < 0) {
            break;
        }
        STRING element = text.Substring(open, close + 1);
        if (element.IsEqual(L"<br />")) {
            i = open + 1;
        } else {
            text = text.Substring(0, open) + text.Substring(close + 1);
            i = open;
        }
    }

    text = CondenseWhiteSpaceRuns(text);
    text = text.Replace(static_cast<wchar_t>(0x00A0), L' ');
    text = ReplaceAll(text, STRING(L"&nbsp;"), STRING(L" "));
    text = text.Trim();

    text = ReplaceAll(text, STRING(L"<br />"), STRING(L"\n"));
    text = ReplaceAll(text, STRING(L"&lt;"), STRING(L"<"));
    text = ReplaceAll(text, STRING(L"&gt;"), STRING(L">"));
    text = ReplaceAll(text, STRING(L"&nbsp;"), STRING(L" "));
    text = ReplaceAll(text, STRING(L"&quot;"), STRING(L"\""));
    text = text.Replace(static_cast<wchar_t>(0x201C), L'"');
    text = text.Replace(static_cast<wchar_t>(0x201D), L'"');
    text = text.Replace(static_cast<wchar_t>(0x2018), L'\'');
    text = text.Replace(static_cast<wchar_t>(0x2019), L'\'');
    // "&amp;" and every other character reference, in one pass, last: the quotes folded above
    // touch none of "&amp;", so folding them first changes nothing that it gives, and a
    // reference then yields exactly the character it names ("&ldquo;" a typographic quote,
    // "&#160;" a no-break space); what "&amp;" gives is never decoded again ("&amp;lt;" stays
    // "&lt;").
    return DecodeCharacterReferences(text);
}

PARSE::PARSE() {}

} // namespace DRAVIX
