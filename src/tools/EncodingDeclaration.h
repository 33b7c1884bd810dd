// How a document says what it is written in: a UTF-8 byte-order mark at its very start, or a
// meta element within its first 1024 bytes, either
//     <meta charset="utf-8">
//     <meta http-equiv="Content-Type" content="text/html; charset=utf-8">
// Tag and attribute names, the http-equiv value and the charset label are matched in any letter
// case; quotes around values are optional; "utf8" is taken for "utf-8". The first meta element
// that names a charset decides, and a meta element counts only when it ends (its ">") within the
// first 1024 bytes; comments are skipped. A document that declares another charset, or none, is
// windows-1252, the byte-transparent reading every document had before UTF-8 was understood.
//
// Free functions without state; safe from any thread.
#pragma once

#include <cstddef>

#include "tools/Charset.h"

namespace DRAVIX {

// How many bytes at the start of a document are looked at for a meta element.
const size_t kEncodingDeclarationWindow = 1024;

// The encoding that the first aLength bytes of a document declare (only the first
// kEncodingDeclarationWindow of them are looked at).
TEXTENCODING DeclaredEncoding(const unsigned char* aBytes, size_t aLength);

}  // namespace DRAVIX
