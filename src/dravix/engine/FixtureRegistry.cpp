// The fixture-class registry, fixture loading by name, and the current declaration state.
#include "dravix/engine/FixtureRegistry.h"

#include <cstdio>

#include "dravix/engine/CellAdapter.h"
#include "dravix/engine/Fixture.h"
#include "tools/Exception.h"

namespace DRAVIX {

namespace {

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

bool SameName(const char* aLeft, const char* aRight) {
    return aLeft != nullptr && aRight != nullptr && aLeft[0] != '\0' && strcmp(aLeft, aRight) == 0;
}

// The listed class that a table naming a name runs: the first entry whose class name aIsName
// accepts, else the first whose alias it accepts; null when there is none. The name is given
// as a test rather than a STRING, so that registration, which runs before main, never
// allocates through the program's hooks.
template <class ISNAME>
FIXTUREFACTORY* FindFactory(ISNAME aIsName) {
    SLINKLIST<FIXTUREFACTORY>& list = GetFixtureClassList();
    for (FIXTUREFACTORY* entry = list.GetHead(); entry != nullptr; entry = entry->GetNext()) {
        if (aIsName(entry->GetClassName())) return entry;
    }
    for (FIXTUREFACTORY* entry = list.GetHead(); entry != nullptr; entry = entry->GetNext()) {
        if (aIsName(entry->GetAlias())) return entry;
    }
    return nullptr;
}

const char* OrNone(const char* aText) {
    return aText != nullptr ? aText : "(none)";
}

// Registration runs before main, where nothing else can report a clash: two fixture classes
// claiming one name would otherwise leave every table naming it running whichever came first,
// silently. Reports on standard error the name that aNew shares with the earlier registration
// aListed; aNewIsListed says whether aNew entered the list (it does not when its class name was
// taken, and is then unreachable under any of its names).
void ReportSharedName(FIXTUREFACTORY* aListed, FIXTUREFACTORY* aNew, bool aNewIsListed) {
    if (!aNewIsListed) {
        if (SameName(aNew->GetClassName(), aListed->GetClassName())) {
            fprintf(stderr,
                    "Dravix: the fixture class name \"%s\" is registered twice (aliases \"%s\" and \"%s\"); the "
                    "second registration is ignored.\n",
                    aNew->GetClassName(), OrNone(aListed->GetAlias()), OrNone(aNew->GetAlias()));
        }
        return;
    }
    const char* shared = nullptr;
    for (const char* name : {aNew->GetClassName(), aNew->GetAlias()}) {
        if (shared == nullptr && (SameName(name, aListed->GetClassName()) || SameName(name, aListed->GetAlias()))) {
            shared = name;
        }
    }
    if (shared == nullptr) return;
    FIXTUREFACTORY* runs = FindFactory([shared](const char* aText) { return SameName(aText, shared); });
    fprintf(stderr,
            "Dravix: the fixture name \"%s\" is registered twice, by \"%s\" and by \"%s\"; tables naming it run "
            "\"%s\".\n",
            shared, aListed->GetClassName(), aNew->GetClassName(), runs->GetClassName());
}

}  // namespace

SLINKLIST<FIXTUREFACTORY>& GetFixtureClassList() {
    static SLINKLIST<FIXTUREFACTORY> list;
    return list;
}

SLINKLIST<NONFIXTUREFACTORY>& GetNonFixtureClassList() {
    static SLINKLIST<NONFIXTUREFACTORY> list;
    return list;
}

CLASSNAMES::CLASSNAMES(const char* aClassName, const char* aAlias) : className(aClassName), alias(aAlias) {}

const char* CLASSNAMES::GetClassName() {
    return className;
}

const char* CLASSNAMES::GetAlias() {
    return alias;
}

FIXTUREFACTORY::FIXTUREFACTORY(const char* aClassName, const char* aAlias) : CLASSNAMES(aClassName, aAlias) {}

void FIXTUREFACTORY::Register() {
    SLINKLIST<FIXTUREFACTORY>& list = GetFixtureClassList();
    bool listed = true;
    for (FIXTUREFACTORY* entry = list.GetHead(); entry != nullptr; entry = entry->GetNext()) {
        if (SameName(entry->GetClassName(), CLASSNAMES::GetClassName())) listed = false;
    }
    if (listed) list.AddTail(this);
    for (FIXTUREFACTORY* entry = list.GetHead(); entry != nullptr && entry != this; entry = entry->GetNext()) {
        ReportSharedName(entry, this, listed);
    }
}

NONFIXTUREFACTORY::NONFIXTUREFACTORY(const char* aClassName, const char* aAlias) : CLASSNAMES(aClassName, aAlias) {}

void LoadFixture(PTR<FIXTURE>& aFixture, const STRING& aName) {
    FIXTUREFACTORY* factory = FindFactory([&aName](const char* aText) { return SameText(aText, aName); });
    if (factory != nullptr) {
        factory->CreateInstance(aFixture);
        return;
    }
    aFixture = null;
    if (aName.Length() > 0) {
        SLINKLIST<NONFIXTUREFACTORY>& others = GetNonFixtureClassList();
        for (NONFIXTUREFACTORY* entry = others.GetHead(); entry != nullptr; entry = entry->GetNext()) {
            if (SameText(entry->GetClassName(), aName) || SameText(entry->GetAlias(), aName)) {
                throw new CLASSNOTFOUNDEXCEPTION(STRING("\"") + aName + "\" was found, but it's not a fixture.");
            }
        }
    }
    throw new CLASSNOTFOUNDEXCEPTION(STRING("The fixture \"") + aName + "\" was not found.");
}

void SetCurrentDeclarationTarget(FIXTURE* aFixture, SLINKLIST<CELLADAPTER>* aFields, SLINKLIST<CELLADAPTER>* aTests) {
    DECLARATIONSTATE& state = DeclarationState();
    state.fixture = aFixture;
    state.fields = aFields;
    state.tests = aTests;
}

void ClearCurrentDeclarationTarget(FIXTURE* aFixture) {
    DECLARATIONSTATE& state = DeclarationState();
    if (state.fixture == aFixture) {
        state.fixture = nullptr;
        state.fields = nullptr;
        state.tests = nullptr;
    }
}

FIXTURE* GetCurrentFixture() {
    return DeclarationState().fixture;
}

namespace {

// The current declaration's field or test list; throws EXCEPTION aMissing when no declaration
// has set one.
SLINKLIST<CELLADAPTER>& CurrentList(SLINKLIST<CELLADAPTER>* aList, const wchar_t* aMissing) {
    if (aList == nullptr) {
        throw new EXCEPTION(aMissing);
    }
    return *aList;
}

const wchar_t* const kNoFieldList = L"No Current Field List";
const wchar_t* const kNoTestList = L"No Current Test List";

}  // namespace

void AddToCurrentFields(CELLADAPTER* aAdapter) {
    CurrentList(DeclarationState().fields, kNoFieldList).AddTail(aAdapter);
    aAdapter->TakeListReference();
}

void AddToCurrentTests(CELLADAPTER* aAdapter) {
    CurrentList(DeclarationState().tests, kNoTestList).AddTail(aAdapter);
    aAdapter->TakeListReference();
}

VALUE<CELLADAPTER> GetLastField() {
    return VALUE<CELLADAPTER>(CurrentList(DeclarationState().fields, kNoFieldList).GetTail());
}

VALUE<CELLADAPTER> GetLastTest() {
    return VALUE<CELLADAPTER>(CurrentList(DeclarationState().tests, kNoTestList).GetTail());
}

void BeginDeclarations() {
    DeclarationState().depth++;
}

void EndDeclarations() {
    DeclarationState().depth--;
}

bool InDeclarations() {
    return DeclarationState().depth > 0;
}

void ResetFixtureStatics() {
    SLINKLIST<FIXTUREFACTORY>& list = GetFixtureClassList();
    for (FIXTUREFACTORY* entry = list.GetHead(); entry != nullptr; entry = entry->GetNext()) {
        PTR<FIXTURE> instance;
        entry->CreateInstance(instance);
        instance->ResetStatics();
    }
}

}  // namespace DRAVIX
