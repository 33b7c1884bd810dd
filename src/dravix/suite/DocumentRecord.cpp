/*
 * Turns a document's result into a text record and reads such a text back. Each text is escaped
 * before it is joined on, so a raw line feed in the record only ends a line; ReadRecord can
 * therefore split at line feeds first and unescape the pieces afterwards. Writer and reader must
 * keep the same order of the six numbers.
 */
#include "dravix/suite/DocumentRecord.h"

#include <cstdio>

namespace DRAVIX {

namespace {

std::string Escaped(const std::string& aText) {
    std::string escaped;
    for (char character : aText) {
        if (character == '\\') {
            escaped += "\\\\";
        } else if (character == '\n') {
            escaped += "\\n";
        } else {
            escaped += character;
        }
    }
    return escaped;
}

std::string Unescaped(const std::string& aText) {
    std::string text;
    for (size_t i = 0; i < aText.size(); ++i) {
        if (aText[i] == '\\' && i + 1 < aText.size()) {
            // The condition has already moved i on, so both branches see the character after the
            // backslash: two backslashes and an n give one backslash and an n, not a line feed.
            text += aText[++i] == 'n' ? '\n' : aText[i];
        } else {
            text += aText[i];
        }
    }
    return text;
}

}  // namespace

std::string RecordOf(const DOCUMENTRESULT& aDocument) {
    const TALLY& counts = aDocument.counts;
    std::string record = std::to_string(counts.right) + " " + std::to_string(counts.wrong) + " " +
                         std::to_string(counts.ignores) + " " + std::to_string(counts.exceptions) + " " +
                         (aDocument.failedRun ? "1" : "0") + " " + std::to_string(aDocument.findingsTotal) + "\n" +
                         Escaped(aDocument.reason) + "\n";
    for (const std::string& finding : aDocument.findings) {
        record += Escaped(finding) + "\n";
    }
    return record;
}

bool ReadRecord(const std::string& aRecord, DOCUMENTRESULT& aDocument) {
    TALLY counts;
    int failed = 0;
    unsigned long total = 0;
    size_t first = aRecord.find('\n');
    size_t second = first == std::string::npos ? std::string::npos : aRecord.find('\n', first + 1);
    if (second == std::string::npos || sscanf(aRecord.c_str(), "%d %d %d %d %d %lu", &counts.right, &counts.wrong,
                                              &counts.ignores, &counts.exceptions, &failed, &total) != 6) {
        return false;
    }
    aDocument.counts = counts;
    aDocument.failedRun = failed != 0;
    aDocument.findingsTotal = total;
    // With "3 1 0 0 0 1" as the first line and "bad" as the second, first is 11 and second is 15,
    // so 3 characters from 12 on are taken.
    aDocument.reason = Unescaped(aRecord.substr(first + 1, second - first - 1));
    aDocument.findings.clear();
    for (size_t start = second + 1; start < aRecord.size();) {
        size_t end = aRecord.find('\n', start);
        // A finding without its closing line feed was cut short; aDocument has already been
        // changed by then.
        if (end == std::string::npos) {
            return false;
        }
        aDocument.findings.push_back(Unescaped(aRecord.substr(start, end - start)));
        start = end + 1;
    }
    return true;
}

}  // namespace DRAVIX
