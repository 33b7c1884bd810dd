// The declaration pattern through which a fixture class makes its fields and tests known.
// Next to each variable and each test method a fixture class declares member objects whose
// constructors do the work, in member order, while the fixture object is being built:
//
//   class ADDER : public DRAVIX::COLUMNFIXTURE {
//   public:
//       BEGIN_FIT_DECLARATION(SAMPLES, ADDER, DRAVIX::COLUMNFIXTURE)
//       FIT_FIELD(int, Left)          // the variable, its FITFIELD<int>, its SETFIELDINFO
//       FIT_FIELD(int, Right)
//       FIT_TEST(int, Sum)            // FITTEST_AUTO<int, PROVIDETESTCALLER_Sum>, SETTESTNAME
//       END_FIT_DECLARATION()
//       int Sum() { return Left + Right; }
//   };
//   static DRAVIX::REGISTERFIXTURECLASS<SAMPLES::ADDER> registerAdder("SAMPLES::ADDER", "samples.Adder");
//
// An actor that the action fixture drives declares, besides its tests, the methods that
// "enter" reaches: FIT_ENTER(P, name) makes the member function `void name(P)` (declared by
// the class itself, P by value or const reference) the target of a row "enter | name | text",
// which parses the text as a P and calls the method with it.
//
// A fixture that script tables drive declares the methods a step calls with FIT_METHOD(R, name,
// P1, ..., Pn): the member function `R name(P1, ..., Pn)` (0 to 4 parameters, each by value or
// const reference, R any field type or void), which a row "name part | argument | name part |
// argument ..." calls with the argument cells parsed as P1 to Pn (FitMethod.h).
//
// BEGIN_FIT_DECLARATION names the class's namespace (may be left empty), the class and
// the fixture base it derives from; the base must be written with its namespace, because
// its text appears in GetFixtureSubclass's messages. The macros open a public section.
// Field variables start value-initialised (an int at 0, a STRING empty). Each field and
// test name is the header text a table uses for it, exactly and case-sensitively. Field,
// result and parameter types are those FIELDCONVERSION knows (FieldConversion.h).
//
// Ownership: all declaration objects are members of the fixture and end with it; the
// adapters enter the fixture's lists as described in FitField.h and FitTest.h. Copying:
// a declared fixture is not copyable (FIXTURE is not). Threads: main thread only (see Object.h).
#pragma once

#include <type_traits>

#include "dravix/binding/FitField.h"
#include "dravix/binding/FitMethod.h"
#include "dravix/binding/FitTest.h"
#include "dravix/engine/Fixture.h"
#include "dravix/engine/FixtureRegistry.h"
#include "tools/Assert.h"
#include "tools/Exception.h"
#include "tools/String.h"
#include "tools/Value.h"

namespace DRAVIX {

// Opens a fixture's member declarations: while it is open, field adapters that are
// constructed enter the current fixture's field list.
class BeginDeclaration {
public:
    BeginDeclaration() : bOpen(true) { BeginDeclarations(); }
    // Closes the declaration when a member constructed after this one threw before
    // EndDeclaration ran; otherwise the depth would stay raised for the rest of the
    // process and every later run-time adapter would slip into a stale list.
    ~BeginDeclaration() {
        if (bOpen) EndDeclarations();
    }
    BeginDeclaration(const BeginDeclaration&) = delete;
    BeginDeclaration& operator=(const BeginDeclaration&) = delete;

private:
    friend class EndDeclaration;
    bool bOpen;
};

// Closes the declaration that aBegin opened.
class EndDeclaration {
public:
    explicit EndDeclaration(BeginDeclaration& aBegin) {
        aBegin.bOpen = false;
        EndDeclarations();
    }
    EndDeclaration(const EndDeclaration&) = delete;
    EndDeclaration& operator=(const EndDeclaration&) = delete;
};

// aFixture as the declaring class C. C names its fixture base B and the texts for the
// messages through BEGIN_FIT_DECLARATION. Raises
//   "GetFixtureSubclass failed to cast FIXTURE to <B> because the types are not compatible."
// when aFixture (or null) is not a B, and
//   "GetFixtureSubclass failed to cast <B> to <C's class word> because the types are not
//   compatible."
// when it is a B but not a C.
template <class C>
C* GetFixtureSubclass(FIXTURE* aFixture) {
    typedef typename C::FITDECLARATIONBASE BASE;
    BASE* base = dynamic_cast<BASE*>(aFixture);
    if (base == nullptr) {
        throw new EXCEPTION(STRING(L"GetFixtureSubclass failed to cast FIXTURE to ") + C::FitBaseClassText() +
                            L" because the types are not compatible.");
    }
    C* subclass = dynamic_cast<C*>(base);
    if (subclass == nullptr) {
        throw new EXCEPTION(STRING(L"GetFixtureSubclass failed to cast ") + C::FitBaseClassText() + L" to " +
                            C::FitClassWord() + L" because the types are not compatible.");
    }
    return subclass;
}

// Names the field adapter declared just before it and points it at its variable.
// P supplies FieldName() (8-bit) and FieldPointer(FIXTURE*).
template <class P>
class SETFIELDINFO {
public:
    typedef std::remove_pointer_t<decltype(P::FieldPointer(nullptr))> FIELDTYPE;

    SETFIELDINFO() {
        FIXTURE* fixture = GetCurrentFixture();
        if (fixture == nullptr) return;
        const char* name = P::FieldName();
        FIELDTYPE* variable = P::FieldPointer(fixture);
        if (variable == nullptr) return;
        VALUE<CELLADAPTER> last = GetLastField();
        FITFIELD<FIELDTYPE>* field = dynamic_cast<FITFIELD<FIELDTYPE>*>(last.GetPointer());
        AssertNotNull(field);
        field->SetName(STRING(name));
        field->BindVariable(variable);
    }
    ~SETFIELDINFO() {}
    SETFIELDINFO(const SETFIELDINFO&) = delete;
    SETFIELDINFO& operator=(const SETFIELDINFO&) = delete;
};

// Names the test adapter declared just before it. P supplies TestName() (8-bit).
template <class P>
class SETTESTNAME {
public:
    SETTESTNAME() {
        VALUE<CELLADAPTER> last = GetLastTest();
        last->SetName(STRING(P::TestName()));
    }
    ~SETTESTNAME() {}
    SETTESTNAME(const SETTESTNAME&) = delete;
    SETTESTNAME& operator=(const SETTESTNAME&) = delete;
};

}  // namespace DRAVIX

// Opens the declarations of class CLASS in namespace NAMESPACE (may be empty), derived
// from the fixture base BASE (written with its namespace).
#define BEGIN_FIT_DECLARATION(NAMESPACE, CLASS, BASE) \
public:                                               \
    typedef BASE FITDECLARATIONBASE;                  \
    typedef CLASS FITDECLARATIONCLASS;                \
    static const char* FitBaseClassText() {           \
        return #BASE;                                 \
    }                                                 \
    static const char* FitClassWord() {               \
        return #NAMESPACE #CLASS;                     \
    }                                                 \
    ::DRAVIX::BeginDeclaration fitBeginDeclaration;

// Declares the variable NAME of type TYPE and makes it the field NAME.
#define FIT_FIELD(TYPE, NAME)                                                          \
    TYPE NAME{};                                                                       \
    ::DRAVIX::FITFIELD<TYPE> fitField_##NAME;                                          \
    struct PROVIDEFIELDINFO_##NAME {                                                   \
        static const char* FieldName() { return #NAME; }                               \
        static TYPE* FieldPointer(::DRAVIX::FIXTURE* aFixture) {                       \
            return &::DRAVIX::GetFixtureSubclass<FITDECLARATIONCLASS>(aFixture)->NAME; \
        }                                                                              \
    };                                                                                 \
    ::DRAVIX::SETFIELDINFO<PROVIDEFIELDINFO_##NAME> fitFieldInfo_##NAME;

// Names the test adapter declared just before it NAME, through the member MEMBER and its name
// provider PROVIDER (both names unique in the class).
#define FIT_NAME_LAST_TEST(PROVIDER, MEMBER, NAME)      \
    struct PROVIDER {                                   \
        static const char* TestName() { return #NAME; } \
    };                                                  \
    ::DRAVIX::SETTESTNAME<PROVIDER> MEMBER;

// Makes the member function `RESULT NAME()` (declared by the class itself) the test NAME.
#define FIT_TEST(RESULT, NAME)                                                                       \
    struct PROVIDETESTCALLER_##NAME {                                                                \
        static RESULT CallTest(::DRAVIX::PTR<::DRAVIX::FIXTURE>& aFixture) {                         \
            return ::DRAVIX::GetFixtureSubclass<FITDECLARATIONCLASS>(aFixture.GetPointer())->NAME(); \
        }                                                                                            \
    };                                                                                               \
    ::DRAVIX::FITTEST_AUTO<RESULT, PROVIDETESTCALLER_##NAME> fitTest_##NAME;                         \
    FIT_NAME_LAST_TEST(PROVIDETESTNAME_##NAME, fitTestName_##NAME, NAME)

// Makes the member function `void NAME(TYPE)` (declared by the class itself) the test NAME
// that takes one parameter, reached by the action fixture's "enter".
#define FIT_ENTER(TYPE, NAME)                                                                       \
    struct PROVIDEENTERCALLER_##NAME {                                                              \
        static void CallTest(::DRAVIX::PTR<::DRAVIX::FIXTURE>& aFixture, TYPE& aValue) {            \
            ::DRAVIX::GetFixtureSubclass<FITDECLARATIONCLASS>(aFixture.GetPointer())->NAME(aValue); \
        }                                                                                           \
    };                                                                                              \
    ::DRAVIX::FITTEST_ENTER<TYPE, PROVIDEENTERCALLER_##NAME> fitEnter_##NAME;                       \
    FIT_NAME_LAST_TEST(PROVIDEENTERNAME_##NAME, fitEnterName_##NAME, NAME)

// Makes the member function `RESULT NAME(P1, ..., Pn)` (declared by the class itself; up to four
// parameter types after NAME) the test NAME that takes those parameters, reached by the steps of
// script tables.
#define FIT_METHOD(RESULT, NAME, ...)                                                                             \
    struct PROVIDEMETHODCALLER_##NAME {                                                                           \
        template <class... ARGUMENTS>                                                                             \
        static RESULT CallMethod(::DRAVIX::PTR<::DRAVIX::FIXTURE>& aFixture, ARGUMENTS&... aArguments) {          \
            return ::DRAVIX::GetFixtureSubclass<FITDECLARATIONCLASS>(aFixture.GetPointer())->NAME(aArguments...); \
        }                                                                                                         \
    };                                                                                                            \
    ::DRAVIX::FITTEST_METHOD<RESULT, PROVIDEMETHODCALLER_##NAME __VA_OPT__(, ) __VA_ARGS__> fitMethod_##NAME;     \
    FIT_NAME_LAST_TEST(PROVIDEMETHODNAME_##NAME, fitMethodName_##NAME, NAME)

// Closes the declarations.
#define END_FIT_DECLARATION() ::DRAVIX::EndDeclaration fitEndDeclaration{fitBeginDeclaration};
