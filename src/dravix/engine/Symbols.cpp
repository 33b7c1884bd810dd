/*
 * Recognises symbol names, keeps their values in a hash map keyed by the name's characters, and
 * expands "$name" references in a text. The name rule lives in NameLength: both IsName forms
 * compare against it, and Substitute measures the name after a "$" with it before asking Find for
 * the value. A value has to be Set before the Substitute that is to see it.
 */
#include "dravix/engine/Symbols.h"

namespace DRAVIX {

namespace {

bool IsLetter(wchar_t aCharacter) {
    return (aCharacter >= L'A' && aCharacter <= L'Z') || (aCharacter >= L'a' && aCharacter <= L'z');
}

bool IsNameCharacter(wchar_t aCharacter) {
    return IsLetter(aCharacter) || (aCharacter >= L'0' && aCharacter <= L'9') || aCharacter == L'_';
}

std::wstring Key(const STRING& aName) {
    return std::wstring(aName.GetBuffer(), static_cast<size_t>(aName.Length()));
}

}  // namespace

bool SYMBOLS::IsName(const wchar_t* aBegin, const wchar_t* aEnd) {
    // NameLength stops at the first character that cannot belong to a name, not at aEnd, so the
    // range "ab" inside "ab1" is refused: 3 is not 2.
    return aBegin < aEnd && NameLength(aBegin) == aEnd - aBegin;
}

bool SYMBOLS::IsName(const STRING& aText) {
    return IsName(aText.GetBuffer(), aText.GetBuffer() + aText.Length());
}

int SYMBOLS::NameLength(const wchar_t* aText) {
    if (!IsLetter(aText[0])) return 0;
    int length = 1;
    while (IsNameCharacter(aText[length])) ++length;
    return length;
}

void SYMBOLS::Set(const STRING& aName, const STRING& aValue) {
    values[Key(aName)] = aValue;
}

const STRING* SYMBOLS::Find(const STRING& aName) const {
    auto found = values.find(Key(aName));
    return found == values.end() ? nullptr : &found->second;
}

bool SYMBOLS::Substitute(const STRING& aText, STRING& aReplaced, STRING& aShown) const {
    aReplaced.Reset();
    aShown.Reset();
    bool replaced = false;
    const wchar_t* text = aText.GetBuffer();
    const int length = aText.Length();
    int copied = 0;
    for (int at = 0; at < length; ++at) {
        if (text[at] != L'$') continue;
        const int nameLength = NameLength(text + at + 1);
        if (nameLength == 0) continue;
        STRING name;
        name.Append(text + at + 1, nameLength);
        const STRING* value = Find(name);
        if (value == nullptr) continue;
        aReplaced.Append(text + copied, at - copied);
        aShown.Append(text + copied, at - copied);
        aReplaced += *value;
        aShown += STRING(L"$") + name + L"->[" + *value + L"]";
        // With x set to 7, "a$x!" has its "$" at 1; at moves to 2 and copied to 3, the tail adds
        // "!", and the results are "a7!" and "a$x->[7]!". The inserted value is not scanned again.
        at += nameLength;
        copied = at + 1;
        replaced = true;
    }
    aReplaced.Append(text + copied, length - copied);
    aShown.Append(text + copied, length - copied);
    return replaced;
}

STRING SYMBOLS::StoredText(const STRING& aName, const STRING& aValue) {
    return STRING(L"$") + aName + L"<-[" + aValue + L"]";
}

}  // namespace DRAVIX
