#include "Mirvak/recording/RecordingControlPanel.h"

#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/MeasurementText.h"
#include "Mirvak/recording/MicrophonePicker.h"
#include "Mirvak/recording/RecordingSessionDetails.h"
#include "Mirvak/recording/RecordingStyle.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "MirvakCore/archive/library/manifest/MeetingProvider.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace {

constexpr double freshSeconds = 5.0;

// Set on a row's level meter.
constexpr char levelMeterProperty[] = "mirvakLevelMeter";

// A level meter to assistive technologies: a picture named after its
// input, its description telling whether sound comes ("Quiet", "Audio
// activity"), not a progress bar. A screen reader speaks a progress bar's
// value as it changes, unasked, every few seconds ("0 percent" all through
// a quiet start); the row's text under the meter already reads the level.
class LevelMeterAccessible : public QAccessibleWidget {
public:
    explicit LevelMeterAccessible(QWidget* meter) : QAccessibleWidget(meter, QAccessible::Graphic) {}
};

QAccessibleInterface* levelMeterAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("QProgressBar") && object && object->property(levelMeterProperty).toBool()) {
        return new LevelMeterAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

// Marks `meter` as a level meter. A node Qt made for it already (the bar
// told its range as it was made) is let go, so that the next question
// makes the meter's own.
void describeAsLevelMeter(QProgressBar* meter) {
    static const bool installed = [] {
        QAccessible::installFactory(levelMeterAccessible);
        return true;
    }();
    (void)installed;
    meter->setProperty(levelMeterProperty, true);
    if (QAccessibleInterface* node = QAccessible::queryAccessibleInterface(meter);
        node && !dynamic_cast<LevelMeterAccessible*>(node)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(node));
    }
}

// A label that shows a symbol before its text, both secondary.
class SymbolText : public QWidget {
public:
    explicit SymbolText(QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        symbol_ = new QLabel(this);
        row->addWidget(symbol_);
        text_ = new QLabel(this);
        text_->setTextFormat(Qt::PlainText);
        row->addWidget(text_);
    }
    void set(const std::string& symbol, const std::string& text, const QColor& color) {
        if (symbol != symbolName_) {
            symbolName_ = symbol;
            symbol_->setPixmap(RecordingStyle::symbolPixmap(symbol, QFontMetrics(text_->font()).height(), color,
                                                            devicePixelRatioF()));
        }
        text_->setText(QString::fromStdString(text));
    }
    QLabel* text() const { return text_; }

private:
    QLabel* symbol_;
    QLabel* text_;
    std::string symbolName_;
};

QLabel* secondaryLine(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    setTextColor(label, ColorRole::secondaryText);
    return label;
}

} // namespace

struct RecordingControlPanel::Row : QWidget {
    Row(const RowKind& kind, QWidget* parent) : QWidget(parent), kind(kind) {
        setObjectName("recording-input-row");
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(7);
        auto* header = new QHBoxLayout();
        auto* title = new QLabel(kind.title, this);
        QFont medium = title->font();
        medium.setWeight(QFont::Medium);
        title->setFont(medium);
        header->addWidget(title);
        header->addStretch(1);
        header->addSpacing(8);
        status = new SymbolText(this);
        status->setObjectName("status");
        setTextColor(status->text(), ColorRole::secondaryText);
        header->addWidget(status);
        column->addLayout(header);
        detail = secondaryLine(this, "detail");
        detail->setMaximumHeight(QFontMetrics(detail->font()).lineSpacing() * 2 + 2);
        column->addWidget(detail);
        meter = new QProgressBar(this);
        meter->setObjectName("meter");
        meter->setRange(0, 1000);
        meter->setTextVisible(false);
        meter->setFixedHeight(6);
        meter->setAccessibleName(QString(kind.title) + " level");
        describeAsLevelMeter(meter);
        column->addWidget(meter);
        level = secondaryLine(this, "level");
        column->addWidget(level);
        saved = secondaryLine(this, "saved");
        column->addWidget(saved);
        problem = new ProblemLabel(QString(), "exclamationmark.triangle", this);
        problem->setObjectName("problem");
        problem->setSelectable(true);
        problem->setWrapping(true);
        column->addWidget(problem);
        advice = secondaryLine(this, "advice");
        column->addWidget(advice);
    }

    RowKind kind;
    SymbolText* status;
    QLabel* detail;
    QProgressBar* meter;
    QLabel* level;
    QLabel* saved;
    ProblemLabel* problem;
    QLabel* advice;
};

RecordingControlPanel::RecordingControlPanel(RecorderStore& store, ArchiveEntry entry, QWidget* parent)
    : QFrame(parent), store_(store), entry_(std::move(entry)) {
    setObjectName("recording-control-panel");
    setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);
    auto* title = new SymbolText(this);
    title->set("slider.horizontal.3", "Recording inputs", roleColor(palette(), ColorRole::primaryText));
    title->text()->setFont(textFont(font(), TextStyle::headline));
    column->addWidget(title, 0, Qt::AlignLeft);
    picker_ = new MicrophonePicker(store_, this);
    column->addWidget(picker_);
    for (const RowKind& kind : rowKinds) {
        rows_.push_back(new Row(kind, this));
        column->addWidget(rows_.back());
    }
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet("color: palette(mid);");
    column->addWidget(divider);
    auto* footer = new QVBoxLayout();
    footer->setSpacing(5);
    auto* savingRow = new SymbolText(this);
    savingRow->set("internaldrive", "", roleColor(palette(), ColorRole::primaryText));
    saving_ = savingRow->text();
    saving_->setObjectName("recording-saving");
    footer->addWidget(savingRow, 0, Qt::AlignLeft);
    size_ = secondaryLine(this, "recording-saved-size");
    footer->addWidget(size_);
    auto* gaps = secondaryLine(this, "recording-saved-note");
    gaps->setText("Saved-through times include pauses and gaps. They do not measure continuous recorded duration.");
    footer->addWidget(gaps);
    column->addLayout(footer);
    countdown_ = new ProblemLabel(QString(), "exclamationmark.triangle", this);
    countdown_->setObjectName("recording-input-countdown");
    countdown_->setWrapping(true);
    column->addWidget(countdown_);
    microphoneNote_ = secondaryLine(this, "recording-microphone-live-note");
    microphoneNote_->setText("Your microphone stays live when you mute the meeting app.");
    column->addWidget(microphoneNote_);

    auto* timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &RecordingControlPanel::redraw);
    timer->start();
    connect(&store_, &RecorderStore::changed, this, &RecordingControlPanel::redraw);
    redraw();
}

bool RecordingControlPanel::microphoneEnabled(const RecordingOptions& options, const MicrophoneSelection& current) {
    return options.microphone && current.kind != MicrophoneSelection::Kind::off;
}

std::string RecordingControlPanel::microphoneDetail(const std::set<std::string>& selectedMics,
                                                    const std::map<std::string, std::string>& names,
                                                    const std::vector<MicrophoneChoice>& microphones) {
    if (selectedMics.empty()) {
        return "No input selected";
    }
    const std::string& id = *selectedMics.begin();
    if (const auto named = names.find(id); named != names.end()) {
        return named->second;
    }
    for (const MicrophoneChoice& microphone : microphones) {
        if (microphone.id == id) {
            return microphone.name;
        }
    }
    return "Selected microphone";
}

std::string RecordingControlPanel::windowDetail(const std::optional<std::uint32_t>& windowID,
                                                const std::vector<WindowChoice>& windows, const Meeting& meeting) {
    if (windowID) {
        for (const WindowChoice& window : windows) {
            if (window.id == *windowID) {
                return window.app + " · " + window.title;
            }
        }
    }
    if (meeting.detection) {
        return std::string(name(meeting.detection->evidence.provider)) + " · " +
               meeting.detection->evidence.target.title;
    }
    return "Selected app window";
}

const TrackHealth* RecordingControlPanel::track(const RowKind& row, const std::vector<TrackHealth>& health,
                                                const std::vector<Source>& sources) {
    for (const TrackHealth& candidate : health) {
        if (candidate.id == row.trackID) {
            return &candidate;
        }
    }
    for (const TrackHealth& candidate : health) {
        for (const Source& source : sources) {
            if (source.kind == row.sourceKind && source.id == candidate.id) {
                return &candidate;
            }
        }
    }
    return nullptr;
}

RecordingSourceStatus RecordingControlPanel::status(bool enabled, const TrackHealth* track, bool paused,
                                                    bool requestedStop, double hostStart, double now) {
    using State = RecordingSourceStatus::State;
    RecordingSourceStatus result;
    if (!enabled) {
        return result;
    }
    result.problem = track ? track->error : std::nullopt;
    const auto since = [now](double reference) { return now - reference > freshSeconds; };
    if (paused) {
        result.state = State::paused;
    } else if (requestedStop) {
        result.state = State::waiting;
    } else if (!track) {
        result.state = since(hostStart) ? State::interrupted : State::waiting;
    } else if (track->error) {
        result.state = State::problem;
    } else if (track->lastCallback) {
        if (since(*track->lastCallback)) {
            result.state = State::interrupted;
        } else {
            result.state = State::capturing;
            if (track->audioLevel && std::isfinite(*track->audioLevel)) {
                result.level = std::clamp(*track->audioLevel, 0.0, 1.0);
            }
        }
    } else {
        result.state = since(track->startedAt.value_or(hostStart)) ? State::interrupted : State::waiting;
    }
    return result;
}

std::optional<std::string> RecordingControlPanel::savedThrough(double committedThrough) {
    if (!(committedThrough > 0)) {
        return std::nullopt;
    }
    const auto seconds = static_cast<long long>(std::min(committedThrough, 315'576'000.0));
    char time[32];
    std::snprintf(time, sizeof time, "%lld:%02lld", seconds / 60, seconds % 60);
    return "Saved through " + std::string(time) + " on the meeting timeline";
}

std::string RecordingControlPanel::savingText(bool paused, bool anyError, bool requestedStop) {
    if (paused) {
        return "Paused · saved parts remain on this computer";
    }
    if (anyError) {
        return "Recording needs attention · check inputs above";
    }
    if (requestedStop) {
        return "Finishing saved parts";
    }
    return "Saving on this computer";
}

std::string RecordingControlPanel::sizeText(std::int64_t committedBytes) {
    if (committedBytes < 1) {
        return "Waiting for the first part to finish saving";
    }
    return MeasurementText::byteCount(committedBytes) + " in completed parts";
}

std::string RecordingControlPanel::countdownText(std::int64_t seconds) {
    return "Meeting signals lost. Recording ends in " + std::to_string(seconds) + " s unless the meeting returns.";
}

QWidget* RecordingControlPanel::rowPart(int row, const char* part) const {
    Row* shown = rows_.at(static_cast<std::size_t>(row));
    if (std::string_view(part) == "status") {
        return shown->status->text();
    }
    return shown->findChild<QWidget*>(part);
}

void RecordingControlPanel::redraw() {
    const double now = store_.environment().uptime ? store_.environment().uptime() : hostUptime();
    const RecordingOptions options =
        store_.activeRecordingOptions().value_or(entry_.meeting.effectiveRecordingOptions());
    const bool microphoneOn = microphoneEnabled(options, store_.currentMicrophoneID());
    const std::string micDetail =
        microphoneDetail(store_.selectedMics(), store_.microphoneNames(), store_.onboarding().microphones());
    const std::string window = windowDetail(store_.windowID(), store_.windows(), entry_.meeting);
    const QColor secondary = roleColor(palette(), ColorRole::secondaryText);
    for (Row* row : rows_) {
        const std::string kind = row->kind.sourceKind;
        const bool enabled = kind == "microphone" ? microphoneOn
                             : kind == "audio"    ? options.applicationAudio
                                                  : options.video;
        const TrackHealth* found = track(row->kind, store_.health(), entry_.meeting.sources);
        const RecordingSourceStatus shown =
            status(enabled, found, store_.isPaused(), store_.requestedStop(), entry_.meeting.hostStart, now);
        row->status->set(RecordingSourceStatus::symbol(shown.state), RecordingSourceStatus::label(shown.state),
                         secondary);
        row->detail->setVisible(enabled);
        row->detail->setText(QString::fromStdString(kind == "microphone" ? micDetail : window));
        const bool hasLevelArea = enabled && kind != "video";
        row->meter->setVisible(hasLevelArea && shown.level.has_value());
        row->level->setVisible(hasLevelArea);
        if (shown.level) {
            const bool quiet = *shown.level < 0.001;
            row->meter->setValue(static_cast<int>(std::lround(*shown.level * 1000)));
            row->meter->setAccessibleDescription(quiet ? "Quiet" : "Audio activity");
            row->level->setText(quiet ? "Quiet · input is responding" : "Audio activity");
        } else {
            row->level->setText(QString::fromStdString(RecordingSourceStatus::levelUnavailableText(shown.state)));
        }
        const std::optional<std::string> saved =
            enabled && found ? savedThrough(found->committedThrough) : std::nullopt;
        row->saved->setVisible(saved.has_value());
        if (saved) {
            row->saved->setText(QString::fromStdString(*saved));
        }
        row->problem->setVisible(shown.problem.has_value());
        if (shown.problem) {
            row->problem->setText(QString::fromStdString(*shown.problem));
            row->advice->setText(kind == "microphone"
                                     ? "Check the selected input or choose another microphone above."
                                     : "Check the meeting app and selected window. Stop & save keeps the completed "
                                       "parts.");
        } else if (shown.state == RecordingSourceStatus::State::interrupted) {
            row->advice->setText("Check this input. Other enabled inputs can continue recording.");
        }
        row->advice->setVisible(shown.problem.has_value() || shown.state == RecordingSourceStatus::State::interrupted);
    }
    const bool anyError = std::any_of(store_.health().begin(), store_.health().end(),
                                      [](const TrackHealth& track) { return track.error.has_value(); });
    saving_->setText(QString::fromStdString(savingText(store_.isPaused(), anyError, store_.requestedStop())));
    size_->setText(QString::fromStdString(sizeText(store_.committedRecordingBytes())));
    std::optional<std::int64_t> remaining;
    if (const DetectionCoordinator* detection = store_.detection();
        detection && detection->active() && detection->active()->endDeadline) {
        remaining = RecordingSessionDetails::remainingSeconds(*detection->active()->endDeadline, detection->clock());
    }
    countdown_->setVisible(remaining.has_value());
    if (remaining) {
        countdown_->setText(QString::fromStdString(countdownText(*remaining)));
    }
    microphoneNote_->setVisible(microphoneOn);
}

} // namespace mirvak
