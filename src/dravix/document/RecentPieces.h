// RECENTPIECES<UNIT>: the pieces of a document (tags, the text between tags) that the scanner found
// in the piece pool recently, so that the next equal piece is matched by comparing its units alone,
// without widening it and looking it up in the pool. A pooled text is there for good and the pool
// gives it for every equal piece, so a piece equal to one found recently is that one; most pieces
// of a document are the same few tags.
//
// Each slot holds one piece of at most kLongest units, with its units as they stand in the text.
// The slot of a piece mixes its length with its second, last but one and last units: tag names
// that differ only in their last letter ("<td>" and "<tr>", "</td>" and "</tr>") alternate all
// through a table, and must not take each other's slot.
//
// Ownership: holds pointers into the piece pool, which outlives it. Copying copies the slots. One
// thread at a time, the scanner's.
#pragma once

#include <algorithm>

#include "tools/String.h"

namespace DRAVIX {

template <typename UNIT>
class RECENTPIECES {
public:
    static const int kLongest = 24;

    // The pooled piece equal to the aLength units at aText, when it is in its slot; else null.
    // REQUIRES: 0 < aLength <= kLongest.
    const STRING* Find(const UNIT* aText, int aLength) const {
        const SLOT& slot = slots[SlotOf(aText, aLength)];
        return slot.length == aLength && std::equal(aText, aText + aLength, slot.units) ? slot.piece : nullptr;
    }

    // Puts aPiece, the pooled copy of the aLength units at aText, in their slot.
    // REQUIRES: 0 < aLength <= kLongest.
    void Remember(const UNIT* aText, int aLength, const STRING* aPiece) {
        SLOT& slot = slots[SlotOf(aText, aLength)];
        slot.piece = aPiece;
        slot.length = aLength;
        std::copy(aText, aText + aLength, slot.units);
    }

private:
    static const unsigned int kSlots = 256;

    struct SLOT {
        const STRING* piece = nullptr;
        int length = 0;
        UNIT units[kLongest];
    };

    static unsigned int SlotOf(const UNIT* aText, int aLength) {
        return (static_cast<unsigned int>(aLength) * 31u + static_cast<unsigned int>(aText[1 % aLength]) * 7u +
                static_cast<unsigned int>(aText[aLength > 1 ? aLength - 2 : 0]) * 13u +
                static_cast<unsigned int>(aText[aLength - 1])) %
               kSlots;
    }

    SLOT slots[kSlots];
};

}  // namespace DRAVIX
