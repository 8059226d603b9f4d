/*
 * Draws a collapsible group of listening tools over a ReviewPlaybackModel: position history, a
 * timestamp jump, an A–B repeat, a sleep timer and the replay on resume. Handlers hand the user's
 * choice to the model, whose changed signal runs refresh(), and that sets the widgets again from
 * the model's state. The replay setting takes another path: it lives in UserDefaults under
 * contextKey, and syncContextSetting() copies it to the model and the combo box on each show and
 * each pick. playback_ may be null, so the handlers test it before use.
 */
#include "Mirvak/review/ReviewListeningControls.h"

#include "Mirvak/ui/DisclosureArrow.h"
#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/catalog/PlaybackTimestamp.h"
#include "Mirvak/recorder/BootClockTimer.h"
#include "Mirvak/review/ReviewPlaybackModel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stop_token>

namespace mirvak {

namespace {

constexpr const char* repeatHelp = "Mark a start and end, or right-click a transcript passage to repeat it.";
constexpr const char* repeatSpeakerHelp = "Choose All speakers before marking a repeat range.";

// Wall-clock seconds, the fallback for clock_. The countdown label subtracts them from the model's
// sleep deadline, so the two must count from the same epoch.
double secondsSince1970() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The sleep timer's wait on the clock that keeps counting through suspend:
// a laptop closed for the night still pauses when the time is up. A stopped
// timer is dropped at once.
ReviewPlaybackModel::SleepFunction continuousClockSleep(QObject* context) {
    return [context = QPointer<QObject>(context)](double seconds, std::stop_token stop,
                                                  std::function<void(std::exception_ptr)> done) {
        // Rounded up to whole milliseconds so the wait is not cut short: 0.0004 s becomes 1 ms,
        // not 0.
        const auto delay = std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(seconds * 1000)));
        // Shared because the timer's callback has to exist before the stop callback that refers to
        // the timer: the optional starts empty, is captured by the timer's callback and is filled
        // below once the timer is known.
        auto cancel = std::make_shared<std::optional<std::stop_callback<std::function<void()>>>>();
        QPointer<BootClockTimer> timer = BootClockTimer::start(delay, context, [done, cancel] {
            // Unregisters the stop callback before reporting, so a stop requested from within
            // done, or after it, no longer reaches the timer.
            cancel->reset();
            done(nullptr);
        });
        // If a stop was already requested, the stop callback runs right here. It holds the timer
        // weakly: a timer deleted earlier reads as null and nothing happens. Stopping deletes the
        // timer and does not call done.
        cancel->emplace(stop, std::function<void()>([timer] {
                            if (timer) {
                                timer->deleteLater();
                            }
                        }));
    };
}

QWidget* symbolRow(QLabel* label, const char* symbol, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel(row);
    SymbolIcon::show(icon, SymbolIcon::icon(symbol), 14);
    layout->addWidget(icon);
    // Adding the label to the layout makes it a child of the row, so refresh() hides text and icon
    // together by hiding the row.
    layout->addWidget(label);
    layout->addStretch(1);
    return row;
}

QToolButton* menuButton(const QString& text, const char* symbol, QMenu* menu, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setIcon(SymbolIcon::icon(symbol));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(menu);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

} // namespace

// The stored replay setting is not applied here but in showEvent, so the model keeps its own value
// until the group is first shown.
ReviewListeningControls::ReviewListeningControls(ReviewPlaybackModel& playback, bool commandsEnabled,
                                                 std::shared_ptr<UserDefaults> defaults, QWidget* parent,
                                                 Clock clock)
    : QWidget(parent), playback_(&playback), commandsEnabled_(commandsEnabled), defaults_(std::move(defaults)),
      clock_(clock ? std::move(clock) : Clock(secondsSince1970)) {
    setObjectName("reviewListeningControls");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    // The disclosure arrow leads the title, as in a tree; either opens
    // and closes the group.
    auto* title = new QHBoxLayout;
    title->setSpacing(0);
    disclosure_ = disclosureArrow("Listening tools", this);
    disclosure_->setObjectName("listeningToolsDisclosure");
    disclosure_->setFixedSize(18, 18);
    header_ = new QToolButton(this);
    header_->setObjectName("listeningToolsHeader");
    header_->setText("Listening tools");
    header_->setIcon(SymbolIcon::icon("headphones"));
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setAutoRaise(true);
    QFont titleFont = header_->font();
    titleFont.setWeight(QFont::Medium);
    header_->setFont(titleFont);
    title->addWidget(disclosure_);
    title->addWidget(header_);
    title->addStretch(1);
    layout->addLayout(title);
    connect(header_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
    connect(disclosure_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });

    content_ = new QWidget(this);
    content_->setObjectName("listeningToolsContent");
    auto* rows = new QVBoxLayout(content_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    layout->addWidget(content_);

    // Navigation row.
    auto* navigation = new QHBoxLayout;
    navigation->setSpacing(8);
    back_ = new QToolButton(content_);
    back_->setObjectName("listeningBack");
    back_->setIcon(SymbolIcon::icon("arrow.uturn.backward"));
    back_->setAccessibleName("Back");
    back_->setToolTip("Return to the previous playback position");
    forward_ = new QToolButton(content_);
    forward_->setObjectName("listeningForward");
    forward_->setIcon(SymbolIcon::icon("arrow.uturn.forward"));
    forward_->setAccessibleName("Forward");
    forward_->setToolTip("Return to the next playback position");
    timestamp_ = new QLineEdit(content_);
    timestamp_->setObjectName("listeningJumpField");
    timestamp_->setPlaceholderText("mm:ss");
    timestamp_->setAccessibleName("Jump to playback time");
    timestamp_->setToolTip("Enter seconds, mm:ss, or hh:mm:ss. Fractional seconds are supported.");
    timestamp_->setMinimumWidth(70);
    timestamp_->setMaximumWidth(125);
    timestamp_->setFixedWidth(95);
    go_ = new QPushButton("Go", content_);
    go_->setObjectName("listeningGo");
    navigation->addWidget(back_);
    navigation->addWidget(forward_);
    navigation->addWidget(timestamp_);
    navigation->addWidget(go_);
    navigation->addStretch(1);
    rows->addLayout(navigation);
    connect(back_, &QToolButton::clicked, this, [this] {
        if (playback_) {
            playback_->goBack();
        }
    });
    connect(forward_, &QToolButton::clicked, this, [this] {
        if (playback_) {
            playback_->goForward();
        }
    });
    // Return submits directly, so submitJump repeats the readiness checks instead of relying on
    // the enabled state of the Go button.
    connect(timestamp_, &QLineEdit::returnPressed, this, &ReviewListeningControls::submitJump);
    connect(timestamp_, &QLineEdit::textChanged, this, &ReviewListeningControls::refresh);
    connect(go_, &QPushButton::clicked, this, &ReviewListeningControls::submitJump);

    // Repeat and timer row.
    auto* tools = new QHBoxLayout;
    tools->setSpacing(12);
    repeatMenu_ = new QMenu(content_);
    markStart_ = repeatMenu_->addAction("Mark repeat start (A)");
    markEnd_ = repeatMenu_->addAction("Mark repeat end (B) and play");
    repeatDivider_ = repeatMenu_->addSeparator();
    clearRepeat_ = repeatMenu_->addAction("Clear repeat");
    repeatMenuButton_ = menuButton(QString::fromUtf8("A–B repeat"), "repeat", repeatMenu_, content_);
    repeatMenuButton_->setObjectName("listeningRepeat");
    connect(markStart_, &QAction::triggered, this, [this] {
        if (playback_) {
            playback_->markRepeatStart();
        }
    });
    connect(markEnd_, &QAction::triggered, this, &ReviewListeningControls::markRepeatEnd);
    connect(clearRepeat_, &QAction::triggered, this, [this] {
        if (playback_) {
            playback_->clearRepeat();
        }
    });

    sleepMenu_ = new QMenu(content_);
    for (int minutes : sleepMinutes) {
        QAction* item = sleepMenu_->addAction(QString::fromStdString(fmt::format("Pause after {} minutes", minutes)));
        sleepItems_.push_back(item);
        connect(item, &QAction::triggered, this, [this, minutes] {
            if (playback_ && isPlaybackReady(*playback_)) {
                // Minutes become seconds, so 30 gives 1800. The wait gets the model as its
                // context, not this widget.
                playback_->startSleepTimer(static_cast<double>(minutes * 60), continuousClockSleep(playback_));
            }
        });
    }
    sleepDivider_ = sleepMenu_->addSeparator();
    cancelSleep_ = sleepMenu_->addAction("Cancel sleep timer");
    connect(cancelSleep_, &QAction::triggered, this, [this] {
        if (playback_) {
            playback_->cancelSleepTimer();
        }
    });
    sleepMenuButton_ = menuButton("Sleep timer", "moon.zzz", sleepMenu_, content_);
    sleepMenuButton_->setObjectName("listeningSleep");
    sleepMenuButton_->setToolTip("Pause review playback after a chosen time. The timer continues while playback is "
                                 "paused and clears when this review closes.");
    tools->addWidget(repeatMenuButton_);
    tools->addWidget(sleepMenuButton_);
    tools->addStretch(1);
    rows->addLayout(tools);

    // Context row.
    auto* contextRow = new QHBoxLayout;
    contextRow->setSpacing(8);
    auto* contextTitle = new QLabel("Replay on resume", content_);
    context_ = new QComboBox(content_);
    context_->setObjectName("listeningContext");
    context_->setAccessibleName("Replay on resume");
    context_->setToolTip("After a pause of at least two seconds, replay a little context. Explicit jumps and repeats "
                         "keep their chosen start.");
    for (double seconds : contextChoices) {
        // The seconds go in as item data, which syncContextSetting looks up with findData. The
        // items also follow the order of contextChoices, which contextChosen relies on to index
        // it.
        context_->addItem(seconds == 0 ? QString("Off") : QString::fromStdString(fmt::format("{} seconds", seconds)),
                          seconds);
    }
    context_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    contextTitle->setBuddy(context_);
    contextRow->addWidget(contextTitle);
    contextRow->addWidget(context_);
    contextRow->addStretch(1);
    rows->addLayout(contextRow);
    // activated fires for a user's pick only. syncContextSetting sets the index from code, so with
    // currentIndexChanged a sync could come back as a choice and be stored again.
    connect(context_, &QComboBox::activated, this, &ReviewListeningControls::contextChosen);

    repeating_ = new QLabel(content_);
    repeating_->setObjectName("listeningRepeating");
    repeatingRow_ = symbolRow(repeating_, "repeat", content_);
    rows->addWidget(repeatingRow_);

    countdown_ = new QLabel(content_);
    countdown_->setObjectName("listeningCountdown");
    countdownRow_ = symbolRow(countdown_, "moon.zzz", content_);
    rows->addWidget(countdownRow_);

    notice_ = new QLabel(content_);
    notice_->setObjectName("listeningNotice");
    notice_->setTextFormat(Qt::PlainText);
    notice_->setWordWrap(true);
    notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont caption = textFont(notice_->font(), TextStyle::caption);
    notice_->setFont(caption);
    rows->addWidget(notice_);

    // Ticks only while a deadline is set.
    ticker_ = new QTimer(this);
    ticker_->setInterval(1000);
    connect(ticker_, &QTimer::timeout, this, &ReviewListeningControls::refresh);

    // The status lines are secondary text in whichever palette the group has.
    for (QLabel* label : {repeating_, countdown_, notice_}) {
        setTextColor(label, QPalette::PlaceholderText);
    }
    content_->setVisible(false);
    connect(&playback, &ReviewPlaybackModel::changed, this, &ReviewListeningControls::refresh);
    // Comes last because refresh() uses the widgets and the ticker made above without checking
    // them for null.
    refresh();
}

ReviewListeningControls::~ReviewListeningControls() = default;

void ReviewListeningControls::setCommandsEnabled(bool enabled) {
    if (commandsEnabled_ != enabled) {
        commandsEnabled_ = enabled;
        refresh();
    }
}

void ReviewListeningControls::setExpanded(bool expanded) {
    expanded_ = expanded;
    setDisclosureArrowOpen(disclosure_, expanded);
    refresh();
}

void ReviewListeningControls::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Reads the setting again on each show, as it may have changed in UserDefaults while the group
    // was hidden. A collapsed group syncs as well, since collapsing hides content_ and not this
    // widget.
    syncContextSetting();
}

// --- Rules ----------------------------------------------------------------------

bool ReviewListeningControls::isPlaybackReady(const ReviewPlaybackModel& playback) {
    return !playback.isLoading() && !playback.error() && playback.duration() > 0;
}

std::string ReviewListeningControls::repeatingText(const ReviewRepeatRange& range) {
    return "Repeating " + playbackTimestamp(range.start, false) + "\u2013" + playbackTimestamp(range.end, false);
}

std::string ReviewListeningControls::countdownText(double deadline, double now) {
    // A deadline of 1000 at time 940 leaves 60 s; at time 1005 it leaves 0 instead of -5, for a
    // redraw that comes after the deadline but before the model clears it. A difference that is
    // infinite or NaN also shows as 0.
    const double left = std::isfinite(deadline - now) ? std::max(deadline - now, 0.0) : 0.0;
    return "Pauses in " + playbackTimestamp(left, false);
}

double ReviewListeningControls::contextSeconds(std::optional<double> stored) {
    if (!stored) {
        return 0;
    }
    // The comparison is exact, and an unknown value is not moved to the nearest choice: it counts
    // as 0, no replay. So a value stored under a different set of choices does not reach the
    // model.
    const bool offered = std::find(std::begin(contextChoices), std::end(contextChoices), *stored) !=
                         std::end(contextChoices);
    return offered ? *stored : 0;
}

// --- Actions ----------------------------------------------------------------------

void ReviewListeningControls::submitJump() {
    if (!playback_ || !commandsEnabled_ || !isPlaybackReady(*playback_)) {
        return;
    }
    // The field is cleared only when the jump reports success; otherwise the text stays so that it
    // can be corrected.
    if (playback_->jumpToTimestamp(timestamp_->text().toStdString())) {
        timestamp_->clear();
    }
}

void ReviewListeningControls::markRepeatEnd() {
    // The end needs a start marked earlier. It is taken from the player's position at the click:
    // start 12 and position 30.5 give the range 12 to 30.5. A position that is negative or not
    // finite makes no range and leaves the start mark in place.
    if (!playback_ || !playback_->repeatStart()) {
        return;
    }
    const double time = playback_->player().currentTime();
    if (!std::isfinite(time) || time < 0) {
        return;
    }
    playback_->setRepeatRange(*playback_->repeatStart(), time);
}

void ReviewListeningControls::syncContextSetting() {
    // Without a store, or with nothing stored, the value stays absent: the model gets 0 and the
    // box shows its first entry, so contextChoices has to begin with 0 for the two to agree.
    std::optional<double> stored;
    if (defaults_) {
        stored = defaults_->real(contextKey);
    }
    const double seconds = contextSeconds(stored);
    if (playback_ && playback_->contextMirvakSeconds() != seconds) {
        playback_->setContextMirvakSeconds(seconds);
    }
    // A stored value not offered selects no option.
    const int index = stored ? context_->findData(*stored) : 0;
    // findData gives -1 for such a value, and index -1 empties the box, while the model runs with
    // 0.
    context_->setCurrentIndex(index);
}

void ReviewListeningControls::contextChosen(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(contextChoices))) {
        return;
    }
    if (defaults_) {
        defaults_->setReal(contextKey, contextChoices[index]);
    }
    // Goes back through the store rather than setting the model directly, so a pick and a show
    // take the same path and apply the same check.
    syncContextSetting();
}

// --- Drawing ----------------------------------------------------------------------

void ReviewListeningControls::refresh() {
    // Redraws from the current state instead of tracking what changed, so it may run at any time
    // and repeatedly: on the model's signal, on a tick, on an edit of the jump field or after a
    // setter here.
    content_->setVisible(expanded_);
    // Disables the whole group, header included. Qt keeps each child's own flag, so the setEnabled
    // calls below take effect once the group is enabled again.
    setEnabled(commandsEnabled_);
    if (!playback_) {
        ticker_->stop();
        return;
    }
    const ReviewPlaybackModel& model = *playback_;
    const bool ready = isPlaybackReady(model);
    // Tests that a plan set exists, not that it has entries: the empty set held while a speaker's
    // plans load already counts as speaker-only.
    const bool speakerOnly = model.speakerPlans().has_value();

    back_->setEnabled(ready && !model.navigationHistory().back.empty());
    forward_->setEnabled(ready && !model.navigationHistory().forward.empty());
    timestamp_->setEnabled(ready);
    go_->setEnabled(ready && !timestamp_->text().trimmed().isEmpty());

    // The button follows the finished range, whereas Clear repeat below follows the start mark.
    // After marking only A the button still reads "A–B repeat", yet the mark can already be
    // cleared.
    repeatMenuButton_->setText(model.repeatRange() ? QString("Repeating") : QString::fromUtf8("A–B repeat"));
    repeatMenuButton_->setToolTip(speakerOnly ? repeatSpeakerHelp : repeatHelp);
    markStart_->setEnabled(ready && !speakerOnly);
    markEnd_->setEnabled(ready && model.repeatStart() && !speakerOnly);
    repeatDivider_->setVisible(model.repeatStart().has_value());
    clearRepeat_->setVisible(model.repeatStart().has_value());

    const std::optional<double>& deadline = model.sleepDeadline();
    sleepMenuButton_->setText(deadline ? "Timer on" : "Sleep timer");
    for (QAction* item : sleepItems_) {
        // Starting a timer needs ready playback, but cancelling does not: the cancel item depends
        // on the deadline alone, so a running timer can be ended while playback is loading or has
        // failed.
        item->setEnabled(ready);
    }
    sleepDivider_->setVisible(deadline.has_value());
    cancelSleep_->setVisible(deadline.has_value());

    repeatingRow_->setVisible(model.repeatRange().has_value());
    if (model.repeatRange()) {
        repeating_->setText(QString::fromStdString(repeatingText(*model.repeatRange())));
    }
    countdownRow_->setVisible(deadline.has_value());
    if (deadline) {
        countdown_->setText(QString::fromStdString(countdownText(*deadline, clock_())));
        // start() on a running QTimer begins its interval anew. Since each changed signal leads
        // here, restarting would let signals less than a second apart hold the tick back.
        if (!ticker_->isActive()) {
            ticker_->start();
        }
    } else {
        ticker_->stop();
    }
    notice_->setVisible(model.listeningNotice().has_value());
    notice_->setText(model.listeningNotice() ? QString::fromStdString(*model.listeningNotice()) : QString());
}

} // namespace mirvak
