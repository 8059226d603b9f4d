#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The ready-made recording shortcuts: one per recording intent, with the
// command that runs it (`Mirvak intent <verb>`, which a desktop keyboard
// shortcut can bind), two phrases naming the application, a short title
// and a symbol. Linux has no phrase runtime, so `Mirvak intent` prints
// the table.
struct MirvakShortcuts {
    struct Shortcut {
        std::string verb;
        std::vector<std::string> phrases;
        std::string shortTitle;
        std::string image;
    };

    static constexpr std::string_view applicationName = "Mirvak";
    static constexpr std::string_view tileColor = "orange";

    // The six shortcuts, in order: Start, Pause, Resume, Stop, Recorder
    // Status, Mark Moment.
    static std::vector<Shortcut> appShortcuts();
};

} // namespace mirvak
