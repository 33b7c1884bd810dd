/*
 * Literals become STRINGs and pass through the header's Check template to CheckValue, which parses
 * the cell's text as the value's type and compares values, not spellings.
 */
#include "dravix/PrimitiveFixture.h"

#include "dravix/Parse.h"
#include "tools/Exception.h"

namespace DRAVIX {

PRIMITIVEFIXTURE::PRIMITIVEFIXTURE() {}

void PRIMITIVEFIXTURE::Check(PTR<PARSE>& aCell, const char* aActual) {
    Check(aCell, STRING(aActual));
}

void PRIMITIVEFIXTURE::Check(PTR<PARSE>& aCell, const wchar_t* aActual) {
    Check(aCell, STRING(aActual));
}

STRING PRIMITIVEFIXTURE::TextOf(PTR<PARSE>& aCell) {
    return aCell->GetText();
}

void PRIMITIVEFIXTURE::CheckValue(PTR<PARSE>& aCell, PTR<CELLADAPTER>& aActual) {
    STRING text = aCell->GetText();
    STRING shown;
    aActual->ReadFromFixtureVar(shown);
    if (text.Length() == 0) {
        AddInfo(aCell, shown);
        return;
    }
    // Tested before any parsing, so even a STRING value "error" is marked wrong here, though the
    // texts match.
    if (text.IsEqual("error")) {
        MarkWrong(aCell, shown);
        return;
    }
    // For an int 42, "42" is right, "43" wrong, and "x" throws; caught here, it never reaches the
    // walk's handler.
    try {
        PTR<CELLADAPTER> expected;
        aActual->NewInstanceParse(this, expected, text);
        if (expected->IsEqualTo(aActual.GetPointer())) {
            MarkRight(aCell);
        } else {
            MarkWrong(aCell, shown);
        }
    } catch (EXCEPTION* e) {
        MarkException(aCell, e);
    }
}

} // namespace DRAVIX
