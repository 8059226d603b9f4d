/*
 * Lays out the page for a running recording and maps the recorder's state onto it. The constructor
 * builds the widgets once; redraw then changes only their colours, texts, visibility and enabled
 * state. The buttons pass the request on and update nothing on the page themselves: it follows the
 * store's changed signal, which leads back to redraw. The health block is a view of its own that
 * listens to the same store.
 */
#include "Mirvak/recording/LiveRecordingPage.h"

#include "Mirvak/ui/ThemeFollower.h"
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/detection-views/DetectionStatusView.h"
#include "Mirvak/recording/HealthView.h"
#include "Mirvak/recording/RecordingStyle.h"
#include "Mirvak/ui/TextStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvak {

namespace {

// Draws one fixed symbol; its colour is read from the palette at each paint, so no colour is
// stored.
class InfoSymbol : public QWidget {
public:
    explicit InfoSymbol(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        RecordingStyle::drawSymbol(painter, "info.circle", QRectF(rect()), roleColor(palette(), ColorRole::secondaryText));
    }
};

} // namespace

LiveRecordingPage::LiveRecordingPage(RecorderStore& store, QWidget* parent) : QWidget(parent), store_(store) {
    setObjectName("recording-live");
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);
    auto* content = new QWidget(this);
    content->setMaximumWidth(900);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The factor of 100 against 1 on either side gives the content nearly all the width until it
    // reaches its maximum of 900. Beyond that the two stretches share the rest and centre it: in a
    // page 1300 wide, 200 remain on each side.
    outer->addWidget(content, 100);
    outer->addStretch(1);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(26);

    auto* heading = new QVBoxLayout();
    heading->setSpacing(8);
    heading_ = new QLabel("Recording", content);
    heading_->setObjectName("recording-live-heading");
    heading_->setFont(textFont(font(), TextStyle::headline));
    heading->addWidget(heading_);
    phase_ = new QLabel(content);
    phase_->setObjectName("recording-phase");
    // Keeps the phase text literal, whatever characters it contains.
    phase_->setTextFormat(Qt::PlainText);
    phase_->setFont(scaledFont(font(), RecordingStyle::pageTitleScale, QFont::DemiBold));
    heading->addWidget(phase_);
    auto* saved = new QLabel(
        "Mirvak saves each track on this computer as it records. Everything recorded so far is saved.", content);
    saved->setWordWrap(true);
    setTextColor(saved, ColorRole::secondaryText);
    heading->addWidget(saved);
    column->addLayout(heading);

    // What detection sees while it records: a degraded capture's retry,
    // the meeting it acts on.
    if (auto* detection = DetectionStatusView::forRecorder(store_, content)) {
        // Reached only when forRecorder returned a view; otherwise the column goes without this
        // row.
        detection->setObjectName("live-recording-detection");
        column->addWidget(detection);
    }
    health_ = new HealthView(store_, content);
    column->addWidget(health_);

    // The three buttons share one parent so that redraw can enable or disable them with a single
    // call.
    controls_ = new QWidget(content);
    auto* row = new QHBoxLayout(controls_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const QColor text = roleColor(palette(), ColorRole::primaryText);
    pause_ = new QPushButton(RecordingStyle::symbolIcon("pause.fill", text), "Pause Recording", controls_);
    pause_->setObjectName("recording-pause-action");
    pause_->setMinimumHeight(32);
    // Pause and Stop use the same recorder call; true asks for a pause, and the Stop button below
    // passes false.
    connect(pause_, &QPushButton::clicked, this, [this] { store_.stop(true); });
    row->addWidget(pause_);
    resume_ = new QPushButton("Resume Recording", controls_);
    resume_->setObjectName("recording-resume-action");
    RecordingStyle::makeProminent(resume_, ColorRole::accent, true, "record.circle");
    // Goes through the static resume and not straight to the store, because a recording with a
    // detection id must be resumed by detection.
    connect(resume_, &QPushButton::clicked, this, [this] { resume(store_); });
    row->addWidget(resume_);
    stop_ = new QPushButton("Stop Recording", controls_);
    stop_->setObjectName("recording-stop-action");
    RecordingStyle::makeProminent(stop_,
                                  RecordingStyle::pair(RecordingStyle::recordingRedLight, RecordingStyle::recordingRedDark),
                                  true, "stop.fill");
    connect(stop_, &QPushButton::clicked, this, [this] { store_.stop(false); });
    row->addWidget(stop_);
    row->addStretch(1);
    column->addWidget(controls_);

    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet("color: palette(mid);");
    column->addWidget(divider);

    auto* notes = new QHBoxLayout();
    notes->setSpacing(12);
    // Aligned to the top so that the symbol stays beside the first line when the notes wrap.
    notes->addWidget(new InfoSymbol(content), 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout();
    lines->setSpacing(5);
    microphoneNote_ = new QLabel(content);
    microphoneNote_->setObjectName("recording-live-microphone-note");
    microphoneNote_->setWordWrap(true);
    QFont callout = textFont(font(), TextStyle::callout);
    callout.setWeight(QFont::Medium);
    microphoneNote_->setFont(callout);
    lines->addWidget(microphoneNote_);
    auto* audio = new QLabel("Application audio may include other browser tabs. App-selected microphone and hardware "
                             "mute state are unknown.",
                             content);
    audio->setWordWrap(true);
    audio->setFont(textFont(font(), TextStyle::caption));
    setTextColor(audio, ColorRole::secondaryText);
    lines->addWidget(audio);
    notes->addLayout(lines, 1);
    column->addLayout(notes);
    // Takes up spare height at the bottom, so the blocks above stay together at the top of a tall
    // window.
    column->addStretch(1);

    // Covers phase, pause state and microphone settings alike: redraw reads all of them afresh, so
    // the signal needs to carry no details.
    connect(&store_, &RecorderStore::changed, this, &LiveRecordingPage::redraw);
    // The heading's red or amber is the scheme's: drawn again after a change.
    followTheme(this, ThemedAspect::look, [this](const Theme&) { redraw(); });
}

// Compares the phase text itself, so these two words must stay equal to what the store's phase()
// returns. Any other text, an empty one included, leaves the controls enabled.
bool LiveRecordingPage::controlsEnabled(const std::string& phase) { return phase != "Stopping" && phase != "Pausing"; }

std::string LiveRecordingPage::microphoneNote(bool includesMicrophone) {
    return includesMicrophone ? "Your selected microphone stays live when you mute the meeting app."
                              : "Microphone recording is off. Only application audio is included.";
}

// The return stands outside the inner check on purpose of routing: once a detection id is present,
// resumeRecording is not called, even when there is no coordinator to tell.
void LiveRecordingPage::resume(RecorderStore& store) {
    if (store.currentDetectionID()) {
        if (DetectionCoordinator* detection = store.detection()) {
            detection->userResumed();
        }
        return;
    }
    store.resumeRecording();
}

void LiveRecordingPage::redraw() {
    const bool paused = store_.isPaused();
    // Works on a copy of the label's own palette and replaces only WindowText, the role a QLabel
    // draws its text with; the other roles keep their colours.
    QPalette palette = heading_->palette();
    palette.setColor(QPalette::WindowText,
                     paused ? RecordingStyle::color(this, RecordingStyle::pausedAmberLight,
                                                    RecordingStyle::pausedAmberDark)
                            : RecordingStyle::color(this, RecordingStyle::recordingRedLight,
                                                    RecordingStyle::recordingRedDark));
    heading_->setPalette(palette);
    phase_->setText(QString::fromStdString(store_.phase()));
    // Pause and Resume take turns: exactly one of them is unhidden at a time, while Stop stays
    // beside it in both states.
    pause_->setVisible(!paused);
    resume_->setVisible(paused);
    // Disabling the container disables the buttons in it, so none can be pressed again while the
    // recorder is still pausing or stopping.
    controls_->setEnabled(controlsEnabled(store_.phase()));
    // The setting is read on each redraw, so the note can change during a recording.
    microphoneNote_->setText(
        QString::fromStdString(microphoneNote(store_.onboarding().configuration().requirements.includeMicrophone)));
}

} // namespace mirvak
