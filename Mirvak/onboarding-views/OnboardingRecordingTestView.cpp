#include "Mirvak/onboarding-views/OnboardingRecordingTestView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/onboarding-views/OnboardingGlyph.h"
#include "Mirvak/onboarding-views/OnboardingLooks.h"
#include "Mirvak/onboarding-views/OnboardingSymbolLabel.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/WindowPickerModel.h"
#include "Mirvak/recording/WindowPickerView.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/ui/ClippedButtonAccessible.h"
#include "Mirvak/ui/FocusRing.h"
#include "Mirvak/ui/ThemeFollower.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace {

// A symbol in a colour of the palette around it, drawn again whenever
// those colours change.
QLabel* symbolIcon(const char* symbol, int side, ThemedColor color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(side, side);
    followTheme(label, ThemedAspect::symbol, [label, symbol, side, color = std::move(color)](const Theme&) {
        label->setPixmap(QPixmap::fromImage(OnboardingGlyph::image(
            symbol, side, color.of(surroundingPalette(label)), label->devicePixelRatioF())));
    });
    return label;
}

// Whether a shown window shows the review of `meetingID` (a minimised
// window still does).
bool reviewShown(const std::string& meetingID) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) {
            continue;
        }
        for (const ReviewView* review : top->findChildren<ReviewView*>()) {
            if (review->isVisible() && review->inputs().entry.id() == meetingID) {
                return true;
            }
        }
    }
    return false;
}

// Whether any window the user works in shows (not a panel or a menu).
bool windowsShown() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = top->windowType();
        if (top->isVisible() && (type == Qt::Window || type == Qt::Dialog)) {
            return true;
        }
    }
    return false;
}

// After "Play Test Recording" setup makes way for the test's review. Once
// that review goes away, however it goes (the user leaves it for the
// archive, another meeting or New Recording, or closes its window), setup
// comes back on the step it was left on, as the caption under the button
// promises. The watch ends without doing anything when setup is shown
// again by other means, is finished, or a recording starts. It lives with
// the recorder, since the setup window's steps are rebuilt.
class SetupTestReviewWatch : public QObject {
public:
    SetupTestReviewWatch(RecorderStore& store, std::string meetingID)
        : QObject(&store), store_(store), meetingID_(std::move(meetingID)),
          step_(store.onboarding().currentStep()) {
        setObjectName("setupTestReviewWatch");
        connect(&store, &RecorderStore::changed, this, &SetupTestReviewWatch::check);
        QApplication::instance()->installEventFilter(this);
    }

    // A window hidden or closed: looked at once it has gone.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            windowHidden_ = true;
            QTimer::singleShot(0, this, &SetupTestReviewWatch::check);
        }
        return false;
    }

private:
    bool ended() const {
        const OnboardingCoordinator& onboarding = store_.onboarding();
        return onboarding.isPresented() || onboarding.configuration().completed || store_.isRecording();
    }

    // Ends at once, not only when the deletion comes round: the changes
    // that follow must not find it still listening.
    void end() {
        done_ = true;
        QApplication::instance()->removeEventFilter(this);
        disconnect(&store_, nullptr, this, nullptr);
        deleteLater();
    }

    void check() {
        if (done_) {
            return;
        }
        if (ended()) {
            end();
            return;
        }
        if (store_.selection() == meetingID_) {
            if (reviewShown(meetingID_)) {
                seenReview_ = true;
                return;
            }
            // Its window closed (or, before the review was built, the last
            // window): setup at once, before the application decides that
            // no window is left.
            if (seenReview_ || (windowHidden_ && !windowsShown())) {
                end();
                present(store_, step_);
            }
            return;
        }
        end();
        // Once the navigation that closed the review is over: going back to
        // the archive dismisses setup right after it clears the selection.
        RecorderStore& store = store_;
        const std::string meetingID = meetingID_;
        const OnboardingStep step = step_;
        QTimer::singleShot(0, &store, [&store, meetingID, step] {
            const OnboardingCoordinator& onboarding = store.onboarding();
            if (onboarding.isPresented() || onboarding.configuration().completed || store.isRecording() ||
                store.selection() == meetingID) {
                return;
            }
            present(store, step);
        });
    }

    static void present(RecorderStore& store, OnboardingStep step) {
        OnboardingCoordinator& onboarding = store.onboarding();
        store.presentRecordingSetup();
        // present() may move to its own step; the user's step holds.
        if (onboarding.currentStep() != step) {
            onboarding.goTo(step);
        }
    }

    RecorderStore& store_;
    const std::string meetingID_;
    const OnboardingStep step_;
    bool seenReview_ = false;
    bool windowHidden_ = false;
    bool done_ = false;
};

void returnToSetupAfterReview(RecorderStore& store, const std::string& meetingID) {
    new SetupTestReviewWatch(store, meetingID);
}

} // namespace

OnboardingRecordingTestView::OnboardingRecordingTestView(RecorderStore& store, QWidget* parent)
    : QWidget(parent), store_(store), lastRecording_(store.isRecording()),
      lastScreenReady_(store.onboarding().access().screenCapture() && store.onboarding().access().sourcesVerified()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    instruction_ = OnboardingLooks::wrappingLabel(QString(), this);
    instruction_->setFont(textFont(font(), TextStyle::callout));
    setTextColor(instruction_, ColorRole::secondaryText);
    column->addWidget(instruction_);

    // The window row.
    auto* windowRow = new QHBoxLayout;
    windowRow->setSpacing(12);
    windowRow->addWidget(new QLabel("Test window", this));
    windowButton_ = new QPushButton(this);
    windowButton_->setObjectName("onboarding-test-window");
    windowButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* buttonLayout = new QHBoxLayout(windowButton_);
    buttonLayout->setContentsMargins(10, 5, 10, 5);
    buttonLayout->setSpacing(10);
    const int iconSide = QFontMetrics(font()).height();
    buttonLayout->addWidget(symbolIcon("macwindow", iconSide, QPalette::ButtonText, windowButton_));
    auto* names = new QVBoxLayout;
    names->setSpacing(3);
    windowTitle_ = new QLabel(windowButton_);
    windowApp_ = new QLabel(windowButton_);
    windowApp_->setFont(textFont(font(), TextStyle::caption));
    setTextColor(windowApp_, ColorRole::secondaryText);
    names->addWidget(windowTitle_);
    names->addWidget(windowApp_);
    buttonLayout->addLayout(names, 1);
    buttonLayout->addWidget(
        symbolIcon("square.grid.2x2", iconSide, ColorRole::secondaryText, windowButton_));
    windowRow->addWidget(windowButton_, 1);
    column->addLayout(windowRow);
    connect(windowButton_, &QPushButton::clicked, this, &OnboardingRecordingTestView::showWindowPicker);

    problem_ = new OnboardingSymbolLabel("exclamationmark.triangle", QString(), this);
    problem_->setTextFont(textFont(font(), TextStyle::caption));
    problem_->setColor(ColorRole::secondaryText);
    column->addWidget(problem_);

    // While the test runs: one level per audio source, the notice and Stop.
    running_ = new QWidget(this);
    auto* runningLayout = new QVBoxLayout(running_);
    runningLayout->setContentsMargins(0, 0, 0, 0);
    runningLayout->setSpacing(14);
    levels_ = new QVBoxLayout;
    levels_->setSpacing(14);
    runningLayout->addLayout(levels_);
    auto* notice = new OnboardingSymbolLabel("record.circle", "Recording test \u00B7 stops after 10 seconds", running_);
    notice->setTextFont(textFont(font(), TextStyle::callout));
    notice->setColor(ThemedColor(OnboardingLooks::red));
    runningLayout->addWidget(notice);
    stop_ = new QPushButton("Stop Test Now", running_);
    OnboardingLooks::sizeButton(stop_);
    runningLayout->addWidget(stop_, 0, Qt::AlignLeft);
    column->addWidget(running_);
    connect(stop_, &QPushButton::clicked, this, [this] { store_.stop(false); });

    idle_ = new QWidget(this);
    auto* idleLayout = new QHBoxLayout(idle_);
    idleLayout->setContentsMargins(0, 0, 0, 0);
    record_ = new QPushButton("Record 10-second Test", idle_);
    OnboardingLooks::sizeButton(record_);
    idleLayout->addWidget(record_);
    idleLayout->addStretch(1);
    column->addWidget(idle_);
    connect(record_, &QPushButton::clicked, this, &OnboardingRecordingTestView::startTest);

    played_ = new QWidget(this);
    auto* playedLayout = new QVBoxLayout(played_);
    playedLayout->setContentsMargins(0, 0, 0, 0);
    playedLayout->setSpacing(6);
    play_ = new QPushButton("Play Test Recording", played_);
    OnboardingLooks::sizeButton(play_);
    playedLayout->addWidget(play_, 0, Qt::AlignLeft);
    QLabel* caption = OnboardingLooks::wrappingLabel("You can return to Recording setup after playback to finish.",
                                                     played_);
    caption->setFont(textFont(font(), TextStyle::caption));
    setTextColor(caption, ColorRole::secondaryText);
    playedLayout->addWidget(caption);
    column->addWidget(played_);
    connect(play_, &QPushButton::clicked, this, &OnboardingRecordingTestView::playTest);
    // Spare height stays below the content.
    column->addStretch(1);

    // The page scrolls under the footer: a screen reader is told where
    // each control really shows, not where the scrolled page has it.
    for (QPushButton* button : {windowButton_, stop_, record_, play_}) {
        ClippedButtonAccessible::install(button);
    }

    // The keys stay with the test as its controls take each other's
    // place: Record gives way to Stop as the test starts, Stop to Play Test
    // Recording (or to Record, with nothing to play) as it ends. Qt hands
    // the focus of a control that is disabled or hidden (by this view or by
    // the page holding the test off while the recording starts) on to the
    // next one that takes it, and that one may go the same way, until the
    // page's heading or nothing has it. A move away from a control that
    // still stands is the user's own, and ends the claim.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
        if (!old) {
            return;
        }
        const bool testControl = old == record_ || old == stop_ || old == play_;
        const bool standing = old->isEnabled() && old->isVisible();
        if (testControl && !standing) {
            keysWithTest_ = true;
        } else if (!testControl && standing) {
            keysWithTest_ = false;
        }
    });

    refresh();
}

OnboardingRecordingTestView::~OnboardingRecordingTestView() {
    if (chooser_) {
        chooser_->deleteLater();
    }
}

void OnboardingRecordingTestView::refresh() {
    const OnboardingCoordinator& onboarding = store_.onboarding();
    const bool recording = store_.isRecording();
    const bool busy = onboarding.isBusy();
    const bool screenReady = onboarding.access().screenCapture() && onboarding.access().sourcesVerified();

    // The chooser closes when a recording starts or screen access is lost;
    // only changes count, not the first reading.
    if (recording != lastRecording_) {
        lastRecording_ = recording;
        if (recording) {
            closeWindowPicker();
        }
    }
    if (screenReady != lastScreenReady_) {
        lastScreenReady_ = screenReady;
        if (!screenReady) {
            closeWindowPicker();
        }
    }

    instruction_->setText(QString::fromStdString(
        OnboardingStepRules::testInstruction(onboarding.configuration().requirements.includeMicrophone)));
    windowButton_->setEnabled(!recording && !busy && screenReady);
    updateWindowButton();
    const std::optional<std::string> problem =
        OnboardingStepRules::testProblem(windowProblem_, store_.setupTestRefusal(), onboarding.problem());
    problem_->setVisible(problem.has_value());
    problem_->setText(QString::fromStdString(problem.value_or("")));

    const bool setupTest = store_.isSetupTest();
    const bool wasRunning = running_->isVisibleTo(this);
    const bool hadPlayed = played_->isVisibleTo(this);
    running_->setVisible(setupTest);
    idle_->setVisible(!setupTest);
    record_->setEnabled(onboarding.setupSnapshot().captureReady() && !busy && !recording && testWindow_.has_value());
    const int rowBuilds = levelRowBuilds_;
    if (setupTest) {
        updateLevels();
    }
    const bool played = store_.lastSetupTestID().has_value() && !recording;
    played_->setVisible(played);
    if (keysWithTest_) {
        QPushButton* standing = setupTest ? stop_ : played ? play_
                                                           : record_;
        if (standing->isVisibleTo(this) && standing->isEnabled() && isVisible()) {
            keysWithTest_ = false;
            if (!standing->hasFocus()) {
                FocusRing::give(standing);
            }
        }
    }
    if (played && !hadPlayed) {
        emit controlShown(played_);
    } else if (setupTest && (!wasRunning || levelRowBuilds_ != rowBuilds)) {
        // The level rows come once the recorder reports its tracks, after
        // the test has started, and push Stop down.
        emit controlShown(stop_);
    }
}

QWidget* OnboardingRecordingTestView::lastControl() const {
    if (played_->isVisibleTo(this)) {
        return played_;
    }
    return running_->isVisibleTo(this) ? stop_ : record_;
}

void OnboardingRecordingTestView::updateWindowButton() {
    windowTitle_->setText(testWindow_ ? QString::fromStdString(testWindow_->title) : QString("Choose a window\u2026"));
    windowApp_->setText(testWindow_ ? QString::fromStdString(testWindow_->app) : QString());
    windowApp_->setVisible(testWindow_.has_value());
    // The button's own size hint knows nothing of the names inside it.
    windowButton_->setMinimumHeight(windowButton_->layout()->sizeHint().height());
    windowButton_->setAccessibleName(QString::fromStdString(OnboardingStepRules::windowButtonAccessibleName(
        testWindow_ ? std::optional(testWindow_->app) : std::nullopt,
        testWindow_ ? std::optional(testWindow_->title) : std::nullopt)));
}

void OnboardingRecordingTestView::updateLevels() {
    const auto rows = OnboardingStepRules::levelRows(store_.health());
    bool sameTracks = rows.size() == levelRows_.size();
    for (std::size_t index = 0; sameTracks && index < rows.size(); ++index) {
        sameTracks = rows[index].id == levelRows_[index].id;
    }
    if (!sameTracks) {
        for (const LevelRowWidgets& row : levelRows_) {
            levels_->removeWidget(row.row);
            row.row->deleteLater();
        }
        levelRows_.clear();
        for (const auto& row : rows) {
            auto* widget = new QWidget(running_);
            auto* layout = new QVBoxLayout(widget);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(4);
            auto* name = new QLabel(QString::fromStdString(row.name), widget);
            name->setFont(textFont(font(), TextStyle::caption));
            layout->addWidget(name);
            auto* bar = new QProgressBar(widget);
            bar->setRange(0, 1000);
            bar->setTextVisible(false);
            bar->setFixedHeight(8);
            bar->setAccessibleName("Audio input level");
            layout->addWidget(bar);
            auto* waiting = new QLabel("Waiting for audio samples", widget);
            waiting->setFont(textFont(font(), TextStyle::caption));
            setTextColor(waiting, ColorRole::secondaryText);
            layout->addWidget(waiting);
            levels_->addWidget(widget);
            levelRows_.push_back({row.id, widget, bar, waiting});
        }
        ++levelRowBuilds_;
    }
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const LevelRowWidgets& widgets = levelRows_[index];
        widgets.bar->setVisible(rows[index].fraction.has_value());
        widgets.waiting->setVisible(!rows[index].fraction.has_value());
        if (rows[index].fraction) {
            widgets.bar->setValue(static_cast<int>(std::lround(*rows[index].fraction * 1000)));
        }
    }
}

void OnboardingRecordingTestView::chooseWindow(const WindowChoice& window) {
    testWindow_ = window;
    windowProblem_.reset();
    refresh();
    // The window's names make its button taller and push what follows down.
    emit controlShown(lastControl());
}

void OnboardingRecordingTestView::showWindowPicker() {
    if (chooser_) {
        return;
    }
    // The recording screens' picker, with previews, the current test window
    // chosen; a new model for every presentation.
    const std::weak_ptr<int> alive = lifetime_;
    auto model = std::make_unique<WindowPickerModel>(testWindow_ ? std::optional(testWindow_->id) : std::nullopt);
    auto* picker = new WindowPickerView(
        std::move(model), true, chooserSubtitle,
        [this, alive](const WindowChoice& window) {
            if (!alive.expired()) {
                chooseWindow(window);
            }
        },
        window());
    picker->setAttribute(Qt::WA_DeleteOnClose);
    chooser_ = picker;
    connect(picker, &QDialog::finished, this, [this, picker] {
        if (chooser_ == picker) {
            chooser_ = nullptr;
        }
    });
    picker->open();
}

void OnboardingRecordingTestView::closeWindowPicker() {
    if (QDialog* chooser = chooser_) {
        chooser_ = nullptr;
        chooser->reject();
    }
}

void OnboardingRecordingTestView::startTest() {
    if (!testWindow_) {
        return;
    }
    const std::uint32_t id = testWindow_->id;
    const std::weak_ptr<int> alive = lifetime_;
    store_.startSetupTest(id, [this, alive, id] {
        if (alive.expired()) {
            return;
        }
        const OnboardingCoordinator& onboarding = store_.onboarding();
        const auto& windows = onboarding.windows();
        OnboardingStepRules::StartOutcome outcome;
        outcome.recording = store_.isRecording();
        outcome.sourcesVerified = onboarding.access().sourcesVerified();
        outcome.coordinatorProblem = onboarding.problem().has_value();
        outcome.windowListed = std::any_of(windows.begin(), windows.end(),
                                           [id](const WindowChoice& window) { return window.id == id; });
        outcome.choiceUnchanged = testWindow_ && testWindow_->id == id;
        if (OnboardingStepRules::windowWentAway(outcome)) {
            testWindow_.reset();
            windowProblem_ = OnboardingStepRules::windowGoneMessage;
        }
        refresh();
    });
    refresh();
}

void OnboardingRecordingTestView::playTest() {
    const std::optional<std::string> meetingID = store_.lastSetupTestID();
    if (!meetingID) {
        return;
    }
    store_.onboarding().dismiss();
    store_.select(meetingID);
    returnToSetupAfterReview(store_, *meetingID);
}

QString OnboardingRecordingTestView::instruction() const { return instruction_->text(); }

std::optional<QString> OnboardingRecordingTestView::problem() const {
    if (!problem_->isVisibleTo(this)) {
        return std::nullopt;
    }
    return problem_->text();
}

std::vector<std::pair<QString, int>> OnboardingRecordingTestView::levelRows() const {
    std::vector<std::pair<QString, int>> result;
    if (!running_->isVisibleTo(this)) {
        return result;
    }
    for (const LevelRowWidgets& row : levelRows_) {
        const auto* name = row.row->findChild<QLabel*>();
        result.emplace_back(name ? name->text() : QString(), row.bar->isVisibleTo(this) ? row.bar->value() : -1);
    }
    return result;
}

} // namespace mirvak
