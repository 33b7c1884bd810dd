#include "Address.h"

#include <arpa/inet.h>

#include <cstdlib>

namespace loopback {

namespace {

// inet_pton accepts only the strict dotted-quad form, which is what we want: texts such as
// "127.1" or "0x7f.0.0.1" would otherwise pass for loopback in some resolvers and not in
// others.
std::optional<in_addr> ParseLoopbackAddress(const std::string& aHost) {
    std::string host = aHost == "localhost" ? "127.0.0.1" : aHost;
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1) return std::nullopt;
    if ((ntohl(address.s_addr) >> 24) != 127) return std::nullopt;
    return address;
}

}  // namespace

std::string Endpoint::Text() const {
    return host + ":" + std::to_string(port);
}

bool IsLoopbackHost(const std::string& aHost) {
    return ParseLoopbackAddress(aHost).has_value();
}

std::optional<Endpoint> ParseLoopbackEndpoint(const std::string& aText, std::string& aError) {
    std::size_t colon = aText.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == aText.size()) {
        aError = "expected ADDRESS:PORT, got \"" + aText + "\"";
        return std::nullopt;
    }
    std::string host = aText.substr(0, colon);
    std::string portText = aText.substr(colon + 1);
    // Checking for digits first keeps out the signs and leading spaces strtol would accept. Five
    // digits give at most 99999, which fits a long, so only the upper bound is left to test.
    if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos) {
        aError = "bad port in \"" + aText + "\"";
        return std::nullopt;
    }
    long port = std::strtol(portText.c_str(), nullptr, 10);
    if (port > 65535) {
        aError = "bad port in \"" + aText + "\"";
        return std::nullopt;
    }
    std::optional<in_addr> address = ParseLoopbackAddress(host);
    if (!address) {
        aError = "refusing \"" + host + "\": only addresses of 127.0.0.0/8 (or localhost) are served";
        return std::nullopt;
    }
    Endpoint endpoint;
    // The name is stored in dotted form, so that endpoints compared by host text match whether
    // they were given as localhost or 127.0.0.1.
    endpoint.host = host == "localhost" ? "127.0.0.1" : host;
    endpoint.port = static_cast<std::uint16_t>(port);
    endpoint.address = *address;
    return endpoint;
}

}  // namespace loopback
