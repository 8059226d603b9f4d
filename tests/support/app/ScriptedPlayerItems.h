#pragma once

#include "Mirvak/catalog/PlaybackTimeline.h"
#include "Mirvak/review/ReviewPlaybackModel.h"
#include "MirvakCore/platform/Error.h"

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {

// The review's item function: each call waits for the test to resolve it
// with a timeline of a duration or to fail it.
struct ScriptedPlayerItems {
    struct Call {
        std::optional<std::string> microphone;
        std::promise<MediaPlayer::Item> promise;
    };
    double defaultDuration = 120;
    std::vector<std::shared_ptr<Call>> calls;

    ReviewPlaybackModel::ItemFunction function() {
        return [this](const ArchiveEntry&, const std::optional<std::string>& microphone) {
            auto call = std::make_shared<Call>();
            call->microphone = microphone;
            calls.push_back(call);
            return call->promise.get_future();
        };
    }
    // `firstPicture`: where the timeline's first recorded picture starts.
    void resolve(std::size_t index, std::optional<double> duration = std::nullopt, double firstPicture = 0) {
        auto timeline = std::make_shared<PlaybackTimeline>();
        timeline->url = "edl://scripted";
        timeline->duration = duration.value_or(defaultDuration);
        timeline->firstPicture = firstPicture;
        calls.at(index)->promise.set_value(timeline);
    }
    void fail(std::size_t index, const std::string& description) {
        calls.at(index)->promise.set_exception(std::make_exception_ptr(Error(description)));
    }
};

} // namespace mirvak::test
