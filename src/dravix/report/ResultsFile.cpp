/*
 * Writes the outcome of a folder run as JSON and reads it back for a later run. ReadResultsFile
 * keeps each entry's whole text beside the few values it extracts; ResultsFileText parses that
 * text again for documents that were not run this time and merges them with the new entries by
 * path. Totals are summed from the merged entries, so they cover both kinds. The key names and
 * outcome words are shared by the writing and reading sides and must change together.
 */
#include "dravix/report/ResultsFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "dravix/report/ReportText.h"
#include "tools/ReplacementFile.h"

namespace DRAVIX {

const char kResultsFileName[] = "dravix-results.json";

namespace {

using JSON = nlohmann::ordered_json;

// Serves both a single entry and the totals. ResultsFileText reads these keys back, including
// "ignored" for the ignores field.
JSON CountsOf(const TALLY& aCounts) {
    return JSON{{"right", aCounts.right},
                {"wrong", aCounts.wrong},
                {"ignored", aCounts.ignores},
                {"exceptions", aCounts.exceptions}};
}

JSON EntryOf(const DOCUMENTRESULT& aDocument) {
    JSON entry = {{"path", ReadableUtf8(aDocument.name)},
                  {"outcome", OutcomeWord(aDocument)},
                  {"counts", CountsOf(aDocument.counts)},
                  {"seconds", aDocument.seconds},
                  {"tags", JSON::array()}};
    for (const std::string& tag : aDocument.tags) {
        entry["tags"].push_back(tag);
    }
    if (aDocument.failedRun || aDocument.skipped) {
        entry["reason"] = ReadableUtf8(aDocument.reason);
    }
    return entry;
}

// aObject's member aName, or null. A carried entry comes from a file that a user may have edited:
// a part it lacks, or holds as another type, counts nothing rather than ending the run.
const JSON& Member(const JSON& aObject, const char* aName) {
    // Static, so that the returned reference outlives the call. Being null, it can be passed to
    // Member or NumberOf again and yields null or 0.
    static const JSON kNone;
    if (!aObject.is_object()) return kNone;
    const auto found = aObject.find(aName);
    return found != aObject.end() ? *found : kNone;
}

// aObject's member aName as a number, or 0 (see Member).
double NumberOf(const JSON& aObject, const char* aName) {
    const JSON& member = Member(aObject, aName);
    return member.is_number() ? member.get<double>() : 0;
}

}  // namespace

// ResultsFileText starts its outcome counts from these same words, and ReadResultsFile compares
// with "skipped".
const char* OutcomeWord(const DOCUMENTRESULT& aDocument) {
    switch (aDocument.Verdict()) {
        case DOCUMENTRESULT::PASSED: return "passed";
        case DOCUMENTRESULT::WRONG: return "wrong";
        case DOCUMENTRESULT::EXCEPTIONS: return "exceptions";
        case DOCUMENTRESULT::FAILEDRUN: return "failed run";
        case DOCUMENTRESULT::SKIPPED: return "skipped";
    }
    return "failed run";
}

std::string ResultsFileText(const SUITERESULT& aSuite, const PREVIOUSRESULTS& aCarried) {
    JSON documents = JSON::array();
    std::map<std::string, int> outcomes = {
        {"passed", 0}, {"wrong", 0}, {"exceptions", 0}, {"failed run", 0}, {"skipped", 0}};
    // The documents in the order of their paths, those run now and those carried over alike.
    std::map<std::string, JSON> byPath;
    for (const DOCUMENTRESULT& document : aSuite.documents) {
        // Keyed by the readable form, because that is the form of the paths in aCarried.
        byPath[ReadableUtf8(document.name)] = EntryOf(document);
    }
    for (const auto& [path, previous] : aCarried) {
        // A document run now takes precedence over its carried entry.
        if (byPath.count(path) == 0) {
            // The entry must be valid JSON, as the dump in ReadResultsFile makes it; parse throws
            // on anything else.
            byPath[path] = JSON::parse(previous.entry);
        }
    }
    TALLY counts;
    double seconds = 0;
    for (auto& [path, entry] : byPath) {
        // A word outside the five above starts a count of its own, which then appears in the
        // totals.
        ++outcomes[entry.value("outcome", std::string("failed run"))];
        const JSON& entryCounts = Member(entry, "counts");
        counts.right += static_cast<int>(NumberOf(entryCounts, "right"));
        counts.wrong += static_cast<int>(NumberOf(entryCounts, "wrong"));
        counts.ignores += static_cast<int>(NumberOf(entryCounts, "ignored"));
        counts.exceptions += static_cast<int>(NumberOf(entryCounts, "exceptions"));
        seconds += NumberOf(entry, "seconds");
        // The move comes last, since entryCounts refers into entry.
        documents.push_back(std::move(entry));
    }
    // The size is taken here because documents is moved away below.
    JSON totals = {{"documents", documents.size()}};
    for (const auto& [outcome, number] : outcomes) {
        totals[outcome] = number;
    }
    // The outcome numbers beside this count documents, while these add up the tallies inside them:
    // 3 right in a new entry and 5 in a carried one give 8.
    totals["counts"] = CountsOf(counts);
    totals["seconds"] = seconds;
    JSON file = {{"suite", ReadableUtf8(aSuite.name)}, {"output", ReadableUtf8(aSuite.output)},
                 {"started", aSuite.startTime},        {"seconds", aSuite.seconds},
                 {"documents", std::move(documents)},  {"totals", std::move(totals)}};
    return file.dump(2) + "\n";
}

bool WriteResultsFile(const std::string& aPath, const SUITERESULT& aSuite, const PREVIOUSRESULTS& aCarried,
                      std::string& aError) {
    if (!REPLACEMENTFILE::Replace(aPath.c_str(), ResultsFileText(aSuite, aCarried))) {
        // Read straight after the failure, before another call can change errno.
        aError = strerror(errno);
        return false;
    }
    return true;
}

bool ReadResultsFile(const std::string& aPath, PREVIOUSRESULTS& aResults, std::string& aError) {
    std::ifstream file(aPath, std::ios::binary);
    if (!file) {
        aError = strerror(errno);
        return false;
    }
    std::stringstream text;
    // An empty file leaves an empty text, which parse rejects, so it is reported as not a results
    // file.
    text << file.rdbuf();
    try {
        const JSON parsed = JSON::parse(text.str());
        const JSON& documents = parsed.at("documents");
        for (const JSON& entry : documents) {
            PREVIOUSRESULT result;
            // A missing or mistyped outcome or path throws and ends the reading with false;
            // entries read before it are already in aResults.
            result.outcome = entry.at("outcome").get<std::string>();
            // EntryOf writes seconds for skipped documents too, so the presence of the number does
            // not show that the document ran.
            result.timed = result.outcome != "skipped" && entry.contains("seconds");
            result.seconds = result.timed ? entry.at("seconds").get<double>() : 0;
            // Dumping the whole entry preserves members that this code does not interpret.
            result.entry = entry.dump();
            aResults[entry.at("path").get<std::string>()] = result;
        }
    } catch (const nlohmann::json::exception& e) {
        aError = std::string("not a results file: ") + e.what();
        return false;
    }
    return true;
}

}  // namespace DRAVIX
