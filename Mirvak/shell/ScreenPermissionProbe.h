#pragma once

namespace mirvak {

// The screen-capture probe of `Mirvak --check-screen-permission`: 0 when an
// X display answers (directly or through XWayland) with the Composite
// extension at version 0.2 or later, which window capture needs; 1
// otherwise, pure Wayland included. Asks nobody.
int probeScreenPermission();

} // namespace mirvak
