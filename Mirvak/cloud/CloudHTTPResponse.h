#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// One HTTP answer as the cloud transport hands it back: any status, 3xx
// included, with the headers as the server named them.
struct CloudHTTPResponse {
    std::int64_t status = 0;
    std::map<std::string, std::string> headers;
    std::string body;

    // The value of the first header whose name equals `name` without
    // regard to ASCII case ("location" finds "Location"); nothing when none
    // does.
    std::optional<std::string> header(std::string_view name) const;
};

} // namespace mirvak
