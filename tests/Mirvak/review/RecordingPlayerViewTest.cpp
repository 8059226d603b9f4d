// The player view's controls and texts, over a scripted player on the
// offscreen platform (the picture itself is drawn in the recording tests).

#include "Mirvak/review/RecordingPlayerView.h"
#include "tests/support/app/ScriptedMediaPlayer.h"
#include "tests/support/app/TestArtifacts.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QTimerEvent>
#include <QToolButton>

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

struct TimeTextCase {
    double position;
    double duration;
    const char* text;
};

TEST(RecordingPlayerViewTest, TimeTexts) {
    // position, duration, text
    const TimeTextCase cases[] = {
        {0, 0, "0:00 / 0:00"},
        {12.9, 65, "0:12 / 1:05"},
        {3599.5, 3600, "59:59 / 1:00:00"},
        {-1, std::numeric_limits<double>::quiet_NaN(), "0:00 / 0:00"},
        {36000, 90061, "10:00:00 / 25:01:01"},
    };
    for (const TimeTextCase& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(RecordingPlayerView::timeText(row.position, row.duration), row.text);
    }
}

TEST(RecordingPlayerViewTest, ControlsFollowThePlayerAndTheVideo) {
    ReviewPlayer player(std::make_unique<ScriptedMediaPlayer>());
    auto* media = static_cast<ScriptedMediaPlayer*>(&player.media());
    auto timeline = std::make_shared<PlaybackTimeline>();
    timeline->duration = 95;
    media->replaceCurrentItem(timeline);
    media->play(42);

    RecordingPlayerView view(&player, false);
    view.resize(720, 200);
    view.show();
    auto* fullScreen = view.findChild<QToolButton*>("playerFullScreen");
    auto* play = view.findChild<QToolButton*>("playerPlayPause");
    auto* speed = view.findChild<QToolButton*>("playerSpeed");
    ASSERT_TRUE(fullScreen && play && speed);

    // Without video: a strip as tall as the controls, no full screen.
    EXPECT_EQ(view.height(), RecordingPlayerView::controlsHeight);
    EXPECT_FALSE(fullScreen->isVisibleTo(&view));
    view.grab().save(QString::fromStdString(testArtifact("review-player-audio-only.png").string()));
    view.setHasVideo(true);
    EXPECT_TRUE(fullScreen->isVisibleTo(&view));
    view.setPlayer(&player); // the same player stays attached
    EXPECT_EQ(view.player(), &player);

    // Play, pause and the speed menu act on the shared player.
    play->click();
    EXPECT_EQ(player.rate(), 1);
    EXPECT_EQ(play->accessibleName(), "Pause");
    QStringList labels;
    for (QAction* action : speed->menu()->actions()) {
        labels << action->text();
    }
    EXPECT_EQ(labels, QStringList({"0.75×", "1×", "1.25×", "1.5×", "1.75×", "2×", "2.5×"}));
    speed->menu()->actions().at(3)->trigger();
    EXPECT_EQ(player.defaultRate(), 1.5);
    EXPECT_EQ(player.rate(), 1.5);
    EXPECT_EQ(speed->text(), "1.5×");
    play->click();
    EXPECT_EQ(player.rate(), 0);
    EXPECT_EQ(play->accessibleName(), "Play");

    // Another player replaces it.
    ReviewPlayer other(std::make_unique<ScriptedMediaPlayer>());
    view.setPlayer(&other);
    EXPECT_EQ(view.player(), &other);
    EXPECT_EQ(speed->text(), "1×");
}

// Counts the paints of the controls. The play button's icon, name and tool
// tip are set together, so a button not repainted was not renamed either.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(const QList<QWidget*>& watched) {
        for (QWidget* widget : watched) {
            widget->installEventFilter(this);
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints[watched];
        }
        return false;
    }
    void reset() { paints.clear(); }
    int paintsOf(QObject* widget) const { return paints.value(widget); }

    QHash<QObject*, int> paints;
};

// Delivers one tick of a running timer, as its expiry would.
void tick(QTimer* timer) {
    ASSERT_TRUE(timer->isActive());
    QTimerEvent event(timer->timerId());
    QCoreApplication::sendEvent(timer, &event);
    QCoreApplication::processEvents();
}

TEST(RecordingPlayerViewTest, NothingIsRedrawnWhileNothingChanges) {
    ReviewPlayer player(std::make_unique<ScriptedMediaPlayer>());
    auto* media = static_cast<ScriptedMediaPlayer*>(&player.media());
    auto timeline = std::make_shared<PlaybackTimeline>();
    timeline->duration = 95;
    media->replaceCurrentItem(timeline);
    media->play(5);

    RecordingPlayerView view(&player, false);
    view.resize(720, 200);
    view.show();
    QCoreApplication::processEvents();
    auto* play = view.findChild<QToolButton*>("playerPlayPause");
    auto* time = view.findChild<QLabel*>("playerTime");
    auto* ticker = view.findChild<QTimer*>("playerTicker");
    ASSERT_TRUE(play && time && ticker);
    EXPECT_EQ(time->text(), "0:05 / 1:35");
    PaintCounter counter({play, time});

    // Paused: no ticker runs, so nothing wakes the view up.
    EXPECT_FALSE(ticker->isActive());

    // Playing: the ticker runs; ticks while the playhead stays put change
    // nothing on screen.
    play->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(player.rate(), 1);
    EXPECT_EQ(play->accessibleName(), "Pause");
    counter.reset();
    for (int round = 0; round < 5; ++round) {
        tick(ticker);
    }
    EXPECT_EQ(counter.paintsOf(play), 0);
    EXPECT_EQ(counter.paintsOf(time), 0);
    // The playhead moves: the next tick redraws the time, not the button.
    media->play(6);
    tick(ticker);
    EXPECT_EQ(time->text(), "0:06 / 1:35");
    EXPECT_GE(counter.paintsOf(time), 1);
    EXPECT_EQ(counter.paintsOf(play), 0);

    // Paused again: the button changes, and the ticker stops.
    counter.reset();
    play->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(play->accessibleName(), "Play");
    EXPECT_GE(counter.paintsOf(play), 1);
    EXPECT_FALSE(ticker->isActive());

    // A seek that lands while paused shows its time, without the ticker.
    counter.reset();
    media->seek(42, {});
    media->completeSeek();
    QCoreApplication::processEvents();
    EXPECT_EQ(time->text(), "0:42 / 1:35");
    EXPECT_EQ(counter.paintsOf(play), 0);
    EXPECT_FALSE(ticker->isActive());
}

} // namespace
} // namespace mirvak::test
