#pragma once

#include "Mirvak/recording/automation/RecorderStatusEntity.h"
#include "Mirvak/recording/automation/RecordingAutomationActions.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// How an intent finds the automation: in the application, the registered
// one; in a script's process, the application on the bus. Both wait up to
// about 10 s and then fail with RecordingAutomationUnavailable.
using RecordingActionsLookup = std::function<void(AutomationCancellation,
                                                  RecordingAutomationActions::Answer<RecordingAutomationActions*>)>;

// What an action intent answers: true with its success dialog, or false
// with the automation's refusal as it stands.
struct RecordingIntentResult {
    bool value = false;
    std::string dialog;
    bool operator==(const RecordingIntentResult&) const = default;
};

// The five action intents share one perform routine: find the automation,
// call one operation, and turn the outcome into a result. Only a
// cancellation fails them (with CancellationError).
class RecordingActionIntent {
public:
    enum class Kind { start,
                      pause,
                      resume,
                      stop,
                      markMoment };
    using Done = std::function<void(RecordingIntentResult, std::exception_ptr cancelled)>;

    explicit RecordingActionIntent(Kind kind) : kind_(kind) {}

    Kind kind() const { return kind_; }
    // "Start Recording", "Pause Recording", …
    std::string_view title() const;
    // "Start recording", "Pause recording", …, "Mark a moment".
    std::string_view parameterSummary() const;
    // "Recording started", …, "Moment marked".
    std::string_view successDialog() const;

    void perform(const RecordingActionsLookup& lookup, AutomationCancellation cancellation, Done done) const;

protected:
    // The start's parameters (ids only reach the automation).
    std::optional<std::string> title_;
    std::optional<std::string> microphone_;
    std::optional<std::string> window_;

private:
    Kind kind_;
};

struct StartRecordingIntent : RecordingActionIntent {
    StartRecordingIntent(std::optional<std::string> title = std::nullopt,
                         std::optional<std::string> microphoneID = std::nullopt,
                         std::optional<std::string> windowID = std::nullopt)
        : RecordingActionIntent(Kind::start) {
        title_ = std::move(title);
        microphone_ = std::move(microphoneID);
        window_ = std::move(windowID);
    }
};
struct PauseRecordingIntent : RecordingActionIntent {
    PauseRecordingIntent() : RecordingActionIntent(Kind::pause) {}
};
struct ResumeRecordingIntent : RecordingActionIntent {
    ResumeRecordingIntent() : RecordingActionIntent(Kind::resume) {}
};
struct StopRecordingIntent : RecordingActionIntent {
    StopRecordingIntent() : RecordingActionIntent(Kind::stop) {}
};
struct MarkMomentIntent : RecordingActionIntent {
    MarkMomentIntent() : RecordingActionIntent(Kind::markMoment) {}
};

// The recorder's status as an entity and a sentence; fails with what the
// automation fails with.
struct GetRecorderStatusIntent {
    static constexpr std::string_view title = "Get Recorder Status";
    static constexpr std::string_view parameterSummary = "Get recorder status";
    using Done = std::function<void(RecorderStatusEntity, std::string dialog, std::exception_ptr failure)>;

    // "Mirvak is <state>. Elapsed time: <whole seconds> seconds."
    static std::string dialog(const RecorderStatusEntity& entity);
    void perform(const RecordingActionsLookup& lookup, AutomationCancellation cancellation, Done done) const;
};

} // namespace mirvak
