#include "Mirvak/detection/ProcessAudioActivity.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace mirvak {

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

std::shared_ptr<ProcessAudioActivity> ProcessAudioActivity::make(std::shared_ptr<SerialExecutor> queue,
                                                                 std::shared_ptr<AudioProcessObjects> objects) {
    Post post = [weakQueue = std::weak_ptr<SerialExecutor>(queue)](std::function<void()> task) {
        const std::shared_ptr<SerialExecutor> alive = weakQueue.lock();
        if (!alive) {
            return false;
        }
        alive->submit(std::move(task));
        return true;
    };
    return make(std::move(post), std::move(objects));
}

std::shared_ptr<ProcessAudioActivity> ProcessAudioActivity::make(Post post,
                                                                 std::shared_ptr<AudioProcessObjects> objects) {
    return std::shared_ptr<ProcessAudioActivity>(new ProcessAudioActivity(std::move(post), std::move(objects)));
}

ProcessAudioActivity::ProcessAudioActivity(Post post, std::shared_ptr<AudioProcessObjects> objects)
    : post_(std::move(post)), objects_(std::move(objects)) {}

ProcessAudioActivity::~ProcessAudioActivity() {
    if (listening_) {
        objects_->stopListening();
    }
}

std::vector<std::int32_t> ProcessAudioActivity::owners(std::int32_t processID,
                                                       const std::optional<std::string>& bundleID,
                                                       const std::map<std::int32_t, std::string>& watched) {
    if (watched.contains(processID)) {
        return {processID};
    }
    if (!bundleID) {
        return {};
    }
    const std::string identity = lowered(*bundleID);
    std::vector<std::int32_t> result;
    for (const auto& [process, followed] : watched) {
        const std::string wanted = lowered(followed);
        if (identity == wanted || (identity.size() > wanted.size() && identity.starts_with(wanted) && identity[wanted.size()] == '.')) {
            result.push_back(process);
        }
    }
    return result; // the map's order: ascending
}

ProcessAudioActivity::Activity ProcessAudioActivity::combine(const std::vector<Activity>& states) {
    Activity result;
    for (const Activity& state : states) {
        if (state.input) {
            result.input = result.input.value_or(false) || *state.input;
        }
        if (state.output) {
            result.output = result.output.value_or(false) || *state.output;
        }
    }
    return result;
}

ProcessAudioActivity::Activity ProcessAudioActivity::activity(std::int32_t processID) const {
    std::vector<Activity> counted;
    std::lock_guard lock(mutex_);
    for (const auto& [object, entry] : entries_) {
        if (std::find(entry.owners.begin(), entry.owners.end(), processID) != entry.owners.end()) {
            counted.push_back(entry.activity);
        }
    }
    return combine(counted);
}

std::map<std::int32_t, ProcessAudioActivity::Activity> ProcessAudioActivity::followedStates() const {
    std::map<std::int32_t, Activity> states;
    for (const auto& [process, identity] : watched_) {
        states[process] = activity(process);
    }
    return states;
}

void ProcessAudioActivity::onQueue(const Post& post, std::weak_ptr<ProcessAudioActivity> weak,
                                   std::uint64_t generation, std::function<void(ProcessAudioActivity&)> work) {
    // Nothing of the object is touched here, on the server's thread: the
    // queue takes it from there.
    post([weak = std::move(weak), generation, work = std::move(work)] {
        if (auto self = weak.lock(); self && self->listening_ && self->generation_ == generation) {
            work(*self);
        }
    });
}

void ProcessAudioActivity::watch(const std::map<std::int32_t, std::string>& processes) {
    if (processes.empty()) {
        stopWatching();
        return;
    }
    if (processes == watched_ && listening_) {
        return;
    }
    watched_ = processes;
    if (!listening_) {
        const std::uint64_t generation = ++generation_;
        // The listeners run on the server's thread and only pass the
        // notice on, holding this object weakly.
        std::weak_ptr<ProcessAudioActivity> weak = weak_from_this();
        AudioProcessObjects::Listeners listeners;
        listeners.listChanged = [post = post_, weak, generation] {
            onQueue(post, weak, generation, [](ProcessAudioActivity& activity) {
                if (activity.refresh() && activity.changed) {
                    activity.changed();
                }
            });
        };
        listeners.stateChanged = [post = post_, weak, generation](std::int32_t processID) {
            onQueue(post, weak, generation, [processID](ProcessAudioActivity& activity) {
                activity.readActivity(processID);
                if (activity.changed) {
                    activity.changed();
                }
            });
        };
        listeners.lost = [post = post_, weak, generation] {
            onQueue(post, weak, generation, [](ProcessAudioActivity& activity) {
                activity.listening_ = false;
                bool had = false;
                {
                    std::lock_guard lock(activity.mutex_);
                    had = !activity.entries_.empty();
                    activity.entries_.clear();
                }
                if (had && activity.changed) {
                    activity.changed();
                }
            });
        };
        // Counted as listening before the first notice can arrive.
        listening_ = true;
        if (!objects_->listen(std::move(listeners))) {
            // Without notices; the next watch tries again.
            listening_ = false;
        }
    }
    refresh();
}

void ProcessAudioActivity::stopWatching() {
    if (listening_) {
        objects_->stopListening();
    }
    listening_ = false;
    ++generation_;
    watched_.clear();
    std::lock_guard lock(mutex_);
    entries_.clear();
}

bool ProcessAudioActivity::refresh() {
    const std::map<std::int32_t, Activity> before = followedStates();
    const AudioProcessObjects::Listing listing = objects_->list();
    std::map<std::int32_t, Entry> entries;
    for (const AudioProcessObjects::Object& object : listing.objects) {
        std::vector<std::int32_t> counted = owners(object.processID, object.bundleID, watched_);
        if (counted.empty()) {
            continue;
        }
        entries[object.processID] = Entry{std::move(counted), Activity{object.runningInput, object.runningOutput}};
    }
    {
        std::lock_guard lock(mutex_);
        entries_ = std::move(entries);
    }
    return followedStates() != before;
}

void ProcessAudioActivity::readActivity(std::int32_t processID) {
    {
        std::lock_guard lock(mutex_);
        if (!entries_.contains(processID)) {
            return;
        }
    }
    const AudioProcessObjects::Listing listing = objects_->list();
    Activity state; // absent when the object is gone or unreadable
    for (const AudioProcessObjects::Object& object : listing.objects) {
        if (object.processID == processID) {
            state = Activity{object.runningInput, object.runningOutput};
        }
    }
    std::lock_guard lock(mutex_);
    if (const auto found = entries_.find(processID); found != entries_.end()) {
        found->second.activity = state;
    }
}

} // namespace mirvak
