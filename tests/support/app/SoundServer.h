#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace mirvak {
class PulseConnection;
}

namespace mirvak::test {

// Test access to the sound server that scripts/test starts: loads and
// unloads modules so that each test can make devices of its own (tests run
// in parallel against one server).
class SoundServer {
public:
    SoundServer();
    ~SoundServer();

    // Loads a module and returns its index; throws on refusal.
    std::uint32_t loadModule(const std::string& name, const std::string& arguments);
    void unloadModule(std::uint32_t index);

    // The index of a playback stream whose property `key` has `value`,
    // waiting for it to appear; throws when it does not.
    std::uint32_t awaitPlaybackStream(const std::string& key, const std::string& value);
    // ... whose media name (pacat's --stream-name) is `name`.
    std::uint32_t playbackStreamNamed(const std::string& name);
    // Moves a playback stream to another sink, as a user can at any time.
    void movePlaybackStream(std::uint32_t index, const std::string& sinkName);
    // Waits until a sink has rendered less than `seconds` ahead of its
    // clock; false when it does not within a few seconds.
    bool awaitSinkLatencyBelow(const std::string& sinkName, double seconds);

    // A name no other test process uses: `prefix` + "_" + pid + "_" + counter.
    static std::string uniqueName(const std::string& prefix);

private:
    std::unique_ptr<PulseConnection> connection_;
};

// A null sink with a remapped source on its monitor: a private microphone
// whose sound is whatever is played into the sink. Unloaded when destroyed
// unless `disconnect()` did it before.
class TestMicrophone {
public:
    explicit TestMicrophone(SoundServer& server);
    ~TestMicrophone();

    const std::string& sinkName() const { return sinkName_; }
    const std::string& sourceName() const { return sourceName_; }
    const std::string& description() const { return description_; }
    // Removes the microphone (its source), as unplugging it would.
    void disconnect();

private:
    SoundServer& server_;
    std::string sinkName_;
    std::string sourceName_;
    std::string description_;
    std::uint32_t sinkModule_;
    std::uint32_t sourceModule_;
    bool connected_ = true;
};

// Plays a sine tone into a sink from this process until destroyed. With a
// `latency` (seconds) the stream asks the server for a buffer that short,
// which makes the sink render no further ahead.
class TonePlayer {
public:
    TonePlayer(const std::string& sinkName, double frequency, double amplitude,
               std::optional<double> latency = std::nullopt);
    ~TonePlayer();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace mirvak::test
