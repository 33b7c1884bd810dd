// FITTEST_METHOD<R, CALLER, P...>: a test adapter for a member function of the declaring fixture
// class that takes up to four parameters of field types P... and returns R (any field type, or
// void): the methods a script table calls ("give | 5 | to | bob" calls giveTo(5, "bob")). It is
// declared with FIT_METHOD (Declaration.h); a parameter type may be written as a const reference. The caller writes each argument cell into the
// adapter of that parameter (GetParameterAdapter, through its fixture's parse hook, so a value
// that does not parse fails as a field of type P would) and then invokes the test, which calls
// CALLER::CallMethod(PTR<FIXTURE>&, P&...) with the parsed values.
//
// A method without parameters is a test like FIT_TEST's, so a column or decision header reaches
// it; one with a single parameter is also the target of the action fixture's "enter"; one with
// more is reached by script tables only (ParameterCount, TestAdapter.h).
//
// Ownership: a member of its fixture; it enters the current fixture's test list when
// constructed, taking one reference, and owns the adapters of its parameters. The result adapter
// of Invoke starts at count zero and belongs to the PTR<CELLADAPTER> that receives it.
// Copying: not copyable. Threads: main thread only (see Object.h).
#pragma once

#include <array>
#include <type_traits>
#include <utility>

#include "dravix/binding/FitField.h"
#include "dravix/binding/FitTest.h"
#include "dravix/engine/FixtureRegistry.h"
#include "dravix/engine/TestAdapter.h"
#include "tools/Exception.h"

namespace DRAVIX {

template <class R, class CALLER, class... P>
class FITTEST_METHOD : public FITTESTBASE {
    static_assert(sizeof...(P) <= 4, "FIT_METHOD declares methods of at most four parameters");

public:
    static constexpr int kParameterCount = static_cast<int>(sizeof...(P));

    // Enters the current fixture's test list, taking one reference; raises
    // "No Current Test List" when there is no current fixture.
    FITTEST_METHOD() : parameters{PTR<CELLADAPTER>(new FITFIELD<std::remove_cvref_t<P>>(RUNTIMEADAPTER()))...} {
        AddToCurrentTests(this);
    }

    // Names the parameters after the method too, so a parse failure names it.
    void SetName(const STRING& aName) override {
        FITTESTBASE::SetName(aName);
        for (PTR<CELLADAPTER>& parameter : parameters) parameter->SetName(aName);
    }
    const char* GetType() override { return FieldTypeText<R>(); }
    bool TakesParameter() override { return kParameterCount == 1; }
    int ParameterCount() override { return kParameterCount; }

    // The adapter of parameter aIndex; an index beyond the parameters raises a BOUNDSEXCEPTION.
    void GetParameterAdapter(PTR<CELLADAPTER>& aOut, int aIndex) override {
        if (aIndex < 0 || aIndex >= kParameterCount) {
            throw new BOUNDSEXCEPTION(L"GetParameterAdapter:  no parameter of this index", aIndex);
        }
        aOut = parameters[static_cast<size_t>(aIndex)];
    }

    // Calls the method with the parameters' current values; aOut receives a FITFIELD<R> named
    // "<name() return value>". Whatever the method raises passes through, and the half-made
    // result adapter is deleted on the way.
    void Invoke(PTR<CELLADAPTER>& aOut, PTR<FIXTURE>& aFixture) override {
        FITFIELD<R>* result = new FITFIELD<R>(RUNTIMEADAPTER());
        try {
            result->SetName(ResultName(GetName()));
            Call(result, aFixture, std::index_sequence_for<P...>());
        } catch (...) {
            delete result;
            throw;
        }
        aOut = result;
    }

private:
    template <size_t... I>
    void Call(FITFIELD<R>* aResult, PTR<FIXTURE>& aFixture, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            (void)aResult;
            CALLER::CallMethod(aFixture, Value<std::remove_cvref_t<P>>(I)...);
        } else {
            *aResult->GetValuePointer() = CALLER::CallMethod(aFixture, Value<std::remove_cvref_t<P>>(I)...);
        }
    }

    template <class T>
    T& Value(size_t aIndex) {
        return *static_cast<FITFIELD<T>*>(parameters[aIndex].GetPointer())->GetValuePointer();
    }

    // One adapter per parameter, in order; an empty array for a method without parameters.
    std::array<PTR<CELLADAPTER>, sizeof...(P)> parameters;
};

}  // namespace DRAVIX
