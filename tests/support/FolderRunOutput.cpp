/*
 * Picks the document lines out of a folder run's console text, and reads path and outcome pairs
 * from its JSON results.
 */
#include "support/FolderRunOutput.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include "support/FileContents.h"

namespace DRAVIX {
namespace TESTING {

std::vector<std::string> DocumentLines(const std::string& aConsole) {
    std::vector<std::string> lines;
    std::istringstream stream(aConsole);
    for (std::string line; std::getline(stream, line);) {
        if (line.find(".html: ") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<std::string> DocumentsOfLines(const std::string& aConsole) {
    std::vector<std::string> names;
    for (const std::string& line : DocumentLines(aConsole)) {
        // Cuts before the first colon: "sub/a.html: done" gives "sub/a.html".
        names.push_back(line.substr(0, line.find(':')));
    }
    return names;
}

std::map<std::string, std::string> ResultOutcomes(const std::filesystem::path& aResults) {
    std::map<std::string, std::string> outcomes;
    // The false turns off parse exceptions, so malformed text gives a discarded value. A missing
    // file reads as empty text and ends the same way.
    const nlohmann::json results = nlohmann::json::parse(ReadWholeFile(aResults.string()), nullptr, false);
    if (results.is_discarded() || !results.contains("documents")) {
        return outcomes;
    }
    for (const nlohmann::json& document : results.at("documents")) {
        // Here at() throws when an entry lacks either key, so an incomplete entry is not passed
        // over. If a path occurs twice, the later outcome stays.
        outcomes[document.at("path").get<std::string>()] = document.at("outcome").get<std::string>();
    }
    return outcomes;
}

}  // namespace TESTING
}  // namespace DRAVIX
