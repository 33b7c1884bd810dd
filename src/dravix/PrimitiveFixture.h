// PRIMITIVEFIXTURE: a base for fixtures that walk their cells themselves. Instead of declaring
// fields and tests and letting a column binding carry the values, such a fixture overrides the
// walk (RunRows, RunRow or RunCell) and calls, for each cell:
//   Parse<T>(cell)         the cell's text as a T, with the same strict conversion as a field
//                          of type T (FieldConversion.h) and through the fixture's parse hook
//                          (WriteToAdapter); a text that is not a T throws the PARSEEXCEPTION a
//                          field would ("Failed to parse a field:  expected type was:  int. ...")
//   Check(cell, value)     marks the cell as a column table marks a test cell: right when the
//                          text, read as the value's type, equals the value; wrong, showing the
//                          value as actual, when not; an error when the text is not a value of
//                          the type. A blank cell shows the value in grey, uncounted. A cell
//                          reading "error" is wrong: a value came where a failure was expected.
// for every type T a field may have (int, long long, double, bool, STRING, std::string and the
// program's own types with a FIELDCONVERSION), and for string literals, compared as STRING.
//
//   class TEMPERATURES : public DRAVIX::PRIMITIVEFIXTURE {
//       double celsius = 0;
//       void RunCell(DRAVIX::PTR<DRAVIX::PARSE>& aCell, int aColumn) override {
//           if (aColumn == 0) celsius = Parse<double>(aCell);
//           else Check(aCell, celsius * 9 / 5 + 32);
//       }
//   };
//
// Overriding RunCell keeps the walk's handler around each cell, so a parse failure (or anything
// else the code throws as an EXCEPTION) is marked on the cell being run and the row goes on.
// Not registered: a table names the subclass. Ownership: nothing of its own. Copying: not
// copyable. Threads: main thread only (see Object.h).
#pragma once

#include "dravix/FitField.h"
#include "dravix/Fixture.h"
#include "tools/Ptr.h"
#include "tools/String.h"

namespace DRAVIX {

class PRIMITIVEFIXTURE : public FIXTURE {
public:
    PRIMITIVEFIXTURE();

    // The cell's text as a T. Throws PARSEEXCEPTION when it is not one.
    template <class T>
    T Parse(PTR<PARSE>& aCell);

    // Marks the cell against aActual.
    template <class T>
    void Check(PTR<PARSE>& aCell, const T& aActual);
    void Check(PTR<PARSE>& aCell, const char* aActual);
    void Check(PTR<PARSE>& aCell, const wchar_t* aActual);

protected:
    // Marks aCell against the value that aActual (a run-time field adapter) holds.
    void CheckValue(PTR<PARSE>& aCell, PTR<CELLADAPTER>& aActual);
    // The cell's text, for Parse.
    static STRING TextOf(PTR<PARSE>& aCell);
};

template <class T>
T PRIMITIVEFIXTURE::Parse(PTR<PARSE>& aCell) {
    FITFIELD<T>* field = new FITFIELD<T>(RUNTIMEADAPTER());
    PTR<CELLADAPTER> adapter(field);
    WriteToAdapter(adapter, TextOf(aCell));
    return *field->GetValuePointer();
}

template <class T>
void PRIMITIVEFIXTURE::Check(PTR<PARSE>& aCell, const T& aActual) {
    FITFIELD<T>* field = new FITFIELD<T>(RUNTIMEADAPTER());
    PTR<CELLADAPTER> adapter(field);
    *field->GetValuePointer() = aActual;
    CheckValue(aCell, adapter);
}

} // namespace DRAVIX
