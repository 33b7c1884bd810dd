// Small helpers for the cell-binding tests: running code that is expected to throw a
// framework exception and reading its reason as plain text, and tables of parse cases.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "dravix/binding/FitField.h"
#include "support/EngineTestHelper.h"
#include "tools/Exception.h"
#include "tools/Failure.h"

namespace DRAVIX {
namespace TESTING {

// Runs aAction and returns the reason of the EXCEPTION it throws (deleting it), or
// "<no exception>" when it returns normally.
template <class ACTION>
std::string ReasonOf(ACTION aAction) {
    try {
        aAction();
    } catch (EXCEPTION* e) {
        std::string reason = Narrow(e->GetReason());
        delete e;
        return reason;
    }
    return "<no exception>";
}

// As ReasonOf, but also returns the exception's class name in aName.
template <class ACTION>
std::string ReasonOf(ACTION aAction, std::string& aName) {
    aName = "<none>";
    try {
        aAction();
    } catch (EXCEPTION* e) {
        aName = e->GetName();
        std::string reason = Narrow(e->GetReason());
        delete e;
        return reason;
    }
    return "<no exception>";
}

// One cell text for a field of type T: whether it parses, and into what.
template <class T>
struct PARSEROW {
    const char* text;
    bool parses;
    T value;
};

// Writes each row's text into a field bound to a variable holding aUntouched: a text that
// parses must store its value, one that does not must raise PARSEEXCEPTION and leave the
// variable alone.
template <class T>
void ExpectParsing(std::initializer_list<PARSEROW<T>> aRows, T aUntouched) {
    for (const PARSEROW<T>& row : aRows) {
        SCOPED_TRACE(row.text);
        T variable = aUntouched;
        FITFIELD<T> field{RUNTIMEADAPTER()};
        field.BindVariable(&variable);
        std::string name;
        std::string reason = ReasonOf([&] { field.WriteToFixtureVar(Wide(row.text)); }, name);
        if (row.parses) {
            EXPECT_EQ("<no exception>", reason);
            EXPECT_TRUE(FIELDCONVERSION<T>::Equal(row.value, variable)) << variable;
        } else {
            EXPECT_EQ("PARSEEXCEPTION", name);
            EXPECT_TRUE(FIELDCONVERSION<T>::Equal(aUntouched, variable)) << variable;
        }
    }
}

}  // namespace TESTING
}  // namespace DRAVIX
