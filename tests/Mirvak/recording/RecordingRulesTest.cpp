#include "Mirvak/recording/HealthView.h"
#include "Mirvak/recording/LiveRecordingPage.h"
#include "Mirvak/recording/MeasurementText.h"
#include "Mirvak/recording/RecordingOptionsView.h"
#include "Mirvak/recording/RecordingSetupRules.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace mirvak {
namespace {

RecordingOptions make(bool video, bool microphone, bool applicationAudio, bool transcription) {
    RecordingOptions options;
    options.video = video;
    options.microphone = microphone;
    options.applicationAudio = applicationAudio;
    options.transcription = transcription;
    return options;
}

TEST(RecordingOptionsRulesTest, TheMessageIsTheFirstRuleThatHolds) {
    using Message = RecordingOptionsView::Message;
    // Name, options (video, microphone, meeting audio, transcription),
    // processing enabled, the message.
    struct Row {
        const char* name;
        RecordingOptions options;
        bool processing;
        std::optional<Message> message;
    };
    const Row rows[] = {
        {"nothing on", make(false, false, false, false), true, Message{"Select at least one recording input.", true}},
        {"only transcription", make(false, false, false, true), true,
         Message{"Select at least one recording input.", true}},
        {"video and transcription", make(true, false, false, true), true,
         Message{"Transcription requires microphone or meeting audio.", true}},
        {"video only", make(true, false, false, false), false, Message{"Transcription requires an audio input.", false}},
        {"transcribed without processing", make(false, true, false, true), false,
         Message{"Transcription will wait until local processing is enabled and configured.", false}},
        {"transcribed with processing", make(false, true, false, true), true, std::nullopt},
        {"everything without transcription", make(true, true, true, false), false, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RecordingOptionsView::message(row.options, row.processing), row.message);
    }
}

TEST(RecordingOptionsRulesTest, SwitchingOffTheLastAudioInputSwitchesTranscriptionOff) {
    using Input = RecordingOptionsView::Input;
    const RecordingOptions both = make(true, true, true, true);
    const RecordingOptions noMicrophone = RecordingOptionsView::withInput(both, Input::microphone, false);
    EXPECT_EQ(noMicrophone, make(true, false, true, true));
    const RecordingOptions noAudio = RecordingOptionsView::withInput(noMicrophone, Input::applicationAudio, false);
    EXPECT_EQ(noAudio, make(true, false, false, false));
    // Switching an input back on does not bring transcription back.
    EXPECT_EQ(RecordingOptionsView::withInput(noAudio, Input::microphone, true), make(true, true, false, false));
}

TEST(RecordingOptionsRulesTest, TheCheckboxesFollowTheCoupling) {
    RecordingOptionsView view;
    std::vector<RecordingOptions> edits;
    QObject::connect(&view, &RecordingOptionsView::optionsEdited,
                     [&](const RecordingOptions& options) { edits.push_back(options); });
    // A value with video and transcription but no audio: transcription is
    // checked and cannot be changed.
    view.setOptions(make(true, false, false, true));
    QCheckBox* transcription = view.checkbox("Transcription");
    EXPECT_TRUE(transcription->isChecked());
    EXPECT_FALSE(transcription->isEnabled());
    view.checkbox("Microphone")->click();
    EXPECT_TRUE(transcription->isEnabled());
    view.checkbox("Microphone")->click();
    EXPECT_FALSE(transcription->isChecked());
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits.back(), make(true, false, false, false));
    view.checkbox("Meeting audio")->click();
    EXPECT_TRUE(view.findChild<QLabel*>("recording-options-meeting-audio-note")->isVisibleTo(&view));
}

// The Transcription box says what it does, and while processing is off its
// note leads to Settings → Processing, the one place that switches it on.
TEST(RecordingOptionsRulesTest, TranscriptionSaysWhatItDoesAndWhereProcessingIsSwitchedOn) {
    RecordingOptionsView view;
    EXPECT_EQ(view.checkbox("Transcription")->toolTip().toStdString(),
              "Lets this recording be transcribed: live while it records and in full after you stop. Transcription "
              "runs only while processing is switched on in Settings → Processing.");
    EXPECT_EQ(view.checkbox("Transcription")->accessibleDescription(), view.checkbox("Transcription")->toolTip());
    int opened = 0;
    view.setOpenProcessingSettings([&] { ++opened; });
    QPushButton* button = view.processingSettingsButton();
    // Options, processing enabled → the button shown.
    const struct {
        const char* name;
        RecordingOptions options;
        bool processing;
        bool shown;
    } rows[] = {
        {"transcribed, processing off", make(false, true, false, true), false, true},
        {"transcribed, processing on", make(false, true, false, true), true, false},
        {"not transcribed, processing off", make(false, true, false, false), false, false},
        {"no audio input", make(true, false, false, true), false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        view.setOptions(row.options);
        view.setProcessingEnabled(row.processing);
        EXPECT_EQ(button->isVisibleTo(&view), row.shown);
    }
    view.setOptions(make(false, true, false, true));
    view.setProcessingEnabled(false);
    EXPECT_EQ(view.findChild<QLabel*>("recording-options-note")->text().toStdString(),
              "Transcription will wait until local processing is enabled and configured.");
    button->click();
    EXPECT_EQ(opened, 1);
    // An embedding view with nowhere to lead shows no button.
    RecordingOptionsView settingsCopy;
    settingsCopy.setOptions(make(false, true, false, true));
    EXPECT_FALSE(settingsCopy.processingSettingsButton()->isVisibleTo(&settingsCopy));
}

TEST(RecordingSetupRulesTest, StatusTextSymbolAndButtonFollowTheirRules) {
    using State = RecordingSetupRules::State;
    // Name, change to a ready state with a chosen window, status text,
    // status symbol, button text, button enabled.
    struct Row {
        const char* name;
        std::function<void(State&)> change;
        const char* text;
        const char* symbol;
        const char* button;
        bool enabled;
    };
    const Row rows[] = {
        {"ready", [](State&) {}, "Ready to record", "checkmark.circle", "Start Recording", true},
        {"a problem", [](State& s) { s.problem = "That window is no longer available."; },
         "That window is no longer available.", "exclamationmark.circle", "Start Recording", true},
        {"starting", [](State& s) { s.isStarting = true; }, "Checking window…", "clock", "Start Recording", false},
        {"starting without readiness",
         [](State& s) {
             s.isStarting = true;
             s.canRecord = false;
         },
         "Checking window…", "exclamationmark.circle", "Set Up Recording", false},
        {"loading windows", [](State& s) { s.loadingSources = true; }, "Loading windows…", "clock", "Start Recording",
         false},
        {"checking access", [](State& s) { s.onboardingBusy = true; }, "Checking access…", "clock", "Start Recording",
         false},
        {"setup not finished",
         [](State& s) {
             s.setupProblem = "Finish recording setup.";
             s.canRecord = false;
         },
         "Finish recording setup.", "exclamationmark.circle", "Set Up Recording", true},
        {"invalid options",
         [](State& s) {
             s.setupProblem = "Select at least one recording input.";
             s.optionsValid = false;
             s.canRecord = false;
         },
         "Select at least one recording input.", "exclamationmark.circle", "Set Up Recording", false},
        {"no window needed",
         [](State& s) {
             s.needsWindow = false;
             s.hasSelectedWindow = false;
         },
         "Ready to record", "checkmark.circle", "Start Recording", true},
        {"no window chosen", [](State& s) { s.hasSelectedWindow = false; }, "Choose a window", "macwindow",
         "Start Recording", false},
        {"no window chosen after the shortcut",
         [](State& s) {
             s.hasSelectedWindow = false;
             s.showsStartShortcutHint = true;
         },
         "Choose a window, then press Super+Shift+R to start recording.", "macwindow", "Start Recording", false},
        {"no window and no readiness",
         [](State& s) {
             s.hasSelectedWindow = false;
             s.canRecord = false;
         },
         "Choose a window", "exclamationmark.circle", "Set Up Recording", true},
        {"recording", [](State& s) { s.isRecording = true; }, "Ready to record", "checkmark.circle", "Start Recording",
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        State state;
        state.hasSelectedWindow = true;
        row.change(state);
        EXPECT_EQ(RecordingSetupRules::statusText(state, "Super+Shift+R"), row.text);
        EXPECT_EQ(RecordingSetupRules::statusSymbol(state), row.symbol);
        const RecordingSetupRules::Button button = RecordingSetupRules::startButton(state);
        EXPECT_EQ(button.text, row.button);
        EXPECT_EQ(button.symbol, button.text == "Start Recording" ? "record.circle" : "slider.horizontal.3");
        EXPECT_EQ(button.enabled, row.enabled);
        EXPECT_EQ(button.showsProgress, state.isStarting || state.loadingSources);
    }
}

TEST(HealthRulesTest, EachTrackShowsItsNameStatusAndProgress) {
    const std::vector<Source> sources{{"meeting_view", "Meeting window", "video"},
                                      {"microphone", "Microphone", "microphone"}};
    const double now = 1000;
    const auto track = [](const char* id, std::optional<double> lastCallback, double committed,
                          std::optional<std::string> error = std::nullopt) {
        TrackHealth health(id);
        health.lastCallback = lastCallback;
        health.writtenThrough = 12;
        health.committedThrough = committed;
        health.committedBytes = committed > 0 ? 2'400'000 : 0;
        health.error = std::move(error);
        return health;
    };
    // Name, track, symbol, name shown, status, error line.
    struct Row {
        const char* name;
        TrackHealth track;
        const char* symbol;
        const char* shownName;
        const char* status;
        bool error;
    };
    const Row rows[] = {
        {"a callback exactly 5.0 s ago", track("microphone", now - 5.0, 10), "waveform", "Microphone",
         "Capturing · segment verified", false},
        {"a callback 5.01 s ago", track("microphone", now - 5.01, 10), "waveform", "Microphone", "Missing samples",
         false},
        {"nothing committed yet", track("microphone", now - 1, 0), "waveform", "Microphone", "Capturing · uncommitted",
         false},
        {"an error without a callback", track("microphone", std::nullopt, 0, "The microphone disconnected."),
         "waveform", "Microphone", "Degraded", true},
        {"no callback yet", track("microphone", std::nullopt, 0), "waveform", "Microphone", "Waiting for samples",
         false},
        {"an unknown track id", track("application_audio", now - 1, 0), "waveform", "application_audio",
         "Capturing · uncommitted", false},
        {"the meeting window", track("meeting_view", now - 1, 10), "macwindow", "Meeting window",
         "Capturing · segment verified", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HealthView::Row shown = HealthView::row(row.track, sources, now);
        EXPECT_EQ(shown.symbol, row.symbol);
        EXPECT_EQ(shown.name, row.shownName);
        EXPECT_EQ(shown.status, row.status);
        EXPECT_EQ(shown.hasError, row.error);
        EXPECT_EQ(shown.error.has_value(), row.error);
    }
    // The meeting window's symbol goes with its id, whatever its name.
    EXPECT_EQ(HealthView::row(track("meeting_view", now, 0), {{"meeting_view", "Zoom", "video"}}, now).symbol,
              "macwindow");
}

TEST(HealthRulesTest, TheProgressLineNamesRecordedAndSavedTimeAndBytes) {
    TrackHealth health("microphone");
    health.writtenThrough = 12;
    health.committedThrough = 10.04;
    health.committedBytes = 2'400'000;
    EXPECT_EQ(HealthView::progress(health), "Recorded 12.0 sec  \u00B7  Saved 10.0 sec (2.4 MB)");
    EXPECT_EQ(HealthView::progress(TrackHealth("microphone")), "Recorded 0.0 sec  \u00B7  Saved 0.0 sec (Zero bytes)");
}

TEST(MeasurementTextTest, ByteCountsUseFileSizeUnits) {
    const std::pair<std::int64_t, const char*> rows[] = {
        {0, "Zero bytes"},
        {1, "1 byte"},
        {532, "532 bytes"},
        {12'345, "12 kB"},
        {999'499, "999 kB"},
        {3'400'000, "3.4 MB"},
        {1'234'567'890, "1.23 GB"},
    };
    for (const auto& [bytes, text] : rows) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(MeasurementText::byteCount(bytes), text);
    }
    EXPECT_EQ(MeasurementText::seconds(12), "12.0 sec");
    EXPECT_EQ(MeasurementText::seconds(5.01), "5.0 sec");
}

TEST(LiveRecordingRulesTest, TheControlsAreDisabledOnlyWhilePausingOrStopping) {
    const std::pair<const char*, bool> rows[] = {
        {"Ready", true},
        {"Starting capture", true},
        {"Recording", true},
        {"Recording · verifying", true},
        {"Recording · degraded", true},
        {"Worker unresponsive", true},
        {"Paused", true},
        {"Pausing", false},
        {"Stopping", false},
    };
    for (const auto& [phase, enabled] : rows) {
        SCOPED_TRACE(phase);
        EXPECT_EQ(LiveRecordingPage::controlsEnabled(phase), enabled);
    }
    EXPECT_EQ(LiveRecordingPage::microphoneNote(false), "Microphone recording is off. Only application audio is included.");
}

} // namespace
} // namespace mirvak
