// SYMBOLS: the named values that the tables of one run hand on to each other. A decision, query
// or script table stores a value with "$name=" in a cell that shows a result, and a later cell
// of those families reads it back with "$name"; "--define name=value" on the command line sets
// values before the first table runs.
//
// One SYMBOLS is created with the top-level fixture of a run and shared by reference
// (PTR<SYMBOLS>) with every fixture it links, as COUNTS and SUMMARY are, so every table of the
// run -- whichever fixture runs it, and whichever document the table came from, when a run walks
// the tables of several documents -- sees the same values, and nothing outlives the run.
//
// A name is a letter (A-Z, a-z), then letters, digits or "_". Values are texts: the text a value
// is shown as in a cell, which a later cell parses into its own column's type.
//
// Ownership: shared through PTR only; the values are copies. Not copyable. Threads: main thread
// only (see Object.h).
#pragma once

#include <string>
#include <unordered_map>

#include "tools/RefCounted.h"
#include "tools/String.h"

namespace DRAVIX {

class SYMBOLS : public REFCOUNTED, public virtual OBJECT {
public:
    SYMBOLS() = default;
    SYMBOLS(const SYMBOLS&) = delete;
    SYMBOLS& operator=(const SYMBOLS&) = delete;

    // Whether [aBegin, aEnd) is a symbol name.
    static bool IsName(const wchar_t* aBegin, const wchar_t* aEnd);
    static bool IsName(const STRING& aText);
    // The length of the longest name that starts at aText (0 when none does).
    static int NameLength(const wchar_t* aText);

    // Sets (or replaces) the value of aName. REQUIRES: IsName(aName).
    void Set(const STRING& aName, const STRING& aValue);
    // The value of aName, or null when it has none. The pointer is valid until the next Set.
    const STRING* Find(const STRING& aName) const;

    // aText with every "$name" of a defined symbol replaced by its value; "$" followed by
    // anything else (a name nobody defined, "$5.00") stays as written. aShown receives the text
    // as a cell shows the replacement: each replaced "$name" written "$name->[value]". Answers
    // whether anything was replaced.
    bool Substitute(const STRING& aText, STRING& aReplaced, STRING& aShown) const;

    // The text a cell that stored a value shows: "$name<-[value]".
    static STRING StoredText(const STRING& aName, const STRING& aValue);

private:
    std::unordered_map<std::wstring, STRING> values;
};

}  // namespace DRAVIX
