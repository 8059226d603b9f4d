#include "Mirvak/recording/RecordingOptionsView.h"

#include "Mirvak/recording/RecordingStyle.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/UserToggle.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace mirvak {

RecordingOptionsView::RecordingOptionsView(QWidget* parent) : QWidget(parent) {
    setObjectName("recording-options");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const auto box = [&](const char* label, const char* name) {
        auto* checkbox = new QCheckBox(label, this);
        checkbox->setObjectName(name);
        column->addWidget(checkbox);
        return checkbox;
    };
    video_ = box("Video", "recording-option-video");
    microphone_ = box("Microphone", "recording-option-microphone");
    applicationAudio_ = box("Meeting audio", "recording-option-meeting-audio");
    transcription_ = box("Transcription", "recording-option-transcription");
    transcription_->setToolTip(transcriptionHelp);
    transcription_->setAccessibleDescription(transcriptionHelp);
    onUserToggled(video_, this, [this](bool on) {
        RecordingOptions options = options_;
        options.video = on;
        edit(options);
    });
    onUserToggled(microphone_, this,
            [this](bool on) { edit(withInput(options_, Input::microphone, on)); });
    onUserToggled(applicationAudio_, this,
            [this](bool on) { edit(withInput(options_, Input::applicationAudio, on)); });
    onUserToggled(transcription_, this, [this](bool on) {
        RecordingOptions options = options_;
        options.transcription = on;
        edit(options);
    });
    const QFont caption = textFont(font(), TextStyle::caption);
    warning_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", this);
    warning_->setObjectName("recording-options-warning");
    warning_->setTextFont(caption);
    warning_->setWrapping(true);
    column->addWidget(warning_);
    const auto note = [&](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(name);
        label->setFont(caption);
        label->setWordWrap(true);
        setTextColor(label, ColorRole::secondaryText);
        column->addWidget(label);
        return label;
    };
    note_ = note("recording-options-note");
    processingSettings_ = new QPushButton(processingSettingsTitle, this);
    processingSettings_->setObjectName("recording-options-processing-settings");
    connect(processingSettings_, &QPushButton::clicked, this, [this] {
        if (openProcessingSettings_) {
            openProcessingSettings_();
        }
    });
    column->addWidget(processingSettings_, 0, Qt::AlignLeft);
    meetingAudioNote_ = note("recording-options-meeting-audio-note");
    meetingAudioNote_->setText(meetingAudioNoteText);
    redraw();
}

std::optional<RecordingOptionsView::Message> RecordingOptionsView::message(const RecordingOptions& options,
                                                                           bool processingEnabled) {
    if (!options.hasMedia()) {
        return Message{"Select at least one recording input.", true};
    }
    if (options.transcription && !options.hasAudio()) {
        return Message{"Transcription requires microphone or meeting audio.", true};
    }
    if (!options.hasAudio()) {
        return Message{"Transcription requires an audio input.", false};
    }
    if (options.transcription && !processingEnabled) {
        return Message{"Transcription will wait until local processing is enabled and configured.", false};
    }
    return std::nullopt;
}

RecordingOptions RecordingOptionsView::withInput(RecordingOptions options, Input input, bool on) {
    (input == Input::microphone ? options.microphone : options.applicationAudio) = on;
    options.transcription = options.transcription && options.hasAudio();
    return options;
}

QCheckBox* RecordingOptionsView::checkbox(const QString& label) const {
    for (QCheckBox* box : {video_, microphone_, applicationAudio_, transcription_}) {
        if (box->text() == label) {
            return box;
        }
    }
    return nullptr;
}

void RecordingOptionsView::setOptions(const RecordingOptions& options) {
    options_ = options;
    redraw();
}

void RecordingOptionsView::setProcessingEnabled(bool enabled) {
    processingEnabled_ = enabled;
    redraw();
}

void RecordingOptionsView::setOpenProcessingSettings(std::function<void()> open) {
    openProcessingSettings_ = std::move(open);
    redraw();
}

void RecordingOptionsView::edit(const RecordingOptions& options) {
    options_ = options;
    redraw();
    emit optionsEdited(options_);
}

void RecordingOptionsView::redraw() {
    setCheckedQuietly(video_, options_.video);
    setCheckedQuietly(microphone_, options_.microphone);
    setCheckedQuietly(applicationAudio_, options_.applicationAudio);
    setCheckedQuietly(transcription_, options_.transcription);
    transcription_->setEnabled(options_.hasAudio());
    const auto shown = message(options_, processingEnabled_);
    warning_->setVisible(shown && shown->warning);
    note_->setVisible(shown && !shown->warning);
    if (shown && shown->warning) {
        warning_->setText(QString::fromStdString(shown->text));
    } else if (shown) {
        note_->setText(QString::fromStdString(shown->text));
    }
    // Only the wait for processing has its remedy in Settings.
    processingSettings_->setVisible(openProcessingSettings_ && options_.transcription && options_.hasAudio() &&
                                    !processingEnabled_);
    meetingAudioNote_->setVisible(options_.applicationAudio);
}

} // namespace mirvak
