#include "dravix/run/DocumentRun.h"

#include <chrono>
#include <cstdio>

#include "dravix/document/MarkdownDocument.h"
#include "dravix/engine/Console.h"
#include "dravix/engine/Fixture.h"
#include "dravix/engine/FixtureRegistry.h"
#include "dravix/engine/Symbols.h"
#include "dravix/run/DocumentSections.h"
#include "tools/Charset.h"
#include "tools/DynArray.h"
#include "tools/Exception.h"
#include "tools/Failure.h"
#include "tools/ThrownGuard.h"

namespace DRAVIX {

namespace {

// The characters of a command-line text: UTF-8 when its bytes are UTF-8 (what a terminal gives),
// one character per byte otherwise. A value is thus the same text in a windows-1252 document as
// in a UTF-8 one, whatever the encoding the document is read in.
STRING CommandLineText(const std::string& aBytes) {
    return FromWide(DecodeOutsideText(aBytes));
}

}  // namespace

std::optional<RUNRESULT> RunDocument(const DOCUMENTREQUEST& aRequest, DOCUMENTRESULT& aDocument) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<RUNRESULT> result;
    DYNARRAY<STRING> args;
    args.Add(STRING(aRequest.program.c_str()));
    args.Add(STRING("-Dravix"));
    args.Add(STRING(aRequest.input.c_str()));
    args.Add(STRING(aRequest.output.c_str()));
    PTR<FILERUNNER> runner;
    STRING escaped;
    // A Markdown document's lines name the lines of its source, so that a user can go there, and
    // in a folder run every line names its document; a single HTML document's lines stay as they
    // always were.
    const std::string& name = aRequest.name.empty() ? aRequest.input : aRequest.name;
    CONSOLELOCATION location(aRequest.located || IsMarkdownName(aRequest.input) ? name : std::string());
    RunGuarded(
        [&] {
            runner = new FILERUNNER();
            if (aRequest.setUp.Given() || aRequest.tearDown.Given()) {
                runner->sections.reset(new DOCUMENTSECTIONS(aRequest.setUp, aRequest.tearDown));
            }
            for (const SYMBOLDEFINITION& definition : aRequest.definitions) {
                runner->fixture->symbols->Set(STRING(definition.name.c_str()), CommandLineText(definition.value));
            }
            result = static_cast<RUNRESULT>(runner->Run(args));
            if (aRequest.resetStaticsAfter) {
                ResetFixtureStatics();
            }
        },
        [&](std::unique_ptr<EXCEPTION> e) {
            escaped = STRING("An unhandled exception occurred:  ");
            escaped += e != nullptr ? e->GetReason() : STRING("<unknown reason>");
            PrintLocatedLine(escaped);
        },
        [&](std::unique_ptr<FAILURE> f) {
            escaped = STRING("A failure occurred:  ");
            escaped += f != nullptr ? f->GetReason() : STRING("<unknown reason>");
            PrintLocatedLine(escaped);
        },
        [&] {
            escaped = STRING("An unknown exception occurred.");
            PrintLocatedLine(escaped);
        });
    if (runner != null && runner->fixture != null && runner->fixture->counts != null) {
        aDocument.counts = runner->fixture->counts->Tally();
    }
    if (runner != null) {
        // In the bytes the console showed them in during the run: the document's own encoding,
        // which the run has put back by now (UTF-8 for a Markdown or UTF-8 page, whose names and
        // values windows-1252 cannot hold).
        CONSOLEENCODING console(runner->encoding);
        for (const STRING& finding : runner->findings) {
            aDocument.findings.push_back(ConsoleBytes(finding));
        }
        aDocument.findingsTotal = runner->findingsTotal;
    }
    if (escaped.Length() > 0) {
        result.reset();
        aDocument.failedRun = true;
        aDocument.reason = ConsoleBytes(escaped);
    } else if (runner != null && (result == RUNFAILED || runner->failureReason.Length() > 0)) {
        aDocument.failedRun = true;
        aDocument.reason = ConsoleBytes(runner->failureReason);
    }
    aDocument.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (aRequest.processEndsAfter) {
        // A large document's tree is millions of elements; releasing them one by one takes about
        // a tenth of the whole run and frees nothing anyone still needs. The holder stays
        // reachable until the end, so leak checkers do not count the tree as lost.
        static PTR<FILERUNNER>* const kKeptUntilExit = new PTR<FILERUNNER>();
        *kKeptUntilExit = runner;
    }
    return result;
}

}  // namespace DRAVIX
