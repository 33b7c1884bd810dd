// FindText: the one substring search of wide text, for STRING and for whoever searches a
// buffer of characters that is not a STRING (the file runner's comment stripping). Linear in the
// text whatever it holds. Stateless; any thread.
#pragma once

namespace DRAVIX {

// The first offset at which the aNeedleLength characters of aNeedle stand in the aLength
// characters of aHaystack, or -1 (also for an empty needle or one longer than the text). NUL
// characters are compared like any other.
int FindText(const wchar_t* aHaystack, int aLength, const wchar_t* aNeedle, int aNeedleLength);

}  // namespace DRAVIX
