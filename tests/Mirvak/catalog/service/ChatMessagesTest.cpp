/*
 * Checks how the service reads a meeting's chat sidecar, a file with one JSON message per line.
 * The tests write that file by hand, then compare the returned messages or the error. The meeting
 * is still recording throughout, so reading has to work before it is finished.
 */
#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/detection/ChatArtifacts.h"
#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class ChatMessagesTest : public test::LibraryFixture {
protected:
    void SetUp() override { folder = addMeeting("Chat", SessionState::recording); }
    ArchiveEntry entry() const { return ArchiveEntry(folder, meetingAt(folder)); }
    // Builds one sidecar line; the compact form has no line breaks, so the newline at the end is
    // the only separator.
    static std::string line(const std::string& meetingID, double offset, const std::string& text) {
        const auto message = ChatMessage::make(meetingID, offset, std::nullopt, text, text, MeetingProvider::zoom,
                                               ChatMessageSource::accessibility, false);
        return json::compact(message->toJSON()) + "\n";
    }

    CatalogService service{archive()};
    fs::path folder;
};

TEST_F(ChatMessagesTest, OnlyThisMeetingsLinesInOffsetOrderAlsoWhileRecording) {
    const std::string id = meetingAt(folder).id();
    const std::string other = "6F9619FF-8B86-4011-B42D-00C04FC964FF";
    // The offsets in the file are 8, 1, 3 and 3, then a line cut off in mid-object. The line at 1
    // belongs to another meeting and the cut one is skipped without an error. The two at 3 keep
    // their file order, so the sort must be stable.
    writeFile(folder / ChatArtifacts::filename,
              line(id, 8, "later") + line(other, 1, "not ours") + line(id, 3, "first at three") +
                  line(id, 3, "second at three") + R"({"text":"cut off)");
    std::vector<std::string> texts;
    for (const ChatMessage& message : service.chatMessages(entry()).get()) {
        texts.push_back(message.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"first at three", "second at three", "later"}));
}

TEST_F(ChatMessagesTest, NoSidecarIsNoMessages) {
    EXPECT_TRUE(service.chatMessages(entry()).get().empty());
    EXPECT_FALSE(fs::exists(folder / ChatArtifacts::filename));
}

TEST_F(ChatMessagesTest, AnotherMeetingAtTheFolderIsRefused) {
    // Only the copy in memory gets the new id; the manifest on disk keeps its own, and that
    // difference causes the refusal.
    nlohmann::json manifest = meetingAt(folder).toJSON();
    manifest["id"] = "6F9619FF-8B86-4011-B42D-00C04FC964FF";
    EXPECT_EQ(catalogMessage([&] { service.chatMessages(ArchiveEntry(folder, Meeting::fromJSON(manifest))).get(); }),
              "The meeting is no longer available at this location.");
}

TEST_F(ChatMessagesTest, ACancelledRequestStops) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(service.chatMessages(entry(), stop.get_token()).get(), CancellationError);
}

} // namespace
} // namespace mirvak
