#include "dravix/CommandLine.h"

#include <cstdio>

#include "dravix/Console.h"
#include "dravix/FileRunner.h"
#include "dravix/Fixture.h"
#include "dravix/Runner.h"
#include "tools/DynArray.h"
#include "tools/Exception.h"
#include "tools/Failure.h"

namespace DRAVIX {

int RunMain(int aArgumentCount, char** aArguments, RESULTS* aResults, bool aResetStatics) {
    STRING commandLine;
    for (int i = 0; i < aArgumentCount; ++i) {
        if (i > 0) {
            commandLine += STRING(" ");
        }
        STRING argument(aArguments[i]);
        if (argument.IndexOf(L' ', 0) >= 0 && !argument.StartsWith("\"")) {
            commandLine += STRING("\"") + argument + "\"";
        } else {
            commandLine += argument;
        }
    }
    return RunCommandLine(commandLine, aResults, aResetStatics);
}

int RunCommandLine(const STRING& aCommandLine, RESULTS* aResults, bool aResetStatics) {
    DYNARRAY<STRING> tokens;
    Tokenize(tokens, aCommandLine, STRING(" "));
    int count = tokens.GetSize();
    if (count < 4) {
        return 0;
    }
    int result = 0;
    for (int i = 1; i < count; ++i) {
        if (!tokens[i].IsEqual("-Dravix")) {
            continue;
        }
        if (count - i < 3) {
            printf("usage:  ");
            PrintWide(tokens[0]);
            printf(" -Dravix <input_file> <output_file>");
            result = 2;
        }
        if (result > 1) {
            continue;
        }
        DYNARRAY<STRING> args;
        args.Add(tokens[0]);
        args.Add(tokens[i]);
        args.Add(tokens[i + 1]);
        args.Add(tokens[i + 2]);
        PTR<FILERUNNER> runner;
        try {
            runner = new FILERUNNER();
            result = runner->Run(args);
            if (aResetStatics) {
                ResetFixtureStatics();
            }
        } catch (EXCEPTION* e) {
            STRING message("An unhandled exception occurred:  ");
            message += e != nullptr ? e->GetReason() : STRING("<unknown reason>");
            PrintWideLine(message);
            delete e;
        } catch (FAILURE* f) {
            STRING message("A failure occurred:  ");
            message += f != nullptr ? f->GetReason() : STRING("<unknown reason>");
            PrintWideLine(message);
            delete f;
        } catch (...) {
            printf("An unknown exception occurred.\n");
        }
        if (runner != null && runner->fixture != null && runner->fixture->counts != null) {
            COUNTS* counts = runner->fixture->counts.GetPointer();
            aResults->SetRight(counts->right);
            aResults->SetWrong(counts->wrong);
            aResults->SetIgnores(counts->ignores);
            aResults->SetExceptions(counts->exceptions);
            aResults->SetCountsText(runner->fixture->CountsText());
        }
        runner = null;
        i += 2;
    }
    return result;
}

void ResetFixtureStatics() {
    SLINKLIST<FIXTUREFACTORY>& list = GetFixtureClassList();
    for (FIXTUREFACTORY* entry = list.GetHead(); entry != nullptr; entry = entry->GetNext()) {
        PTR<FIXTURE> instance;
        entry->CreateInstance(instance);
        instance->ResetStatics();
    }
}

int ZedozovMain(int aArgumentCount, char** aArguments) {
    RESULTS results;
    int outcome = RunMain(aArgumentCount, aArguments, &results, true);
    if (outcome == 0) {
        printf("\nUsage:  %s -Dravix <inputFile> <outputFile>\n",
               aArgumentCount > 0 ? aArguments[0] : "zedozov");
        printf("Description:  Runs the Dravix libraries with all \"example\" modules linked in.  This\n");
        printf("              program is suitable for running the Fit Examples.\n\n");
    } else {
        PrintWideLine(STRING(results.countsText));
    }
    fflush(stdout);
    return 0;
}

}  // namespace DRAVIX
