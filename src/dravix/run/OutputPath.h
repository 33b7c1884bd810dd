// Where runs write: the paths of outputs and the folders on their way. A run creates the folders
// its output needs, from the outermost, before it reads its input, so that they exist even when
// the input cannot be read.
//
// Plain functions over the file system; no state. Main thread only (see Object.h).
#pragma once

#include <functional>
#include <string>

#include "tools/String.h"

namespace DRAVIX {

// The bytes of a file name held as STRING (which widened them one by one), as the system takes it.
std::string NameBytes(const STRING& aName);

// Where a folder run writes the document at aPath (relative to its suite): the same path, but a
// Markdown document's ("a/b.md", "a/b.markdown") ends in ".html" ("a/b.html"), since its output is
// the HTML page made of it.
std::string OutputPathOf(const std::string& aPath);

// aRelative below aFolder, with one "/" between them; aFolder alone when aRelative is empty.
std::string JoinPath(const std::string& aFolder, const std::string& aRelative);

// Splits aPath into its folders and name, calls aEnsureFolder for each folder from the outermost
// (each joined to the ones before it with one "/"), and returns the path to write to: the same
// file, with every separator written "/". A path without folders stays in the current folder, a
// rooted one stays rooted.
STRING PrepareOutputPath(const STRING& aPath, const std::function<void(const STRING&)>& aEnsureFolder);

// Makes the folder aPath unless it exists. Throws EXCEPTION "Failed to find directory '" + aPath +
// "', already exists as a file" when it is a file, and IOEXCEPTION "Create folder failed, errno
// == " + the error number when it cannot be made.
void EnsureFolder(const STRING& aPath);

// Whether aFirst and aSecond name the same existing file: the same file reached through another
// spelling, a link or a hard link included.
bool IsSameFile(const std::string& aFirst, const std::string& aSecond);

// Makes the folder aFolder and the folders on its way; throws as EnsureFolder does.
void MakeFolders(const STRING& aFolder);

}  // namespace DRAVIX
