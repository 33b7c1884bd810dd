// DOCUMENTSECTIONS: the set-up and tear-down documents of a document's run in a folder run. Their
// tables run in the document's own run, the set-up's before the document's tables and the
// tear-down's after them, so they share the run's symbols and actors and count with the document.
//
// Each file is read and parsed on its own (an HTML or a Markdown document, in its own encoding)
// before anything runs; a file that cannot be read or parsed fails the document's run with a
// reason that names it. Its tables are then spliced into the document's chain of tables, and what
// stands in its body around them goes with them: in the output the set-up stands at the start of
// the document's body and the tear-down at its end, each in a section of its own that a reader
// can fold away ("<details>", headed "Set-up: a/SetUp.html"), open when it holds a wrong cell or
// an exception. A character that the document's encoding cannot hold is written as a character
// reference, so that nothing of a UTF-8 set-up is lost in a windows-1252 document.
//
// Ownership: holds the spliced sections' first tables (the tree owns them once spliced) and plain
// pointers to their last ones, which live as long as the tree. Not copyable. Threads: main thread
// only (see Object.h).
#pragma once

#include <string>
#include <vector>

#include "dravix/document/Parse.h"
#include "dravix/run/DocumentRun.h"
#include "tools/Charset.h"
#include "tools/Ptr.h"

namespace DRAVIX {

class DOCUMENTSECTIONS {
public:
    DOCUMENTSECTIONS(const SECTIONFILE& aSetUp, const SECTIONFILE& aTearDown);
    DOCUMENTSECTIONS(const DOCUMENTSECTIONS&) = delete;
    DOCUMENTSECTIONS& operator=(const DOCUMENTSECTIONS&) = delete;

    // Whether there is anything to splice.
    bool Given() const { return setUp.file.Given() || tearDown.file.Given(); }

    // Reads and parses the files for a document written in aEncoding. Throws EXCEPTION "The set-up
    // document 'a/SetUp.html' cannot be run: <reason>" (or the tear-down's).
    void Read(TEXTENCODING aEncoding);

    // Splices the tables read into the chain that starts at aTables (the document's tables; the
    // first of them becomes the set-up's first, when there is a set-up), and notes the sections
    // for the run's located lines. REQUIRES: Read, and aTables is not null.
    void Splice(PTR<PARSE>& aTables);

    // The first tables of the set-up, the document and the tear-down, for the places of the
    // findings, which count tables from 1 in each (FINDINGS::Describe).
    std::vector<const PARSE*> Starts() const;

    // The last table of the document's own, before the tear-down's tables.
    PARSE* DocumentLast() const { return documentLast; }

    // Opens the sections that hold a wrong or an exception mark, once the tables ran.
    void OpenMarkedSections();

private:
    struct SECTION {
        SECTIONFILE file;
        const char* role;   // "set-up" or "tear-down"
        const char* title;  // "Set-up" or "Tear-down"
        const char* className;
        PTR<PARSE> first;
        PARSE* last = nullptr;
    };

    static void ReadSection(SECTION& aSection, TEXTENCODING aEncoding);

    SECTION setUp;
    SECTION tearDown;
    TEXTENCODING encoding = TEXTENCODING::WINDOWS1252;
    PARSE* documentFirst = nullptr;
    PARSE* documentLast = nullptr;
};

}  // namespace DRAVIX
