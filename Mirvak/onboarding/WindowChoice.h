#pragma once

#include <cstdint>
#include <string>

namespace mirvak {

// One capturable window as the recorder and the setup offer it.
struct WindowChoice {
    std::uint32_t id = 0;
    std::string title;
    std::string app;

    bool operator==(const WindowChoice&) const = default;
};

} // namespace mirvak
