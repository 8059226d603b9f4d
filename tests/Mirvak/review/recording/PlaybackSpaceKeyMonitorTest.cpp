// The space bar of a review window: the monitor on a real window of the
// test display (the player view draws with OpenGL), over the review's model
// with a scripted player.

#include "Mirvak/review/PlaybackSpaceKeyMonitor.h"
#include "Mirvak/review/RecordingPlayerView.h"
#include "Mirvak/review/ReviewPlaybackModel.h"
#include "tests/support/app/ScriptedMediaPlayer.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

struct SpaceCase {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    bool autoRepeat;
    const char* focus; // "none", "field", "button", "player"
    bool used;
};

TEST(PlaybackSpaceKeyMonitorTest, TheSpaceBarTogglesOnlyWhenNothingElseWantsIt) {
    auto scripted = std::make_unique<ScriptedMediaPlayer>();
    ScriptedMediaPlayer* player = scripted.get();
    auto model = std::make_unique<ReviewPlaybackModel>(std::move(scripted));
    const Meeting meeting{"Retro", 0, {Source{"app", "Meeting audio", "audio"}}};
    model->activate(ArchiveEntry("/m/retro", meeting), nullptr, PlaybackRequest::make(meeting.id(), "", 1),
                    std::nullopt, [](const ArchiveEntry&, const std::optional<std::string>&) {
                        auto timeline = std::make_shared<PlaybackTimeline>();
                        timeline->duration = 30;
                        std::promise<MediaPlayer::Item> ready;
                        ready.set_value(timeline);
                        return ready.get_future();
                    });
    ASSERT_TRUE(processEventsUntil([&] { return player->seekPending(); }));
    player->completeSeek();
    QCoreApplication::processEvents();

    QWidget window;
    window.setObjectName("main-7");
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    auto* button = new QPushButton("Export", &window);
    auto* view = new RecordingPlayerView(&model->player(), false, &window);
    auto* plain = new QWidget(&window);
    plain->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(field);
    layout->addWidget(button);
    layout->addWidget(view);
    layout->addWidget(plain);
    window.show();
    QApplication::setActiveWindow(&window);
    PlaybackSpaceKeyMonitor monitor;
    monitor.setWindowWidget(plain);
    monitor.setEnabled(true);
    monitor.install(model.get());

    // name, modifiers, auto-repeat, focus, used
    const SpaceCase cases[] = {
        {"plain", Qt::NoModifier, false, "none", true},
        {"caps lock and keypad flags are no modifiers", Qt::KeypadModifier | Qt::GroupSwitchModifier, false, "none",
         true},
        {"shift", Qt::ShiftModifier, false, "none", false},
        {"alt", Qt::AltModifier, false, "none", false},
        {"held down", Qt::NoModifier, true, "none", false},
        {"in a text field", Qt::NoModifier, false, "field", false},
        {"on a button", Qt::NoModifier, false, "button", false},
        {"in the player", Qt::NoModifier, false, "player", false},
    };
    for (const SpaceCase& row : cases) {
        SCOPED_TRACE(row.name);
        QWidget* focus = std::string(row.focus) == "field"    ? static_cast<QWidget*>(field)
                         : std::string(row.focus) == "button" ? static_cast<QWidget*>(button)
                         : std::string(row.focus) == "player" ? static_cast<QWidget*>(view)
                                                              : plain;
        focus->setFocus();
        QCoreApplication::processEvents();
        const bool wasPlaying = model->player().rate() != 0;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, row.modifiers, " ", row.autoRepeat);
        EXPECT_EQ(monitor.handleKeyPress(focus, press), row.used);
        EXPECT_EQ(model->player().rate() != 0, row.used ? !wasPlaying : wasPlaying);
    }
    // Another window's press, or a disabled monitor, is passed on.
    QWidget other;
    other.setObjectName("main-8");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_FALSE(monitor.handleKeyPress(&other, press));
    plain->setFocus();
    monitor.setEnabled(false);
    EXPECT_FALSE(monitor.handleKeyPress(plain, press));
}

} // namespace
} // namespace mirvak::test
