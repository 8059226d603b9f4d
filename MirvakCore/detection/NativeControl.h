#pragma once

#include <string>

namespace mirvak {

// One control (button and the like) of a window's accessibility tree.
struct NativeControl {
    std::string label;      // accessible label text
    std::string identifier; // accessibility identifier
    bool enabled = true;

    bool operator==(const NativeControl&) const = default;
};

} // namespace mirvak
