// Text for the reports a run writes for browsers and CI servers (the summary page, the JUnit
// XML file), which must be valid UTF-8 however the names and messages came in.
//
// Names come from the file system and the command line as bytes, usually UTF-8; messages come
// from documents, printed the way the console prints them (windows-1252). ReadableUtf8 keeps
// every valid UTF-8 sequence and reads any other byte as windows-1252, so both kinds come out
// as the characters a reader expects, and replaces the characters that XML 1.0 does not allow
// (control characters other than tab, line feed and carriage return) by U+FFFD, so that one odd
// name never makes a whole report unreadable. Pure functions; no state.
#pragma once

#include <string>
#include <vector>

namespace DRAVIX {

struct DOCUMENTRESULT;

std::string ReadableUtf8(const std::string& aBytes);

// aText with &, <, >, " and ' written as character references.
std::string EscapeForHtml(const std::string& aText);

// A relative URL for a relative path with "/" separators: every byte other than letters,
// digits, "-", ".", "_", "~" and "/" is percent-encoded (so a ":" can never make the path
// look like a scheme, and any byte of the name survives).
std::string PercentEncodePath(const std::string& aPath);

// The lines of a document's findings as the reports show them (see DOCUMENTRESULT::findings): the
// findings kept, then "... and N more" when there were more; empty when it has none.
std::vector<std::string> FindingsText(const DOCUMENTRESULT& aDocument);

}  // namespace DRAVIX
