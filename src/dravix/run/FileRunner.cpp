#include "dravix/run/FileRunner.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <sys/stat.h>
#include <utility>

#include "dravix/document/BodyComments.h"
#include "dravix/document/MarkdownDocument.h"
#include "dravix/document/Parse.h"
#include "dravix/engine/Console.h"
#include "dravix/engine/ForeignException.h"
#include "dravix/run/DocumentSections.h"
#include "dravix/run/OutputPath.h"
#include "dravix/run/Usage.h"
#include "tools/BufferedFileReader.h"
#include "tools/Exception.h"
#include "tools/Failure.h"
#include "tools/FileWriter.h"
#include "tools/FindIterator.h"
#include "tools/ThrownGuard.h"

namespace DRAVIX {

FILERUNNER::FILERUNNER() : fixture(new FIXTURE()), output(nullptr), encoding(TEXTENCODING::WINDOWS1252) {}

FILERUNNER::~FILERUNNER() {
    // A writer that Finish did not reach is dropped without writing, even when part of the
    // document was already printed into it, so the output file stays as it was.
    if (output != nullptr) {
        output->Discard();
        delete output;
    }
}

void FILERUNNER::DropOutput() {
    if (output == nullptr) {
        return;
    }
    output->Discard();
    delete output;
    output = nullptr;
    // A failed run has always left an empty output file, and scripts may look for it; but the
    // output may be the input document itself, which must survive any run.
    const STRING& outputFile = fixture->summary->outputFile;
    if (IsSameFile(NameBytes(fixture->summary->inputFile), NameBytes(outputFile))) {
        return;
    }
    try {
        FILEWRITER empty(outputFile, true, encoding);
        empty.Close();
    } catch (EXCEPTION* e) {
        // The run's own reason has been given; that the empty file could not be made adds
        // nothing to it.
        delete e;
    }
}

int FILERUNNER::Run(DYNARRAY<STRING>& aArgs) {
    int result = RUNSUCCEEDED;
    bool completed = RunGuarded(
        [&] {
            result = ParseArguments(aArgs);
            if (result != RUNSUCCEEDED) {
                return;
            }
            // Lines that show the document's text print it in the document's encoding.
            CONSOLEENCODING console(encoding);
            Process();
            Finish();
        },
        [&](std::unique_ptr<EXCEPTION> e) {
            // The reasons of a run that fails name its files, whose names may hold anything.
            failureReason = e->GetReason();
            PrintLocatedLine(EscapeControls(failureReason));
        },
        // A failure is not an EXCEPTION and is reported like any foreign throw, but its object
        // is released first because nobody else will see it.
        [&](std::unique_ptr<FAILURE> f) {
            f.reset();
            failureReason = "Unknown exception caught";
            PrintLocatedLine(failureReason);
        },
        [&] {
            failureReason = OutOfMemoryReason();
            if (failureReason.Length() == 0) {
                failureReason = STRING("Unknown exception caught") + DescribeForeignException();
            }
            PrintLocatedLine(failureReason);
        });
    if (completed) {
        return result;
    }
    DropOutput();
    return RUNFAILED;
}

int FILERUNNER::ParseArguments(DYNARRAY<STRING>& aArgs) {
    if (aArgs.GetSize() != 4) {
        PrintShortUsage(aArgs.GetSize() > 0 ? aArgs[0] : STRING());
        return RUNFAILED;
    }
    fixture->summary->inputFile = aArgs[2];
    {
        PTR<FINDITERATOR> search(FINDITERATOR::Create(aArgs[2]).GetPointer());
        if (search->HasNext()) {
            FINDFILEINFO found = search->Next();
            fixture->summary->inputLastUpdated = found.GetFileTime();
            fixture->summary->inputModified = found.GetModified();
        }
    }
    fixture->summary->outputFile = PrepareOutputPath(aArgs[3]);
    input = ReadInput(fixture->summary->inputFile);
    output = new FILEWRITER(fixture->summary->outputFile, true, encoding);
    return RUNSUCCEEDED;
}

STRING FILERUNNER::OutOfMemoryReason() const {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        size_t refused = LastRefusedAllocation();
        std::string reason = "Not enough memory to run the document of " + std::to_string(inputBytes) + " bytes: " +
                             (refused > 0 ? "a request for " + std::to_string(refused) + " bytes was refused"
                                          : std::string("the system gave no more memory"));
        return STRING(reason.c_str());
    } catch (...) {
        return STRING();
    }
}

STRING FILERUNNER::ReadInput(const STRING& aPath) {
    const std::string name = NameBytes(aPath);
    if (IsMarkdownName(name)) {
        // A Markdown document is UTF-8 and becomes an HTML page, which is run and written as an
        // HTML document declaring UTF-8 is. Its reasons name it as its console lines do.
        markdown = true;
        std::string bytes = ReadFileBytes(aPath);
        inputBytes = static_cast<long long>(bytes.size());
        encoding = TEXTENCODING::UTF8;
        MakeMarkdownPage(std::move(bytes), name, GetConsoleLocation().empty() ? name : GetConsoleLocation(),
                         markdownPage);
        return std::move(markdownPage.text);
    }
    BUFFEREDFILEREADER reader(aPath);
    inputBytes = reader.GetByteCount();
    encoding = reader.GetEncoding();
    nulOffset = reader.GetNulOffset();
    unreadBytes = reader.GetUnreadBytes();
    STRING text;
    // The reader holds the whole decoded file, so its remaining characters are taken over in
    // one piece, without a copy, rather than in reading-sized pieces; the text is the same.
    reader.TakeText(text);
    reader.Close();
    return text;
}

void FILERUNNER::Process() {
    if (markdown) {
        ProcessMarkdownPage();
        return;
    }
    // The tables the walk ran (those of the first wiki element, in a wiki document).
    PTR<PARSE> runTables;
    try {
        // The set-up and tear-down documents are read first: a document they cannot be run with
        // is not run at all.
        if (sections) {
            sections->Read(encoding);
        }
        DYNARRAY<STRING> tags;
        bool wiki = input.IndexOf("<wiki>") >= 0;
        if (wiki) {
            tags.Add(STRING("wiki"));
        }
        tags.Add(STRING("table"));
        tags.Add(STRING("tr"));
        tags.Add(STRING("td"));
        // The decoded input is not needed once the text to parse exists; handing it over (or
        // releasing it) here keeps the peak memory of a large document down.
        STRING text = HasCommentAfterBody(input) ? StripCommentsAfterBody(input) : std::move(input);
        input.Reset();
        tables = new PARSE(std::move(text), tags);
        runTables = wiki ? tables->firstChild : tables;
        RunTables(runTables, wiki);
    } catch (EXCEPTION* e) {
        ReportException(e);
        // The document was replaced by the error node; nothing of it is written back.
        unreadBytes.clear();
    }
    DescribeFindings(runTables);
    if (tables != null) {
        tables->Print(*output);
        output->WriteBytes(unreadBytes.data(), unreadBytes.size());
    }
}

void FILERUNNER::RunTables(PTR<PARSE>& aRunTables, bool aInWiki) {
    PTR<PARSE> documentLast;
    if (sections && aRunTables != null) {
        sections->Splice(aRunTables);
        if (aInWiki) {
            tables->firstChild = aRunTables;
        } else {
            tables = aRunTables;
        }
        documentLast = sections->DocumentLast();
    }
    fixture->RunTables(aRunTables);
    if (nulOffset >= 0 && aRunTables != null) {
        MarkUnreadRest(documentLast != null ? documentLast : PTR<PARSE>(aRunTables->Last().GetPointer()));
    }
    if (sections) {
        sections->OpenMarkedSections();
    }
}

void FILERUNNER::DescribeFindings(const PTR<PARSE>& aRunTables) {
    if (fixture->summary->findings != null) {
        // While the tree lives: the findings refer to its cells.
        findings = fixture->summary->findings->Describe(aRunTables.GetPointer(),
                                                        sections ? sections->Starts() : std::vector<const PARSE*>());
        findingsTotal = fixture->summary->findings->Total();
    }
}

void FILERUNNER::ProcessMarkdownPage() {
    PTR<PARSE> runTables;
    try {
        if (sections) {
            sections->Read(encoding);
        }
        // The parser would say it found no table tag; a Markdown author is told what a table is.
        if (markdownPage.tables == 0) {
            throw new PARSEEXCEPTION(STRING(kNoMarkdownTable));
        }
        DYNARRAY<STRING> tags;
        tags.Add(STRING("table"));
        tags.Add(STRING("tr"));
        tags.Add(STRING("td"));
        // The page has no comments (the reader leaves them out), no NUL byte and no wiki element
        // of its own: it is run whole.
        tables =
            markdownPage.bytesHeld ? new PARSE(std::move(markdownPage.bytes), tags) : new PARSE(std::move(input), tags);
        input.Reset();
        runTables = tables;
        RunTables(runTables, false);
    } catch (EXCEPTION* e) {
        ReportException(e);
    }
    DescribeFindings(runTables);
    tables->Print(*output);
}

void FILERUNNER::MarkUnreadRest(const PTR<PARSE>& aLastTable) {
    PTR<PARSE> cell = aLastTable->firstChild != null && aLastTable->firstChild->firstChild != null
                          ? aLastTable->firstChild->firstChild
                          : aLastTable;
    std::string reason = "The document ends at a NUL byte at offset " + std::to_string(nulOffset) + "; the " +
                         std::to_string(unreadBytes.size()) +
                         " bytes from there on are not run and are written back unchanged";
    fixture->MarkException(cell, new EXCEPTION(STRING(reason.c_str())));
}

void FILERUNNER::ReportException(EXCEPTION* aException) {
    failureReason = STRING("Unable to parse input: ") +
                    (aException != nullptr ? aException->GetReason() : STRING("<unknown reason>"));
    tables = new PARSE(STRING("body"), STRING("Unable to parse input. Input ignored."), PTR<PARSE>(), PTR<PARSE>());
    fixture->MarkException(tables, aException);
}

int FILERUNNER::Finish() {
    if (output != nullptr) {
        // A text that cannot be written fails the run (Run's handler then drops the writer);
        // the output file is only replaced once the whole text is written.
        output->Close();
        delete output;
        output = nullptr;
    }
    return RUNSUCCEEDED;
}

STRING FILERUNNER::PrepareOutputPath(const STRING& aPath) {
    return DRAVIX::PrepareOutputPath(aPath, [this](const STRING& aFolder) { EnsureDirectory(aFolder); });
}

void FILERUNNER::EnsureDirectory(const STRING& aPath) {
    EnsureFolder(aPath);
}

}  // namespace DRAVIX
