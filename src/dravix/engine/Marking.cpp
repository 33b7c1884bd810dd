// The marking operations of FIXTURE, the HTML escaping of texts put into cells, the camel-case
// conversion of action names, and CheckCell, which chooses a cell's mark from an adapter.
#include <cwchar>

#include "dravix/document/Parse.h"
#include "dravix/engine/CellAdapter.h"
#include "dravix/engine/Console.h"
#include "dravix/engine/Fixture.h"
#include "dravix/engine/ForeignException.h"
#include "dravix/engine/SourceLines.h"
#include "tools/Exception.h"
#include "tools/Failure.h"
#include "tools/ThrownGuard.h"

namespace DRAVIX {

const char* const kRightColor = "#cfffcf";
const char* const kWrongColor = "#ffcfcf";
const char* const kIgnoreColor = "#efefef";
const char* const kErrorColor = "#ffffcf";

namespace {

// The attribute text of a colour, made permanent: it lives as long as the program, and the
// parser recognises a permanent text by its address when it marks cell after cell with it.
STRING PermanentAttribute(const char* aColor) {
    STRING attribute = STRING(" bgcolor=\"") + aColor + "\"";
    attribute.MakePermanent();
    return attribute;
}

// The attribute texts are built once; every marked cell of a large document needs one.
const STRING& ColorAttribute(const char* aColor) {
    static const STRING kRight = PermanentAttribute(kRightColor);
    static const STRING kWrong = PermanentAttribute(kWrongColor);
    static const STRING kIgnore = PermanentAttribute(kIgnoreColor);
    static const STRING kError = PermanentAttribute(kErrorColor);
    if (aColor == kRightColor) {
        return kRight;
    }
    if (aColor == kWrongColor) {
        return kWrong;
    }
    if (aColor == kIgnoreColor) {
        return kIgnore;
    }
    return kError;
}

// Inserts the colour attribute in front of the closing ">" of the cell's start tag. The
// parser builds short tags without temporaries and shares equal ones, so a marked column
// costs no storage per cell.
void InsertColor(PTR<PARSE>& aCell, const char* aColor) {
    aCell->InsertIntoTag(ColorAttribute(aColor));
}

// Deletes a consumed exception even when marking its cell throws on the way.
template <class T>
class DELETEONEXIT {
public:
    explicit DELETEONEXIT(T* aObject) : object(aObject) {}
    DELETEONEXIT(const DELETEONEXIT&) = delete;
    DELETEONEXIT& operator=(const DELETEONEXIT&) = delete;
    ~DELETEONEXIT() { delete object; }

private:
    T* object;
};

}  // namespace

void FIXTURE::PaintCell(PTR<PARSE>& aCell, const char* aColor) {
    InsertColor(aCell, aColor);
}

void FIXTURE::MarkRight(PTR<PARSE>& aCell) {
    InsertColor(aCell, kRightColor);
    counts->right++;
}

namespace {

FINDINGS& FindingsOf(FIXTURE::SUMMARY& aSummary) {
    if (aSummary.findings == null) {
        aSummary.findings = new FINDINGS();
    }
    return *aSummary.findings;
}

}  // namespace

void FIXTURE::MarkWrong(PTR<PARSE>& aCell) {
    InsertColor(aCell, kWrongColor);
    STRING text = aCell->GetText();
    FindingsOf(*summary).AddWrong(aCell.GetPointer(), text);
    aCell->body = EscapeHtml(text);
    counts->wrong++;
}

void FIXTURE::MarkWrong(PTR<PARSE>& aCell, STRING aActual) {
    MarkWrong(aCell);
    FindingsOf(*summary).SetActual(aCell.GetPointer(), aActual);
    aCell->AppendToBody(LabelText(STRING("expected")) + "<hr>" + EscapeHtml(aActual) + LabelText(STRING("actual")));
}

void FIXTURE::AddInfo(PTR<PARSE>& aCell, STRING aMessage) {
    aCell->AppendToBody(InfoText(aMessage));
}

STRING FIXTURE::InfoText(STRING aMessage) {
    return STRING(" <font color=\"#808080\">") + EscapeHtml(aMessage) + "</font>";
}

void FIXTURE::MarkIgnored(PTR<PARSE>& aCell) {
    InsertColor(aCell, kIgnoreColor);
    counts->ignores++;
}

void FIXTURE::MarkError(PTR<PARSE>& aCell, STRING aMessage) {
    STRING text = aCell->GetText();
    FindingsOf(*summary).AddError(aCell.GetPointer(), aMessage);
    aCell->body = EscapeHtml(text);
    aCell->AppendToBody(STRING("<hr><pre>") + EscapeHtml(aMessage) + "</pre>");
    InsertColor(aCell, kErrorColor);
    counts->exceptions++;
}

namespace {

// aLead followed by the reason of what was thrown (an EXCEPTION or a FAILURE), printed as a
// console line: the message a cell is marked with when something was thrown at it. In a located
// run the line starts with where aCell is.
template <class THROWN>
STRING ReportThrown(const PTR<PARSE>& aCell, const char* aLead, THROWN* aThrown) {
    STRING message(aLead);
    if (aThrown != nullptr) {
        message += aThrown->GetReason();
    } else {
        message += L"<unknown reason>";
    }
    if (GetConsoleLocation().empty()) {
        PrintWideLine(message);
        return message;
    }
    const CELLSOURCE source = CellSource(aCell.GetPointer());
    WriteBytes(stdout, LocationPrefix(source.line, source.section) + ConsoleBytes(message) + "\n");
    return message;
}

}  // namespace

void FIXTURE::MarkException(PTR<PARSE>& aCell, EXCEPTION* aException) {
    DELETEONEXIT<EXCEPTION> consumed(aException);
    MarkError(aCell, ReportThrown(aCell, "An unhandled exception occurred:  ", aException));
}

void FIXTURE::MarkFailure(PTR<PARSE>& aCell, FAILURE* aFailure) {
    DELETEONEXIT<FAILURE> consumed(aFailure);
    MarkError(aCell, ReportThrown(aCell, "A failure occurred:  ", aFailure));
}

STRING FIXTURE::LabelText(STRING aText) {
    return STRING(" <font size=-1 color=\"#c08080\"><i>") + aText + "</i></font>";
}

STRING FIXTURE::EscapeHtml(const STRING& aText) {
    STRING text = ReplaceAll(aText, STRING("&"), STRING("&amp;"));
    text = ReplaceAll(text, STRING("<"), STRING("&lt;"));
    text = ReplaceAll(text, STRING("  "), STRING(" &nbsp;"));
    text = ReplaceAll(text, STRING("\r\n"), STRING("<br />"));
    text = ReplaceAll(text, STRING("\r"), STRING("<br />"));
    text = ReplaceAll(text, STRING("\n"), STRING("<br />"));
    return text;
}

STRING FIXTURE::ToCamelCase(const STRING& aText) {
    DYNARRAY<STRING> pieces;
    Split(pieces, aText, STRING(" "));
    STRING result = pieces[0];
    for (int i = 1; i < pieces.GetSize(); ++i) {
        const STRING& piece = pieces[i];
        result += piece.Substring(0, 1).ToUpperCase();
        result += piece.Substring(1);
    }
    return result;
}

void FIXTURE::CheckCell(PTR<PARSE>& aCell, PTR<CELLADAPTER>& aAdapter) {
    CheckCell(aCell, aAdapter, PTR<FIXTURE>());
}

void FIXTURE::CheckCell(PTR<PARSE>& aCell, PTR<CELLADAPTER>& aAdapter, PTR<FIXTURE> aTarget) {
    if (aAdapter == null) {
        MarkIgnored(aCell);
        return;
    }
    // Read only when it matters: the cell text of a column that binds nothing is never used.
    CheckCellText(aCell, aCell->GetText(), aAdapter, aTarget);
}

void FIXTURE::CheckCellText(PTR<PARSE>& aCell, const STRING& aText, PTR<CELLADAPTER>& aAdapter, PTR<FIXTURE> aTarget) {
    PTR<FIXTURE> target = aTarget;
    if (target == null) {
        target = this;
    }

    // A blank cell shows the current value in grey and is never counted.
    if (aText.Length() == 0) {
        RunGuarded(
            [&] {
                STRING shown;
                if (aAdapter->IsMethod()) {
                    PTR<CELLADAPTER> result;
                    aAdapter->Invoke(result, target);
                    result->ReadFromFixtureVar(shown);
                } else if (target.GetPointer() == this) {
                    aAdapter->ReadFromFixtureVar(shown);
                } else {
                    aAdapter->ReadFromOtherFixture(shown, target);
                }
                AddInfo(aCell, shown);
            },
            [&] { AddInfo(aCell, STRING("error")); });
        return;
    }

    // "error" expects the test to fail; a test that returns is wrong.
    if (aText.IsEqual("error")) {
        RunGuarded(
            [&] {
                PTR<CELLADAPTER> result;
                aAdapter->Invoke(result, target);
                STRING actual;
                result->ReadFromFixtureVar(actual);
                MarkWrong(aCell, actual);
            },
            [&] { MarkRight(aCell); });
        return;
    }

    RunGuarded(
        [&] {
            PTR<CELLADAPTER> actual;
            PTR<CELLADAPTER> expected;
            if (aAdapter->IsField()) {
                if (target.GetPointer() == this) {
                    actual = aAdapter;
                } else {
                    PTR<FIXTURE> owner;
                    VALUE<CELLADAPTER> found = target->FindField(owner, aAdapter->GetName());
                    if (found == null) {
                        throw new EXCEPTION(STRING("Field not found in FIXTURE:  ") + aAdapter->GetName());
                    }
                    actual = found.GetPointer();
                }
                aAdapter->NewInstanceParse(target.GetPointer(), expected, aText);
            } else {
                aAdapter->Invoke(actual, target);
                actual->NewInstanceParse(target.GetPointer(), expected, aText);
            }
            if (expected->IsEqualTo(actual.GetPointer())) {
                MarkRight(aCell);
            } else {
                STRING shown;
                actual->ReadFromFixtureVar(shown);
                MarkWrong(aCell, shown);
            }
        },
        [&](std::unique_ptr<EXCEPTION> e) { MarkException(aCell, e.release()); },
        // A failure is not an EXCEPTION; it is reported like any foreign throw, and its object is
        // released first because nobody else will see it.
        [&](std::unique_ptr<FAILURE> f) {
            f.reset();
            MarkException(aCell, new EXCEPTION(kUnknownUserException));
        },
        [&] { MarkException(aCell, new EXCEPTION(ForeignExceptionReason())); });
}

}  // namespace DRAVIX
