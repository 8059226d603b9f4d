#pragma once

#include "Mirvak/platform/AudioProcessObjects.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace mirvak {

class PulseConnection;

// The processes with audio streams of the sound server (PulseAudio, or
// PipeWire through its PulseAudio service): its playback streams (sink
// inputs) and recording streams (source outputs) grouped by their
// `application.process.id`. A process's identity comes from its
// `application.process.binary`, else from the file /proc/<pid>/exe names.
// Streams without a process id are left out.
//
// One connection of its own, made on first use and made again after the
// server went away. `list` may be called from any thread but the
// connection's event thread, where the listeners run.
class PulseAudioProcessObjects : public AudioProcessObjects {
public:
    PulseAudioProcessObjects();
    ~PulseAudioProcessObjects() override;

    Listing list() override;
    bool listen(Listeners listeners) override;
    void stopListening() override;

private:
    // The connection, made when there is none or it was lost; null with
    // the error code in `status` when no server answers.
    PulseConnection* connection(int& status);
    static void streamEvent(void* context, int type, std::uint32_t index, void* self);

    std::mutex mutex_; // guards the connection's replacement and the maps below
    std::unique_ptr<PulseConnection> connection_;
    bool listening_ = false;
    Listeners listeners_;
    // The process of each stream of the last listing, by stream index.
    std::map<std::uint32_t, std::int32_t> playbackOwners_;
    std::map<std::uint32_t, std::int32_t> recordingOwners_;
};

} // namespace mirvak
