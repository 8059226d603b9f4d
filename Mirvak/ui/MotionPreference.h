#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace mirvak {

// Whether the user asked the desktop to leave animations out. The shell
// follows the desktop's setting and writes it here, as an application-wide
// property beside the palette; animated views read it and hear its changes
// through `Observer`. Unset means motion is on.
class MotionPreference {
public:
    static bool reduceMotion();
    // Call on the GUI thread; observers hear of it at once.
    static void setReduceMotion(bool reduce);

    // Calls `changed` (with the new value) whenever the preference changes,
    // for as long as `owner` lives.
    static void observe(QObject* owner, std::function<void(bool reduce)> changed);
};

} // namespace mirvak
