// What a messenger session reads out of the servers' replies: the address a redirect or a
// switchboard reply names, the login challenge, the switchboard cookie and where a reply shows
// it, and the masking of credentials in a line. The session's steps decide what to do with a
// reply; these functions only read it, so that they can be tested and fuzzed without a network.
//
// Each takes a reply as REPLYREADER hands it over (a whole line with its line end, and the
// payload of a MSG, NOT or IPG line). Free functions without state; any thread.
#pragma once

#include <string>
#include <vector>

namespace ZORVANT {

struct MSNPADDRESS {
    std::string host;
    int port = 1863;
};

// The server an XFR reply names, a redirect of the notification server as well as a
// switchboard: the reply is read from its "XFR" on when "XFR" stands after its first character,
// so that a ":" before it does not count. The host is then the text between the nearest blank
// before the first ":" (or the start) and that ":", the port the text between the ":" and the
// next blank, as an integer. A reply without ":" names an empty host on port 1863. Throws
// platform::Exception "'<text>' is not a valid integer value" when the port is not a number,
// which includes a port that no blank follows (its text is then empty).
MSNPADDRESS XfrAddress(std::string aReply);

// The challenge of a login reply: its fifth blank-separated field, cut before its first CR.
// Throws platform::Exception "Error paring Challenge Auth Key!" when it has fewer than five.
std::string ChallengeOf(const std::string& aReply);

// The cookie of a switchboard reply: after "CKI " up to the line end (CR or LF); empty without
// "CKI " or without a line end.
std::string CookieOf(const std::string& aReply);

// The text a switchboard reply carries where its cookie stands, for masking only: after "CKI " up
// to the line end (or the end of the reply), and otherwise the sixth field of a line of the form
// XFR, number, SB, address, keyword, cookie, whatever the keyword. A reply that names its cookie
// with another keyword is refused later, but it has still handed the cookie out.
std::string CookieShownIn(const std::string& aReply);

// Whether aReply answers the command aCommand ("CHG", "USR", ...): its first field is aCommand,
// or it starts with a three-digit error number followed by a blank or its line end. Any other line
// is one the server sent of its own accord (a challenge, a notice, a line of another exchange).
bool Answers(const std::string& aReply, const char* aCommand);

// The account a switchboard line of aCommand ("JOI" or "BYE") names: its second field, as in
// "JOI bob@example.com Bob" or "BYE bob@example.com 1"; empty for any other line.
std::string ParticipantOf(const std::string& aReply, const char* aCommand);

// aText with every character of every occurrence of each secret written as an asterisk. The
// occurrences are found in the original text, so overlapping secrets are all covered whatever
// their order; empty secrets are ignored. The result has the length of aText.
std::string MaskSecrets(std::string aText, const std::vector<std::string>& aSecrets);

}  // namespace ZORVANT
