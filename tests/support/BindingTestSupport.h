// Tables of parse cases for the cell-binding tests: which cell texts a field of a type takes,
// and what it stores.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "dravix/binding/FitField.h"
#include "support/CatchException.h"
#include "support/StringForms.h"

namespace DRAVIX {
namespace TESTING {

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
        const CAUGHTEXCEPTION caught = CatchException([&] { field.WriteToFixtureVar(Wide(row.text)); });
        if (row.parses) {
            EXPECT_FALSE(caught.thrown) << caught.Text();
            EXPECT_TRUE(FIELDCONVERSION<T>::Equal(row.value, variable)) << variable;
        } else {
            EXPECT_EQ("PARSEEXCEPTION", caught.name);
            EXPECT_TRUE(FIELDCONVERSION<T>::Equal(aUntouched, variable)) << variable;
        }
    }
}

}  // namespace TESTING
}  // namespace DRAVIX
