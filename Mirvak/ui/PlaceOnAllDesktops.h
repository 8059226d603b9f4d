#pragma once

class QWidget;

namespace mirvak {

// Asks the window manager to show `window` on every desktop
// (_NET_WM_DESKTOP 0xFFFFFFFF): as a property, which a manager reads when
// the window is mapped, and as a request through the root window, which a
// manager obeys for one already mapped. Call it before and/or after the
// window is shown (it makes the native window when there is none yet).
// Nothing outside an X11 session: there the window manager decides.
void placeOnAllDesktops(QWidget& window);

} // namespace mirvak
