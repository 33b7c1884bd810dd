// The operations every adapter kind shares: reading a same-named member of another
// fixture and invoking on the fixture a container adapter holds.
#include "dravix/engine/CellAdapter.h"

#include "dravix/engine/FitFixtureContainer.h"
#include "dravix/engine/Fixture.h"
#include "tools/Assert.h"
#include "tools/Exception.h"
#include "tools/Value.h"

namespace DRAVIX {

CELLADAPTER::~CELLADAPTER() {
    // Without a PTR left the count reaches 0 here, and nothing deletes the adapter: its
    // owner is destroying it.
    for (; mListReferences > 0; --mListReferences) RemoveReference(false);
}

void CELLADAPTER::TakeListReference() {
    AddReference();
    ++mListReferences;
}

void CELLADAPTER::ReadFromOtherFixture(STRING& aOut, PTR<FIXTURE>& aFixture) {
    PTR<FIXTURE> owner;
    VALUE<CELLADAPTER> found;
    if (IsField()) {
        found = aFixture->FindField(owner, GetName());
        if (found == null) throw new EXCEPTION(STRING(L"Field not found in other FIXTURE:  ") + GetName());
    } else {
        found = aFixture->FindTest(owner, GetName());
        if (found == null) throw new EXCEPTION(STRING(L"Method not found in other FIXTURE:  ") + GetName());
    }
    found->ReadFromFixtureVar(aOut);
}

void ThrowAdapterException(const wchar_t* aReason) {
    throw new EXCEPTION(aReason);
}

void CELLADAPTER::InvokeOnFixtureContainer(PTR<CELLADAPTER>& aOut, CELLADAPTER* aContainer) {
    FITFIXTURECONTAINER* container = dynamic_cast<FITFIXTURECONTAINER*>(aContainer);
    AssertNotNull(container);
    PTR<FIXTURE> fixture = container->GetContainedFixture().GetPointer();
    Invoke(aOut, fixture);
}

}  // namespace DRAVIX
