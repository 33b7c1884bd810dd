#include "dravix/document/PiecePool.h"

#include <cwchar>
#include <utility>

namespace DRAVIX {

const STRING* PIECEPOOL::Find(const wchar_t* aText, int aLength, int aLimit, bool aRepeatedOnly) {
    if (aLength <= 0 || aLength > kMaxLength) {
        return nullptr;
    }
    unsigned int hash = 2166136261u;
    for (int i = 0; i < aLength; ++i) {
        hash = (hash ^ static_cast<unsigned int>(aText[i])) * 16777619u;
    }
    for (unsigned int slot = hash & (kSlots - 1);; slot = (slot + 1) & (kSlots - 1)) {
        ENTRY& entry = entries[slot];
        if (entry.length == 0) {
            // At most half the slots are filled, so every search ends at an empty one.
            if (used >= aLimit) {
                return nullptr;
            }
            if (aRepeatedOnly) {
                // Only the hash is remembered: a text that shares it with an earlier one is
                // added at its first occurrence, which costs nothing but its room.
                unsigned int& last = seen[hash & (kSeenSlots - 1)];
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

PIECEPOOL& PiecePool() {
    static PIECEPOOL* pool = new PIECEPOOL();
    return *pool;
}

PIECEPOOL& HelperPiecePool() {
    static PIECEPOOL* pool = new PIECEPOOL();
    return *pool;
}

}  // namespace DRAVIX
