// The "Listening tools" group over the review's model with a scripted
// player and a real defaults file, on the offscreen platform: which
// controls a state allows, the jump field, the marks, the countdown and the
// context setting, and pictures of the group.

#include "Mirvak/review/ReviewListeningControls.h"
#include "Mirvak/review/ReviewPlaybackModel.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ScriptedMediaPlayer.h"
#include "tests/support/app/ScriptedPlayerItems.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

// In seconds, which is 1:06:40. The jump to 99:00, or 5940 s, relies on this being shorter.
constexpr double recordingLength = 4000;

// Two microphones besides the meeting audio, so that a test can switch from mic-a, the one the
// meeting names, to mic-b.
Meeting meeting() {
    Meeting meeting("Planning", 0,
                    {Source{"app", "Meeting audio", "audio"}, Source{"mic-a", "Desk microphone", "microphone"},
                     Source{"mic-b", "Headset", "microphone"}},
                    "mic-a");
    meeting.state = SessionState::finalized;
    return meeting;
}

// The members are public because the set-up callbacks reach them through a reference to this
// class, which protected access would not allow from a derived test.
class ReviewListeningControlsTest : public testing::Test {
public:
    ReviewListeningControlsTest() {
        defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
        fresh();
    }
    // A new model and player, inactive; no group.
    void fresh() {
        // The group works on the model by reference, so it goes first.
        group.reset();
        model.reset();
        // Calls are counted from zero again, which lets each new model begin with ready(0).
        items.calls.clear();
        auto scripted = std::make_unique<ScriptedMediaPlayer>();
        // The model takes ownership of the player on the next line. This plain pointer stays valid
        // only as long as that model, so fresh() replaces both together.
        player = scripted.get();
        model = std::make_unique<ReviewPlaybackModel>(std::move(scripted), nullptr, nullptr, [this] { return now; });
    }
    // Left to the order of the members, the scripted items would be destroyed before the model.
    // Resetting by hand ends the group and then the model while everything they use still exists.
    ~ReviewListeningControlsTest() override {
        group.reset();
        model.reset();
    }

    void activate() {
        model->activate(entry, nullptr, PlaybackRequest::make(entry.id(), "mic-a", 0), std::nullopt,
                        items.function());
    }
    // Brings one requested item to the point where it can play. The index counts from zero, so the
    // wait ends once more than that many calls have arrived. A duration of 0 may end in an error
    // instead of a seek, and then there is no seek to complete.
    void ready(std::size_t assembly, double duration = recordingLength) {
        ASSERT_TRUE(processEventsUntil([&] { return items.calls.size() > assembly; }));
        items.resolve(assembly, duration);
        ASSERT_TRUE(processEventsUntil([&] { return player->seekPending() || model->error(); }));
        if (player->seekPending()) {
            land();
        }
    }
    // Completes the pending seek. The second round of events gives work posted during the first a
    // chance to run before the test looks at the result.
    void land() {
        player->completeSeek();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The group gets the same clock as the model, so the countdown and the deadline are measured
    // against one time.
    void open(bool commandsEnabled = true) {
        group = std::make_unique<ReviewListeningControls>(*model, commandsEnabled, defaults, nullptr,
                                                          [this] { return now; });
        group->setExpanded(true);
        // Sized after expanding, so that the height hint is that of the open group.
        group->resize(520, group->sizeHint().height());
        group->show();
        QCoreApplication::processEvents();
    }

    template <typename T>
    T* child(const char* name) const {
        T* found = group->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Finds a menu entry by its exact text. A reworded entry is reported as a failure under the
    // text that was looked for, and usable() then treats the null result as not usable.
    QAction* item(const char* menuButton, const QString& text) const {
        for (QAction* action : child<QToolButton>(menuButton)->menu()->actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }
    // Enabled and offered: what the user can use.
    static bool usable(QAction* action) { return action && action->isVisible() && action->isEnabled(); }
    // Asks only whether the widget is enabled, which in Qt is also false while a parent is
    // disabled. Menu entries must be visible as well.
    bool usable(QWidget* widget) const { return widget && widget->isEnabled(); }
    // Gives an empty text for a hidden label, so a comparison with "" means that the user sees no
    // such line, whatever the label still holds.
    QString line(const char* name) const {
        auto* label = child<QLabel>(name);
        return label && label->isVisibleTo(group.get()) ? label->text() : QString();
    }
    void picture(const std::string& name) {
        // The height is taken again because lines may have appeared or gone since the group was
        // opened.
        group->resize(520, group->sizeHint().height());
        for (const bool dark : {false, true}) {
            // Each round starts from the standard palette, so no dark colour carries over into a
            // light picture.
            QPalette palette = QApplication::style()->standardPalette();
            if (dark) {
                palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
                palette.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
                palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
                palette.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
                palette.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
                palette.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
                palette.setColor(QPalette::PlaceholderText, QColor(0x99, 0x99, 0x99));
            }
            group->setPalette(palette);
            // Has the widget paint the palette's window colour itself, so that the picture gets a
            // background to match.
            group->setAutoFillBackground(true);
            QCoreApplication::processEvents();
            group->grab().save(QString::fromStdString(
                testArtifact("review-listening-" + name + (dark ? "-dark.png" : "-light.png")).string()));
        }
    }

    TemporaryFolder folder;
    ArchiveEntry entry{"/meetings/planning", meeting()};
    // A fixed time in seconds that stands still unless a test changes it, so deadlines can be
    // compared exactly.
    double now = 1'800'000'000;
    ScriptedMediaPlayer* player = nullptr;
    std::unique_ptr<ReviewPlaybackModel> model;
    std::shared_ptr<UserDefaults> defaults;
    ScriptedPlayerItems items{recordingLength, {}};
    std::unique_ptr<ReviewListeningControls> group;
};

// Sends the key straight to the widget. It needs no focus and is handled before the call returns,
// so the effects can be checked at once.
void pressReturn(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
    QCoreApplication::sendEvent(widget, &release);
}

// A sleep that ignores its completion callback. The timer stays on for as long as the test needs
// and never fires.
ReviewPlaybackModel::SleepFunction heldSleep() {
    return [](double, std::stop_token, std::function<void(std::exception_ptr)>) {};
}

struct StateCase {
    const char* name;
    bool commandsEnabled;
    // Brings the model into the state, with a marked range and a running
    // timer where the state allows them.
    std::function<void(ReviewListeningControlsTest&)> setUp;
    bool ready;        // navigation, jump, marks and sleep items
    // These stay usable while a track loads or has no duration, and are off only when commands are
    // off.
    bool housekeeping; // "Clear repeat", "Cancel sleep timer" and the picker
};

TEST_F(ReviewListeningControlsTest, WhatEachStateAllows) {
    // Each seek is landed before the next step, because the later steps build on a settled
    // position. The timer comes last, and its held sleep keeps it running.
    const auto withRangeAndTimer = [](ReviewListeningControlsTest& t) {
        t.activate();
        t.ready(0);
        t.model->handle(PlaybackRequest::make(t.entry.id(), "mic-a", 30), false); // a back point
        t.land();
        ASSERT_TRUE(t.model->setRepeatRange(65, 72));
        t.land();
        t.model->startSleepTimer(300, heldSleep());
    };
    const StateCase cases[] = {
        {"ready", true, withRangeAndTimer, true, true},
        {"commands off", false, withRangeAndTimer, false, false},
        {"loading another track",
         true,
         [&](ReviewListeningControlsTest& t) {
             // The item for mic-b is requested but not resolved, so the model stays in its loading
             // state for all the checks.
             withRangeAndTimer(t);
             // The passage on the other track keeps its range while it loads.
             t.model->repeatPassage(PlaybackRequest::make(t.entry.id(), "mic-b", 65), 72);
             // Started again after the switch, so this state has a deadline whatever the change of
             // track did to the earlier one.
             t.model->startSleepTimer(300, heldSleep());
         },
         false, true},
        {"no duration",
         true,
         [](ReviewListeningControlsTest& t) {
             t.activate();
             t.ready(0, 0);
         },
         false, true},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        c.setUp(*this);
        // Opened after the state is set, so the checks look at what a new group shows and not at
        // how an open one updates.
        open(c.commandsEnabled);
        // Read from the model, since not every case marks a range; the check of "Clear repeat"
        // runs only for those that do.
        const bool hasRange = model->repeatStart().has_value();
        EXPECT_EQ(usable(child<QToolButton>("listeningBack")), c.ready);
        EXPECT_FALSE(usable(child<QToolButton>("listeningForward"))) << "nothing to go forward to";
        EXPECT_EQ(usable(child<QLineEdit>("listeningJumpField")), c.ready);
        // Go also needs text in the field. Filling it in leaves the state as the only reason for
        // the button to be off.
        child<QLineEdit>("listeningJumpField")->setText("1:00");
        EXPECT_EQ(usable(child<QPushButton>("listeningGo")), c.ready);
        // With commands off the menu's own button is disabled, so an entry counts as usable only
        // if commands are on too.
        EXPECT_EQ(usable(item("listeningRepeat", "Mark repeat start (A)")) && c.commandsEnabled, c.ready);
        // An end can be marked only after a start, so this entry depends on the range as well as
        // the state.
        EXPECT_EQ(usable(item("listeningRepeat", "Mark repeat end (B) and play")) && c.commandsEnabled,
                  c.ready && hasRange);
        for (int minutes : {5, 15, 30, 60}) {
            EXPECT_EQ(usable(item("listeningSleep", QString("Pause after %1 minutes").arg(minutes))) &&
                          c.commandsEnabled,
                      c.ready);
        }
        if (hasRange) {
            EXPECT_EQ(usable(item("listeningRepeat", "Clear repeat")) && c.commandsEnabled, c.housekeeping);
        }
        if (model->sleepDeadline()) {
            EXPECT_EQ(usable(item("listeningSleep", "Cancel sleep timer")) && c.commandsEnabled, c.housekeeping);
        }
        EXPECT_EQ(usable(child<QComboBox>("listeningContext")), c.housekeeping);
        EXPECT_EQ(usable(child<QToolButton>("listeningRepeat")), c.commandsEnabled);
    }
}

// Starts each test with a loaded track, a landed seek and an open group.
class ReviewListeningControlsReadyTest : public ReviewListeningControlsTest {
public:
    ReviewListeningControlsReadyTest() {
        activate();
        ready(0);
        open();
    }
};

// The Go button is off for blank text, but Return submits whatever is there and reports a time
// that cannot be read. Rejected input stays in the field to be corrected; accepted input is
// cleared.
TEST_F(ReviewListeningControlsReadyTest, GoWantsTextButReturnAlwaysSubmits) {
    auto* field = child<QLineEdit>("listeningJumpField");
    auto* go = child<QPushButton>("listeningGo");
    EXPECT_FALSE(go->isEnabled());
    field->setText(" \t ");
    EXPECT_FALSE(go->isEnabled()) << "only spaces";
    pressReturn(field);
    EXPECT_EQ(line("listeningNotice").toStdString(), ReviewPlaybackModel::timestampNotice);
    EXPECT_EQ(field->text(), " \t ") << "a rejected time stays as typed";

    // 99:00 is 5940 s, past the end of the 4000 s recording.
    field->setText("99:00");
    go->click();
    EXPECT_EQ(field->text(), "99:00") << "after the end";

    // 1:30 is 90 s, the position that the player is asked to seek to. Success also removes the
    // earlier notice.
    field->setText("1:30");
    pressReturn(field);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(player->seeks.back(), 90);
    EXPECT_EQ(line("listeningNotice"), "");
    land();
    EXPECT_TRUE(child<QToolButton>("listeningBack")->isEnabled()) << "the jump left a point to go back to";
}

TEST_F(ReviewListeningControlsReadyTest, MarkingAThenBRepeatsTheRange) {
    picture("expanded");
    auto* repeat = child<QToolButton>("listeningRepeat");
    EXPECT_EQ(repeat->text(), QString::fromUtf8("A–B repeat"));
    EXPECT_FALSE(usable(item("listeningRepeat", "Mark repeat end (B) and play")));
    EXPECT_FALSE(item("listeningRepeat", "Clear repeat")->isVisible());

    // Puts the scripted player at 65 s, the position that the mark then takes, shown as 1:05.
    player->play(65);
    item("listeningRepeat", "Mark repeat start (A)")->trigger();
    EXPECT_EQ(line("listeningNotice"), "Start marked at 1:05. Mark the end to repeat this range.");
    EXPECT_EQ(repeat->text(), QString::fromUtf8("A–B repeat")) << "only a start so far";
    EXPECT_TRUE(usable(item("listeningRepeat", "Clear repeat")));

    // The end is taken at 72 s, so the range reads 1:05–1:12. Marking it also starts a seek, which
    // has to land before the state is checked.
    player->play(72);
    item("listeningRepeat", "Mark repeat end (B) and play")->trigger();
    land();
    EXPECT_EQ(repeat->text(), "Repeating");
    EXPECT_EQ(line("listeningRepeating"), QString::fromUtf8("Repeating 1:05–1:12"));
    EXPECT_TRUE(model->isPlaying());
    picture("repeating");

    item("listeningRepeat", "Clear repeat")->trigger();
    EXPECT_EQ(line("listeningRepeating"), "");
    EXPECT_EQ(repeat->text(), QString::fromUtf8("A–B repeat"));

    // An end too close to the start keeps no range and says why.
    player->play(100);
    item("listeningRepeat", "Mark repeat start (A)")->trigger();
    // Only 0.1 s after the start, which is too short to repeat.
    player->play(100.1);
    item("listeningRepeat", "Mark repeat end (B) and play")->trigger();
    EXPECT_FALSE(model->repeatRange());
    EXPECT_EQ(line("listeningNotice").toStdString(), ReviewPlaybackModel::repeatRefusedNotice);
}

// While speaker plans are in force neither end can be marked, and the tooltip tells the user what
// to choose first. Removing the plans brings the usual tooltip back at once.
TEST_F(ReviewListeningControlsReadyTest, SpeakerOnlyPlaybackTakesTheMarksAway) {
    model->applySpeakerPlans(ReviewPlaybackModel::SpeakerPlans{{"mic-a", SpeakerPlaybackPlan({{10, 20}})}},
                             std::nullopt);
    land();
    EXPECT_FALSE(usable(item("listeningRepeat", "Mark repeat start (A)")));
    EXPECT_FALSE(usable(item("listeningRepeat", "Mark repeat end (B) and play")));
    EXPECT_EQ(child<QToolButton>("listeningRepeat")->toolTip(), "Choose All speakers before marking a repeat range.");
    model->applySpeakerPlans(std::nullopt, std::nullopt);
    EXPECT_EQ(child<QToolButton>("listeningRepeat")->toolTip(),
              "Mark a start and end, or right-click a transcript passage to repeat it.");
}

// The ticker runs only while there is a deadline, so an idle group does no repeated work. Since
// the clock stands still, a timer of 3600 s reads exactly 1:00:00.
TEST_F(ReviewListeningControlsReadyTest, TheTimerCountsDownWhileItRuns) {
    auto* ticker = group->findChild<QTimer*>();
    ASSERT_NE(ticker, nullptr);
    EXPECT_FALSE(ticker->isActive()) << "no deadline, no ticking";
    model->startSleepTimer(3600, heldSleep());
    EXPECT_EQ(child<QToolButton>("listeningSleep")->text(), "Timer on");
    EXPECT_EQ(line("listeningCountdown"), "Pauses in 1:00:00");
    EXPECT_TRUE(ticker->isActive());
    picture("counting-down");
    item("listeningSleep", "Cancel sleep timer")->trigger();
    EXPECT_EQ(child<QToolButton>("listeningSleep")->text(), "Sleep timer");
    EXPECT_EQ(line("listeningCountdown"), "");
    EXPECT_FALSE(ticker->isActive());
}

TEST_F(ReviewListeningControlsReadyTest, TheSleepItemsStartTimersOfWholeMinutes) {
    item("listeningSleep", "Pause after 15 minutes")->trigger();
    EXPECT_EQ(model->sleepDeadline(), now + 900);
    // The deadline is counted from now and not added to the earlier one: 3600 s ahead, not 4500.
    item("listeningSleep", "Pause after 60 minutes")->trigger();
    EXPECT_EQ(model->sleepDeadline(), now + 3600) << "a new timer replaces the old one";
}

TEST_F(ReviewListeningControlsTest, TheContextSettingReachesTheModel) {
    defaults->setReal(ReviewListeningControls::contextKey, 7);
    // A value other than 0, so that the check after opening proves that the group overwrites the
    // model's setting.
    model->setContextMirvakSeconds(3);
    open();
    auto* picker = child<QComboBox>("listeningContext");
    EXPECT_EQ(model->contextMirvakSeconds(), 0) << "a stored value not offered means off";
    // No entry is chosen, since 7 matches none of them. The stored number changes only when the
    // user picks something.
    EXPECT_EQ(picker->currentIndex(), -1);
    EXPECT_EQ(defaults->real(ReviewListeningControls::contextKey), 7) << "and is left alone";

    picker->setCurrentIndex(2);
    // Qt sends this signal for a choice by the user but not for setCurrentIndex, so the test sends
    // it itself.
    emit picker->activated(2);
    EXPECT_EQ(picker->currentText(), "5 seconds");
    EXPECT_EQ(model->contextMirvakSeconds(), 5);
    // A second object reads the same file, which shows that the choice was written to disk and not
    // just kept in memory.
    EXPECT_EQ(UserDefaults(folder.path() / "defaults.json").real(ReviewListeningControls::contextKey), 5);
    picker->setCurrentIndex(0);
    emit picker->activated(0);
    EXPECT_EQ(picker->currentText(), "Off");
    EXPECT_EQ(model->contextMirvakSeconds(), 0);
}

TEST(ReviewListeningControlsRules, Texts) {
    EXPECT_EQ(ReviewListeningControls::repeatingText(*ReviewRepeatRange::make(65, 72, 100)), "Repeating 1:05\u20131:12");
    // Hours appear only when they are needed: 3599 s is 59:59, while 3725 s is 1:02:05.
    EXPECT_EQ(ReviewListeningControls::repeatingText(*ReviewRepeatRange::make(3599, 3725, 4000)),
              "Repeating 59:59\u20131:02:05");
    const struct {
        double left;
        const char* text;
    } countdowns[] = {{3600, "Pauses in 1:00:00"}, {42.4, "Pauses in 0:42"}, {0, "Pauses in 0:00"}, {-30, "Pauses in 0:00"}};
    for (const auto& c : countdowns) {
        // The deadline is 1000 plus the time left, measured at 1000. A fraction such as 42.4 shows
        // as 0:42, and a deadline already 30 s past stays at 0:00.
        EXPECT_EQ(ReviewListeningControls::countdownText(1000 + c.left, 1000), c.text) << c.left;
    }
    // Only 0, 3, 5 and 10 are accepted as stored. Anything else, with 3.5 among them, becomes 0
    // and is not rounded to a neighbour.
    const struct {
        std::optional<double> stored;
        double seconds;
    } contexts[] = {{std::nullopt, 0}, {0, 0}, {3, 3}, {5, 5}, {10, 10}, {7, 0}, {-3, 0}, {3.5, 0}};
    for (const auto& c : contexts) {
        EXPECT_EQ(ReviewListeningControls::contextSeconds(c.stored), c.seconds) << c.stored.value_or(-1);
    }
}

TEST_F(ReviewListeningControlsTest, ACollapsedGroupShowsItsTitleOnly) {
    activate();
    ready(0);
    // Built directly because open() would expand the group.
    group = std::make_unique<ReviewListeningControls>(*model, true, defaults);
    group->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(group->isExpanded());
    // Asked relative to the group, so the answer depends on the collapsed section and not on
    // whether the window is on screen.
    EXPECT_FALSE(child<QLineEdit>("listeningJumpField")->isVisibleTo(group.get()));
    picture("collapsed");
    child<QToolButton>("listeningToolsHeader")->click();
    EXPECT_TRUE(group->isExpanded());
    EXPECT_TRUE(child<QLineEdit>("listeningJumpField")->isVisibleTo(group.get()));
}

} // namespace
} // namespace mirvak::test
