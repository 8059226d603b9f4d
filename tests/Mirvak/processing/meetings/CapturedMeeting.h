#pragma once

#include <filesystem>
#include <functional>

namespace mirvak::test {

// Records a short meeting of a test window's picture and sound with the
// application's own capture worker (`Mirvak --capture-worker`) into a new
// meeting folder of the library at `libraryRoot`, stops it and returns the
// folder once the worker has exited. `whileRecording` runs with the folder
// once media is being written and before the stop.
std::filesystem::path recordMeeting(const std::filesystem::path& libraryRoot,
                                    const std::function<void(const std::filesystem::path&)>& whileRecording = {});

} // namespace mirvak::test
