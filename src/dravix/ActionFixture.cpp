// The action fixture: command rows that drive a class-wide actor fixture.
#include "dravix/ActionFixture.h"

#include "dravix/FitTest.h"
#include "dravix/Parse.h"
#include "dravix/Runner.h"
#include "tools/Exception.h"

namespace DRAVIX {

// A command row is dispatched twice by name: RunCells looks up the first cell among this fixture's
// own tests and invokes the match, and that command then looks up the second cell among the
// actor's tests. The commands take no arguments, so they read their operands from the member
// cells, which RunCells sets first. A start row has to come before the other three commands, since
// they raise an exception while actor is null.
static REGISTERFIXTURECLASS<ACTIONFIXTURE> registerActionFixture("DRAVIX::ACTIONFIXTURE", "fit.ActionFixture");

PTR<FIXTURE> ACTIONFIXTURE::actor;

ACTIONFIXTURE::ACTIONFIXTURE() {
    typedef FITTEST_MANUAL<ACTIONFIXTURE, void> COMMAND;
    static const struct {
        const wchar_t* word;
        COMMAND::MEMBER member;
    } kCommands[] = {
        {L"start", &ACTIONFIXTURE::Start},
        {L"enter", &ACTIONFIXTURE::Enter},
        {L"press", &ACTIONFIXTURE::Press},
        {L"check", &ACTIONFIXTURE::Check},
    };
    for (const auto& command : kCommands) {
        COMMAND* adapter = new COMMAND(command.member);
        adapter->SetName(command.word);
        AdoptTest(adapter);
    }
}

void ACTIONFIXTURE::RunCells(PTR<PARSE>& aCells) {
    try {
        // Must precede Invoke. For the row "check | total | 5" the command then finds "total" at
        // cells->next and "5" at cells->next->next.
        cells = aCells;
        STRING text = aCells->GetText();
        PTR<FIXTURE> owner;
        PTR<CELLADAPTER> command = FindTest(owner, text).GetPointer();
        if (command == null) throw new EXCEPTION(STRING(L"Action method not found:  ") + text);
        PTR<CELLADAPTER> result;
        command->Invoke(result, owner);
    } catch (EXCEPTION* e) {
        // The exception ends here, so a failed row does not stop its caller from running further
        // rows.
        MarkException(aCells, e);
    }
}

void ACTIONFIXTURE::ResetStatics() {
    actor = null;
    FIXTURE::ResetStatics();
}

void ACTIONFIXTURE::Start() {
    STRING name = cells->next->GetText();
    LoadFixture(actor, name);
}

void ACTIONFIXTURE::Enter() {
    PTR<FIXTURE> owner;
    PTR<CELLADAPTER> method = FindActorMethod(owner, true).GetPointer();
    FITTESTBASE* test = safe_dynamic_cast<FITTESTBASE>(method.GetPointer());
    PTR<CELLADAPTER> parameter;
    test->GetParameterAdapter(parameter, 0);
    // The text goes in before the call because Invoke is passed only the result handle and the
    // owner, not the argument.
    WriteToAdapter(parameter, cells->next->next->GetText());
    PTR<CELLADAPTER> result;
    method->Invoke(result, owner);
}

void ACTIONFIXTURE::Press() {
    PTR<FIXTURE> owner;
    PTR<CELLADAPTER> method = FindActorMethod(owner, false).GetPointer();
    PTR<CELLADAPTER> result;
    method->Invoke(result, owner);
}

void ACTIONFIXTURE::Check() {
    PTR<FIXTURE> owner;
    PTR<CELLADAPTER> method = FindActorMethod(owner, false).GetPointer();
    PTR<CELLADAPTER> result;
    method->Invoke(result, owner);
    PTR<PARSE> expected = cells->next->next;
    // The comparison marks the third cell, whereas an exception from the lookup or the call
    // reaches RunCells and marks the first.
    CheckCell(expected, result);
}

VALUE<CELLADAPTER> ACTIONFIXTURE::FindActorMethod(PTR<FIXTURE>& aOwner, bool aTakesParameter) {
    STRING name = ToCamelCase(cells->next->GetText());
    return FindActorMethodByName(aOwner, name, aTakesParameter);
}

VALUE<CELLADAPTER> ACTIONFIXTURE::FindActorMethodByName(PTR<FIXTURE>& aOwner, STRING aName, bool aTakesParameter) {
    if (actor == null) throw new EXCEPTION(L"no ACTIONFIXTURE actor class/object was found");
    VALUE<CELLADAPTER> method = actor->FindTest(aOwner, aName, aTakesParameter, true);
    if (method == null) {
        throw new EXCEPTION(STRING(L"no such method ") + aName + L" found in actor class");
    }
    return method;
}

} // namespace DRAVIX
