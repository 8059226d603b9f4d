#pragma once

#include "MirvakCore/archive/library/manifest/RecordingOptions.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

namespace mirvak {

class ProblemLabel;

// Edits one RecordingOptions value: which inputs a recording captures and
// whether it is transcribed, as four checkboxes with at most two lines of
// explanation. Switching off the last audio input also switches
// transcription off (it needs one), and transcription cannot be changed
// while no audio input is on. The embedding view owns the value: it hands
// it in with setOptions() and takes every edit back from optionsEdited().
class RecordingOptionsView : public QWidget {
    Q_OBJECT

public:
    enum class Input { microphone,
                       applicationAudio };
    // The line under the checkboxes: a warning (with the warning symbol) or
    // a quiet note.
    struct Message {
        std::string text;
        bool warning = false;
        bool operator==(const Message&) const = default;
    };
    static constexpr const char* meetingAudioNoteText =
        "Meeting audio includes the selected app and may include other browser tabs.";
    // What the Transcription box does, shown on it: it permits; processing
    // decides.
    static constexpr const char* transcriptionHelp =
        "Lets this recording be transcribed: live while it records and in full after you stop. Transcription runs "
        "only while processing is switched on in Settings → Processing.";
    static constexpr const char* processingSettingsTitle = "Open Processing Settings…";

    explicit RecordingOptionsView(QWidget* parent = nullptr);

    const RecordingOptions& options() const { return options_; }
    void setOptions(const RecordingOptions& options);
    void setProcessingEnabled(bool enabled);
    // Where the note that transcription waits for processing leads: with an
    // action, a button beside it opens Settings → Processing.
    void setOpenProcessingSettings(std::function<void()> open);
    QPushButton* processingSettingsButton() const { return processingSettings_; }

    // The first rule that applies to the options, if any.
    static std::optional<Message> message(const RecordingOptions& options, bool processingEnabled);
    // The options after the user set an audio input: transcription stays on
    // only while an audio input remains.
    static RecordingOptions withInput(RecordingOptions options, Input input, bool on);

    QCheckBox* checkbox(const QString& label) const;

signals:
    void optionsEdited(const RecordingOptions& options);

private:
    void edit(const RecordingOptions& options);
    void redraw();

    RecordingOptions options_;
    bool processingEnabled_ = false;
    QCheckBox* video_;
    QCheckBox* microphone_;
    QCheckBox* applicationAudio_;
    QCheckBox* transcription_;
    ProblemLabel* warning_;
    QLabel* note_;
    QPushButton* processingSettings_;
    std::function<void()> openProcessingSettings_;
    QLabel* meetingAudioNote_;
};

} // namespace mirvak
