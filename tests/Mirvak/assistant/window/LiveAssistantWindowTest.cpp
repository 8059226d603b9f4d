#include "Mirvak/assistant/LiveAssistantWindow.h"

#include "Mirvak/assistant/LiveAssistantPanel.h"
#include "Mirvak/assistant/LiveAssistantSession.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScreen>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

std::string run(const std::string& program, std::vector<std::string> arguments) {
    ChildProcess::Options options;
    options.executable = program;
    options.arguments = std::move(arguments);
    const auto result = ChildProcess::run(options);
    return result.status.succeeded() ? result.standardOutput : std::string();
}

std::string windowId(const QWidget& window) {
    return std::to_string(window.winId());
}

int xwininfoValue(const std::string& info, const char* label) {
    const QRegularExpression pattern(QString("%1:\\s+(-?\\d+)").arg(label));
    const auto match = pattern.match(QString::fromStdString(info));
    return match.hasMatch() ? match.captured(1).toInt() : -100000;
}

TEST(LiveAssistantWindow, ShortcutDecisions) {
    using Action = LiveAssistantWindow::ShortcutAction;
    // recording, visible, active, action
    const std::vector<std::tuple<bool, bool, bool, Action>> cases = {
        {false, false, false, Action::none},
        {false, true, true, Action::none},
        {true, true, true, Action::hide},
        {true, true, false, Action::show},
        {true, false, false, Action::show},
    };
    for (const auto& [recording, visible, active, action] : cases) {
        EXPECT_EQ(LiveAssistantWindow::shortcutAction(recording, visible, active), action);
    }
    EXPECT_EQ(LiveAssistantWindow::placement(QRect(0, 30, 1280, 690), QSize(440, 560)), QPoint(816, 150));
}

TEST(LiveAssistantWindow, FloatsAtTheTopRightOnEveryWorkspace) {
    LiveAssistantSession session;
    LiveAssistantWindow window(session);
    EXPECT_EQ(window.size(), QSize(440, 560));
    EXPECT_EQ(window.minimumSize(), QSize(360, 320));
    window.present();
    ASSERT_TRUE(test::processEventsUntil([&] { return window.isVisible() && window.isActiveWindow(); }));

    // Where the window manager put it: the client area lies inside the
    // frame, whose right edge is 24 px and top edge 120 px inside the
    // available area (the frame's border and title bar lie between). The
    // frame's border is not known before the first showing, so the first
    // placement may reach that border's width further right.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    std::string info;
    ASSERT_TRUE(test::processEventsUntil([&] {
        info = run("xwininfo", {"-id", windowId(window)});
        return xwininfoValue(info, "Absolute upper-left Y") >= available.y() + 120;
    }));
    const int right = xwininfoValue(info, "Absolute upper-left X") + xwininfoValue(info, "Width");
    EXPECT_LE(right, available.right() + 1 - 24 + 2);
    EXPECT_GE(right, available.right() + 1 - 24 - 12);
    EXPECT_LE(xwininfoValue(info, "Absolute upper-left Y"), available.y() + 120 + 40);

    // Above other windows and on every workspace (desktop 0xFFFFFFFF), as
    // the window manager reports it.
    std::string properties;
    ASSERT_TRUE(test::processEventsUntil([&] {
        properties = run("xprop", {"-id", windowId(window), "_NET_WM_STATE", "_NET_WM_DESKTOP"});
        return properties.find("_NET_WM_DESKTOP(CARDINAL) = 4294967295") != std::string::npos;
    })) << properties;
    EXPECT_NE(properties.find("_NET_WM_STATE_ABOVE"), std::string::npos) << properties;

    // The shortcut: nothing while not recording, hide while shown and
    // active, show again.
    window.toggle(false);
    EXPECT_TRUE(window.isVisible());
    window.toggle(true);
    EXPECT_FALSE(window.isVisible());
    window.toggle(false);
    EXPECT_FALSE(window.isVisible());
    window.toggle(true);
    EXPECT_TRUE(window.isVisible());
    // Closing only hides.
    window.close();
    EXPECT_FALSE(window.isVisible());
    window.present();
    EXPECT_TRUE(window.isVisible());
}

} // namespace
} // namespace mirvak
