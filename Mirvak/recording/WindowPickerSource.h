#pragma once

#include "Mirvak/recording/WindowPickerItem.h"

#include <QImage>

#include <cstdint>
#include <exception>
#include <functional>
#include <stop_token>
#include <variant>
#include <vector>

namespace mirvak {

// Where the window picker's listings and previews come from. Both calls
// start work and return; the answer (a result or the failure) comes once,
// on the GUI thread, and never inside the call. A request whose `stop` was
// requested may be answered with CancellationError or not be started at
// all, but is still answered exactly once.
class WindowPickerSource {
public:
    using Listing = std::variant<std::vector<WindowPickerItem>, std::exception_ptr>;
    using Preview = std::variant<QImage, std::exception_ptr>;

    virtual ~WindowPickerSource() = default;
    // The windows a recording can be made of, in the order to show them.
    virtual void windows(std::stop_token stop, std::function<void(Listing)> done) = 0;
    // A preview of one window of the last listing, fitting 640 × 360.
    virtual void thumbnail(std::uint32_t windowID, std::stop_token stop, std::function<void(Preview)> done) = 0;
    // Whether any listing of this process's sources of the same kind has
    // shown the window: one chosen from another listing (the setup's test,
    // an earlier picker) was then surely on this desktop, and is gone when
    // a listing no longer shows it.
    virtual bool hasListed(std::uint32_t windowID) const {
        static_cast<void>(windowID);
        return false;
    }
};

} // namespace mirvak
