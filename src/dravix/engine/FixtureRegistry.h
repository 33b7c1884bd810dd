// The fixture registry and the current declaration state.
//
// Every fixture class defines one static REGISTERFIXTURECLASS<T> object, which enters the
// process-wide fixture-class list before main runs; LoadFixture creates a fixture by the class
// name or alias written in a table's first cell. The lists are reached through accessor
// functions that construct them on first use, so registration objects never depend on the
// order in which static objects are initialised. Registration objects are not owned by the
// list; they are static objects that live until the program ends.
//
// The current declaration state (current fixture, field list, test list and declaration depth)
// lets the adapters that a fixture class declares as members find the lists of the fixture
// being constructed. The FIXTURE constructor sets it; the FIXTURE destructor clears it when it
// still points at the dying fixture, so no adapter can ever enter a list of a destroyed fixture.
// Threads: main thread only (see Object.h); registration runs during static initialisation,
// before any other thread exists.
#pragma once

#include <cstring>

#include "tools/Ptr.h"
#include "tools/SLink.h"
#include "tools/String.h"
#include "tools/Value.h"

namespace DRAVIX {

class FIXTURE;
class CELLADAPTER;

// The two names a registered class answers to: its class name and its alias. Not copyable;
// the strings are not owned (normally literals).
class CLASSNAMES : public virtual OBJECT {
public:
    CLASSNAMES(const char* aClassName, const char* aAlias);
    CLASSNAMES(const CLASSNAMES&) = delete;
    CLASSNAMES& operator=(const CLASSNAMES&) = delete;

    virtual const char* GetClassName();
    virtual const char* GetAlias();

private:
    const char* className;
    const char* alias;
};

// An entry of the fixture-class list: the class name, the alias and the way to create one.
class FIXTUREFACTORY : public SLINK<FIXTUREFACTORY>, public CLASSNAMES {
public:
    FIXTUREFACTORY(const char* aClassName, const char* aAlias);

    virtual void CreateInstance(PTR<FIXTURE>& aFixture) = 0;

protected:
    // Lists this object unless a class of the same name is already listed, and reports every
    // name it shares with an earlier registration on standard error.
    void Register();
};

// The static registration object of fixture class T: `static REGISTERFIXTURECLASS<T> r("NS::T",
// "alias");`. A second registration of an already listed class name is not listed. A
// registration that claims a name (class name or alias) some earlier one claims already is
// reported on standard error, naming the class that tables with that name run.
template <class T>
class REGISTERFIXTURECLASS : public FIXTUREFACTORY {
public:
    REGISTERFIXTURECLASS(const char* aClassName, const char* aAlias) : FIXTUREFACTORY(aClassName, aAlias) {
        Register();
    }
    void CreateInstance(PTR<FIXTURE>& aFixture) override { aFixture = new T(); }
};

// A class known by name that is not a fixture. Nothing in this system creates one; the list
// lets LoadFixture tell such a class from a name that nothing registered.
class NONFIXTUREFACTORY : public SLINK<NONFIXTUREFACTORY>, public CLASSNAMES {
public:
    NONFIXTUREFACTORY(const char* aClassName, const char* aAlias);

    // Creates an object of the class; it is not a fixture.
    virtual OBJECT* CreateInstance() = 0;
};

SLINKLIST<FIXTUREFACTORY>& GetFixtureClassList();
SLINKLIST<NONFIXTUREFACTORY>& GetNonFixtureClassList();

// Creates one fresh instance of every registered fixture class and calls its ResetStatics, so that
// static state a run left (the action fixture's actor) does not reach the next run.
void ResetFixtureStatics();

// Creates the fixture that aName denotes (class names are tried before aliases, exactly and
// case-sensitively). Throws CLASSNOTFOUNDEXCEPTION when nothing matches; aFixture is then null.
void LoadFixture(PTR<FIXTURE>& aFixture, const STRING& aName);

// The current declaration state.
void SetCurrentDeclarationTarget(FIXTURE* aFixture, SLINKLIST<CELLADAPTER>* aFields, SLINKLIST<CELLADAPTER>* aTests);
// Forgets the target when it is aFixture; called by the dying fixture.
void ClearCurrentDeclarationTarget(FIXTURE* aFixture);
FIXTURE* GetCurrentFixture();
// Appends to the current list and adds one reference to the adapter (TakeListReference).
// Throws EXCEPTION "No Current Field List" / "No Current Test List" when there is none.
void AddToCurrentFields(CELLADAPTER* aAdapter);
void AddToCurrentTests(CELLADAPTER* aAdapter);
// The tail of the current list (the adapter declared last); throws as above.
VALUE<CELLADAPTER> GetLastField();
VALUE<CELLADAPTER> GetLastTest();
void BeginDeclarations();
void EndDeclarations();
bool InDeclarations();

}  // namespace DRAVIX
