// The Passport 1.4 login of a session: the nexus lookup that names the login server, and the login
// request that trades the account, the password and the server's challenge for a ticket.
#include <chrono>
#include <cstdlib>

#include "platform/PlatformException.h"
#include "zorvant/CommonCodeLite.h"
#include "zorvant/MsmText.h"
#include "zorvant/ZQMSMessenger.h"

namespace ZORVANT {

namespace {

// A login server that keeps redirecting or answering with an unknown status would otherwise be
// asked again for ever.
constexpr int kMaxLoginRedirects = 5;
constexpr int kMaxLoginRepeats = 3;
// A reply with more header lines than this is refused, like one whose lines never end (the TLS
// client refuses lines over 64 KB): both would otherwise keep the row busy and the memory growing.
constexpr int kMaxHeaderLines = 1000;

std::string EncodeServiceUrl(const std::string& aUrl) {
    std::string encoded;
    for (char c : aUrl) {
        if (c == ':')
            encoded += "%3A";
        else if (c == '/')
            encoded += "%2F";
        else if (c == '.')
            encoded += "%2E";
        else
            encoded += c;
    }
    return encoded;
}

std::string ErrorLine(const std::string& aMessage) {
    return "Error: " + aMessage + " in [thrZQMSMessenger::GetClientTicket]";
}

// The ticket of an "Authentication-Info: " line: after "from-PP='" up to the next "'" (or the end).
std::string TicketOf(const std::string& aLine) {
    const std::size_t at = aLine.find("from-PP='");
    if (at == std::string::npos) return std::string();
    const std::size_t begin = at + 9;
    const std::size_t quote = aLine.find('\'', begin);
    return aLine.substr(begin, quote == std::string::npos ? std::string::npos : quote - begin);
}

}  // namespace

MSMPASSPORTSETTINGS MSMPASSPORTSETTINGS::FromEnvironment() {
    MSMPASSPORTSETTINGS settings;
    if (const char* nexus = std::getenv("MSM_PASSPORT_NEXUS"); nexus && *nexus) settings.asNexusUrl = nexus;
    if (const char* service = std::getenv("MSM_SERVICE_URL"); service && *service) settings.asServiceUrl = service;
    if (const char* port = std::getenv("MSM_PASSPORT_PORT"); port && *port) {
        const int value = StrToIntDef(port, 0);
        if (value >= 1 && value <= 65535) settings.iLoginPort = static_cast<std::uint16_t>(value);
    }
    return settings;
}

bool thrZQMSMessenger::GetPassportURLs() {
    // A client that could not be made at construction is made now, so that the failure is logged
    // by the run instead of being lost.
    if (!nexusClient) nexusClient = std::make_unique<platform::HttpsGet>();
    nexusClient->ClearRequestHeaders();
    nexusClient->SetUserAgent("MSMSGS");
    nexusClient->SetTimeout(timing.tHttpsTimeout);
    Log("About to connect to: " + passportSettings.asNexusUrl +
        " with Raw headers: " + nexusClient->RequestHeaderText());
    nexusClient->Get(passportSettings.asNexusUrl);
    const std::string headers = nexusClient->ResponseHeaderText();
    Log("Recieved headers: " + headers + " Response text: " + nexusClient->ResponseStatusText());
    nexusClient->Disconnect();

    if (nexusClient->ResponseCode() != 200 || headers.empty()) return false;
    for (const std::string& piece : ZQCommonCodeLite::GetDelimitedValues(headers, ",", -1, -1, false, true, false)) {
        const std::size_t equals = piece.find('=');
        if (equals != std::string::npos) vecPassportURLs.push_back(piece.substr(equals + 1));
    }
    return true;
}

std::string thrZQMSMessenger::GetClientTicket(const std::string& aPassword, const std::string& aAccount,
                                              const std::string& aChallenge) {
    if (!GetPassportURLs()) return std::string();
    if (vecPassportURLs.size() < 2) {
        Log(ErrorLine("the Passport nexus did not name a login server"));
        return std::string();
    }
    LOGINEXCHANGE login;
    login.asUrl = "https://" + vecPassportURLs[1];
    login.asSignIn = aAccount;
    if (const std::size_t at = login.asSignIn.find('@'); at != std::string::npos) login.asSignIn.replace(at, 1, "%40");
    login.asPassword = aPassword;
    login.asChallenge = aChallenge;
    // One end for the whole login exchange, redirects and repeats included: a server that sends
    // slowly, or without end, fails it by then with the "Error: " line of its step.
    login.tDeadline = std::chrono::steady_clock::now() + timing.tHttpsTimeout;
    std::string ticket;
    for (bool bStop = false; !bStop && !Terminated();) {
        try {
            bStop = LoginRound(login, ticket);
        } catch (const platform::Exception& e) {
            Log(ErrorLine(e.Message()));
            bStop = true;
        }
    }
    return ticket;
}

bool thrZQMSMessenger::LoginRound(LOGINEXCHANGE& aLogin, std::string& aTicket) {
    SendLoginRequest(aLogin);
    const std::string status = tcpClient->ReadLine();
    Log("Server returned: [" + status + "]");
    int iHeaderLines = 0;
    if (Contains(status, "HTTP/1.1 302")) {
        Log("In response section #1");
        return !FollowRedirect(aLogin, iHeaderLines);
    }
    if (Contains(status, "HTTP/1.1 200")) {
        Log("In response section #2");
        const std::string found = ReadTicket(iHeaderLines);
        if (!found.empty()) aTicket = found;
        return true;
    }
    if (Contains(status, "HTTP/1.1 400")) {
        Log("In response section #3");
        SkipHeaders(iHeaderLines);
        return true;
    }
    if (Contains(status, "HTTP/1.1 401")) {
        Log("In response section #4");
        aTicket = "401";
        return true;
    }
    Log("In response section #5");
    if (++aLogin.iRepeats > kMaxLoginRepeats) {
        Log(ErrorLine("MAX login server repeats exceeded"));
        return true;
    }
    return false;
}

void thrZQMSMessenger::SendLoginRequest(const LOGINEXCHANGE& aLogin) {
    std::string rest = aLogin.asUrl;
    if (const std::size_t scheme = rest.find("://"); scheme != std::string::npos) rest.erase(0, scheme + 3);
    std::string host = rest;
    std::string path;
    if (const std::size_t slash = rest.find('/'); slash != std::string::npos) {
        host = rest.substr(0, slash);
        path = rest.substr(slash);
    }
    Log("About to connect to Host: " + host + " URL: " + path + " ChallengeString: " + aLogin.asChallenge);

    if (!sslHandler) sslHandler = std::make_unique<platform::TlsContext>();
    tcpClient = std::make_unique<platform::TlsLineClient>(*sslHandler);
    tcpClient->SetTimeout(timing.tHttpsTimeout);
    tcpClient->SetDeadline(aLogin.tDeadline);
    tcpClient->Connect(host, passportSettings.iLoginPort);
    tcpClient->WriteLine("GET " + path + " HTTP/1.1");
    tcpClient->WriteLine(
        "Authorization: Passport1.4 OrgVerb=GET,OrgURL=" + EncodeServiceUrl(passportSettings.asServiceUrl) +
        ",sign-in=" + aLogin.asSignIn + ",pwd=" + aLogin.asPassword + "," + aLogin.asChallenge);
    tcpClient->WriteLine("Host: " + host);
    tcpClient->WriteLine("User-Agent: MSMSGS");
    tcpClient->WriteLine("Connection: Keep-Alive");
    tcpClient->WriteLine("Cache-Control: no-cache");
    tcpClient->WriteLine("");
}

bool thrZQMSMessenger::FollowRedirect(LOGINEXCHANGE& aLogin, int& aHeaderLines) {
    for (;;) {
        const std::string line = ReadHeaderLine(aHeaderLines);
        Log("More data from server: " + line);
        if (StartsWith(line, "Location: ")) {
            aLogin.asUrl = line.substr(10);
            if (++aLogin.iRedirects > kMaxLoginRedirects) {
                Log(ErrorLine("MAX login server redirects exceeded"));
                return false;
            }
            return true;
        }
        if (line.empty()) return false;
    }
}

std::string thrZQMSMessenger::ReadTicket(int& aHeaderLines) {
    for (;;) {
        const std::string line = ReadHeaderLine(aHeaderLines);
        if (StartsWith(line, "Authentication-Info: ")) {
            // The ticket is hidden before the line that carries it is written.
            std::string found = TicketOf(line);
            AddSecret(found);
            Log("More data from server: " + line);
            return found;
        }
        Log("More data from server: " + line);
        if (line.empty()) return std::string();
    }
}

void thrZQMSMessenger::SkipHeaders(int& aHeaderLines) {
    for (;;) {
        const std::string line = ReadHeaderLine(aHeaderLines);
        Log("More data from server: " + line);
        if (line.empty()) return;
    }
}

std::string thrZQMSMessenger::ReadHeaderLine(int& aHeaderLines) {
    std::string line = tcpClient->ReadLine();
    if (!line.empty() && ++aHeaderLines > kMaxHeaderLines)
        throw platform::Exception("More than " + std::to_string(kMaxHeaderLines) + " header lines.");
    return line;
}

}  // namespace ZORVANT
