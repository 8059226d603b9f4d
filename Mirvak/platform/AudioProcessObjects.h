#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The processes that use audio, as the sound server shows them: one object
// per process with at least one stream (a playback stream or a recording
// stream), its identity and whether it is running input (an uncorked
// recording stream) and output (an uncorked playback stream). Detection
// asks it which call applications hold the microphone.
class AudioProcessObjects {
public:
    struct Object {
        std::int32_t processID = 0;
        // The stored identity of its executable; absent for executables
        // Mirvak does not know.
        std::optional<std::string> bundleID;
        // Absent when that kind of stream could not be read.
        std::optional<bool> runningInput;
        std::optional<bool> runningOutput;

        bool operator==(const Object&) const = default;
    };

    struct Listing {
        // 0 when the server listed its streams, else its error code (the
        // objects are then empty).
        int status = 0;
        // Non-zero when the recording streams could not be read: every
        // `runningInput` is then absent.
        int inputStatus = 0;
        std::vector<Object> objects; // ascending process id
    };

    // Called on the backend's own thread, which must not be kept waiting
    // and must not call `list` (hand the work to a thread of your own).
    struct Listeners {
        // A stream came or went: the set of objects may differ.
        std::function<void()> listChanged;
        // A stream of this process changed (corked or uncorked, moved).
        std::function<void(std::int32_t processID)> stateChanged;
        // The server went away; nothing is heard until `listen` again.
        std::function<void()> lost;
    };

    virtual ~AudioProcessObjects() = default;
    // Reads every object now; waits for the server.
    virtual Listing list() = 0;
    // Starts hearing changes; false when the server refused.
    virtual bool listen(Listeners listeners) = 0;
    // Ends hearing changes; once it returns no listener runs.
    virtual void stopListening() = 0;
};

} // namespace mirvak
