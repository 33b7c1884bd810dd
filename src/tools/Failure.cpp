/*
 * Test failures fix their reason text at construction by joining a prefix and the detail:
 * FITFAILED with "x" reads "Failed: x", and GetReason returns that stored string.
 */
#include "tools/Failure.h"

namespace DRAVIX {

FAILURE::FAILURE(const STRING& aReason) : mReason(aReason) {}
FAILURE::~FAILURE() {}
STRING& FAILURE::GetReason() {
    return mReason;
}

FITFAILED::FITFAILED() : FAILURE(STRING(L"Failed")) {}
FITFAILED::FITFAILED(const STRING& aDetail) : FAILURE(STRING(L"Failed: ") + aDetail) {}

FITASSERTIONFAILED::FITASSERTIONFAILED() : FAILURE(STRING(L"Assertion failed")) {}
FITASSERTIONFAILED::FITASSERTIONFAILED(const STRING& aDetail) : FAILURE(STRING(L"Assertion failed: ") + aDetail) {}

}  // namespace DRAVIX
