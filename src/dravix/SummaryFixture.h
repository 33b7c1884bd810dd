// SUMMARYFIXTURE: shows the run's summary inside the document. A table naming "fit.Summary"
// gains one row per entry, sorted by key, each with the key in its first cell and the value in
// its second:
//   counts            the tally so far: "12 right, 1 wrong, 0 ignored, 2 exceptions"
//   input file        the input document's name as the command line gave it
//   input update      the input document's last modification, local time: "2024-03-05 14:07:08"
//                     (empty when it is not known)
//   output file       the output document's name
//   run date          when the run started, local time: "2024-03-05 14:07:09"
//   run elapsed time  the time since the run started: minutes:seconds.hundredths ("0:01.25"),
//                     hours:minutes:seconds beyond ten minutes
// The counts value is coloured right when nothing so far was wrong or an exception, wrong
// otherwise; the colour is not counted. Rows already in the table are left as they are; the
// entries follow them. Times are read from the run's clock (FIXTURE::SUMMARY::clock), which
// tests pin with a MANUALCLOCK.
//
// Registered as "DRAVIX::SUMMARYFIXTURE" and "fit.Summary". Ownership: nothing of its own.
// Copying: not copyable. Threads: main thread only (see Object.h).
#pragma once

#include "dravix/Fixture.h"

namespace DRAVIX {

class SUMMARYFIXTURE : public FIXTURE {
public:
    SUMMARYFIXTURE();

    // Appends the entries after the table's last row.
    void RunTable(PTR<PARSE>& aTable) override;
};

} // namespace DRAVIX
