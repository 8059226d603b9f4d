#pragma once

#include <filesystem>

namespace mirvak::test {

// Records in a settings file (the application's defaults.json) that
// recording setup was completed, keeping whatever else the file holds.
//
// Why: the application shows its setup window, "Welcome to Mirvak",
// instead of the main window whenever setup was never completed, as on
// every empty home a test starts it in. Tests of the main window, the tray,
// links and recording seed a finished setup so that they meet the
// application as a returning user does; the setup window's own tests leave
// the file empty.
void seedCompletedSetup(const std::filesystem::path& defaultsFile);

} // namespace mirvak::test
