// The review's "Chat" section in the real main window on the test X
// server: a meeting recorded by the application's own capture worker and
// carried on to two minutes, with a chat sidecar beside it (one message
// already in the chat when reading began, two sent during the call).
// Opening the meeting shows the section; clicking a message plays the
// recording from two seconds before it; its "Copy Message" puts the text
// alone on the clipboard, as another program reads it. Each state is kept
// as a screenshot.
#include "Mirvak/detection-views/ChatMessageList.h"
#include "Mirvak/detection-views/ChatMessagesView.h"
#include "Mirvak/review/ReviewPlaybackPort.h"
#include "Mirvak/review/ReviewView.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/detection/ChatArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/Mirvak/shell/review-window/RecordedMeetingWindow.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/CapturedMeeting.h"

#include <QLabel>
#include <QMenu>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <cmath>
#include <future>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

class ChatWindowTest : public RecordedMeetingWindow {
protected:
    void SetUp() override {
        fs::create_directories(library);
        folder = recordMeeting(library);
        ASSERT_FALSE(HasFatalFailure());
        carryOn(folder, 120);
        ASSERT_FALSE(HasFatalFailure());
        const std::string id = Archive::read(folder).id();
        const auto said = [&](double offset, const std::string& author, const std::string& text, bool backfilled) {
            return *ChatMessage::make(id, offset, author, text, author + text, MeetingProvider::zoom,
                                      ChatMessageSource::accessibility, backfilled);
        };
        ChatArtifacts::append({said(3, "Bo", "Joining from the train, audio only", true),
                               said(40, "Cy", "Slides are in the shared folder", false),
                               said(75, "Ana", "hello", false)},
                              folder);
        launch();
    }

    bool playsAt(double seconds) {
        return serveUntil([&] {
            const std::optional<double> time = review()->playback().currentTime();
            return time && std::abs(*time - seconds) <= 1.0;
        });
    }
};

TEST_F(ChatWindowTest, OpeningAMeetingShowsItsChatAndAMessagePlaysAndCopies) {
    store->openReview(store->entries().front());
    ASSERT_TRUE(serveUntil([&] { return review() && review()->playbackReady(); }));
    ReviewView* shown = review();
    ASSERT_TRUE(serveUntil([&] {
        QWidget* chat = shown->row(ReviewColumnRow::chat);
        return chat && chat->isVisible();
    })) << "the chat section is placed once its messages are read";
    auto* panel = qobject_cast<ChatMessagesView*>(shown->row(ReviewColumnRow::chat));
    ASSERT_TRUE(panel);
    shown->column()->ensureWidgetVisible(panel);
    ASSERT_TRUE(serveUntil([&] { return shownByAccessibleName("Ana at 1:15: hello") != nullptr; }));
    QWidget* row = shownByAccessibleName("Ana at 1:15: hello");
    EXPECT_EQ(row->toolTip(), "Play from 1:15");
    EXPECT_EQ(row->accessibleDescription(), "Plays the recording from this message");
    EXPECT_TRUE(panel->backfilledNote()->isVisible()) << "Bo's message was already in the chat";
    screenshot("chat-window-shown.png");

    // A click plays from two seconds before the message.
    ASSERT_TRUE(clickOn(row));
    ASSERT_TRUE(playsAt(73)) << shown->playback().currentTime().value_or(-1);
    screenshot("chat-window-playing.png");

    // The earliest message plays from the start.
    ASSERT_TRUE(clickByAccessibleName(QString::fromUtf8("Bo at \u2264 0:03: Joining from the train, audio only")));
    ASSERT_TRUE(playsAt(1)) << shown->playback().currentTime().value_or(-1);

    // The context menu copies the text alone.
    ASSERT_TRUE(clickAt(row, row->rect().center(), 3));
    QMenu* menu = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible() && !menu->actions().isEmpty();
    }));
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* copy = menu->actions().front();
    EXPECT_EQ(copy->text(), "Copy Message");
    screenshot("chat-window-menu.png");
    ASSERT_TRUE(clickOnAction(menu, copy));
    ASSERT_TRUE(serveUntil([] { return QApplication::activePopupWidget() == nullptr; }));

    // Another program reads the clipboard while this one serves it.
    auto read = std::async(std::launch::async, [] {
        ChildProcess::Options options;
        options.executable = "xclip";
        options.arguments = {"-o", "-selection", "clipboard"};
        return ChildProcess::run(options).standardOutput;
    });
    ASSERT_TRUE(serveUntil([&] { return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(read.get(), "hello");
}

} // namespace
} // namespace mirvak::test
