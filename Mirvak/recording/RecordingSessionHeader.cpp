#include "Mirvak/recording/RecordingSessionHeader.h"

#include "Mirvak/ui/FocusRing.h"
#include "Mirvak/ui/ThemeFollower.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/RecordingElapsedLabel.h"
#include "Mirvak/recording/LiveRecordingPage.h"
#include "Mirvak/recording/RecordingStyle.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/artifacts/TimelineClockText.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace mirvak {

namespace {

// The phase's symbol: a filled circle with a dot (recording) or two bars
// (paused), in the phase's colour.
class PhaseSymbol : public QWidget {
public:
    explicit PhaseSymbol(QWidget* parent) : QWidget(parent) { setFixedSize(14, 14); }
    void set(bool paused, QColor color) {
        paused_ = paused;
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawEllipse(box);
        painter.setBrush(palette().color(QPalette::Window));
        const QPointF c = box.center();
        if (paused_) {
            painter.drawRect(QRectF(c.x() - 3, c.y() - 3.5, 2, 7));
            painter.drawRect(QRectF(c.x() + 1, c.y() - 3.5, 2, 7));
        } else {
            painter.drawEllipse(c, 3, 3);
        }
    }

private:
    bool paused_ = false;
    QColor color_;
};

} // namespace

RecordingSessionHeader::RecordingSessionHeader(RecorderStore& store, ArchiveEntry entry, QWidget* parent)
    : QWidget(parent), store_(store), entry_(std::move(entry)) {
    setObjectName("recording-session-header");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    auto* top = new QHBoxLayout();
    top->setSpacing(24);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(7);
    auto* phaseRow = new QHBoxLayout();
    phaseRow->setSpacing(6);
    phaseSymbol_ = new PhaseSymbol(this);
    phaseRow->addWidget(phaseSymbol_);
    phase_ = new QLabel(this);
    phase_->setObjectName("recording-session-phase");
    phase_->setTextFormat(Qt::PlainText);
    QFont callout = textFont(font(), TextStyle::callout);
    callout.setWeight(QFont::Medium);
    phase_->setFont(callout);
    phaseRow->addWidget(phase_);
    phaseRow->addStretch(1);
    titles->addLayout(phaseRow);
    title_ = new QLabel(this);
    title_->setObjectName("recording-session-title");
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    const QFont titleFont = textFont(font(), TextStyle::title, QFont::DemiBold);
    title_->setFont(titleFont);
    // At most two lines: the label is cut after the second.
    title_->setMaximumHeight(QFontMetrics(titleFont).lineSpacing() * 2 + 2);
    title_->setText(QString::fromStdString(entry_.meeting.title()));
    titles->addWidget(title_);
    top->addLayout(titles, 1);
    auto* clock = new QVBoxLayout();
    clock->setSpacing(4);
    elapsed_ = new RecordingElapsedLabel(this);
    elapsed_->setObjectName("recording-session-elapsed");
    elapsed_->setAccessibleName("Meeting elapsed time");
    QFont large = scaledFont(font(), RecordingStyle::clockScale, QFont::Medium);
    large.setStyleHint(QFont::Monospace);
    large.setFamily("DejaVu Sans Mono");
    elapsed_->setFont(large);
    elapsed_->setAlignment(Qt::AlignRight);
    clock->addWidget(elapsed_, 0, Qt::AlignRight);
    auto* caption = new QLabel("Elapsed · includes pauses", this);
    caption->setFont(textFont(font(), TextStyle::caption));
    setTextColor(caption, ColorRole::secondaryText);
    clock->addWidget(caption, 0, Qt::AlignRight);
    top->addLayout(clock);
    column->addLayout(top);

    controls_ = new QWidget(this);
    auto* row = new QHBoxLayout(controls_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    pause_ = new QPushButton(RecordingStyle::symbolIcon("pause.fill", roleColor(palette(), ColorRole::primaryText)), "Pause Recording",
                             controls_);
    pause_->setObjectName("recording-session-pause");
    pause_->setMinimumHeight(32);
    connect(pause_, &QPushButton::clicked, this, [this] { store_.stop(true); });
    row->addWidget(pause_);
    resume_ = new QPushButton("Resume Recording", controls_);
    resume_->setObjectName("recording-session-resume");
    RecordingStyle::makeProminent(resume_, ColorRole::accent, true, "record.circle");
    connect(resume_, &QPushButton::clicked, this, &RecordingSessionHeader::resume);
    row->addWidget(resume_);
    stop_ = new QPushButton("Stop Recording", controls_);
    stop_->setObjectName("recording-session-stop");
    RecordingStyle::makeProminent(stop_,
                                  RecordingStyle::pair(RecordingStyle::recordingRedLight, RecordingStyle::recordingRedDark),
                                  true, "stop.fill");
    connect(stop_, &QPushButton::clicked, this, [this] { store_.stop(false); });
    row->addWidget(stop_);
    row->addStretch(1);
    auto* local = new QLabel(controls_);
    local->setPixmap(RecordingStyle::symbolPixmap("internaldrive", 12, roleColor(palette(), ColorRole::secondaryText),
                                                  devicePixelRatioF()));
    row->addWidget(local);
    auto* where = new QLabel("On this computer", controls_);
    where->setFont(textFont(font(), TextStyle::caption));
    setTextColor(where, ColorRole::secondaryText);
    row->addWidget(where);
    column->addWidget(controls_);

    auto* timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &RecordingSessionHeader::tick);
    timer->start();
    connect(&store_, &RecorderStore::changed, this, &RecordingSessionHeader::redraw);
    // The phase's red or amber is the scheme's: drawn again after a change.
    followTheme(this, ThemedAspect::look, [this](const Theme&) { redraw(); });
    tick();
}

std::string RecordingSessionHeader::elapsedText(double elapsed) { return timelineClockText(elapsed); }

bool RecordingSessionHeader::controlsEnabled(bool requestedStop, bool isPaused, const std::string& phase) {
    return !(requestedStop && !isPaused) && phase != "Starting capture";
}

void RecordingSessionHeader::tick() {
    const double now = store_.environment().uptime ? store_.environment().uptime() : hostUptime();
    elapsed_->setElapsed(now - entry_.meeting.hostStart);
}

void RecordingSessionHeader::redraw() {
    const bool paused = store_.isPaused();
    const QColor color = paused ? RecordingStyle::color(this, RecordingStyle::pausedAmberLight,
                                                        RecordingStyle::pausedAmberDark)
                                : RecordingStyle::color(this, RecordingStyle::recordingRedLight,
                                                        RecordingStyle::recordingRedDark);
    static_cast<PhaseSymbol*>(phaseSymbol_)->set(paused, color);
    QPalette palette = phase_->palette();
    palette.setColor(QPalette::WindowText, color);
    phase_->setPalette(palette);
    phase_->setText(QString::fromStdString(store_.phase()));
    const bool enabled = controlsEnabled(store_.requestedStop(), paused, store_.phase());
    QWidget* before = QApplication::focusWidget();
    const bool pairHadFocus = before == pause_ || before == resume_;
    pause_->setVisible(!paused);
    resume_->setVisible(paused);
    controls_->setEnabled(enabled);
    QWidget* after = QApplication::focusWidget();
    if (pairHadFocus && after != before) {
        // Qt took the focus away with the control: to the next in the
        // window's chain, or nowhere.
        focusToComeBack_ = true;
        focusLeftAt_ = after;
    }
    if (focusToComeBack_ && enabled) {
        focusToComeBack_ = false;
        if (QApplication::focusWidget() == focusLeftAt_.data()) {
            FocusRing::give(paused ? resume_ : pause_);
        }
    }
}

void RecordingSessionHeader::resume() { LiveRecordingPage::resume(store_); }

} // namespace mirvak
