// TIMEDACTIONFIXTURE: an action fixture that shows when each command ran and how long it took.
// The table's first row gains the cells "time" and "split"; every command row gains two cells:
// the local time the command started ("14:07:09") and, when it took a second or more, the
// seconds it took ("1.25"; the cell stays empty for a quicker command). The commands are those
// of ACTIONFIXTURE, with the same actor. Times are read from the run's clock
// (FIXTURE::SUMMARY::clock), which tests pin with a MANUALCLOCK. The added cells are not marked
// and not counted.
//
// Registered as "DRAVIX::TIMEDACTIONFIXTURE" and "fit.TimedActionFixture". Ownership: as
// ACTIONFIXTURE. Copying: not copyable. Threads: main thread only (see Object.h).
#pragma once

#include "dravix/ActionFixture.h"

namespace DRAVIX {

class TIMEDACTIONFIXTURE : public ACTIONFIXTURE {
public:
    TIMEDACTIONFIXTURE();

    // Adds the "time" and "split" cells to the first row, then runs the commands.
    void RunTable(PTR<PARSE>& aTable) override;
    // Runs one command row and adds its start time and split.
    void RunRow(PTR<PARSE>& aRow) override;
};

} // namespace DRAVIX
