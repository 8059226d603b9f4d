#pragma once

#include "Mirvak/review/ReviewPlaybackPort.h"

#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {

// A playback model the test drives: what it reports is set by the test,
// and every call the review makes is written down in order.
class ScriptedPlayback : public ReviewPlaybackPort {
public:
    struct PlanCall {
        std::optional<SpeakerPlans> plans;
        std::optional<std::string> microphone;
    };

    bool loading = false;
    std::optional<std::string> failure;
    std::optional<std::uint64_t> item;
    std::map<std::uint64_t, bool> ready;
    std::optional<double> time;
    std::string mic;
    bool plansHeld = false;
    std::vector<std::string> calls;
    std::vector<PlanCall> planCalls;
    std::vector<PlaybackRequest> requests;
    std::vector<std::optional<MomentReviewRequest>> momentRequests;
    bool video = false;

    bool isLoading() const override { return loading; }
    std::optional<std::string> error() const override { return failure; }
    std::optional<std::uint64_t> currentItem() const override { return item; }
    bool isItemReady(std::uint64_t which) const override {
        const auto found = ready.find(which);
        return found != ready.end() && found->second;
    }
    std::optional<double> currentTime() const override { return time; }
    std::string microphone() const override { return mic; }
    void selectMicrophone(const std::string& sourceID) override {
        calls.push_back("selectMicrophone " + sourceID);
        mic = sourceID;
        emit changed();
    }
    void handle(const PlaybackRequest& request, bool play) override {
        calls.push_back(std::string("handle ") + (play ? "play" : "paused"));
        requests.push_back(request);
    }
    void repeatPassage(const PlaybackRequest& request, double end) override {
        calls.push_back("repeat " + std::to_string(end));
        requests.push_back(request);
    }
    void noteMomentRequest(const std::optional<MomentReviewRequest>& request) override {
        calls.push_back("noteMomentRequest");
        momentRequests.push_back(request);
    }
    bool hasSpeakerPlans() const override { return plansHeld; }
    std::optional<SpeakerPlans> speakerPlans() const override {
        return planCalls.empty() ? std::nullopt : planCalls.back().plans;
    }
    void applySpeakerPlans(std::optional<SpeakerPlans> plans, std::optional<std::string> microphoneID) override {
        calls.push_back("applySpeakerPlans");
        plansHeld = plans.has_value();
        planCalls.push_back({std::move(plans), std::move(microphoneID)});
    }
    void activate(const ArchiveEntry&, PlaybackPositionStore*, const std::optional<PlaybackRequest>&,
                  const std::optional<MomentReviewRequest>&) override {
        calls.push_back("activate");
    }
    void deactivate() override { calls.push_back("deactivate"); }
    QWidget* makePlayerView(bool hasVideo, QWidget* parent) override {
        video = hasVideo;
        (void)parent;
        return nullptr;
    }

    // The player takes `which`, ready or not.
    void take(std::uint64_t which, bool isReady) {
        item = which;
        ready[which] = isReady;
        emit currentItemChanged();
    }
    void setReady(std::uint64_t which, bool isReady) {
        ready[which] = isReady;
        emit itemReadinessChanged(which, isReady);
    }
    void setLoading(bool value) {
        loading = value;
        emit changed();
    }
};

} // namespace mirvak::test
