// ACTIONFIXTURE: runs tables of commands that drive another fixture, the actor. Each body
// row starts with a command word: "start" loads the actor class named in the second cell,
// "enter" writes the third cell into an actor member that takes a parameter, "press" calls
// the actor method named in the second cell, and "check" compares that method's result
// with the third cell. The commands are ordinary tests of this fixture
// (FITTEST_MANUAL<ACTIONFIXTURE, void>), so a subclass may declare more. Registered as
// "DRAVIX::ACTIONFIXTURE" and "fit.ActionFixture".
//
// Ownership: the actor is held class-wide, so it survives from one table to the next
// within a run; ResetStatics forgets it after each run. The command adapters are kept
// alive by the fixture's ownedAdapters. Copying: not copyable. Threads: main thread only (see
// Object.h; the actor is an unsynchronised class-wide handle).
#pragma once

#include "dravix/CellAdapter.h"
#include "dravix/Fixture.h"
#include "tools/Ptr.h"
#include "tools/String.h"
#include "tools/Value.h"

namespace DRAVIX {

class ACTIONFIXTURE : public FIXTURE {
public:
    // Lists the four commands "start", "enter", "press" and "check" as tests.
    ACTIONFIXTURE();

    // Runs one command row: the first cell names the command test, which is invoked on
    // this fixture. Any exception is marked on the row's first cell; no other cell of
    // the row is marked except by the command itself.
    void RunCells(PTR<PARSE>& aCells) override;
    // Forgets the actor.
    void ResetStatics() override;

    // Loads the fixture class named in the row's second cell as the actor.
    virtual void Start();
    // Writes the third cell into the parameter of the actor method named in the second
    // cell (a FIT_ENTER method, the only kind of test that takes a parameter) and calls it.
    // The built-in fixtures declare none, so with them it fails with the no-such-method
    // reason.
    virtual void Enter();
    // Calls the actor method named in the second cell; the result is dropped.
    virtual void Press();
    // Calls the actor method named in the second cell and checks the third cell against
    // its result.
    virtual void Check();
    // The actor's test named by the camel-cased second cell; aOwner receives the actor.
    virtual VALUE<CELLADAPTER> FindActorMethod(PTR<FIXTURE>& aOwner, bool aTakesParameter);
    // The actor's test aName. Raises "no ACTIONFIXTURE actor class/object was found"
    // without an actor, "too many implementations" for two matching tests and
    // "no such method <name> found in actor class" for none.
    virtual VALUE<CELLADAPTER> FindActorMethodByName(PTR<FIXTURE>& aOwner, STRING aName, bool aTakesParameter);

    // The first cell of the row being run.
    PTR<PARSE> cells;

    // The fixture the commands drive, shared by every action fixture of the run.
    static PTR<FIXTURE> actor;
};

} // namespace DRAVIX
