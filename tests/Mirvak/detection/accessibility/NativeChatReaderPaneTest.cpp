// The native chat reader against a meeting application's real window on a
// private accessibility bus: the chat pane found and unwrapped, the last
// rows of a long chat read, rows without text left out, and lines typed
// into the chat during a recording stored in the meeting's sidecar.
#include "Mirvak/detection/AtspiDesktop.h"
#include "Mirvak/detection/NativeChatReader.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/detection/ChatArtifacts.h"
#include "tests/support/app/AccessibilityBusFixture.h"

#include <gtest/gtest.h>

#include <future>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using Rows = std::optional<std::vector<NativeChatRow>>;

class NativeChatReaderPaneTest : public test::AccessibilityBusFixture {
protected:
    std::shared_ptr<NativeChatReader> makeReader(std::chrono::milliseconds interval = std::chrono::hours(1)) {
        NativeChatReader::Options options;
        options.thread = thread;
        options.desktop = desktop;
        options.trusted = [] { return true; };
        options.interval = interval;
        return NativeChatReader::make({}, {}, options);
    }

    // The rows the reader's search finds in the process's windows, read on
    // the thread; with `frozen`, its time limits never end the reading.
    Rows rows(std::int32_t processID, bool frozen = false) {
        std::promise<Rows> promise;
        std::future<Rows> answer = promise.get_future();
        thread->post([&] {
            if (!frozen) {
                promise.set_value(reader->chatRows(processID));
                return;
            }
            for (const auto& application : desktop->applications()) {
                if (application.processID != processID) {
                    continue;
                }
                const auto windows = application.element->attribute("AXWindows");
                if (windows.value && std::holds_alternative<std::vector<AccessibilityElementRef>>(*windows.value)) {
                    promise.set_value(NativeChatReader::chatRows(
                        std::get<std::vector<AccessibilityElementRef>>(*windows.value), [] { return 0.0; }));
                    return;
                }
            }
            promise.set_value(std::nullopt);
        });
        return answer.get();
    }

    static std::vector<std::vector<std::string>> texts(const Rows& read) {
        std::vector<std::vector<std::string>> result;
        for (const NativeChatRow& row : read.value_or(std::vector<NativeChatRow>())) {
            result.push_back(row.texts);
        }
        return result;
    }

    std::shared_ptr<AccessibilityThread> thread = AccessibilityThread::shared();
    std::shared_ptr<AtspiDesktop> desktop = std::make_shared<AtspiDesktop>(thread);
    std::shared_ptr<NativeChatReader> reader = makeReader();
};

TEST_F(NativeChatReaderPaneTest, ThePaneIsUnwrappedToItsRowsAndEmptyRowsAreLeftOut) {
    auto window = openMeetingWindow();
    const std::int32_t pid = window->processID();
    // A section named "Chat" holding one panel holding the list.
    ASSERT_TRUE(window->send("chat-pane 1"));
    ASSERT_TRUE(window->send("say Rita|Good morning"));
    ASSERT_TRUE(window->send("blank"));
    ASSERT_TRUE(window->send("say Sam|Can everyone hear me?"));
    const std::vector<std::vector<std::string>> expected{{"Rita", "Good morning"}, {"Sam", "Can everyone hear me?"}};
    Rows read;
    ASSERT_TRUE(eventually([&] {
        read = rows(pid);
        return texts(read) == expected;
    })) << ::testing::PrintToString(texts(read));
}

TEST_F(NativeChatReaderPaneTest, FourSingleWrappersAreUnwrappedThreeTimesOnly) {
    auto window = openMeetingWindow();
    const std::int32_t pid = window->processID();
    // Three panels and the list, each the only child of the one above.
    ASSERT_TRUE(window->send("chat-pane 3"));
    ASSERT_TRUE(window->send("say Rita|one"));
    ASSERT_TRUE(window->send("say Sam|two"));
    Rows read;
    // The list itself is read as one row holding every row's texts.
    ASSERT_TRUE(eventually([&] {
        read = rows(pid);
        return texts(read) == std::vector<std::vector<std::string>>{{"Rita", "one", "Sam", "two"}};
    })) << ::testing::PrintToString(texts(read));
}

TEST_F(NativeChatReaderPaneTest, OfAThousandRowsTheLast300AreRead) {
    auto window = openMeetingWindow();
    const std::int32_t pid = window->processID();
    ASSERT_TRUE(window->send("chat-pane 1"));
    ASSERT_TRUE(window->send("rows 1000"));
    // Read without the reader's time limits until the bus lists the rows
    // (the first readings may come before the list's children are there).
    // One reading of a thousand children takes 10-25 s on a loaded machine,
    // so the bound is far above that: which rows are read does not depend
    // on how long the reading takes, and the bound only stops a hang.
    Rows read;
    ASSERT_TRUE(eventually(
        [&] {
            read = rows(pid, true);
            return read && read->size() == 300;
        },
        std::chrono::minutes(5)))
        << (read ? read->size() : 0);
    EXPECT_EQ(read->front().texts, (std::vector<std::string>{"Sam", "message 701"}));
    EXPECT_EQ(read->back().texts, (std::vector<std::string>{"Sam", "message 1000"}));

    // Within the reader's own time limits: what the time allows is read
    // from the same first row on. Listing a thousand children over the bus
    // may take the whole budget, and on a loaded machine the budget may end
    // before the pane is even found, so nothing read is an answer too.
    read = rows(pid);
    if (read) {
        EXPECT_LE(read->size(), 300u);
        if (!read->empty()) {
            EXPECT_EQ(read->front().texts.back(), "message 701");
        }
    }
}

TEST_F(NativeChatReaderPaneTest, LinesTypedDuringTheRecordingEndInTheSidecarAfterTheBackfilledOnes) {
    test::TemporaryFolder library;
    Meeting meeting("Zoom Meeting", 0, {{"microphone", "Microphone", "microphone"}}, "microphone");
    meeting.state = SessionState::recording;
    const fs::path folder = Archive(library.path()).create(meeting);

    auto window = openMeetingWindow();
    ASSERT_TRUE(window->send("chat-pane 1"));
    ASSERT_TRUE(window->send("say Rita|Good morning"));
    reader = makeReader(std::chrono::milliseconds(200));
    reader->start(NativeChatReader::Target{window->processID(), MeetingProvider::zoom, folder, meeting.id(), 0, "E"});
    const auto storedTexts = [&] {
        std::map<std::string, bool> backfilled;
        for (const ChatMessage& message : ChatArtifacts::load(folder)) {
            EXPECT_EQ(message.source, ChatMessageSource::accessibility);
            backfilled[message.text] = message.backfilled;
        }
        return backfilled;
    };
    ASSERT_TRUE(eventually([&] { return storedTexts().size() == 1; }));
    ASSERT_TRUE(window->send("say Sam|Shall we start?"));
    ASSERT_TRUE(eventually([&] { return storedTexts().size() == 2; })) << storedTexts().size();
    EXPECT_EQ(storedTexts(), (std::map<std::string, bool>{{"Good morning", true}, {"Shall we start?", false}}));
    reader->stop();
    reader->flush();
}

} // namespace
} // namespace mirvak
