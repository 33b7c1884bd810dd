// Builds small test documents from rows of cell texts and runs them through a top-level
// fixture, for the column and action fixture tests. Expected cells are written with the
// helpers below, which spell out the marks a cell receives.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dravix/engine/Fixture.h"
#include "support/EngineTestHelper.h"

namespace DRAVIX {
namespace TESTING {

typedef std::vector<std::vector<std::string>> ROWS;

// A table whose first row holds aName and whose cells are given as full cell markup.
inline std::string TableOf(const std::string& aName, const ROWS& aRows) {
    std::string table = "<table><tr><td>" + aName + "</td></tr>";
    for (const auto& row : aRows) {
        table += "<tr>";
        for (const auto& cell : row) table += cell;
        table += "</tr>";
    }
    return table + "</table>";
}

// Plain input cells from texts.
inline ROWS Cells(const ROWS& aTexts) {
    ROWS rows;
    for (const auto& row : aTexts) {
        rows.emplace_back();
        for (const auto& text : row) rows.back().push_back("<td>" + text + "</td>");
    }
    return rows;
}

// The escaping of texts put into cells, for the characters these tests use.
inline std::string Escaped(const std::string& aText) {
    std::string out;
    for (size_t i = 0; i < aText.size(); ++i) {
        if (aText[i] == '&') {
            out += "&amp;";
        } else if (aText[i] == '<') {
            out += "&lt;";
        } else if (aText.compare(i, 2, "  ") == 0) {
            out += " &nbsp;";
            ++i;
        } else {
            out += aText[i];
        }
    }
    return out;
}

inline std::string Plain(const std::string& aText) { return "<td>" + aText + "</td>"; }
inline std::string Right(const std::string& aText) { return "<td bgcolor=\"#cfffcf\">" + aText + "</td>"; }
inline std::string Ignored(const std::string& aText) { return "<td bgcolor=\"#efefef\">" + aText + "</td>"; }
inline std::string Info(const std::string& aShown) {
    return "<td> <font color=\"#808080\">" + Escaped(aShown) + "</font></td>";
}
inline std::string Wrong(const std::string& aExpected, const std::string& aActual) {
    return "<td bgcolor=\"#ffcfcf\">" + aExpected + " <font size=-1 color=\"#c08080\"><i>expected</i></font><hr>" +
           Escaped(aActual) + " <font size=-1 color=\"#c08080\"><i>actual</i></font></td>";
}
// The body of an error cell; the markup of Error without the closing tag's attributes.
inline std::string ErrorBody(const std::string& aText, const std::string& aReason) {
    return aText + "<hr><pre>" + Escaped("An unhandled exception occurred:  " + aReason) + "</pre>";
}
inline std::string Error(const std::string& aText, const std::string& aReason) {
    return "<td bgcolor=\"#ffffcf\">" + ErrorBody(aText, aReason) + "</td>";
}

struct RUNRESULT {
    std::string output;
    std::string console;
    int right, wrong, ignores, exceptions;
};

// Runs aDocument through a fresh top-level fixture, as the file runner does. What the walk
// does not handle passes through.
inline RUNRESULT RunDocument(const std::string& aDocument) {
    PTR<PARSE> tables = ParseTables(aDocument);
    PTR<FIXTURE> top = new FIXTURE();
    testing::internal::CaptureStdout();
    try {
        top->RunTables(tables);
    } catch (...) {
        // Ends the capture, so that later runs can capture again.
        testing::internal::GetCapturedStdout();
        throw;
    }
    RUNRESULT result;
    result.console = testing::internal::GetCapturedStdout();
    result.output = PrintTree(tables);
    result.right = top->counts->right;
    result.wrong = top->counts->wrong;
    result.ignores = top->counts->ignores;
    result.exceptions = top->counts->exceptions;
    return result;
}

}  // namespace TESTING
}  // namespace DRAVIX
