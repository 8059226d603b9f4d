#include "Mirvak/detection/AudioPossibleCallObserver.h"

#include "MirvakCore/detection/PossibleCallDetector.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <set>
#include <utility>

namespace mirvak {

AudioPossibleCallObserver::AudioPossibleCallObserver(std::shared_ptr<AudioProcessObjects> objects,
                                                     SampleCallback receive, std::function<double()> clock,
                                                     std::chrono::milliseconds interval)
    : objects_(std::move(objects)), receive_(std::move(receive)), clock_(std::move(clock)), interval_(interval) {
    if (!clock_) {
        clock_ = [] { return hostUptime(); };
    }
}

AudioPossibleCallObserver::~AudioPossibleCallObserver() {
    try {
        executor_.submit([this] { stopSteps(); }).get();
    } catch (const std::exception&) {
        stopSteps();
    }
}

void AudioPossibleCallObserver::start() {
    executor_.submit([this] { startSteps(); });
}

void AudioPossibleCallObserver::stop() {
    executor_.submit([this] { stopSteps(); });
}

std::future<void> AudioPossibleCallObserver::flush() {
    return executor_.submit([] {});
}

void AudioPossibleCallObserver::startSteps() {
    if (timer_.joinable()) {
        return;
    }
    timer_ = std::jthread([this](std::stop_token stopping) {
        while (!stopping.stop_requested()) {
            executor_.submit([this] { tick(); });
            std::unique_lock lock(timerMutex_);
            timerWake_.wait_for(lock, stopping, interval_, [] { return false; });
        }
    });
}

void AudioPossibleCallObserver::stopSteps() {
    if (timer_.joinable()) {
        timer_.request_stop();
        timer_.join();
    }
    timer_ = std::jthread();
}

void AudioPossibleCallObserver::tick() {
    // A tick asked for just before a stop finds the timer gone.
    if (!timer_.joinable()) {
        return;
    }
    const AudioProcessObjects::Listing listing = objects_->list();
    auto [samples, detail] = sample(listing);
    receive_(std::move(samples), clock_(), std::move(detail));
}

std::pair<std::vector<AudioProcessSample>, std::string>
AudioPossibleCallObserver::sample(const AudioProcessObjects::Listing& listing) {
    if (listing.status != 0 || listing.objects.empty()) {
        return {{}, "processListStatus=" + std::to_string(listing.status) + "; objects=0"};
    }
    std::vector<AudioProcessSample> samples;
    std::set<int> errors;
    std::size_t active = 0;
    for (const AudioProcessObjects::Object& object : listing.objects) {
        if (!object.bundleID || !PossibleCallDetector::app(*object.bundleID)) {
            continue;
        }
        if (!object.runningInput) {
            errors.insert(listing.inputStatus);
        } else if (*object.runningInput) {
            ++active;
        }
        samples.push_back(AudioProcessSample{object.processID, *object.bundleID, object.runningInput});
    }
    std::string statuses;
    for (const int status : errors) {
        statuses += (statuses.empty() ? "" : ",") + std::to_string(status);
    }
    std::string detail = "objects=" + std::to_string(listing.objects.size()) + "; supported=" + std::to_string(samples.size()) + "; activeInputs=" + std::to_string(active) + "; errors=" + statuses;
    return {std::move(samples), std::move(detail)};
}

} // namespace mirvak
