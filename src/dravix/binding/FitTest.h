// Test adapters (their common base, FITTESTBASE, is in TestAdapter.h): FITTEST_AUTO<T, CALLER> calls a declared method through the static CallTest
// of the CALLER class the declaration provides (Declaration.h); FITTEST_ENTER<P, CALLER>
// calls a declared method that takes one parameter of type P, the target of the action
// fixture's "enter"; FITTEST_MANUAL<F, R> holds a member-function pointer of F and calls it
// through METHODCALLER<R>. A test has no value of its own: invoking it yields a new result
// adapter (a FITFIELD<T>) that holds what the method returned.
//
// Ownership: a FITTEST_AUTO or FITTEST_ENTER is a member of its fixture and enters the
// current fixture's test list when constructed, taking one reference; a FITTEST_ENTER owns
// the adapter of its parameter. A FITTEST_MANUAL is made on the heap by its fixture and
// listed with FIXTURE::AdoptTest. Result adapters start at count zero and belong to the
// PTR<CELLADAPTER> that receives them.
//
// Copying: not copyable. Threads: main thread only (see Object.h).
#pragma once

#include <type_traits>

#include "dravix/binding/FitField.h"
#include "dravix/binding/FixtureSelector.h"
#include "dravix/engine/CellAdapter.h"
#include "dravix/engine/FixtureRegistry.h"
#include "dravix/engine/TestAdapter.h"
#include "tools/Exception.h"
#include "tools/Ptr.h"
#include "tools/String.h"

namespace DRAVIX {

// "<" + aTestName + "() return value>": the name of a call's result adapter.
STRING ResultName(const STRING& aTestName);

// Calls member functions of fixture subclasses that take no argument and return R, and
// wraps the result in a new adapter. Stateless; one instance per R, made on first use.
template <class R>
class METHODCALLER {
public:
    static METHODCALLER& Instance() {
        static METHODCALLER instance;
        return instance;
    }

    // Calls (aFixture as F->*aMember)() and returns a new result adapter (count zero)
    // named after the test. Raises "Unable to cast FIXTURE to subclass type" when the
    // fixture is not an F, and "No function pointer set for test:  " + aName when there
    // is no member. Anything the call raises passes through unchanged.
    template <class F>
    CELLADAPTER* Call(FIXTURESELECTOR<F>& aSelector, const STRING& aName, PTR<FIXTURE>& aFixture, R (F::*aMember)()) {
        FITFIELD<R>* result = new FITFIELD<R>(RUNTIMEADAPTER());
        try {
            result->SetName(ResultName(aName));
            F* fixture = aSelector.Select(aFixture.GetPointer());
            if (fixture == nullptr) throw new EXCEPTION(L"Unable to cast FIXTURE to subclass type");
            if (aMember == nullptr) throw new EXCEPTION(STRING(L"No function pointer set for test:  ") + aName);
            if constexpr (std::is_void_v<R>) {
                (fixture->*aMember)();
            } else {
                *result->GetValuePointer() = (fixture->*aMember)();
            }
        } catch (...) {
            delete result;
            throw;
        }
        return result;
    }
};

// A test adapter for a method without arguments of the declaring fixture class that
// returns T. CALLER::CallTest(PTR<FIXTURE>&) reaches the method (Declaration.h).
template <class T, class CALLER>
class FITTEST_AUTO : public FITTESTBASE {
public:
    // Enters the current fixture's test list, taking one reference; raises
    // "No Current Test List" when there is no current fixture.
    FITTEST_AUTO() { AddToCurrentTests(this); }

    const char* GetType() override { return FieldTypeText<T>(); }

    // aOut receives a new FITFIELD<T> named "<name() return value>" that holds the
    // method's result. Whatever the method raises passes through; the half-made result
    // adapter is deleted on the way.
    void Invoke(PTR<CELLADAPTER>& aOut, PTR<FIXTURE>& aFixture) override {
        FITFIELD<T>* result = new FITFIELD<T>(RUNTIMEADAPTER());
        try {
            result->SetName(ResultName(GetName()));
            if constexpr (std::is_void_v<T>) {
                CALLER::CallTest(aFixture);
            } else {
                *result->GetValuePointer() = CALLER::CallTest(aFixture);
            }
        } catch (...) {
            delete result;
            throw;
        }
        aOut = result;
    }
};

// A test adapter for a method `void name(P)` of the declaring fixture class: the action
// fixture's "enter" writes the row's third cell into the parameter adapter (through its own
// parse hook, so parse failures read as for any field of type P) and then invokes the test,
// which calls CALLER::CallTest(PTR<FIXTURE>&, P&) with the parsed value. Column headers,
// "press" and "check" look only for tests without a parameter and never find it.
template <class P, class CALLER>
class FITTEST_ENTER : public FITTESTBASE {
public:
    // Enters the current fixture's test list, taking one reference; raises
    // "No Current Test List" when there is no current fixture.
    FITTEST_ENTER() : parameter(new FITFIELD<P>(RUNTIMEADAPTER())) { AddToCurrentTests(this); }

    // Names the parameter after the test too, so a parse failure names the method.
    void SetName(const STRING& aName) override {
        FITTESTBASE::SetName(aName);
        parameter->SetName(aName);
    }
    const char* GetType() override { return "void"; }
    bool TakesParameter() override { return true; }

    // The one parameter, index 0; any other index raises a BOUNDSEXCEPTION.
    void GetParameterAdapter(PTR<CELLADAPTER>& aOut, int aIndex) override {
        if (aIndex != 0) throw new BOUNDSEXCEPTION(L"GetParameterAdapter:  the method takes one parameter", aIndex);
        aOut = parameter;
    }

    // Calls the method with the parameter's current value; aOut receives a FITFIELD<void>
    // named "<name() return value>". Whatever the method raises passes through.
    void Invoke(PTR<CELLADAPTER>& aOut, PTR<FIXTURE>& aFixture) override {
        PTR<CELLADAPTER> result = new FITFIELD<void>(RUNTIMEADAPTER());
        result->SetName(ResultName(GetName()));
        FITFIELD<P>* value = static_cast<FITFIELD<P>*>(parameter.GetPointer());
        CALLER::CallTest(aFixture, *value->GetValuePointer());
        aOut = result;
    }

private:
    PTR<CELLADAPTER> parameter;
};

// A test adapter that calls a member function of fixture class F through a member-function
// pointer, so that overrides of virtual members are reached.
template <class F, class R>
class FITTEST_MANUAL : public FITTESTBASE {
public:
    typedef R (F::*MEMBER)();

    explicit FITTEST_MANUAL(MEMBER aMember) : member(aMember) {}

    const char* GetType() override { return FieldTypeText<R>(); }

    void Invoke(PTR<CELLADAPTER>& aOut, PTR<FIXTURE>& aFixture) override {
        aOut = METHODCALLER<R>::Instance().Call(FIXTURESELECTOR<F>::Instance(), GetName(), aFixture, member);
    }

private:
    MEMBER member;
};

}  // namespace DRAVIX
