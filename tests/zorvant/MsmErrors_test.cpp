#include "zorvant/MsmErrors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameRow {
    int number;
    const char* name;
};

class MSMErrorNames : public testing::TestWithParam<NameRow> {};

// Takes each name by both routes, from a reply and from the bare number, so the two can't drift
// apart. For 200 the reply is "200 7" and a line end.
TEST_P(MSMErrorNames, ReplyStartingWithTheNumberGivesItsName) {
    const NameRow& row = GetParam();
    const std::string reply = std::to_string(row.number) + " 7\r\n";
    // No row holds -1, so the check below fails if the number isn't stored.
    int number = -1;
    EXPECT_EQ(ZORVANT::LookupMSMError(reply, &number), row.name);
    EXPECT_EQ(number, row.number);
    EXPECT_STREQ(ZORVANT::MSMErrorName(row.number), row.name);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MSMErrorNames,
    testing::Values(
        NameRow{200, "ERR_SYNTAX_ERROR"}, NameRow{201, "ERR_INVALID_PARAMETER"}, NameRow{205, "ERR_INVALID_USER"},
        NameRow{206, "ERR_FQDN_MISSING"}, NameRow{207, "ERR_ALREADY_LOGIN"}, NameRow{208, "ERR_INVALID_USERNAME"},
        NameRow{209, "ERR_INVALID_FRIENDLY_NAME"}, NameRow{210, "ERR_LIST_FULL"}, NameRow{215, "ERR_ALREADY_THERE"},
        NameRow{216, "ERR_NOT_ON_LIST"}, NameRow{217, "ERR_NOT_ONLINE_OR_AVAILABLE"},
        NameRow{218, "ERR_ALREADY_IN_THE_MODE"}, NameRow{219, "ERR_ALREADY_IN_OPPOSITE_LIST"},
        NameRow{280, "ERR_SWITCHBOARD_FAILED"}, NameRow{281, "ERR_NOTIFY_XFR_FAILED"},
        NameRow{300, "ERR_REQUIRED_FIELDS_MISSING"}, NameRow{302, "ERR_NOT_LOGGED_IN"},
        NameRow{500, "ERR_INTERNAL_SERVER"}, NameRow{501, "ERR_DB_SERVER"}, NameRow{510, "ERR_FILE_OPERATION"},
        NameRow{520, "ERR_MEMORY_ALLOC"}, NameRow{600, "ERR_SERVER_BUSY"}, NameRow{601, "ERR_SERVER_UNAVAILABLE"},
        NameRow{602, "ERR_PEER_NS_DOWN"}, NameRow{603, "ERR_DB_CONNECT"}, NameRow{604, "ERR_SERVER_GOING_DOWN"},
        NameRow{707, "ERR_CREATE_CONNECTION"}, NameRow{711, "ERR_BLOCKING_WRITE"}, NameRow{712, "ERR_SESSION_OVERLOAD"},
        NameRow{713, "ERR_USER_TOO_ACTIVE"}, NameRow{714, "ERR_TOO_MANY_SESSIONS"}, NameRow{715, "ERR_NOT_EXPECTED"},
        NameRow{717, "ERR_BAD_FRIEND_FILE"}, NameRow{911, "ERR_AUTHENTICATION_FAILED"},
        NameRow{913, "ERR_NOT_ALLOWED_WHEN_OFFLINE"}, NameRow{920, "ERR_NOT_ACCEPTING_NEW_USERS"}),
    [](const testing::TestParamInfo<NameRow>& info) { return std::to_string(info.param.number); });

struct ReplyRow {
    const char* label;
    std::string reply;
    int number;
    const char* name;
};

class MSMErrorReplies : public testing::TestWithParam<ReplyRow> {};

TEST_P(MSMErrorReplies, ReadsOnlyTheFirstThreeCharacters) {
    const ReplyRow& row = GetParam();
    // Differs from every expected number, 0 and -12 included, so a 0 found afterwards was stored
    // by the call.
    int number = -12345;
    EXPECT_EQ(ZORVANT::LookupMSMError(row.reply, &number), row.name);
    // The number is stored also when it is 0.
    EXPECT_EQ(number, row.number);
    // The number pointer may be left out; the name must be the same.
    EXPECT_EQ(ZORVANT::LookupMSMError(row.reply), row.name);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, MSMErrorReplies,
    testing::Values(ReplyRow{"AuthenticationFailed", "911 2\r\n", 911, "ERR_AUTHENTICATION_FAILED"},
                    ReplyRow{"AlreadyThere", "215 9\r\n", 215, "ERR_ALREADY_THERE"},
                    ReplyRow{"CommandReply", "USR 5 TWN S lc=1033\r\n", 0, ""},
                    ReplyRow{"TransferReply", "XFR 2 NS 127.0.0.1:1863 0 127.0.0.1:1863\r\n", 0, ""},
                    ReplyRow{"TwoCharacters", "91", 0, ""}, ReplyRow{"Empty", "", 0, ""},
                    ReplyRow{"UnknownNumber", "999 1", 999, ""}, ReplyRow{"GapInTable", "203 1", 203, ""},
                    ReplyRow{"ExactlyThreeCharacters", "911", 911, "ERR_AUTHENTICATION_FAILED"},
                    // Nothing after the third character counts, digits included.
                    ReplyRow{"LongerNumber", "2150", 215, "ERR_ALREADY_THERE"},
                    ReplyRow{"DigitsThenLetter", "91x 1", 0, ""}, ReplyRow{"LeadingBlank", " 91 1", 0, ""},
                    ReplyRow{"Signed", "-12 1", -12, ""}),
    [](const testing::TestParamInfo<ReplyRow>& info) { return std::string(info.param.label); });

}  // namespace
