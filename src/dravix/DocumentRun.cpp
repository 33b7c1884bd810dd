/*
 * Runs one document through a FILERUNNER built from a four-element argument list, then reports the
 * outcome twice: as tallies in the RESULTS record and as counts, failure reason and time in the
 * DOCUMENTRESULT. Exceptions stop at the guard, whose handlers leave a message that later decides
 * how the run is classified. A forked child and an in-process caller differ only in the flags they
 * pass.
 */
#include "dravix/DocumentRun.h"

#include <chrono>
#include <cstdio>

#include "dravix/CommandLine.h"
#include "dravix/Console.h"
#include "dravix/FileRunner.h"
#include "dravix/Fixture.h"
#include "tools/DynArray.h"
#include "tools/Exception.h"
#include "tools/Failure.h"
#include "tools/ThrownGuard.h"

namespace DRAVIX {

int RunDocument(const STRING& aProgram, const STRING& aInput, const STRING& aOutput, bool aResetStatics,
                int aPreviousResult, RESULTS* aResults, DOCUMENTRESULT& aDocument, bool aProcessEnds) {
    const auto start = std::chrono::steady_clock::now();
    int result = aPreviousResult;
    DYNARRAY<STRING> args;
    args.Add(aProgram);
    args.Add(STRING("-Dravix"));
    args.Add(aInput);
    args.Add(aOutput);
    // Declared outside the guard so that both outlive an exception: the tallies reached before a
    // throw can still be read from the runner afterwards.
    PTR<FILERUNNER> runner;
    STRING escaped;
    RunGuarded(
        [&] {
            runner = new FILERUNNER();
            result = runner->Run(args);
            // Reached only when Run returns normally. The forked child passes false, since its
            // statics vanish with its process.
            if (aResetStatics) {
                ResetFixtureStatics();
            }
        },
        [&](std::unique_ptr<EXCEPTION> e) {
            escaped = STRING("An unhandled exception occurred:  ");
            escaped += e != nullptr ? e->GetReason() : STRING("<unknown reason>");
            PrintWideLine(escaped);
        },
        [&](std::unique_ptr<FAILURE> f) {
            escaped = STRING("A failure occurred:  ");
            escaped += f != nullptr ? f->GetReason() : STRING("<unknown reason>");
            PrintWideLine(escaped);
        },
        [&] {
            escaped = STRING("An unknown exception occurred.");
            printf("An unknown exception occurred.\n");
        });
    // Without a fixture and its counts, both result objects keep whatever the caller put in them.
    if (runner != null && runner->fixture != null && runner->fixture->counts != null) {
        COUNTS* counts = runner->fixture->counts.GetPointer();
        aResults->SetRight(counts->right);
        aResults->SetWrong(counts->wrong);
        aResults->SetIgnores(counts->ignores);
        aResults->SetExceptions(counts->exceptions);
        aResults->SetCountsText(runner->fixture->CountsText());
        aDocument.right = counts->right;
        aDocument.wrong = counts->wrong;
        aDocument.ignores = counts->ignores;
        aDocument.exceptions = counts->exceptions;
    }
    // A non-empty text means a handler ran, and it takes precedence over the runner's own reason.
    // Otherwise a result of 2 or any failureReason marks a failure, so a result of 1 with a reason
    // still counts as failed. On success failedRun is not written.
    if (escaped.Length() > 0) {
        aDocument.failedRun = true;
        aDocument.reason = ConsoleBytes(escaped);
    } else if (runner != null && (result == 2 || runner->failureReason.Length() > 0)) {
        aDocument.failedRun = true;
        aDocument.reason = ConsoleBytes(runner->failureReason);
    }
    // Taken before the runner is released, so tearing down the tree is not counted.
    aDocument.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (aProcessEnds) {
        // A large document's tree is millions of elements; releasing them one by one takes about
        // a tenth of the whole run and frees nothing anyone still needs. The holder stays
        // reachable until the end, so leak checkers do not count the tree as lost.
        static PTR<FILERUNNER>* const kKeptUntilExit = new PTR<FILERUNNER>();
        *kKeptUntilExit = runner;
    }
    return result;
}

std::string NameBytes(const STRING& aName) {
    DYNARRAY<char> narrow;
    aName.ToNarrow(narrow);
    // The length comes from the wide name, which relies on one byte per character.
    return std::string(&narrow[0], static_cast<size_t>(aName.Length()));
}

}  // namespace DRAVIX
