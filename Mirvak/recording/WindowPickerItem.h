#pragma once

#include "Mirvak/onboarding/WindowChoice.h"

#include <QImage>

namespace mirvak {

// One window the picker lists: what the recorder is handed when it is
// chosen, and the icon of its application (null when none was found).
// Within one listing no two items share `window.id`.
struct WindowPickerItem {
    WindowChoice window;
    QImage appIcon;
};

} // namespace mirvak
