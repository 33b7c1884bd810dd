// FINDINGS: what the marks of one document's run found, cell by cell, for the reports that name
// the cell: every wrong mark with the text the cell expected and, where one was shown, the actual
// value, and every error mark with its message. The first kKept are kept; the rest are only
// counted, so that a document with a million wrong cells does not hold a million texts.
//
// The marking operations of FIXTURE add to it; the run that walked the document turns each kept
// cell into its place in the tables once the walk is done (while the tree still lives).
//
// Ownership: shared by the fixtures of one document through their SUMMARY (PTR<FINDINGS>). The
// cells are the tree's, referred to, not owned. Not copyable. Threads: main thread only (see
// Object.h).
#pragma once

#include <cstddef>
#include <vector>

#include "tools/RefCounted.h"
#include "tools/String.h"

namespace DRAVIX {

class PARSE;

class FINDINGS : public REFCOUNTED, public virtual OBJECT {
public:
    static constexpr size_t kKept = 20;

    struct FINDING {
        bool error = false;  // an error mark (message) rather than a wrong one (expected, actual)
        PARSE* cell = nullptr;
        STRING expected;  // a wrong mark's
        STRING actual;
        bool hasActual = false;
        STRING message;  // an error mark's
        // How the finding's line starts, found when the mark is made: while the run's console
        // lines are located (CONSOLELOCATION, SourceLines.h), the document and the cell's source
        // line ("docs/checkout.md:12: ") when it has one, and the other file's name when the cell
        // is one of a set-up or tear-down document's ("SetUp.html: "); empty otherwise, since the
        // reports name the document already.
        STRING located;
    };

    FINDINGS() = default;
    FINDINGS(const FINDINGS&) = delete;
    FINDINGS& operator=(const FINDINGS&) = delete;

    // A wrong mark on aCell, whose text is aExpected.
    void AddWrong(PARSE* aCell, const STRING& aExpected);
    // The actual value shown on aCell's wrong mark, when that mark is the last one added.
    void SetActual(PARSE* aCell, const STRING& aActual);
    // An error mark on aCell with aMessage.
    void AddError(PARSE* aCell, const STRING& aMessage);

    // One line for each kept finding, naming where its cell stands among aTables (the chain of
    // tables the document's walk ran; nested tables count in document order, from 1, as rows and
    // columns do): "table 2, row 5, column 3: expected 7, actual 8", or the error's message in
    // place of what was expected. A mark outside the tables (the one node of a document that could
    // not be parsed) is "the document". While the console lines are located (a Markdown document),
    // each line starts as they do, with the document and its source line:
    // "docs/checkout.md:12: table 1, row 4, column 3: expected 5, actual 4".
    // Tables are counted from 1 again at each table of aSectionStarts (the first table of a set-up
    // document, of the document's own and of a tear-down document), so that a place is the place
    // in the file it names.
    std::vector<STRING> Describe(PARSE* aTables, const std::vector<const PARSE*>& aSectionStarts = {}) const;

    const std::vector<FINDING>& Kept() const { return kept; }
    // How many marks were added, kept or not.
    size_t Total() const { return total; }

private:
    std::vector<FINDING> kept;
    size_t total = 0;
};

}  // namespace DRAVIX
