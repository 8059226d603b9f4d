// The review's chat panel: its texts and play offsets, its model's loads
// over a real library (switching meetings, reloading, cancelled and failed
// reads), and the view drawn offscreen as pictures kept as test artifacts.
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/detection-views/ChatMessageList.h"
#include "Mirvak/detection-views/ChatMessageRow.h"
#include "Mirvak/detection-views/ChatMessagesView.h"
#include "Mirvak/detection-views/ChatMessagesViewRules.h"
#include "Mirvak/detection/ChatReviewModel.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/ReviewSection.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/detection/ChatArtifacts.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// The fifth argument joins the text and the offset: "hello" at 4 gives "hello4.000000". It
// therefore differs between two messages unless both text and offset are the same.
ChatMessage message(const std::string& meetingID, double offset, std::optional<std::string> author,
                    const std::string& text, bool backfilled = false) {
    std::optional<ChatMessage> made = ChatMessage::make(meetingID, offset, author, text, text + std::to_string(offset),
                                                        MeetingProvider::zoom, ChatMessageSource::accessibility,
                                                        backfilled);
    EXPECT_TRUE(made);
    return *made;
}

// --- Texts and offsets ---------------------------------------------------------

TEST(ChatMessagesViewRulesTest, TimesPlayOffsetsAndAnnouncedTexts) {
    // offset, backfilled, author | time text, plays from, accessible name
    struct Case {
        const char* name;
        double offset;
        bool backfilled;
        std::optional<std::string> author;
        std::string time;
        double playsFrom;
        std::string announced;
    };
    // Playback starts two seconds before the message and stops at zero: 75 gives 73, while 1.5
    // would give -0.5 and so gives 0. The time text drops fractions, so 1.5 reads 0:01, and it
    // gains an hour part when needed: 3725 is 1 hour, 2 minutes and 5 seconds.
    const Case cases[] = {
        {"early message plays from the start", 1.5, false, "Ana", "0:01", 0, "Ana at 0:01: hello"},
        {"plays two seconds early", 75, false, "Ana", "1:15", 73, "Ana at 1:15: hello"},
        {"past an hour", 3725, false, "Ana", "1:02:05", 3723, "Ana at 1:02:05: hello"},
        {"backfilled is marked", 75, true, "Ana", "\u2264 1:15", 73, "Ana at \u2264 1:15: hello"},
        {"no author", 75, false, std::nullopt, "1:15", 73, "Unknown sender at 1:15: hello"},
        {"at zero", 0, false, "Ana", "0:00", 0, "Ana at 0:00: hello"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const ChatMessage chat = message("M", row.offset, row.author, "hello", row.backfilled);
        EXPECT_EQ(ChatMessagesViewRules::timeText(chat), row.time);
        EXPECT_DOUBLE_EQ(ChatMessagesViewRules::playOffset(chat.offset), row.playsFrom);
        EXPECT_EQ(ChatMessagesViewRules::accessibleName(chat), row.announced);
        // The help names the message's own time, mark included, not the earlier point where
        // playback starts: at 75 it says 1:15 although playing begins at 73.
        EXPECT_EQ(ChatMessagesViewRules::helpText(chat), "Play from " + row.time);
    }
    EXPECT_FALSE(ChatMessagesViewRules::showsBackfilledNote({message("M", 1, "A", "a")}));
    // One backfilled message among live ones is enough for the note.
    EXPECT_TRUE(ChatMessagesViewRules::showsBackfilledNote({message("M", 1, "A", "a"), message("M", 2, "B", "b", true)}));
}

// --- The model over a real library ---------------------------------------------

// Reads that wait until the test answers them, oldest first.
struct HeldReads {
    // One pending read. The stop token is kept so that a test can see whether a cancellation
    // reached the read.
    struct Read {
        std::promise<std::vector<ChatMessage>> answer;
        std::stop_token stop;
        std::string meetingID;
    };
    std::deque<std::shared_ptr<Read>> reads;

    // The returned function holds this object, so it must not be called after the HeldReads is
    // gone. Tests take a read straight after load() without running events, which means load() has
    // to call the reader before it returns.
    ChatReviewModel::Read reader() {
        return [this](const ArchiveEntry& entry, std::stop_token stop) {
            auto read = std::make_shared<Read>();
            read->stop = stop;
            read->meetingID = entry.id();
            reads.push_back(read);
            return read->answer.get_future();
        };
    }
    // Hands over the oldest read and forgets it. The read may be dropped once it is answered,
    // because the future keeps the answer; dropped unanswered, it would reach the model as a
    // broken promise.
    std::shared_ptr<Read> take() {
        EXPECT_FALSE(reads.empty());
        auto read = reads.front();
        reads.pop_front();
        return read;
    }
};

class ChatReviewModelTest : public testing::Test {
protected:
    fs::path addMeeting(const std::string& title) const {
        Meeting meeting(title, 100.0, {Source{"application_audio", "Application audio", "audio"}}, std::nullopt);
        return archive.create(meeting);
    }
    // Reads the meeting back from its folder, so the entry carries the id that is stored on disk.
    static ArchiveEntry entryAt(const fs::path& folder) { return ArchiveEntry(folder, Archive::read(folder)); }
    static std::vector<std::string> texts(const ChatReviewModel& model) {
        std::vector<std::string> shown;
        for (const ChatMessage& chat : model.messages()) {
            shown.push_back(chat.text);
        }
        return shown;
    }
    // Waits until the load's outcome was applied or dropped.
    static bool finished(std::future<bool>& load) {
        // A wait of zero seconds polls without blocking. Calling get() at once would block this
        // thread and keep it from running Qt events. Polling also leaves the result in place, so a
        // test can still call get() afterwards.
        return processEventsUntil([&] { return load.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    }

    // The order of these members matters: the archive lies inside the folder and the service is
    // built on the archive. Destruction runs backwards, so the folder goes last.
    TemporaryFolder folder;
    Archive archive{folder.path() / "Library"};
    CatalogService service{archive};
    ChatReviewModel model;
};

TEST_F(ChatReviewModelTest, ShowsThisMeetingsChatAndSwitchingMeetingsEmptiesAtOnce) {
    const fs::path a = addMeeting("A");
    const fs::path b = addMeeting("B");
    const ArchiveEntry entryA = entryAt(a);
    const ArchiveEntry entryB = entryAt(b);
    ChatArtifacts::append({message(entryA.id(), 4, "Ana", "hello"), message(entryA.id(), 9, "Bo", "hi Ana")}, a);
    ChatArtifacts::append({message(entryB.id(), 2, "Cy", "other meeting")}, b);
    // A line of another meeting inside A's sidecar stays hidden.
    {
        // Opened for appending, as a plain open would wipe the two messages already there. The
        // enclosing block closes the stream, so the line is on disk before the load starts.
        std::ofstream sidecar(a / ChatArtifacts::filename, std::ios::app);
        sidecar << json::compact(message(entryB.id(), 5, "Cy", "stray").toJSON()) << "\n";
    }

    std::future<bool> load = model.load(entryA, service);
    ASSERT_TRUE(finished(load));
    // True means that the outcome was applied to the model; a dropped load gives false.
    EXPECT_TRUE(load.get());
    EXPECT_EQ(texts(model), (std::vector<std::string>{"hello", "hi Ana"}));
    EXPECT_EQ(model.meetingID(), entryA.id());

    // B, held: A's rows go before B's chat has been read.
    HeldReads held;
    // The held reader stops the load between its start and its answer, the moment at which rows of
    // the previous meeting could still be on show.
    std::future<bool> switched = model.load(entryB, held.reader());
    EXPECT_TRUE(model.messages().empty());
    EXPECT_EQ(model.meetingID(), entryB.id());
    // Reads the second meeting's real chat through the service, waiting for it here, and passes it
    // on as the held answer.
    held.take()->answer.set_value(service.chatMessages(entryB).get());
    ASSERT_TRUE(finished(switched));
    EXPECT_EQ(texts(model), (std::vector<std::string>{"other meeting"}));
}

TEST_F(ChatReviewModelTest, AReloadKeepsTheRowsAndASuccessClearsAnEarlierProblem) {
    const ArchiveEntry entry = entryAt(addMeeting("A"));
    HeldReads held;
    std::future<bool> first = model.load(entry, held.reader());
    held.take()->answer.set_value({message(entry.id(), 4, "Ana", "hello")});
    ASSERT_TRUE(finished(first));

    // Same entry as before, so this counts as a reload and the rows stay until the outcome is
    // known.
    std::future<bool> failing = model.load(entry, held.reader());
    EXPECT_EQ(texts(model), std::vector<std::string>{"hello"}) << "kept while the same meeting loads";
    held.take()->answer.set_exception(std::make_exception_ptr(CatalogError::invalid("Disk on fire")));
    ASSERT_TRUE(finished(failing));
    // A failure, unlike a pending reload, does remove the rows; the problem takes their place as a
    // fixed prefix followed by the error's own text.
    EXPECT_TRUE(model.messages().empty());
    EXPECT_EQ(model.problem(), "Chat could not be read: Disk on fire");

    std::future<bool> again = model.load(entry, held.reader());
    EXPECT_EQ(model.problem(), "Chat could not be read: Disk on fire") << "kept while the same meeting loads";
    held.take()->answer.set_value({message(entry.id(), 4, "Ana", "hello"), message(entry.id(), 6, "Bo", "back")});
    ASSERT_TRUE(finished(again));
    EXPECT_EQ(texts(model), (std::vector<std::string>{"hello", "back"}));
    // The old problem stays up during the retry and goes when the retry succeeds, so messages and
    // problem are not left side by side.
    EXPECT_FALSE(model.problem());
}

TEST_F(ChatReviewModelTest, CancelledAndOvertakenLoadsLeaveNoTrace) {
    const ArchiveEntry entry = entryAt(addMeeting("A"));
    HeldReads held;
    std::future<bool> shown = model.load(entry, held.reader());
    held.take()->answer.set_value({message(entry.id(), 4, "Ana", "hello")});
    ASSERT_TRUE(finished(shown));

    // The read throws its cancellation: nothing changes, no problem.
    std::future<bool> cancelled = model.load(entry, held.reader());
    // A cancellation arrives as an exception too, but it must not be treated like the failed read
    // of the previous test, which cleared the rows and set a problem.
    held.take()->answer.set_exception(std::make_exception_ptr(CancellationError()));
    ASSERT_TRUE(finished(cancelled));
    EXPECT_FALSE(cancelled.get());
    EXPECT_EQ(texts(model), std::vector<std::string>{"hello"});
    EXPECT_FALSE(model.problem());

    // The task is cancelled while its read goes on: the answer is dropped.
    std::stop_source stop;
    std::future<bool> stopped = model.load(entry, held.reader(), stop.get_token());
    auto read = held.take();
    // The stop comes before the answer, so the load is already cancelled when its read ends.
    stop.request_stop();
    EXPECT_TRUE(read->stop.stop_requested()) << "the read hears of it";
    // Answering with an error makes a wrongly applied outcome visible: "too late" would turn up as
    // the problem.
    read->answer.set_exception(std::make_exception_ptr(CatalogError::invalid("too late")));
    ASSERT_TRUE(finished(stopped));
    EXPECT_FALSE(stopped.get());
    EXPECT_FALSE(model.problem());

    // A load overtaken by a newer one: only the newer one's answer shows,
    // whichever arrives first.
    std::future<bool> older = model.load(entry, held.reader());
    // Both loads are for the same meeting, so the meeting id alone cannot tell a stale answer from
    // a current one.
    std::future<bool> newer = model.load(entry, held.reader());
    auto olderRead = held.take();
    // The older read was taken first, so this take() gives the newer one. It is answered and
    // applied while the older is still open.
    held.take()->answer.set_value({message(entry.id(), 8, "Bo", "newest")});
    ASSERT_TRUE(finished(newer));
    // The stale answer comes last and is a valid one. Were it applied, "stale" would replace
    // "newest"; instead its load gives false.
    olderRead->answer.set_value({message(entry.id(), 1, "Old", "stale")});
    ASSERT_TRUE(finished(older));
    EXPECT_FALSE(older.get());
    EXPECT_EQ(texts(model), std::vector<std::string>{"newest"});
}

TEST_F(ChatReviewModelTest, RefusedReadsBecomeTheProblem) {
    // name | how the meeting is spoiled | the reason after the prefix
    struct Case {
        const char* name;
        // Receives the folder of a new, intact meeting and returns the entry to load, after
        // changing either the entry or the files.
        std::function<ArchiveEntry(const fs::path&)> spoil;
        std::string reason;
    };
    const Case cases[] = {
        {"the folder holds another meeting",
         [](const fs::path& meeting) {
             // The new id exists just in the entry built in memory; the folder's own manifest is
             // not rewritten. The service must therefore notice that entry and folder disagree.
             Meeting other = Archive::read(meeting);
             nlohmann::json manifest = other.toJSON();
             manifest["id"] = "6F9619FF-8B86-4011-B42D-00C04FC964FF";
             return ArchiveEntry(meeting, Meeting::fromJSON(manifest));
         },
         "The meeting is no longer available at this location."},
        {"a damaged sidecar",
         [](const fs::path& meeting) {
             // The text is a number here instead of a string. The stream is a temporary, closed at
             // the end of this statement, so the line is written before the entry is loaded.
             std::ofstream(meeting / ChatArtifacts::filename) << "{\"text\": 3}\n";
             return entryAt(meeting);
         },
         ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A new model for each row, so that a problem left by one case cannot pass for the result
        // of the next.
        ChatReviewModel fresh;
        const ArchiveEntry entry = row.spoil(addMeeting(row.name));
        std::future<bool> load = fresh.load(entry, service);
        ASSERT_TRUE(finished(load));
        EXPECT_TRUE(fresh.messages().empty());
        ASSERT_TRUE(fresh.problem());
        // rfind with position 0 can match at the very start alone, so this is a test for the
        // prefix.
        EXPECT_EQ(fresh.problem()->rfind("Chat could not be read: ", 0), 0u) << *fresh.problem();
        EXPECT_GT(fresh.problem()->size(), std::string("Chat could not be read: ").size());
        // The full sentence is compared where the row names a reason. The prefix and length checks
        // above cover a row that does not.
        if (!row.reason.empty()) {
            EXPECT_EQ(*fresh.problem(), "Chat could not be read: " + row.reason);
        }
        EXPECT_TRUE(fresh.hasContent()) << "a problem alone places the section";
    }

    // No sidecar: nothing to show, no problem.
    std::future<bool> none = model.load(entryAt(addMeeting("quiet")), service);
    ASSERT_TRUE(finished(none));
    EXPECT_FALSE(model.hasContent());
}

// --- The view ------------------------------------------------------------------

class ChatMessagesViewTest : public testing::Test {
protected:
    // Fills the model through a held read and returns after the load has finished, which keeps the
    // local reader alive for as long as it is needed. With a failure given, the messages are
    // ignored.
    void show(const std::vector<ChatMessage>& messages, std::optional<std::string> failure = std::nullopt) {
        HeldReads held;
        ArchiveEntry entry = ArchiveEntry(folder.path(), Meeting("Review", 100.0, {}, std::nullopt));
        std::future<bool> load = model.load(entry, held.reader());
        auto read = held.take();
        if (failure) {
            read->answer.set_exception(std::make_exception_ptr(CatalogError::invalid(*failure)));
        } else {
            read->answer.set_value(messages);
        }
        ASSERT_TRUE(processEventsUntil([&] { return load.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    }
    void savePicture(const std::string& name) {
        const int width = 560;
        // heightForWidth() is not positive for a widget whose height does not depend on its width;
        // the size hint is used then.
        view.resize(width, view.heightForWidth(width) > 0 ? view.heightForWidth(width) : view.sizeHint().height());
        // Showing the view matters beyond the picture: isVisible() is false for a child of a
        // window that was not shown, so tests call this before they check visibility.
        view.show();
        // Several rounds, because handling one layout event can post further ones.
        for (int round = 0; round < 3; ++round) {
            QApplication::processEvents();
        }
        view.grab().save(QString::fromStdString(testArtifact(name).string()));
    }
    // The flag reaches the first two messages; the last two stay live in either case. A backfilled
    // conversation is thus a mixed one, with row 2 as the unmarked example without an author and
    // row 3 as the one long enough to wrap.
    std::vector<ChatMessage> conversation(bool backfilled) const {
        return {message(id, 1.5, "Ana", "Morning! Can everyone see the slides?", backfilled),
                message(id, 75, "Bo", "Yes, all good here.", backfilled),
                message(id, 140, std::nullopt, "Dialled in from the lobby phone."),
                message(id, 3725, "Ana",
                        "Summary for the notes: the launch moves to the second week of May, marketing owns the "
                        "announcement draft, and we meet again on Thursday to sign off the budget.")};
    }

    TemporaryFolder folder;
    const std::string id = "M";
    ChatReviewModel model;
    std::vector<double> played;
    // Declared last, since it refers to the model and its callback to the list of offsets. It is
    // built after both and destroyed before them.
    ChatMessagesView view{Theme{}, model, [this](double offset) { played.push_back(offset); }};
};

TEST_F(ChatMessagesViewTest, RowsSayWhatTheyPlayAndPlayFromJustBefore) {
    show(conversation(false));
    savePicture("chat-panel.png");
    EXPECT_EQ(view.section()->heading()->text(), "Chat");
    EXPECT_FALSE(view.backfilledNote()->isVisible());
    EXPECT_FALSE(view.problemLabel()->isVisible());
    ChatMessageRow* second = view.list()->row(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->accessibleName(), "Bo at 1:15: Yes, all good here.");
    EXPECT_EQ(second->accessibleDescription(), "Plays the recording from this message");
    EXPECT_EQ(second->toolTip(), "Play from 1:15");
    ASSERT_TRUE(view.list()->row(2));
    EXPECT_EQ(view.list()->row(2)->accessibleName(), "Unknown sender at 2:20: Dialled in from the lobby phone.");
    // Clicked out of order to show that each row plays its own offset: 75 - 2 gives 73, then 1.5 -
    // 2 is held at 0.
    second->click();
    view.list()->row(0)->click();
    EXPECT_EQ(played, (std::vector<double>{73, 0}));
    // The long message wraps: its row is taller than a one-line one.
    EXPECT_GT(view.list()->row(3)->height(), view.list()->row(1)->height() * 3 / 2);
}

TEST_F(ChatMessagesViewTest, BackfilledMessagesAreMarkedAndExplained) {
    show(conversation(true));
    savePicture("chat-panel-backfilled.png");
    EXPECT_TRUE(view.backfilledNote()->isVisible());
    EXPECT_EQ(view.backfilledNote()->text().toStdString(),
              "Messages marked \u2264 were already in the chat when Mirvak started reading it, so they were sent "
              "at or before that time.");
    ASSERT_TRUE(view.list()->row(0));
    // The tooltip keeps the mark of the time text, while row 2 of the same conversation goes
    // without.
    EXPECT_EQ(view.list()->row(0)->toolTip().toStdString(), "Play from \u2264 0:01");
    EXPECT_EQ(view.list()->row(2)->toolTip().toStdString(), "Play from 2:20") << "a live message is not marked";
}

TEST_F(ChatMessagesViewTest, AProblemShowsInsteadOfRows) {
    show({}, "The meeting is no longer available at this location.");
    savePicture("chat-panel-problem.png");
    EXPECT_TRUE(view.problemLabel()->isVisible());
    EXPECT_EQ(view.problemLabel()->text(),
              "Chat could not be read: The meeting is no longer available at this location.");
    // The row list and the note must be hidden, not just empty, so that the problem stands alone.
    EXPECT_FALSE(view.list()->isVisible());
    EXPECT_FALSE(view.backfilledNote()->isVisible());
}

TEST_F(ChatMessagesViewTest, ALongChatBuildsOnlyTheRowsItShows) {
    std::vector<ChatMessage> many;
    for (int index = 0; index < 5000; ++index) {
        // Messages lie three seconds apart. The last, index 4999, is at 14997 seconds, or 4:09:57,
        // and 4999 % 7 is 1, which gives the sender and time expected below.
        many.push_back(message(id, index * 3.0, "Speaker " + std::to_string(index % 7), "Line " + std::to_string(index)));
    }
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(600, 700);
    // A second view over the fixture's model, placed in a scroll area because which rows get built
    // depends on the visible part. The area takes ownership of it and, being local, is gone before
    // the model.
    auto* host = new ChatMessagesView(Theme{}, model, [](double) {});
    area.setWidget(host);
    show(many);
    area.show();
    // The first row is awaited with events running, since rows need not exist as soon as the model
    // has its messages.
    ASSERT_TRUE(processEventsUntil([&] { return host->list()->row(0) != nullptr; }));
    EXPECT_LT(host->list()->builtRows(), std::size_t{200}) << "rows far below the view wait";
    EXPECT_FALSE(host->list()->row(4999));

    // Scrolled to the end, the last rows are made where they lie.
    QScrollBar* scroll = area.verticalScrollBar();
    // Waits until the scroll range equals the content height less the viewport. Before the layout
    // has settled the maximum may be too small, and scrolling to it would stop short of the last
    // row.
    ASSERT_TRUE(processEventsUntil([&] { return scroll->maximum() > 0 && scroll->maximum() == host->height() - area.viewport()->height(); }));
    scroll->setValue(scroll->maximum());
    ASSERT_TRUE(processEventsUntil([&] { return host->list()->row(4999) != nullptr; }));
    ChatMessageRow* last = host->list()->row(4999);
    EXPECT_EQ(last->accessibleName(), "Speaker 1 at 4:09:57: Line 4999");
    // A row built late must lie where the list has reckoned its place, although thousands of rows
    // above it were not built.
    EXPECT_EQ(last->geometry(), host->list()->rowGeometry(4999));
    EXPECT_TRUE(last->visibleRegion().boundingRect().isValid()) << "the row lies inside the scrolled view";
    // Jumping to the end may add the rows around it, but not those passed on the way; building
    // them all would give 5000.
    EXPECT_LT(host->list()->builtRows(), std::size_t{400});
}

} // namespace
} // namespace mirvak::test
