#include "zorvant/MsnpReplies.h"

#include <algorithm>

#include "platform/PlatformException.h"
#include "zorvant/CommonCodeLite.h"
#include "zorvant/MsmText.h"

namespace ZORVANT {

MSNPADDRESS XfrAddress(std::string aReply) {
    const std::size_t xfr = aReply.find("XFR");
    if (xfr != std::string::npos && xfr > 0) aReply.erase(0, xfr);
    MSNPADDRESS address;
    const std::size_t colon = aReply.find(':');
    if (colon == std::string::npos) return address;
    // Walks back from the colon to the blank before the host: "XFR 5 NS host:1863 0" gives "host"
    // and port 1863.
    std::size_t begin = colon;
    while (begin > 0 && aReply[begin - 1] != ' ') --begin;
    address.host = aReply.substr(begin, colon - begin);
    const std::size_t space = aReply.find(' ', colon + 1);
    address.port = StrToInt(space == std::string::npos ? std::string() : aReply.substr(colon + 1, space - colon - 1));
    return address;
}

std::string ChallengeOf(const std::string& aReply) {
    const std::vector<std::string> pieces =
        ZQCommonCodeLite::GetDelimitedValues(aReply, " ", -1, -1, false, true, false);
    // Index 4 is the fifth field: "USR 3 TWN S abc" with its line end gives "abc". Without a CR
    // the field is kept whole.
    if (pieces.size() < 5) throw platform::Exception("Error paring Challenge Auth Key!");
    return pieces[4].substr(0, pieces[4].find('\r'));
}

std::string CookieOf(const std::string& aReply) {
    const std::size_t at = aReply.find("CKI ");
    if (at == std::string::npos) return std::string();
    const std::size_t begin = at + 4;
    const std::size_t end = aReply.find_first_of("\r\n", begin);
    return end == std::string::npos ? std::string() : aReply.substr(begin, end - begin);
}

std::string CookieShownIn(const std::string& aReply) {
    const std::size_t cki = aReply.find("CKI ");
    if (cki != std::string::npos) {
        const std::size_t begin = cki + 4;
        const std::size_t end = aReply.find_first_of("\r\n", begin);
        return aReply.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    }
    const std::size_t xfr = aReply.find("XFR ");
    if (xfr == std::string::npos) return std::string();
    const std::size_t end = aReply.find_first_of("\r\n", xfr);
    const std::vector<std::string> fields = ZQCommonCodeLite::GetDelimitedValues(
        aReply.substr(xfr, end == std::string::npos ? std::string::npos : end - xfr), " ", -1, -1, false, true, false);
    // Requires the shape of a switchboard line: "XFR 5 SB host:1863 KEY 17" gives "17", while an
    // NS redirect gives nothing.
    if (fields.size() < 6 || fields[2] != "SB" || fields[3].find(':') == std::string::npos) return std::string();
    return fields[5];
}

bool Answers(const std::string& aReply, const char* aCommand) {
    const std::size_t end = aReply.find_first_of(" \r\n");
    const std::string first = aReply.substr(0, end);
    if (first == aCommand) return true;
    return first.size() == 3 && first.find_first_not_of("0123456789") == std::string::npos;
}

std::string ParticipantOf(const std::string& aReply, const char* aCommand) {
    const std::size_t end = aReply.find_first_of("\r\n");
    const std::vector<std::string> fields =
        ZQCommonCodeLite::GetDelimitedValues(aReply.substr(0, end), " ", -1, -1, false, true, false);
    if (fields.size() < 2 || fields[0] != aCommand) return std::string();
    return fields[1];
}

std::string MaskSecrets(std::string aText, const std::vector<std::string>& aSecrets) {
    std::vector<bool> hidden;
    for (const std::string& secret : aSecrets) {
        if (secret.empty()) continue;
        // Moving on by one character instead of the secret's length also finds occurrences that
        // overlap: "aa" in "aaa" is hit at 0 and at 1, so all three characters are covered.
        for (std::size_t at = aText.find(secret); at != std::string::npos; at = aText.find(secret, at + 1)) {
            if (hidden.empty()) hidden.assign(aText.size(), false);
            std::fill(hidden.begin() + static_cast<std::ptrdiff_t>(at),
                      hidden.begin() + static_cast<std::ptrdiff_t>(at + secret.size()), true);
        }
    }
    // Asterisks are written after the searches are done, since writing them earlier could break up
    // another secret that shares characters. Without a hit, hidden is empty and the text stays as
    // it was.
    for (std::size_t i = 0; i < hidden.size(); ++i)
        if (hidden[i]) aText[i] = '*';
    return aText;
}

}  // namespace ZORVANT
