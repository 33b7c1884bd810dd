// CELLADAPTER: the binding of one table column to one member of a fixture, either a
// field (a variable of the fixture) or a test (a method of the fixture that returns a
// value). The column fixture binds header cells to adapters; the fixture core uses
// them to write cell text into fields, read fields back as text, call tests and
// compare an expected cell with an actual value.
//
// Ownership: adapters are reference counted. Adapters that a fixture class declares
// are members of the fixture object; when they enter the fixture's field or test list
// they take one reference (TakeListReference), so no PTR<CELLADAPTER> ever deletes
// them, and they give it back when the fixture destroys them. Adapters made at run time
// (call results, parsed expected values) start at count zero and belong to the
// PTR<CELLADAPTER> that receives them. The lists chain adapters through the SLINK base
// and own nothing.
//
// Copying: not copyable; an adapter's identity is its place in a list.
// Threads: main thread only (see Object.h).
#pragma once

#include "tools/Ptr.h"
#include "tools/RefCounted.h"
#include "tools/SLink.h"
#include "tools/String.h"

namespace DRAVIX {

class FIXTURE;

// Raises the EXCEPTION an unsupported adapter operation answers with; every adapter refuses
// through it. Not inline, so that the templates do not repeat the allocation at every call site.
[[noreturn]] void ThrowAdapterException(const wchar_t* aReason);

class CELLADAPTER : public REFCOUNTED, public SLINK<CELLADAPTER> {
public:
    CELLADAPTER() = default;
    CELLADAPTER(const CELLADAPTER&) = delete;
    CELLADAPTER& operator=(const CELLADAPTER&) = delete;
    // Gives back the references taken by TakeListReference. A PTR that still holds the
    // adapter at this point would be left dangling, and the count's check ends the program.
    virtual ~CELLADAPTER();

    // Adds the reference through which a fixture's field or test list keeps a declared
    // adapter from being deleted by a PTR: the adapter is a member of its fixture and dies
    // with it. The destructor gives the reference back.
    void TakeListReference();

    // Parses aText into the bound variable. Field adapters raise PARSEEXCEPTION when
    // the text does not convert; the variable then keeps its previous content.
    virtual void WriteToFixtureVar(const STRING& aText) = 0;

    // Replaces aOut with the bound value written as cell text.
    virtual void ReadFromFixtureVar(STRING& aOut) = 0;

    // Replaces aOut with this column's value as aFixture holds it: the same-named
    // field (or parameterless test) is looked up in aFixture and read there.
    // REQUIRES: aFixture holds a fixture (an empty handle raises an EXCEPTION).
    virtual void ReadFromOtherFixture(STRING& aOut, PTR<FIXTURE>& aFixture);

    // The member name the adapter answers to in lookups.
    virtual void SetName(const STRING& aName) = 0;
    virtual const STRING& GetName() = 0;

    // Name of the value's type, for messages; a string literal.
    virtual const char* GetType() = 0;

    virtual bool IsMethod() = 0;
    virtual bool IsField() = 0;

    // The bound value as a fixture, for fields whose type is a fixture class.
    virtual FIXTURE* GetFixtureValue() = 0;

    // Makes a new adapter of the same kind that owns its own value, lets aFixture's
    // parse hook put aText into it and hands it to aOut. On a parse failure the new
    // adapter is released and aOut is left as it was.
    virtual void NewInstanceParse(FIXTURE* aFixture, PTR<CELLADAPTER>& aOut, const STRING& aText) = 0;

    // Calls the test on aFixture; aOut receives a new adapter holding the result.
    virtual void Invoke(PTR<CELLADAPTER>& aOut, PTR<FIXTURE>& aFixture) = 0;

    // Invoke on the fixture held by aContainer, which must be a FITFIXTURECONTAINER.
    virtual void InvokeOnFixtureContainer(PTR<CELLADAPTER>& aOut, CELLADAPTER* aContainer);

    virtual int ComputeHashCode() = 0;

    // Whether aOther holds a value equal to this adapter's.
    virtual bool IsEqualTo(CELLADAPTER* aOther) = 0;

private:
    // References taken by TakeListReference and not yet given back.
    int mListReferences = 0;
};

}  // namespace DRAVIX
