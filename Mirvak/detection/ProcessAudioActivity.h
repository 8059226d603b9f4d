#pragma once

#include "Mirvak/platform/AudioProcessObjects.h"
#include "MirvakCore/platform/SerialExecutor.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// Whether chosen processes use audio input and output. It follows the
// processes its owner names (process id and identity of each) through the
// sound server's audio processes, keeps the latest state of every audio
// process that counts for one of them, and calls `changed` when that state
// moves. An audio process counts for a followed process when it has the
// same process id (then for that one only), or when its identity equals
// the followed identity or begins with it followed by "." (letter case
// ignored): browsers and call applications play and record from helper
// processes of their own.
//
// A stream that comes or goes rebuilds the map (and calls `changed` when a
// followed process's combined state moved with it); a changed stream reads
// its process's state again and calls `changed`. A lost server empties the
// map; the next `watch` listens again.
//
// Threads. `watch` and `stopWatching` run on the owner's queue, where the
// reads and `changed` run too; the server's notices are moved there from
// its own thread. `activity` is a lookup in memory under a mutex, callable
// from any thread. Hold it in a `std::shared_ptr` (`make`): queued work
// holds it weakly. It holds the queue weakly too: the owner keeps the
// queue alive for as long as it follows processes (so that the last
// reference to the queue is never dropped on the queue's own thread).
// An owner whose queue is no `SerialExecutor` (a thread running a GLib
// main context) hands in its own `Post`.
class ProcessAudioActivity : public std::enable_shared_from_this<ProcessAudioActivity> {
public:
    // Each a Boolean that may be absent: nothing counted was read.
    struct Activity {
        std::optional<bool> input;
        std::optional<bool> output;

        bool operator==(const Activity&) const = default;
    };

    // Runs a task later on the owner's queue; false when the queue is gone
    // (the task is then dropped). Called from the server's thread.
    using Post = std::function<bool(std::function<void()> task)>;

    static std::shared_ptr<ProcessAudioActivity> make(std::shared_ptr<SerialExecutor> queue,
                                                      std::shared_ptr<AudioProcessObjects> objects);
    static std::shared_ptr<ProcessAudioActivity> make(Post post, std::shared_ptr<AudioProcessObjects> objects);
    ~ProcessAudioActivity();
    ProcessAudioActivity(const ProcessAudioActivity&) = delete;
    ProcessAudioActivity& operator=(const ProcessAudioActivity&) = delete;

    // Starts or updates following (process id to identity); an empty map
    // stops. The same map again while listening changes nothing.
    void watch(const std::map<std::int32_t, std::string>& processes);
    // Stops listening and forgets everything; no `changed` follows.
    void stopWatching();
    // The combined state of every audio process that counts for `processID`.
    Activity activity(std::int32_t processID) const;

    // Set once by the owner after construction; runs on the queue.
    std::function<void()> changed;

    // The followed processes an audio process counts for, ascending.
    static std::vector<std::int32_t> owners(std::int32_t processID, const std::optional<std::string>& bundleID,
                                            const std::map<std::int32_t, std::string>& watched);
    // How the states of counted objects combine into one.
    static Activity combine(const std::vector<Activity>& states);

private:
    struct Entry {
        std::vector<std::int32_t> owners;
        Activity activity;
    };

    ProcessAudioActivity(Post post, std::shared_ptr<AudioProcessObjects> objects);

    // Rebuilds the map; whether a followed process's state moved.
    bool refresh();
    void readActivity(std::int32_t processID);
    // Hands a notice of the server to the queue, unless watching ended
    // since it was sent.
    static void onQueue(const Post& post, std::weak_ptr<ProcessAudioActivity> weak,
                        std::uint64_t generation, std::function<void(ProcessAudioActivity&)> work);
    std::map<std::int32_t, Activity> followedStates() const;

    Post post_;
    std::shared_ptr<AudioProcessObjects> objects_;
    std::map<std::int32_t, std::string> watched_;
    bool listening_ = false;
    // Counts the listening periods, so that a notice of an earlier one is
    // dropped.
    std::uint64_t generation_ = 0;

    mutable std::mutex mutex_; // guards `entries_`
    std::map<std::int32_t, Entry> entries_;
};

} // namespace mirvak
