// DOCUMENTPROCESS: one document of a folder run, run in a child process of its own, so that a
// crash, a hang or static state a fixture leaves behind stays inside that document.
//
// The child is forked from the running program (no new program is loaded, so a document costs
// little more than its own work) and made the leader of a new process group, so that stopping it
// also stops whatever it started. It reads nothing (standard input is /dev/null), writes its
// output document itself, and hands back three streams through pipes: its standard output, its
// standard error, and a short result record (the four counts, and why the document could not be
// run). The parent collects the two output streams as they come, so a child never waits on a
// full pipe, and reads the record once the child has ended; a child that ends without a complete
// record (killed by a signal, stopped for taking too long, or ended by its fixture) is a failed
// run whose reason names what happened. A child never outlives the process that started it:
// when that process dies, however it died, the child ends with everything it started.
//
// Ownership: the object owns the child's pipe ends and, until it is reaped, the child itself: the
// destructor kills and reaps a child that is still running. Movable is not needed and not
// offered; not copyable. Threads: the thread that started the folder run.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

#include "dravix/run/DocumentRun.h"
#include "dravix/run/RunOptions.h"
#include "dravix/run/RunReport.h"
#include "tools/FileDescriptor.h"
#include "tools/String.h"

namespace DRAVIX {

class DOCUMENTPROCESS {
public:
    typedef std::chrono::steady_clock STEADYCLOCK;

    // What the two output streams of a child are: standard output and standard error.
    enum STREAM { STANDARDOUTPUT = 0, STANDARDERROR = 1 };

    DOCUMENTPROCESS() = default;
    DOCUMENTPROCESS(const DOCUMENTPROCESS&) = delete;
    DOCUMENTPROCESS& operator=(const DOCUMENTPROCESS&) = delete;
    ~DOCUMENTPROCESS();

    // Starts the child that runs aRequest (its program, input, output, name, symbols and set-up
    // documents; see DOCUMENTREQUEST). Standard output and error must have been flushed by the
    // caller (a child starts with a copy of the stdio buffers). Returns false with aError (the
    // system's reason) when no child could be started; the object then stays unused.
    bool Start(const DOCUMENTREQUEST& aRequest, std::string& aError);

    bool IsRunning() const { return pid > 0 && !ended; }
    pid_t Pid() const { return pid; }
    STEADYCLOCK::time_point StartTime() const { return started; }

    // The descriptor of aStream's read end, -1 once the stream is closed.
    int StreamDescriptor(STREAM aStream) const { return streams[aStream].Get(); }
    int RecordDescriptor() const { return record.Get(); }

    // Reads what is waiting on the pipes without blocking, appending the output streams to their
    // texts. A stream at its end is closed.
    void ReadAvailable();

    // Reaps the child when it has ended (without waiting): then reads what is left on the pipes,
    // closes them and fills Result. True when the child has ended by now.
    bool CheckEnded();

    // Stops the child and everything in its process group for taking longer than aSeconds; the
    // result then says so. The child is reaped by a later CheckEnded.
    void Stop(double aSeconds);

    // Ends the child and its group now, for a run that was interrupted, and reaps it. A child that
    // had already finished its document keeps its result (DiedUnreported is then false).
    void EndNow();

    // The output a stream has collected and not yet taken.
    std::string Take(STREAM aStream);

    // Valid once the child has ended: counts, failure and run time (the name is left to the caller).
    const DOCUMENTRESULT& Result() const { return result; }

    // Valid once the child has ended: whether the child ended without reporting its result (it was killed,
    // crashed or stopped), so that it did not finish what a run does on its way out.
    bool DiedUnreported() const { return diedUnreported; }

private:
    void Finish(int aStatus);

    pid_t pid = -1;
    bool ended = false;
    double stoppedAfter = -1;  // the time limit that stopped the child, -1 when none did
    bool diedUnreported = false;
    STEADYCLOCK::time_point started;
    FILEDESCRIPTOR streams[2];
    FILEDESCRIPTOR record;
    std::string texts[2];
    std::string recordText;
    DOCUMENTRESULT result;
};

}  // namespace DRAVIX
