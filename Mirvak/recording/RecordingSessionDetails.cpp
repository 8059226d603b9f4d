#include "Mirvak/recording/RecordingSessionDetails.h"

#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/RecordingStyle.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "MirvakCore/archive/library/MeetingProvider.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <cmath>
#include <limits>
#include <memory>

namespace mirvak {

RecordingSessionDetails::RecordingSessionDetails(RecorderStore& store, ArchiveEntry entry, QWidget* parent)
    : QWidget(parent), store_(store), entry_(std::move(entry)) {
    setObjectName("recording-session-details");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    auto* heading = new QLabel("This recording", this);
    heading->setFont(textFont(font(), TextStyle::headline));
    column->addWidget(heading);

    auto* rows = new QGridLayout();
    rows->setHorizontalSpacing(16);
    rows->setVerticalSpacing(6);
    const RecordingOptions options = entry_.meeting.effectiveRecordingOptions();
    const auto onOff = [](bool on) { return std::string(on ? "On" : "Off"); };
    const std::pair<std::string, std::string> facts[] = {
        {"App", ""},
        {"Started", startedText(entry_.meeting.startedAt)},
        {"Video", onOff(options.video)},
        {"Meeting audio", onOff(options.applicationAudio)},
        {"Microphone", onOff(options.microphone)},
        {"Transcription", entry_.meeting.permitsTranscription() ? "After recording" : "Off"},
    };
    int row = 0;
    for (const auto& [label, text] : facts) {
        auto* name = new QLabel(QString::fromStdString(label), this);
        setTextColor(name, ColorRole::secondaryText);
        auto* value = new QLabel(QString::fromStdString(text), this);
        value->setObjectName("recording-detail-value");
        value->setTextFormat(Qt::PlainText);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rows->addWidget(name, row, 0);
        rows->addWidget(value, row, 1);
        values_.emplace_back(label, value);
        ++row;
    }
    rows->setColumnStretch(1, 1);
    column->addLayout(rows);

    std::vector<const Source*> microphones;
    for (const Source& source : entry_.meeting.sources) {
        if (source.kind == "microphone") {
            microphones.push_back(&source);
        }
    }
    const QFont callout = textFont(font(), TextStyle::callout);
    if (microphones.size() == 1) {
        auto* microphone = new QWidget(this);
        auto* line = new QHBoxLayout(microphone);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* symbol = new QLabel(microphone);
        symbol->setPixmap(RecordingStyle::symbolPixmap("mic", 14, roleColor(palette(), ColorRole::secondaryText), devicePixelRatioF()));
        line->addWidget(symbol);
        auto* name = new QLabel(QString::fromStdString(microphones.front()->name), microphone);
        name->setObjectName("recording-detail-microphone");
        name->setFont(callout);
        setTextColor(name, ColorRole::secondaryText);
        line->addWidget(name, 1);
        column->addWidget(microphone);
    }

    statusLine_ = new QWidget(this);
    statusLine_->setObjectName("recording-session-status");
    auto* status = new QHBoxLayout(statusLine_);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(6);
    statusSymbol_ = new QLabel(statusLine_);
    status->addWidget(statusSymbol_, 0, Qt::AlignTop);
    statusText_ = new QLabel(statusLine_);
    statusText_->setObjectName("recording-session-status-text");
    statusText_->setFont(callout);
    statusText_->setWordWrap(true);
    setTextColor(statusText_, ColorRole::secondaryText);
    status->addWidget(statusText_, 1);
    column->addWidget(statusLine_);
    attention_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", this);
    attention_->setObjectName("recording-session-attention");
    attention_->setTextFont(callout);
    attention_->setWrapping(true);
    column->addWidget(attention_);
    countdown_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", this);
    countdown_->setObjectName("recording-session-countdown");
    countdown_->setTextFont(callout);
    countdown_->setWrapping(true);
    column->addWidget(countdown_);

    const QFont caption = textFont(font(), TextStyle::caption);
    const auto note = [&](const char* text) {
        auto* label = new QLabel(text, this);
        label->setFont(caption);
        label->setWordWrap(true);
        setTextColor(label, ColorRole::secondaryText);
        column->addWidget(label);
    };
    if (!microphones.empty()) {
        note("Microphones stay live when you mute the meeting app.");
    }
    note("Application audio may include other browser tabs.");
    column->addStretch(1);

    auto* timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &RecordingSessionDetails::tick);
    timer->start();
    connect(&store_, &RecorderStore::changed, this, &RecordingSessionDetails::redraw);
    redraw();
}

std::string RecordingSessionDetails::appName(const Meeting& meeting, const std::vector<WindowChoice>& windows,
                                             const std::optional<std::uint32_t>& windowID) {
    if (meeting.detection) {
        return std::string(name(meeting.detection->evidence.provider));
    }
    if (windowID) {
        for (const WindowChoice& window : windows) {
            if (window.id == *windowID) {
                return window.app;
            }
        }
    }
    return "Meeting window";
}

bool RecordingSessionDetails::needsAttention(const TrackHealth& track, double now) {
    return track.error.has_value() ||
           (track.lastCallback && now - *track.lastCallback > TrackHealth::missingSamplesAfter);
}

RecordingSessionDetails::Status RecordingSessionDetails::status(bool paused, const std::vector<TrackHealth>& health,
                                                                double now) {
    if (paused) {
        return {"Recording paused", "pause.circle", false};
    }
    long long attention = 0;
    for (const TrackHealth& track : health) {
        attention += needsAttention(track, now) ? 1 : 0;
    }
    if (attention > 0) {
        return {std::to_string(attention) + " source" + (attention == 1 ? "" : "s") +
                    " need attention. Open diagnostics below.",
                "exclamationmark.triangle.fill", true};
    }
    if (health.empty()) {
        return {"Waiting for selected inputs…", "internaldrive", false};
    }
    return {"Saving original tracks on this computer", "internaldrive", false};
}

std::optional<std::int64_t> RecordingSessionDetails::remainingSeconds(double deadline, double now) {
    const double left = std::ceil(deadline - now);
    if (!std::isfinite(left)) {
        return std::nullopt;
    }
    if (left <= 0) {
        return 0;
    }
    // 2^63 is the first double beyond the range; anything from there on is
    // shown as the largest value instead of an undefined conversion.
    if (left >= 9223372036854775808.0) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(left);
}

std::string RecordingSessionDetails::countdownText(std::int64_t seconds) {
    return "Meeting signals lost · recording ends in " + std::to_string(seconds) + "s unless the meeting returns.";
}

std::string RecordingSessionDetails::startedText(const Date& date, const std::string& locale) {
    const icu::Locale where = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status)) {
        return {};
    }
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("jmm"), status);
    icu::SimpleDateFormat format(pattern, where, status);
    if (U_FAILURE(status)) {
        return {};
    }
    icu::UnicodeString text;
    format.format(date.secondsSince1970 * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

QLabel* RecordingSessionDetails::value(const std::string& label) const {
    for (const auto& [name, value] : values_) {
        if (name == label) {
            return value;
        }
    }
    return nullptr;
}

void RecordingSessionDetails::redraw() {
    value("App")->setText(QString::fromStdString(appName(entry_.meeting, store_.windows(), store_.windowID())));
    std::optional<std::int64_t> remaining;
    if (const DetectionCoordinator* detection = store_.detection();
        detection && detection->active() && detection->active()->endDeadline) {
        remaining = remainingSeconds(*detection->active()->endDeadline, detection->clock());
    }
    countdown_->setVisible(remaining.has_value());
    if (remaining) {
        countdown_->setText(QString::fromStdString(countdownText(*remaining)));
    }
    tick();
}

void RecordingSessionDetails::tick() {
    const double now = store_.environment().uptime ? store_.environment().uptime() : hostUptime();
    const Status current = status(store_.isPaused(), store_.health(), now);
    if (current == shown_ && !shown_.text.empty()) {
        return;
    }
    shown_ = current;
    statusLine_->setVisible(!current.problem);
    attention_->setVisible(current.problem);
    if (current.problem) {
        attention_->setText(QString::fromStdString(current.text));
    } else {
        statusText_->setText(QString::fromStdString(current.text));
        statusSymbol_->setPixmap(RecordingStyle::symbolPixmap(current.symbol, QFontMetrics(statusText_->font()).height(),
                                                              roleColor(palette(), ColorRole::secondaryText), devicePixelRatioF()));
    }
}

} // namespace mirvak
