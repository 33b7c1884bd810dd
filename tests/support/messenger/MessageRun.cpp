/*
 * Runs zedozov on one document against a loopback server and picks the results apart. Runs on one
 * server use the same file names in its scratch folder, so they must not overlap.
 */
#include "support/messenger/MessageRun.h"

#include <sys/wait.h>

#include <sstream>

#include "support/FileContents.h"

namespace DRAVIX {
namespace TESTING {

RUN RunZedozov(const LOOPBACKSERVER& aServer, const std::string& aDocument) {
    const TEMPORARYFOLDER& scratch = aServer.scratch;
    WriteWholeFile(scratch / "in.html", aDocument);
    const pid_t pid = Spawn(
        {std::string(DRAVIX_BINARY_DIR) + "/src/app/zedozov", "-Dravix", scratch / "in.html", scratch / "out.html"},
        aServer.environment, scratch / "stdout.txt", scratch / "stderr.txt");
    int status = 0;
    // The output files are complete only once the child has ended, so they are read after this
    // wait.
    waitpid(pid, &status, 0);
    return RUN{ReadWholeFile(scratch / "out.html"), ReadWholeFile(scratch / "stdout.txt"),
               ReadWholeFile(scratch / "stderr.txt")};
}

// A final newline adds no empty line, but empty lines between others are kept: "a\n\nb\n" gives
// three.
std::vector<std::string> Lines(const std::string& aText) {
    std::vector<std::string> lines;
    std::istringstream in(aText);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::vector<std::string> LastCellColours(const std::string& aDocument) {
    std::vector<std::string> colours;
    std::size_t row = 0;
    while ((row = aDocument.find("<tr>", row)) != std::string::npos) {
        const std::size_t end = aDocument.find("</tr>", row);
        const std::string text = aDocument.substr(row, end - row);
        row = end;
        // Rows holding the fixture name or the Host heading carry no result and add no entry.
        if (text.find("<td>zorvant.fixture_msm</td>") != std::string::npos ||
            text.find("<td>Host</td>") != std::string::npos) {
            continue;
        }
        // The row needs at least one cell, since substr throws when rfind finds none.
        const std::size_t cell = text.rfind("<td");
        const std::string tag = text.substr(cell, text.find('>', cell) - cell);
        const std::size_t colour = tag.find("bgcolor=\"");
        // bgcolor=" is 9 characters long, and the next 7 hold a colour such as #ccffcc; an
        // uncoloured cell gives an empty string, keeping one entry per row.
        colours.push_back(colour == std::string::npos ? "" : tag.substr(colour + 9, 7));
    }
    return colours;
}

}  // namespace TESTING
}  // namespace DRAVIX
