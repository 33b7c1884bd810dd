// A fixture that notes when its document starts and ends its work in a journal file that the
// documents of a run share: the tests of the order in which a folder run starts its documents
// read it back.
#include <chrono>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "dravix/binding/Declaration.h"
#include "dravix/fixtures/ColumnFixture.h"

namespace SUITETEST {

// Appends "<entry> start" to the journal, waits the milliseconds of its row, appends
// "<entry> end". Each line is one write to a file opened for appending, so the lines of documents
// that run side by side never mix.
class JOURNAL : public DRAVIX::COLUMNFIXTURE {
public:
    BEGIN_FIT_DECLARATION(SUITETEST, JOURNAL, DRAVIX::COLUMNFIXTURE)
    FIT_FIELD(DRAVIX::STRING, journal)
    FIT_FIELD(DRAVIX::STRING, entry)
    FIT_FIELD(int, milliseconds)
    FIT_TEST(bool, noted)
    END_FIT_DECLARATION()

    bool noted() {
        if (!Note(" start\n")) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return Note(" end\n");
    }

private:
    bool Note(const char* aWhat) {
        const std::string line = Narrow(entry) + aWhat;
        const int file = open(Narrow(journal).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (file < 0) {
            return false;
        }
        const bool written = write(file, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        close(file);
        return written;
    }

    static std::string Narrow(const DRAVIX::STRING& aText) {
        DRAVIX::DYNARRAY<char> bytes;
        aText.ToNarrow(bytes);
        return std::string(&bytes[0]);
    }
};

}  // namespace SUITETEST

static DRAVIX::REGISTERFIXTURECLASS<SUITETEST::JOURNAL> registerJournal("SUITETEST::JOURNAL", "test.Journal");
