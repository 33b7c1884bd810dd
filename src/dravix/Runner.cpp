// The fixture-class registry, fixture loading by name, and the current declaration state.
#include "dravix/Runner.h"

#include "dravix/CellAdapter.h"
#include "dravix/Fixture.h"
#include "tools/Exception.h"

namespace DRAVIX {

namespace {

// The target that adapters are currently declared into. The lists are borrowed pointers, null
// while no target is set; depth counts open declaration blocks and is independent of the target.
struct DECLARATIONSTATE {
    FIXTURE* fixture = nullptr;
    SLINKLIST<CELLADAPTER>* fields = nullptr;
    SLINKLIST<CELLADAPTER>* tests = nullptr;
    int depth = 0;
};

DECLARATIONSTATE& DeclarationState() {
    static DECLARATIONSTATE state;
    return state;
}

bool SameText(const char* aText, const STRING& aName) {
    return aText != nullptr && aName.IsEqual(aText);
}

}  // namespace

// Constructed on first call, so a factory that is a static object in another source file finds the
// list ready, whatever order the files are initialized in.
SLINKLIST<FIXTUREFACTORY>& GetFixtureClassList() {
    static SLINKLIST<FIXTUREFACTORY> list;
    return list;
}

SLINKLIST<NONFIXTUREFACTORY>& GetNonFixtureClassList() {
    static SLINKLIST<NONFIXTUREFACTORY> list;
    return list;
}

// Keeps the pointers, not copies of the texts, so both must outlive the factory, as string
// literals do.
FIXTUREFACTORY::FIXTUREFACTORY(const char* aClassName, const char* aAlias)
    : className(aClassName), alias(aAlias) {}

const char* FIXTUREFACTORY::GetClassName() {
    return className;
}

const char* FIXTUREFACTORY::GetAlias() {
    return alias;
}

void FIXTUREFACTORY::Register() {
    SLINKLIST<FIXTUREFACTORY>& list = GetFixtureClassList();
    // The first factory registered under a class name wins and a later one is silently ignored. A
    // null or empty class name skips this check, and aliases are not compared.
    if (className != nullptr && className[0] != '\0') {
        for (FIXTUREFACTORY* entry = list.GetHead(); entry != nullptr; entry = entry->GetNext()) {
            const char* listed = entry->GetClassName();
            if (listed != nullptr && strcmp(listed, className) == 0) {
                return;
            }
        }
    }
    list.AddTail(this);
}

NONFIXTUREFACTORY::NONFIXTUREFACTORY(const char* aClassName, const char* aAlias)
    : className(aClassName), alias(aAlias) {}

const char* NONFIXTUREFACTORY::GetClassName() {
    return className;
}

const char* NONFIXTUREFACTORY::GetAlias() {
    return alias;
}

// Searches all class names before any alias, so an alias cannot hide a class of that name,
// whatever the registration order. "fit.Summary", for example, is reached in the second pass
// unless some class bears that very name.
void LoadFixture(PTR<FIXTURE>& aFixture, const STRING& aName) {
    SLINKLIST<FIXTUREFACTORY>& list = GetFixtureClassList();
    for (FIXTUREFACTORY* entry = list.GetHead(); entry != nullptr; entry = entry->GetNext()) {
        if (SameText(entry->GetClassName(), aName)) {
            entry->CreateInstance(aFixture);
            return;
        }
    }
    for (FIXTUREFACTORY* entry = list.GetHead(); entry != nullptr; entry = entry->GetNext()) {
        if (SameText(entry->GetAlias(), aName)) {
            entry->CreateInstance(aFixture);
            return;
        }
    }
    // Cleared before either throw below, so a caller that catches the exception is not left
    // holding an earlier fixture.
    aFixture = null;
    // Non-fixture classes are looked up only to give a more exact message; an empty name goes
    // straight to "not found".
    if (aName.Length() > 0) {
        SLINKLIST<NONFIXTUREFACTORY>& others = GetNonFixtureClassList();
        for (NONFIXTUREFACTORY* entry = others.GetHead(); entry != nullptr;
             entry = entry->GetNext()) {
            if (SameText(entry->GetClassName(), aName) || SameText(entry->GetAlias(), aName)) {
                throw new CLASSNOTFOUNDEXCEPTION(STRING("\"") + aName +
                                                 "\" was found, but it's not a fixture.");
            }
        }
    }
    throw new CLASSNOTFOUNDEXCEPTION(STRING("The fixture \"") + aName + "\" was not found.");
}

void SetCurrentDeclarationTarget(FIXTURE* aFixture, SLINKLIST<CELLADAPTER>* aFields,
                                 SLINKLIST<CELLADAPTER>* aTests) {
    DECLARATIONSTATE& state = DeclarationState();
    state.fixture = aFixture;
    state.fields = aFields;
    state.tests = aTests;
}

void ClearCurrentDeclarationTarget(FIXTURE* aFixture) {
    DECLARATIONSTATE& state = DeclarationState();
    // Clears only if aFixture is still the target, so a fixture that finishes late cannot wipe out
    // the target set by a newer one.
    if (state.fixture == aFixture) {
        state.fixture = nullptr;
        state.fields = nullptr;
        state.tests = nullptr;
    }
}

FIXTURE* GetCurrentFixture() {
    return DeclarationState().fixture;
}

void AddToCurrentFields(CELLADAPTER* aAdapter) {
    DECLARATIONSTATE& state = DeclarationState();
    // Checked before the adapter is touched: on a throw it is neither listed nor given a
    // reference.
    if (state.fields == nullptr) {
        throw new EXCEPTION(L"No Current Field List");
    }
    state.fields->AddTail(aAdapter);
    // The list links a bare pointer, so the reference that keeps the adapter alive for it is
    // counted by hand.
    aAdapter->AddReference();
}

void AddToCurrentTests(CELLADAPTER* aAdapter) {
    DECLARATIONSTATE& state = DeclarationState();
    if (state.tests == nullptr) {
        throw new EXCEPTION(L"No Current Test List");
    }
    state.tests->AddTail(aAdapter);
    aAdapter->AddReference();
}

// Adapters are added at the tail, so this is the field declared most recently for the current
// target.
VALUE<CELLADAPTER> GetLastField() {
    DECLARATIONSTATE& state = DeclarationState();
    if (state.fields == nullptr) {
        throw new EXCEPTION(L"No Current Field List");
    }
    return VALUE<CELLADAPTER>(state.fields->GetTail());
}

VALUE<CELLADAPTER> GetLastTest() {
    DECLARATIONSTATE& state = DeclarationState();
    if (state.tests == nullptr) {
        throw new EXCEPTION(L"No Current Test List");
    }
    return VALUE<CELLADAPTER>(state.tests->GetTail());
}

void BeginDeclarations() {
    // A count rather than a flag, so blocks can nest: after two begins and one end the depth is 1
    // and InDeclarations still holds. Each begin needs exactly one end.
    DeclarationState().depth++;
}

void EndDeclarations() {
    DeclarationState().depth--;
}

bool InDeclarations() {
    return DeclarationState().depth > 0;
}

}  // namespace DRAVIX
