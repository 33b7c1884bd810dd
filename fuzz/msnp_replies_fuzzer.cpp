// Fuzz target: what a messenger session does with the bytes a notification server or a
// switchboard sends, without a network. The bytes are framed into replies by REPLYREADER (once
// all at once, once in pieces as a network might cut them), and every reply goes through what
// the session reads out of it: the error number, the redirect and switchboard addresses, the
// login challenge, the cookie and where the reply shows it, and the masking of the log line.
//
// Input: the first byte chooses the size of the pieces (1 to 64 bytes); the rest is the stream.
//
// Checks besides crashes, leaks and sanitizer reports:
//  - framing does not depend on how the stream was cut: the same replies, in order, up to the
//    first reply that is too long, which both readings refuse;
//  - an error number is read from a reply's first three characters;
//  - a reply is one line up to its LF, with the payload its MSG, NOT or IPG line announces, and
//    never longer than a line and a payload may be;
//  - an address's host holds no blank and no ":", a challenge no blank and no CR;
//  - a cookie that can be sent is the text that masking hides;
//  - a log line masked with the password, a ticket and the cookie the reply shows has every
//    occurrence of each written as asterisks, keeps its length and changes nothing else.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/PlatformException.h"
#include "zorvant/MsmErrors.h"
#include "zorvant/MsnpReplies.h"
#include "zorvant/ReplyReader.h"

namespace {

using ZORVANT::REPLYREADER;

[[noreturn]] void Fail(const char* aWhat) {
    fprintf(stderr, "msnp replies: %s\n", aWhat);
    abort();
}

// The password and ticket the session would hold while it reads these replies.
const char* const kPassword = "Pw-Zq81x";
const char* const kTicket = "t=5f1e3c0a9d";

struct FRAMING {
    std::vector<std::string> replies;
    bool refused = false;  // a reply was too long; what followed it is dropped
};

// The replies of aStream fed to a reader aPiece bytes at a time, taking out every whole reply
// after each piece, up to the first refusal.
FRAMING Frame(const std::string& aStream, std::size_t aPiece) {
    FRAMING framing;
    REPLYREADER reader;
    for (std::size_t at = 0; at < aStream.size(); at += aPiece) {
        reader.Append(aStream.data() + at, std::min(aPiece, aStream.size() - at));
        std::string reply;
        for (;;) {
            const REPLYREADER::STATUS status = reader.Take(reply);
            if (status == REPLYREADER::STATUS::Reply) {
                framing.replies.push_back(reply);
                continue;
            }
            if (status == REPLYREADER::STATUS::Failed) {
                framing.refused = true;
                return framing;
            }
            break;
        }
        if (reader.Buffered() > REPLYREADER::kMaxLine + REPLYREADER::kMaxPayload + REPLYREADER::kReceiveSize)
            Fail("the reader holds more than a line and a payload");
    }
    return framing;
}

void CheckShape(const std::string& aReply) {
    const std::size_t lineEnd = aReply.find('\n');
    if (lineEnd == std::string::npos) Fail("a reply without its LF");
    if (lineEnd + 1 > REPLYREADER::kMaxLine) Fail("a line longer than the limit was handed over");
    if (aReply.size() - (lineEnd + 1) > REPLYREADER::kMaxPayload) Fail("a payload longer than the limit");
    const bool payload =
        aReply.compare(0, 4, "MSG ") == 0 || aReply.compare(0, 4, "NOT ") == 0 || aReply.compare(0, 4, "IPG ") == 0;
    if (!payload && lineEnd + 1 != aReply.size()) Fail("a reply without a payload runs past its line");
}

void CheckAddress(const ZORVANT::MSNPADDRESS& aAddress) {
    if (aAddress.host.find_first_of(" :") != std::string::npos) Fail("a host with a blank or a colon");
}

// Reads aReply as every step of the session may read it.
void Read(const std::string& aReply) {
    CheckShape(aReply);
    // The number is read from three characters, so it lies within -99 and 999 ("-17" reads as
    // -17, which names no error).
    int number = 1000;
    ZORVANT::LookupMSMError(aReply, &number);
    if (number < -99 || number > 999) Fail("the error number is not read from three characters");
    try {
        CheckAddress(ZORVANT::XfrAddress(aReply));
    } catch (const platform::Exception&) {
    }
    try {
        const std::string challenge = ZORVANT::ChallengeOf(aReply);
        if (challenge.find_first_of(" \r") != std::string::npos) Fail("a challenge with a blank or a CR");
    } catch (const platform::Exception&) {
    }

    const std::string cookie = ZORVANT::CookieOf(aReply);
    const std::string shown = ZORVANT::CookieShownIn(aReply);
    if (!cookie.empty() && cookie != shown) Fail("the cookie sent is not the cookie hidden");

    const std::vector<std::string> secrets = {kPassword, kTicket, shown};
    const std::string line = "SUCCESS receiving XFR SB cmd response: " + aReply;
    const std::string masked = ZORVANT::MaskSecrets(line, secrets);
    if (masked.size() != line.size()) Fail("masking changed the length of the line");
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (masked[i] != line[i] && masked[i] != '*') Fail("masking changed a character into another");
    }
    for (const std::string& secret : secrets) {
        if (secret.empty()) continue;
        for (std::size_t at = line.find(secret); at != std::string::npos; at = line.find(secret, at + 1)) {
            if (masked.find_first_not_of('*', at) < at + secret.size()) Fail("a secret is left in the masked line");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
    if (aSize < 1) return 0;
    const std::size_t piece = 1 + aData[0] % 64;
    const std::string stream(reinterpret_cast<const char*>(aData) + 1, aSize - 1);

    const FRAMING whole = Frame(stream, stream.size() + 1);
    const FRAMING pieces = Frame(stream, piece);
    if (whole.replies != pieces.replies || whole.refused != pieces.refused)
        Fail("the replies depend on how the stream was cut");
    for (const std::string& reply : whole.replies) Read(reply);
    return 0;
}
