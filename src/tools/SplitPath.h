// SplitPath: breaks a wide path into drive, folder, name and extension.
//
// A drive is a first character followed by ":"; the folder runs up to and including
// the last "\" or "/"; the extension starts at the last "." after that separator and
// includes the dot. Either separator is accepted, so paths written for Windows and
// for POSIX split alike.
//
// Ownership: the caller owns every buffer. Threads: any thread; re-entrant, no shared state.
#pragma once

#include "tools/String.h"

namespace DRAVIX {

// Splits aPath. Each output is optional (null skips it) and receives its part
// followed by a NUL. REQUIRES: each given buffer has room for wcslen(aPath) + 1
// characters, which always suffices.
void SplitPath(const wchar_t* aPath, wchar_t* aDrive, wchar_t* aDirectory, wchar_t* aName, wchar_t* aExtension);

// The same split into STRINGs; each output is optional and is replaced.
void SplitPath(const STRING& aPath, STRING* aDrive, STRING* aDirectory, STRING* aName, STRING* aExtension);

}  // namespace DRAVIX
