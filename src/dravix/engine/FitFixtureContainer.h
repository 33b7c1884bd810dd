// FITFIXTURECONTAINER: the adapter kind that holds a nested fixture, so that a test can
// be invoked on that fixture (CELLADAPTER::InvokeOnFixtureContainer). It binds no value:
// every value operation fails with a fixed message. Abstract; a concrete container
// supplies GetFixtureValue, IsEqualTo and GetContainedFixture.
//
// Ownership: the held fixture belongs to the concrete subclass. Never enters a list by
// itself. Copying: not copyable. Threads: main thread only (see Object.h).
#pragma once

#include "dravix/engine/CellAdapter.h"
#include "tools/Value.h"

namespace DRAVIX {

class FITFIXTURECONTAINER : public CELLADAPTER {
public:
    void WriteToFixtureVar(const STRING& aText) override;
    void ReadFromFixtureVar(STRING& aOut) override;
    void SetName(const STRING& aName) override;
    const STRING& GetName() override;
    const char* GetType() override;
    bool IsMethod() override;
    bool IsField() override;
    void NewInstanceParse(FIXTURE* aFixture, PTR<CELLADAPTER>& aOut, const STRING& aText) override;
    void Invoke(PTR<CELLADAPTER>& aOut, PTR<FIXTURE>& aFixture) override;
    // A container has no value to hash.
    int ComputeHashCode() override;

    // A container never takes a parameter.
    virtual bool TakesParameter();
    // The nested fixture.
    virtual VALUE<FIXTURE> GetContainedFixture() = 0;
};

}  // namespace DRAVIX
