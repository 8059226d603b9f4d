#pragma once

#include "MirvakCore/platform/Url.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvak {

// One complete HTTP request as a client builds it.
struct HttpRequest {
    std::string method = "GET";
    Url url;
    // In the order they are sent.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The longest wait for more data of the transfer.
    std::chrono::seconds timeout{60};
    // The longest the whole transfer may take; the transport's own limit
    // when absent.
    std::optional<std::chrono::seconds> transferLimit;
    // Opens a connection of its own and closes it afterwards, so that
    // nothing of one exchange (connection, TLS session) serves another.
    bool freshConnection = false;
    // Certificate authorities (a PEM file) trusted instead of the system's.
    std::optional<std::string> certificateAuthorities;
    // Connects to another address than the URL names, keeping the URL's
    // host for the certificate check: "HOST:PORT:CONNECT-HOST:CONNECT-PORT"
    // entries (a test server standing in for a real one).
    std::vector<std::string> connectTo;

    // The value of a header, names compared without regard to ASCII case.
    std::optional<std::string> header(std::string_view name) const;
};

// The head of an HTTP response.
struct HttpResponse {
    std::int64_t status = 0;
    std::vector<std::pair<std::string, std::string>> headers;

    std::optional<std::string> header(std::string_view name) const;
};

} // namespace mirvak
