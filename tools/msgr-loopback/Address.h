// Loopback endpoints: parsing "address:port" texts and the rule that the server only ever
// binds to, or names in its replies, addresses of 127.0.0.0/8.
// Plain value types; copyable; no shared state.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>

namespace loopback {

struct Endpoint {
    std::string host;  // dotted IPv4 text, always inside 127.0.0.0/8
    std::uint16_t port = 0;
    in_addr address{};

    // "host:port", the form used in replies, log lines and the ready line.
    std::string Text() const;
};

// True for "localhost" and for dotted-quad IPv4 texts inside 127.0.0.0/8.
bool IsLoopbackHost(const std::string& aHost);

// Parses "address:port" (port 0 asks for any free port). "localhost" stands for 127.0.0.1.
// Returns nothing and fills aError for malformed texts and for addresses outside loopback.
std::optional<Endpoint> ParseLoopbackEndpoint(const std::string& aText, std::string& aError);

}  // namespace loopback
