// FIXTURESELECTOR<F>: stands for the fixture subclass F when a manual test calls one of
// F's member functions; it turns a FIXTURE into an F, or into nothing when the fixture
// is of another class.
//
// Ownership: stateless; the one shared instance per F is created on first use and lives
// until the program ends. Copying: trivially copyable. Threads: main thread only (see Object.h).
#pragma once

namespace DRAVIX {

class FIXTURE;

template <class F>
class FIXTURESELECTOR {
public:
    static FIXTURESELECTOR& Instance() {
        static FIXTURESELECTOR instance;
        return instance;
    }

    // aFixture as an F, or null when it is null or not an F.
    F* Select(FIXTURE* aFixture) const { return dynamic_cast<F*>(aFixture); }
};

}  // namespace DRAVIX
