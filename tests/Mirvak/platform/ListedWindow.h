#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace mirvak::test {

// The window of `windows` whose `idField` is `id`, as the list described
// it; none when it is not listed. Serves the window lists' tests over
// either of the descriptions they answer.
template <class Window>
std::optional<Window> listedWindow(const std::vector<Window>& windows, std::uint32_t Window::*idField,
                                   std::uint32_t id) {
    const auto found =
        std::find_if(windows.begin(), windows.end(), [&](const Window& window) { return window.*idField == id; });
    return found == windows.end() ? std::nullopt : std::optional(*found);
}

} // namespace mirvak::test
