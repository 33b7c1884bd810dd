// FILERUNNER: runs one input document to one output document. It records the file names in
// the top-level fixture's summary, creates the missing output folders, reads and decodes the
// input, strips HTML comments after the body tag, parses the tables, lets its top-level FIXTURE
// walk them and writes the annotated tree to the output file, in the encoding the input was
// read in (UTF-8 when it declares so, windows-1252 otherwise). Every framework exception of the
// run becomes printed text and a result code, so the caller can go on.
//
// Ownership: held through PTR<FILERUNNER>; owns its output writer until Finish, the parse tree
// and the top-level fixture. A runner serves exactly one Run. Not copyable. Threads: main thread
// only (see Object.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dravix/document/MarkdownDocument.h"
#include "dravix/engine/Fixture.h"
#include "tools/Charset.h"
#include "tools/DynArray.h"
#include "tools/Ptr.h"
#include "tools/RefCounted.h"
#include "tools/String.h"

namespace DRAVIX {

class PARSE;
class FILEWRITER;
class EXCEPTION;
class DOCUMENTSECTIONS;

// What a run returns: it ran (whatever its tables said), or it could not run and printed why. A
// command line that names no run at all comes to NORUN.
enum RUNRESULT : int { NORUN = 0, RUNSUCCEEDED = 1, RUNFAILED = 2 };

// The base of every runner; it adds nothing.
class RUNNER : public REFCOUNTED, public virtual OBJECT {};

class FILERUNNER : public RUNNER {
public:
    FILERUNNER();
    FILERUNNER(const FILERUNNER&) = delete;
    FILERUNNER& operator=(const FILERUNNER&) = delete;
    ~FILERUNNER() override;

    // args: program name, flag, input name, output name. Returns RUNSUCCEEDED, RUNFAILED for a
    // failure that was printed, or what ParseArguments returned. The output file is replaced only when
    // the whole annotated document is written (a full disk fails the run); a run that fails
    // after preparing its output leaves that file empty, unless it is the input document, which
    // is never changed by a run that does not finish.
    virtual int Run(DYNARRAY<STRING>& aArgs);
    // Parses and walks the document and prints the tree into the output. A document that ended
    // at a NUL byte counts one exception, on the first cell of the last table that ran, and its
    // output ends with the bytes from the NUL on, unchanged: the tables there were not run, and
    // would otherwise pass for a document that holds no more tests, and be lost from the output.
    virtual void Process();
    // Records the names, prepares the output folders, reads the input and makes the output's
    // writer (which leaves the output file as it is until Finish).
    virtual int ParseArguments(DYNARRAY<STRING>& aArgs);
    // The decoded input; also records the encoding it was read in, which the output and the
    // console lines of the run then use. A Markdown document (MarkdownDocument.h) is read as the
    // HTML page made of it, in UTF-8; its reasons name it by the console's location when one is
    // set. A document whose file holds a NUL byte ends there; the
    // bytes from the NUL on are kept in unreadBytes (see Process).
    virtual STRING ReadInput(const STRING& aPath);
    // Writes the collected output and releases the writer. Always 1; throws IOEXCEPTION
    // (FILEWRITER::Close) when the output cannot be written.
    virtual int Finish();
    // Marks the exception of a document cut short by a NUL byte on the first cell of aLastTable,
    // the document's last table.
    void MarkUnreadRest(const PTR<PARSE>& aLastTable);
    // Replaces the document with one body node that shows the exception; deletes it.
    virtual void ReportException(EXCEPTION* aException);
    // Creates the folders of aPath that are missing and returns the path to write to, with
    // every separator written "/".
    virtual STRING PrepareOutputPath(const STRING& aPath);
    virtual void EnsureDirectory(const STRING& aPath);

    // When the exception being handled is std::bad_alloc: why the run failed, with the document's
    // size and the request that was refused; otherwise empty. REQUIRES: inside a catch handler.
    STRING OutOfMemoryReason() const;

    // After a failed run: drops the output writer, and leaves the output file empty unless it is
    // the input file. Does nothing when the run had no writer yet.
    void DropOutput();

    STRING input;
    // Why the document could not be run, empty when it ran: the reason Run printed before it
    // returned 2, or the reason the document was replaced by the "Input ignored" node.
    STRING failureReason;
    PTR<PARSE> tables;
    PTR<FIXTURE> fixture;
    FILEWRITER* output;
    TEXTENCODING encoding;
    // Where the run's marks found something, one line each (see FINDINGS::Describe), and how many
    // marks found something in all; filled once the document is walked.
    std::vector<STRING> findings;
    size_t findingsTotal = 0;
    // The size of the input file in bytes, once it is read.
    long long inputBytes = 0;
    // Where the input's first NUL byte is (-1 for none), and the bytes from there to the end.
    long long nulOffset = -1;
    std::string unreadBytes;
    // Whether the input is a Markdown document, and its page until it is parsed.
    bool markdown = false;
    MARKDOWNPAGE markdownPage;
    // The set-up and tear-down documents whose tables run before and after the document's, when
    // the document is part of a suite that has them (DocumentSections.h); set before Run.
    std::unique_ptr<DOCUMENTSECTIONS> sections;

private:
    // Process for a Markdown document's page (MarkdownDocument.h).
    void ProcessMarkdownPage();
    // Lets the top-level fixture walk aRunTables (with the set-up's and tear-down's tables spliced
    // around them, when there are any; aInWiki says whether they are a wiki element's children),
    // and marks the rest a NUL byte cut off.
    void RunTables(PTR<PARSE>& aRunTables, bool aInWiki);
    // Describes the findings of the walk of aRunTables, while the tree lives.
    void DescribeFindings(const PTR<PARSE>& aRunTables);
};

}  // namespace DRAVIX
