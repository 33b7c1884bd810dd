// The state machine of the scanner (TableScanner.h): the chains of the levels, the events of each
// "<" and ">", and the pieces it copies into the tree.
#include "dravix/document/TableScanner.h"

namespace DRAVIX {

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
            case SEEKENDCLOSE: EndClosed(i, aPosition); return;
            default: break;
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
    if (aIndex == 0) {
        // A document has few tables, and their start tags often differ from table to table (an id,
        // the source line a Markdown page writes there): shared at their first sight, they would
        // fill the pool, and leave no room for the tags that marking makes of every cell.
        const STRING* shared = Pooled(chain.start, aPosition + 1, PIECEPOOL::kEntries, true);
        if (shared != nullptr) {
            chain.current->tag = *shared;
        } else {
            Assign(chain.current->tag, chain.start, aPosition + 1);
        }
    } else {
        AssignRecurring(chain.current->tag, chain.start, aPosition + 1);
    }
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
            case SEEKSTART: position = chain.begin; break;
            case SEEKTAGCLOSE: position = chain.start; break;
            case MATCHING:
            case SKIPPING:
                // Only the innermost level copies its body; the others' bodies are their children.
                position = Innermost(chain) ? chain.endTag : length;
                break;
            case SEEKENDCLOSE: position = chain.startEnd; break;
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
    if (pieceLength <= 0 || pieceLength > RECENTPIECES<UNIT>::kLongest) {
        return Pooled(aBegin, aEnd);
    }
    const UNIT* text = At(aBegin);
    if (const STRING* known = recent.Find(text, pieceLength)) {
        return known;
    }
    const STRING* shared = Pooled(aBegin, aEnd);
    if (shared != nullptr) {
        recent.Remember(text, pieceLength, shared);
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

template class PARSESCANNER<wchar_t>;
template class PARSESCANNER<unsigned char>;

}  // namespace DRAVIX
