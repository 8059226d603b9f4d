#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>

namespace mirvak {

// One accessibility window: its process and the hash of its accessibility
// element.
struct NativeAXWindowIdentity {
    std::int32_t processID = 0;
    std::size_t windowHash = 0;

    bool operator==(const NativeAXWindowIdentity&) const = default;
    auto operator<=>(const NativeAXWindowIdentity&) const = default;
};

} // namespace mirvak
