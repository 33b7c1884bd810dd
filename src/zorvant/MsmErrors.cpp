/*
 * Turns the three-digit error code at the start of a server reply into its symbolic name. The
 * reply's first three characters are parsed to a number, which is then looked up in a constant
 * table fixed at compile time. A reply that doesn't parse counts as number 0, which has no entry,
 * so it takes the same path as an unlisted code and ends as an empty name.
 */
#include "zorvant/MsmErrors.h"

#include <iterator>

#include "zorvant/NumberedText.h"

namespace ZORVANT {
namespace {

constexpr NumberedText kMSMErrorTable[] = {
    {200, "ERR_SYNTAX_ERROR"},
    {201, "ERR_INVALID_PARAMETER"},
    {205, "ERR_INVALID_USER"},
    {206, "ERR_FQDN_MISSING"},
    {207, "ERR_ALREADY_LOGIN"},
    {208, "ERR_INVALID_USERNAME"},
    {209, "ERR_INVALID_FRIENDLY_NAME"},
    {210, "ERR_LIST_FULL"},
    {215, "ERR_ALREADY_THERE"},
    {216, "ERR_NOT_ON_LIST"},
    {217, "ERR_NOT_ONLINE_OR_AVAILABLE"},
    {218, "ERR_ALREADY_IN_THE_MODE"},
    {219, "ERR_ALREADY_IN_OPPOSITE_LIST"},
    {280, "ERR_SWITCHBOARD_FAILED"},
    {281, "ERR_NOTIFY_XFR_FAILED"},
    {300, "ERR_REQUIRED_FIELDS_MISSING"},
    {302, "ERR_NOT_LOGGED_IN"},
    {500, "ERR_INTERNAL_SERVER"},
    {501, "ERR_DB_SERVER"},
    {510, "ERR_FILE_OPERATION"},
    {520, "ERR_MEMORY_ALLOC"},
    {600, "ERR_SERVER_BUSY"},
    {601, "ERR_SERVER_UNAVAILABLE"},
    {602, "ERR_PEER_NS_DOWN"},
    {603, "ERR_DB_CONNECT"},
    {604, "ERR_SERVER_GOING_DOWN"},
    {707, "ERR_CREATE_CONNECTION"},
    {711, "ERR_BLOCKING_WRITE"},
    {712, "ERR_SESSION_OVERLOAD"},
    {713, "ERR_USER_TOO_ACTIVE"},
    {714, "ERR_TOO_MANY_SESSIONS"},
    {715, "ERR_NOT_EXPECTED"},
    {717, "ERR_BAD_FRIEND_FILE"},
    {911, "ERR_AUTHENTICATION_FAILED"},
    {913, "ERR_NOT_ALLOWED_WHEN_OFFLINE"},
    {920, "ERR_NOT_ACCEPTING_NEW_USERS"},
};
// Adding or removing an entry means changing this count too, and a new entry must go in at its
// place by number, or the build stops.
static_assert(std::size(kMSMErrorTable) == 36);
static_assert(IsSortedByNumber(kMSMErrorTable));

// The three characters as a decimal integer with an optional sign, or 0 when they are not one.
int ParseErrorNumber(const std::string& aReply) {
    if (aReply.size() < 3) {
        return 0;
    }
    // A sign uses up one of the three characters, so "-20" gives -20 and "+20" gives 20.
    std::size_t position = 0;
    bool negative = false;
    if (aReply[0] == '+' || aReply[0] == '-') {
        negative = aReply[0] == '-';
        position = 1;
    }
    int number = 0;
    for (; position < 3; ++position) {
        const char c = aReply[position];
        if (c < '0' || c > '9') {
            return 0;
        }
        // For "911" the value runs 9, 91, 911; with three digits at most it can't overflow.
        number = number * 10 + (c - '0');
    }
    return negative ? -number : number;
}

}  // namespace

const char* MSMErrorName(int aNumber) noexcept {
    const char* name = FindNumberedText(kMSMErrorTable, aNumber);
    // LookupMSMError builds a std::string from this result, which must therefore never be null.
    return name != nullptr ? name : "";
}

std::string LookupMSMError(const std::string& aReply, int* aNumber) {
    const int number = ParseErrorNumber(aReply);
    // The number is stored even when it has no name, so a caller can still report an unlisted
    // code.
    if (aNumber != nullptr) {
        *aNumber = number;
    }
    return MSMErrorName(number);
}

}  // namespace ZORVANT
