/*
 * Prints the usage texts on standard output; the short one writes its STRING program name through
 * PrintWide between two printf calls, so the order of the three matters.
 */
#include "dravix/run/Usage.h"

#include <cstdio>

#include "dravix/engine/Console.h"

namespace DRAVIX {

void PrintShortUsage(const STRING& aProgram) {
    printf("usage:  ");
    PrintWide(aProgram);
    printf(" -Dravix <input_file> <output_file>");
}

void PrintUsage(const char* aProgram) {
    printf("\nUsage:  %s -Dravix <inputFile> <outputFile>\n", aProgram);
    printf("Description:  Runs the Dravix libraries with all \"example\" modules linked in.  This\n");
    printf("              program is suitable for running the Fit Examples.\n\n");
}

}  // namespace DRAVIX
