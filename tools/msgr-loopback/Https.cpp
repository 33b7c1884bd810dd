// The two HTTPS services of the Passport login: the nexus, which names the login server,
// and the login server, which checks the account and password in the Authorization header
// and answers with a ticket in Authentication-Info.
#include "Connection.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>

namespace loopback {

namespace {

constexpr std::size_t kMaxHeaderLines = 100;

struct Request {
    std::string path;
    std::string authorization;  // value of the Authorization header, empty when absent
};

// Reads one request head (request line and headers up to the empty line), recording every
// line. False when the connection is to end.
bool ReadRequest(Connection& aConnection, Request& aRequest) {
    std::string line;
    std::size_t count = 0;
    for (;;) {
        ReadStatus status = aConnection.Reader().ReadLine(line);
        if (status != ReadStatus::Done) {
            aConnection.NoteEnd(status);
            return false;
        }
        aConnection.Received(line);
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (count == 0) {
            if (text.empty()) continue;  // stray line ends between requests
            std::vector<std::string> parts = SplitCommand(text);
            aRequest.path = parts.size() > 1 ? parts[1] : "";
        } else if (text.empty()) {
            return true;
        } else if (text.size() > 14 && strncasecmp(text.c_str(), "Authorization:", 14) == 0) {
            std::size_t start = text.find_first_not_of(' ', 14);
            aRequest.authorization = start == std::string::npos ? "" : text.substr(start);
        }
        if (++count > kMaxHeaderLines) {
            aConnection.Note("closing: too many header lines");
            return false;
        }
    }
}

const char* ReasonPhrase(int aStatus) {
    switch (aStatus) {
        case 200: return "OK";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

std::string PlainResponse(int aStatus) {
    return "HTTP/1.1 " + std::to_string(aStatus) + " " + ReasonPhrase(aStatus) + "\r\nContent-Length: 0\r\n\r\n";
}

// Handles the actions both HTTPS services take: silent, close, raw, flood, stream, and the pacing of
// split. Returns NotCommon for the rest.
Outcome ApplyHttpCommon(Connection& aConnection, const Action& aAction) {
    if (aAction.name == "silent") return Outcome::Handled;
    if (aAction.name == "close") {
        aConnection.Note("closing as scripted");
        return Outcome::Close;
    }
    if (aAction.name == "raw") {
        return aConnection.Send(Substitute(aAction.argument, "", "", aConnection)) ? Outcome::Handled : Outcome::Close;
    }
    if (aAction.name == "split" || aAction.name == "flood" || aAction.name == "stream")
        return ApplyCommonAction(aConnection, aAction, "", "");
    return Outcome::NotCommon;
}

std::string PercentDecode(const std::string& aText) {
    std::string result;
    for (std::size_t i = 0; i < aText.size(); ++i) {
        if (aText[i] == '%' && i + 2 < aText.size() && std::isxdigit(static_cast<unsigned char>(aText[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(aText[i + 2]))) {
            result += static_cast<char>(std::strtol(aText.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            result += aText[i];
        }
    }
    return result;
}

// Takes the sign-in name and the password out of a Passport1.4 Authorization value:
// "Passport1.4 OrgVerb=GET,OrgURL=...,sign-in=NAME,pwd=PASSWORD,CHALLENGE". The password is
// sent without encoding and may contain ',', so it ends where the challenge begins.
void ParseCredentials(const std::string& aValue, std::string& aSignIn, std::string& aPassword) {
    std::size_t signIn = aValue.find(",sign-in=");
    std::size_t password = aValue.find(",pwd=", signIn == std::string::npos ? 0 : signIn);
    if (signIn == std::string::npos || password == std::string::npos) return;
    aSignIn = PercentDecode(aValue.substr(signIn + 9, password - signIn - 9));
    std::size_t start = password + 5;
    std::string challenge = std::string(",") + LoginChallenge();
    std::size_t end = aValue.size();
    if (aValue.size() >= start + challenge.size() &&
        aValue.compare(aValue.size() - challenge.size(), challenge.size(), challenge) == 0) {
        end = aValue.size() - challenge.size();
    } else {
        std::size_t other = aValue.rfind(",lc=");
        if (other != std::string::npos && other >= start) end = other;
    }
    aPassword = aValue.substr(start, end - start);
}

}  // namespace

namespace {

// Answers the requests of one connection: each takes the script's next action for aTrigger, and
// what the common actions leave is answered with aRespond's response. With aOneAnswer the
// connection ends after the first response, as its "Connection: close" says.
template <typename RESPOND>
void ServeRequests(Connection& aConnection, Trigger aTrigger, bool aOneAnswer, RESPOND aRespond) {
    Request request;
    while (ReadRequest(aConnection, request)) {
        const Action action = aConnection.Context().script.Next(aTrigger);
        const Outcome outcome = ApplyHttpCommon(aConnection, action);
        if (outcome == Outcome::Close) return;
        if (outcome == Outcome::Handled) continue;
        if (!aConnection.Send(aRespond(request, action))) return;
        aConnection.EndPacing();
        if (aOneAnswer) return;
        request = Request{};
    }
}

std::string NexusResponse(const ServerContext& aContext, const Request& aRequest, const Action& aAction) {
    if (aAction.name == "error") return PlainResponse(aAction.number);
    if (aRequest.path != "/rdr/pprdr.asp") return PlainResponse(404);
    if (aAction.name == "none") return "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    if (aAction.name == "one") {
        return "HTTP/1.1 200 OK\r\nPassportURLs: DALogin=" + aContext.daLogin +
               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    return "HTTP/1.1 200 OK\r\nPassportURLs: DARealm=Passport.Net,DALogin=" + aContext.daLogin +
           ",DAReg=http://register.passport.net/uixpwiz.srf,"
           "Properties=https://register.passport.net/editprof.srf,"
           "Privacy=http://www.passport.com/consumer/privacypolicy.asp,"
           "GeneralRedir=http://nexusrdr.passport.com/redir.asp,"
           "Help=http://memberservices.passport.net/memberservice.srf,ConfigVersion=11\r\n"
           "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

std::string LoginResponse(Connection& aConnection, const Request& aRequest, const Action& aAction) {
    ServerContext& context = aConnection.Context();
    std::string signIn;
    std::string password;
    ParseCredentials(aRequest.authorization, signIn, password);
    bool valid = !signIn.empty() && context.accounts.PasswordMatches(signIn, password);
    const std::string refused =
        " 401 Unauthorized\r\nWWW-Authenticate: Passport1.4 da-status=failed,srealm=Passport.NET,ts=-3,prompt,"
        "cburl=http://messenger.msn.com/images/logo102x88.gif,cbtxt=.NET%20Messenger%20Service\r\n"
        "Content-Length: 0\r\n\r\n";
    if (aAction.name == "error" && aAction.number == 302) {
        std::string host =
            aAction.argument.empty() ? NextEndpoint(context.login, aConnection.Local()).host : aAction.argument;
        return "HTTP/1.1 302 Found\r\nLocation: https://" + host + "/login2.srf\r\nContent-Length: 0\r\n\r\n";
    }
    if (aAction.name == "error" && aAction.number == 400) {
        return "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\nContent-Length: 0\r\n\r\n";
    }
    if (aAction.name == "error" && aAction.number == 401) return "HTTP/1.1" + refused;
    if (aAction.name == "error") return PlainResponse(aAction.number);
    if (aAction.name == "noinfo") return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 0\r\n\r\n";
    std::string version = aAction.name == "http10" ? "HTTP/1.0" : "HTTP/1.1";
    if (!valid) return version + refused;
    return version +
           " 200 OK\r\nContent-Type: text/html\r\nAuthentication-Info: Passport1.4 da-status=success,"
           "tname=MSPAuth,tname=MSPProf,tname=MSPSec,from-PP='" +
           context.accounts.IssueTicket(signIn) + "',ru=http://messenger.msn.com\r\nContent-Length: 0\r\n\r\n";
}

}  // namespace

void ServeNexus(Connection& aConnection) {
    ServeRequests(aConnection, Trigger::NexusGet, true, [&aConnection](const Request& aRequest, const Action& aAction) {
        return NexusResponse(aConnection.Context(), aRequest, aAction);
    });
}

void ServeLogin(Connection& aConnection) {
    ServeRequests(aConnection, Trigger::LoginGet, false,
                  [&aConnection](const Request& aRequest, const Action& aAction) {
                      return LoginResponse(aConnection, aRequest, aAction);
                  });
}

}  // namespace loopback
