#include "Mirvak/review/ReviewPlaybackSpeedControls.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/review/PlaybackSpaceKeyMonitor.h"
#include "Mirvak/review/ReviewPlaybackModel.h"
#include "Mirvak/review/SilenceSkipController.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/search/PlaybackSpeed.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>

#include <cmath>

namespace mirvak {

namespace Rules = ReviewPlaybackSpeedRules;

ReviewPlaybackSpeedControls::ReviewPlaybackSpeedControls(ReviewPlaybackModel& playback, Meeting meeting,
                                                         std::vector<TranscriptDocument> transcripts,
                                                         bool commandsEnabled, std::shared_ptr<UserDefaults> defaults,
                                                         QWidget* parent)
    : QWidget(parent), playback_(&playback), meeting_(std::move(meeting)), transcripts_(std::move(transcripts)),
      commandsEnabled_(commandsEnabled), defaults_(std::move(defaults)) {
    setObjectName("reviewPlaybackSpeedControls");
    silence_ = new SilenceSkipController({}, this);
    spaceKey_ = new PlaybackSpaceKeyMonitor(this);
    spaceKey_->setWindowWidget(this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    speed_ = new QComboBox(this);
    speed_->setObjectName("playbackSpeed");
    speed_->setAccessibleName("Playback speed");
    speed_->setToolTip(Rules::speedToolTip);
    for (float step : PlaybackSpeed::steps) {
        speed_->addItem(QString::fromStdString(PlaybackSpeed::label(step)), step);
    }
    speed_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(speed_, &QComboBox::activated, this, [this](int index) {
        if (playback_) {
            playback_->setSpeed(speed_->itemData(index).toFloat());
        }
    });
    row->addWidget(speed_);

    skip_ = new QCheckBox("Skip silence", this);
    skip_->setObjectName("skipSilence");
    connect(skip_, &QCheckBox::toggled, this, [this](bool on) { setSkipsSilence(on); });
    row->addWidget(skip_);

    time_ = new QLabel(this);
    time_->setObjectName("timeSaved");
    time_->setForegroundRole(QPalette::PlaceholderText);
    // Wrapped, so that a long line ("Skip silence needs a transcript") at a
    // large text size takes more lines rather than widening the column
    // past its window.
    time_->setWordWrap(true);
    row->addWidget(time_, 1);

    connect(&playback, &ReviewPlaybackModel::changed, this, &ReviewPlaybackSpeedControls::playbackChanged);
    connect(silence_, &SilenceSkipController::changed, this, &ReviewPlaybackSpeedControls::refresh);
    lastSpeed_ = playback.speed();
    refresh();
}

ReviewPlaybackSpeedControls::~ReviewPlaybackSpeedControls() {
    silence_->stopObserving();
    silence_->setPlayback(nullptr);
    spaceKey_->remove();
}

bool ReviewPlaybackSpeedControls::skipsSilence() const {
    return defaults_ && defaults_->boolean(Rules::skipsSilenceKey).value_or(false);
}

void ReviewPlaybackSpeedControls::setSkipsSilence(bool skips) {
    if (defaults_ && skips != skipsSilence()) {
        try {
            defaults_->setBoolean(Rules::skipsSilenceKey, skips);
        } catch (const std::exception&) {
            // The choice holds for this review even when it cannot be kept.
        }
    }
    silence_->setEnabled(skips);
    refresh();
}

bool ReviewPlaybackSpeedControls::canSkipSilence() const {
    return Rules::canSkipSilence(silence_->plan(), playback_ && playback_->repeatRange().has_value());
}

void ReviewPlaybackSpeedControls::setTranscripts(SharedList<TranscriptDocument> transcripts) {
    transcripts_ = std::move(transcripts);
    planIfNeeded();
}

void ReviewPlaybackSpeedControls::setCommandsEnabled(bool enabled) {
    commandsEnabled_ = enabled;
    spaceKey_->setEnabled(enabled);
    emit commandsChanged();
}

void ReviewPlaybackSpeedControls::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (appeared_ || !playback_) {
        return;
    }
    appeared_ = true;
    // 1. The stored speed (snapped to a step by the model).
    const double stored = defaults_ ? defaults_->real(Rules::speedKey).value_or(1.0) : 1.0;
    playback_->setSpeed(static_cast<float>(stored));
    // 2. The silence controller on this review.
    if (silence_->playback() != playback_) {
        silence_->stopObserving();
        silence_->setPlayback(playback_);
        silence_->startObserving();
    }
    // 3. Skipping as stored, 4. the space bar.
    silence_->setEnabled(skipsSilence());
    spaceKey_->setEnabled(commandsEnabled_);
    spaceKey_->install(playback_);
    planIfNeeded();
    refresh();
}

void ReviewPlaybackSpeedControls::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous() || !appeared_) {
        return;
    }
    appeared_ = false;
    silence_->stopObserving();
    silence_->setPlayback(nullptr);
    spaceKey_->remove();
}

void ReviewPlaybackSpeedControls::playbackChanged() {
    if (!playback_) {
        return;
    }
    const float speed = playback_->speed();
    if (speed != lastSpeed_) {
        lastSpeed_ = speed;
        // The last speed chosen in any review opens the next one.
        if (defaults_ && static_cast<float>(defaults_->real(Rules::speedKey).value_or(1.0)) != speed) {
            try {
                defaults_->setReal(Rules::speedKey, speed);
            } catch (const std::exception&) {
            }
        }
    }
    planIfNeeded();
    refresh();
}

Rules::PlanKey ReviewPlaybackSpeedControls::planKey() const {
    Rules::PlanKey key;
    key.meetingID = meeting_.id();
    for (const TranscriptDocument& transcript : transcripts_) {
        key.transcriptIDs.push_back(transcript.id);
    }
    key.microphone = playback_ ? playback_->microphone() : std::string();
    return key;
}

void ReviewPlaybackSpeedControls::planIfNeeded() {
    if (!appeared_) {
        return;
    }
    const Rules::PlanKey key = planKey();
    if (plannedKey_ == key) {
        return;
    }
    plannedKey_ = key;
    silence_->preparePlan(meeting_, transcripts_,
                          key.microphone.empty() ? std::nullopt : std::optional<std::string>(key.microphone));
}

void ReviewPlaybackSpeedControls::refresh() {
    const float speed = playback_ ? playback_->speed() : PlaybackSpeed::normal;
    const int index = speed_->findData(speed);
    if (index >= 0 && index != speed_->currentIndex()) {
        speed_->setCurrentIndex(index);
    }
    const bool can = canSkipSilence();
    const QSignalBlocker blocker(skip_);
    skip_->setChecked(skipsSilence());
    skip_->setEnabled(can);
    skip_->setToolTip(QString::fromStdString(Rules::skipSilenceHelp(silence_->plan())));
    const auto line = Rules::timeLine(silence_->plan(), speed, skipsSilence() && can, silence_->isPlanning());
    time_->setVisible(line.has_value());
    if (line) {
        time_->setText(QString::fromStdString(line->text));
        time_->setToolTip(QString::fromStdString(line->toolTip));
        time_->setFont(line->needsTranscript ? textFont(font(), TextStyle::footnote) : font());
    }
    emit commandsChanged();
}

std::optional<ReviewPlaybackCommand> ReviewPlaybackSpeedControls::playbackCommand() const {
    if (!commandsEnabled_ || !playback_ || playback_->error()) {
        return std::nullopt;
    }
    QPointer<ReviewPlaybackModel> playback = playback_;
    return ReviewPlaybackCommand{playback_->isPlaying(),
                                 [playback] {
                                     if (playback) {
                                         playback->togglePlayback();
                                     }
                                 },
                                 [playback](double seconds) {
                                     if (playback) {
                                         playback->skip(seconds);
                                     }
                                 }};
}

std::optional<ReviewPlaybackSpeedCommand> ReviewPlaybackSpeedControls::speedCommand() const {
    if (!commandsEnabled_ || !playback_) {
        return std::nullopt;
    }
    QPointer<ReviewPlaybackModel> playback = playback_;
    QPointer<ReviewPlaybackSpeedControls> self(const_cast<ReviewPlaybackSpeedControls*>(this));
    return ReviewPlaybackSpeedCommand{playback_->speed(),
                                      [playback](float speed) {
                                          if (playback) {
                                              playback->setSpeed(speed);
                                          }
                                      },
                                      skipsSilence(), canSkipSilence(),
                                      [self](bool skips) {
                                          if (self) {
                                              self->setSkipsSilence(skips);
                                          }
                                      }};
}

} // namespace mirvak
