// The character references of HTML cell text: decimal ("&#233;") and hexadecimal ("&#xE9;")
// numeric references, and the named references of Latin-1 ("&eacute;"), of the HTML special
// set ("&amp;", "&euro;", "&mdash;", "&ldquo;") and a few common typographic ones ("&hellip;",
// "&bull;", "&trade;"). Names are matched case-sensitively, as in HTML; every reference must end
// with ";".
//
// What stays as written: an unknown name, a malformed reference (no ";", no digits, a digit
// that does not belong), and a numeric reference to a code point no text can hold (0, a
// surrogate, a value above U+10FFFF). Numeric references to 0x80-0x9F stand for the
// windows-1252 characters of those bytes, as browsers read them.
//
// Free function without state; main thread only (see Object.h), like all framework text.
#pragma once

#include "tools/String.h"

namespace DRAVIX {

// aText with its character references decoded, in one pass from left to right: what a
// reference decodes to is never looked at again, so "&amp;lt;" gives "&lt;".
STRING DecodeCharacterReferences(const STRING& aText);

}  // namespace DRAVIX
