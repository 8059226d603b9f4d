#pragma once

namespace mirvak {

// Start at login. This base changes nothing yet; the settings subsystem
// extends it with the desktop's autostart entry.
class LoginItemController {
public:
    virtual ~LoginItemController() = default;
};

} // namespace mirvak
