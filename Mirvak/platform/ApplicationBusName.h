#pragma once

namespace mirvak {

// The session-bus name the interactive copy of the application claims, one
// per session: later copies hand their work to its owner, and the browser's
// native-messaging host asks whether it is running.
inline constexpr const char* applicationBusName = "local.mirvak.Recorder";

} // namespace mirvak
