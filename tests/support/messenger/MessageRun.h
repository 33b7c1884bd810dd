// A run of the built zedozov (DRAVIX_BINARY_DIR) on a document of message tables, against a
// loopback server, and what the tests read from such runs: the lines of a console text and the
// colour each message row's last cell was marked with.
#pragma once

#include <string>
#include <vector>

#include "support/messenger/LoopbackServer.h"

namespace DRAVIX {
namespace TESTING {

struct RUN {
    std::string output;  // the annotated document
    std::string out;     // standard output
    std::string err;     // standard error
};

// Runs aDocument through zedozov with the server's environment, in the server's folder.
RUN RunZedozov(const LOOPBACKSERVER& aServer, const std::string& aDocument);

// The lines of aText (without their LF).
std::vector<std::string> Lines(const std::string& aText);

// The bgcolor of the last cell of every row of the message tables, leaving out their name and
// header rows; "" for a cell without one.
std::vector<std::string> LastCellColours(const std::string& aDocument);

}  // namespace TESTING
}  // namespace DRAVIX
