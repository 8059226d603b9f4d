/*
 * Drives LiveInsightsSession with a recorder, clock, background queue and language model that the
 * test controls. A test changes recorder or now, calls start, tick, sync or refresh, and the
 * session puts its background work into pending. That work stays there until settle, runOldest or
 * runNewest runs it and then processes Qt events, which is how a result gets back to the session.
 * This is why isRefreshing can be checked between a request and its result. Tests that load the
 * document from disk call saved first, because the writes finish separately.
 */
#include "Mirvak/assistant/LiveInsightsSession.h"

#include "MirvakCore/llm/LiveInsightsArtifacts.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/Mirvak/assistant/session/ScriptedLiveInsightsModel.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// A row lasts 4 seconds, so a start of 10 gives an end of 14. The source matters to the follow-up
// tests: a cue from "microphone" is listed with "(Me)", one from "application_audio" without it.
LiveTranscriptUpdate row(std::string id, double start, std::string text, std::string source = "microphone") {
    return LiveTranscriptUpdate{std::move(id), std::move(source), start, start + 4, std::move(text)};
}

// The text is a run of one-byte letters, so count is the exact number of bytes the pacing rules
// see, and it holds no sentence that could be listed as a follow-up.
LiveTranscriptUpdate bytes(std::string id, double start, std::size_t count) {
    return row(std::move(id), start, std::string(count, 'a'));
}

// The recorder as the session sees it, the model script, the injected
// clock and the background work, which runs only when the test says so.
class LiveInsightsSessionTest : public ::testing::Test {
protected:
    // The session reads these fields through callbacks at the time it asks, so a test changes the
    // recorder's state by plain assignment between two calls. An empty meeting stands for a
    // recording that is not listed yet.
    struct Recorder {
        std::optional<LiveInsightsRecorder::Meeting> meeting;
        bool recording = true;
        bool paused = false;
        bool setupTest = false;
        std::vector<LiveTranscriptUpdate> rows;
    };

    // Both folders exist from the start, and meeting A is the one a new session attaches to unless
    // the test replaces it.
    void SetUp() override {
        folderA = folder.path() / "A";
        folderB = folder.path() / "B";
        fs::create_directories(folderA);
        fs::create_directories(folderB);
        recorder.meeting = LiveInsightsRecorder::Meeting{"A", folderA};
    }

    // The callbacks capture the fixture, not copies of its fields, so the session must not outlive
    // the test body. The clock works the same way: adding 20 to now makes the session see 20
    // seconds go by. A null defaults pointer is what most tests pass.
    std::unique_ptr<LiveInsightsSession> makeSession(const UserDefaults* defaults = nullptr) {
        LiveInsightsRecorder view;
        view.activeMeeting = [this] { return recorder.meeting; };
        view.isRecording = [this] { return recorder.recording; };
        view.isPaused = [this] { return recorder.paused; };
        view.isSetupTest = [this] { return recorder.setupTest; };
        view.rows = [this] { return recorder.rows; };
        view.languageCode = [] { return std::string("en"); };
        auto session = std::make_unique<LiveInsightsSession>(
            std::move(view), defaults, [this] { return now; },
            [this](std::function<void()> work) { pending.push_back(std::move(work)); }, false);
        return session;
    }

    // The lambda holds its own shared pointer to the same scripted model, so drafts and verdicts
    // scripted after this call still reach the session. Tests that leave this out get the
    // action-item cues and the engine's unavailable message instead.
    void useModel(LiveInsightsSession& session) {
        session.resolveModel = [model = model] { return LiveInsightsEngine::Resolution::available(model); };
    }

    // Runs the background work queued so far (and what it queues), then
    // delivers the results queued to the GUI thread.
    void settle() {
        while (!pending.empty()) {
            // The work is moved out and popped before it runs, because running it can append more
            // work to the same queue.
            auto work = std::move(pending.front());
            pending.pop_front();
            work();
            // Events are processed after each piece of work, since handling one result may queue
            // the next piece. Processing them only at the end would let the loop stop while
            // follow-on work was still to come.
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }

    // Together with runNewest this lets a test deliver results out of order. Both need a non-empty
    // queue, because front and back on an empty deque are undefined; the test that uses them
    // checks the queue size first.
    void runOldest() {
        auto work = std::move(pending.front());
        pending.pop_front();
        work();
        QCoreApplication::processEvents();
    }
    void runNewest() {
        auto work = std::move(pending.back());
        pending.pop_back();
        work();
        QCoreApplication::processEvents();
    }

    // Attaches and loads the meeting's document.
    std::unique_ptr<LiveInsightsSession> attached(const UserDefaults* defaults = nullptr) {
        // start(true) turns on the loop as well as attaching the meeting, and the document is
        // there only after the queued load has run. The check is an EXPECT because ASSERT macros
        // cannot be used in a function that returns a value.
        auto session = makeSession(defaults);
        session->start(true);
        settle();
        EXPECT_TRUE(session->document());
        return session;
    }

    // Waits for the saves to reach the disk and their results to arrive.
    void saved(LiveInsightsSession& session) {
        // Waiting covers the writes themselves; the events processed afterwards deliver their
        // outcome to the session, for instance to storageProblem.
        session.finish().wait();
        QCoreApplication::processEvents();
    }

    test::TemporaryFolder folder;
    fs::path folderA;
    fs::path folderB;
    Recorder recorder;
    double now = 1000;
    std::deque<std::function<void()>> pending;
    std::shared_ptr<test::ScriptedLiveInsightsModel> model = std::make_shared<test::ScriptedLiveInsightsModel>();
};

TEST_F(LiveInsightsSessionTest, PacingTickByTick) {
    // Columns: name, bytes of a first refresh at t=1000 (0 for none), new
    // bytes of a later tick, seconds after the first refresh, refreshes.
    struct Case {
        const char* name;
        std::size_t firstBytes;
        std::size_t newBytes;
        double after;
        bool refreshes;
    };
    // The rows bracket each limit from both sides. After a first refresh, 279 new bytes at 30 s
    // are too few and 280 are enough, while at 60 s a single byte will do. At 19 s even 10,000
    // bytes must wait, and with no new bytes no amount of time leads to a refresh.
    const std::vector<Case> cases{
        {"first refresh waits for 280 bytes", 0, 279, 0, false},
        {"first refresh at 280 bytes", 0, 280, 0, true},
        {"279 bytes after 30 s", 280, 279, 30, false},
        {"280 bytes after 30 s", 280, 280, 30, true},
        {"1 byte after 60 s", 280, 1, 60, true},
        {"10,000 bytes after 19 s", 280, 10'000, 19, false},
        {"nothing new after an hour", 280, 0, 3600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows and clock are reset before the session is made, so the start does not see the
        // previous case's text or time.
        recorder.rows.clear();
        now = 1000;
        auto session = attached();
        // A case with an earlier refresh runs it to its end here. Its 280 bytes at t=1000 become
        // the text and time that the later tick is measured against.
        if (c.firstBytes > 0) {
            recorder.rows.push_back(bytes("first", 0, c.firstBytes));
            session->tick();
            ASSERT_TRUE(session->isRefreshing());
            settle();
            ASSERT_FALSE(session->isRefreshing());
        }
        if (c.newBytes > 0) {
            recorder.rows.push_back(bytes("later", 10, c.newBytes));
        }
        now += c.after;
        session->tick();
        EXPECT_EQ(session->isRefreshing(), c.refreshes);
        // The queue is emptied before the session goes out of scope, so the next case's settle
        // does not run work left by this one.
        settle();
        saved(*session);
    }
}

TEST_F(LiveInsightsSessionTest, OneForcedRefreshPerPauseAndAFinalOneAfterStopping) {
    auto session = attached();
    // Ten bytes are far below the 280 a first refresh needs, so only the pause can explain the
    // refresh that follows.
    recorder.rows = {bytes("r1", 0, 10)};
    recorder.paused = true;
    session->tick();
    EXPECT_TRUE(session->isRefreshing()) << "the first tick of a pause forces a refresh";
    settle();
    recorder.rows.push_back(bytes("r2", 5, 10));
    // After 100 s these 10 new bytes would be enough for an ordinary refresh, so the tick shows
    // that a pause holds ordinary refreshes back once its forced one is done.
    now += 100;
    session->tick();
    EXPECT_FALSE(session->isRefreshing()) << "no second refresh in the same pause";

    // Resuming ends the pause (the new bytes after 100 s refresh as usual);
    // the next pause forces again.
    recorder.paused = false;
    session->tick();
    EXPECT_TRUE(session->isRefreshing());
    settle();
    recorder.paused = true;
    // No time has passed since the last refresh and only 3 bytes are new, so the forced refresh of
    // a pause ignores both the waiting time and the byte count.
    recorder.rows.push_back(bytes("r2b", 6, 3));
    session->tick();
    EXPECT_TRUE(session->isRefreshing());

    // Stopped while a refresh runs: the tick waits, the loop goes on.
    recorder.paused = false;
    recorder.recording = false;
    recorder.rows.push_back(bytes("r3", 9, 5));
    // The refresh from the pause is still queued here. Ending the loop at this tick would lose the
    // 5 bytes of r3, which no refresh has looked at yet.
    session->tick();
    EXPECT_TRUE(session->loopRunning());
    settle();
    session->tick();
    EXPECT_TRUE(session->isRefreshing()) << "the final forced refresh";
    // The loop ends as soon as the final refresh has been started, without waiting for its result.
    EXPECT_FALSE(session->loopRunning());
    settle();
    saved(*session);
}

TEST_F(LiveInsightsSessionTest, ManualRefreshWithUnchangedText) {
    auto session = attached();
    session->refresh(true, true);
    EXPECT_FALSE(session->isRefreshing()) << "no rows, nothing to look at";
    recorder.rows = {bytes("r1", 0, 300)};
    session->tick();
    settle();
    // The tick above already covered these 300 bytes, so a further tick would do nothing. A
    // refresh the user asks for runs even so.
    session->refresh(true, true);
    EXPECT_TRUE(session->isRefreshing());
    session->refresh(true, true); // one at a time
    settle();
    EXPECT_FALSE(session->isRefreshing());
    saved(*session);
}

TEST_F(LiveInsightsSessionTest, BudgetHalvesOnContextOverflowAndGrowsBack) {
    auto session = attached();
    useModel(*session);
    recorder.rows = {bytes("r1", 0, 300)};
    // Expected budget after each scripted outcome.
    const std::vector<std::pair<bool, std::int64_t>> steps{
        {false, 3000}, {false, 1500}, {false, 1500}, {true, 2000}, {true, 2500}};
    // Before the first refresh, and after each overflow (which forgets the
    // snapshot), an ordinary tick 20 s later refreshes the same rows again;
    // after a success the user asks for the next one.
    bool snapshotCleared = true;
    for (const auto& [succeeds, budget] : steps) {
        SCOPED_TRACE(budget);
        if (succeeds) {
            model->scriptDraft({});
        } else {
            model->scriptContextTooLarge();
        }
        now += 20;
        if (snapshotCleared) {
            session->tick();
        } else {
            session->refresh(true, true);
        }
        ASSERT_TRUE(session->isRefreshing());
        settle();
        EXPECT_EQ(session->transcriptBudget(), budget);
        // An overflow is handled by the smaller budget and a later retry, so it is not reported as
        // a problem.
        EXPECT_EQ(session->refreshProblem(), std::nullopt);
        snapshotCleared = !succeeds;
        if (succeeds) {
            now += 20;
            session->tick();
            EXPECT_FALSE(session->isRefreshing()) << "a success keeps the snapshot";
        }
    }
    // The model was shown the newest transcript within the budget of each
    // request; a failure other than overflow shows its text.
    model->scriptFailure("The model stopped answering.");
    session->refresh(true, true);
    settle();
    EXPECT_EQ(session->refreshProblem(), "The model stopped answering.");
    // An ordinary failure neither halves the budget nor adds to it.
    EXPECT_EQ(session->transcriptBudget(), 2500);
    saved(*session);
}

TEST_F(LiveInsightsSessionTest, AtMostThreeVerificationsSkippingListedOnes) {
    // The board already lists one inconsistency.
    LiveInsightsDocument stored = LiveInsightsDocument::make("A");
    LiveInsightsDraft listed;
    listed.inconsistencies = {{"Budget: 5 against 6 million", std::nullopt, std::nullopt, {"0:10"}}};
    stored.board.merge(listed, std::vector<LiveTranscriptUpdate>{row("x", 8, "x")}, LiveInsight::Origin::model,
                       Date{1'700'000'000});
    // The file must be written before the session attaches, because attaching is what loads the
    // board the new draft is merged into.
    LiveInsightsArtifacts::save(stored, folderA);

    auto session = attached();
    useModel(*session);
    // The rows start at 10, 20, 30 and 40 s, which the draft below refers to as "0:10" to "0:40".
    recorder.rows = {row("a", 10, "We launch on March 10 and the budget is 5 million, said the lead of the team."),
                     row("b", 20, "The launch is on March 24 and the budget is 6 million as far as I know now."),
                     row("c", 30, "The review is on Monday and the team meets at noon in the main office room."),
                     row("d", 40, "No, the review is on Tuesday; the team meets at one in the small office.")};
    LiveInsightsDraft draft;
    draft.questions = {{"Who decides the launch date?", std::nullopt, std::nullopt, {}}};
    draft.followUps = {{"Send the launch plan to the team", std::nullopt, std::string("Me"), {"0:20"}}};
    draft.inconsistencies = {
        {"Launch date: March 10 against March 24", std::nullopt, std::nullopt, {"0:10", "0:20"}},
        {"Budget: 5 against 6 million", std::nullopt, std::nullopt, {"0:10", "0:20"}},
        {"Review day: Monday against Tuesday", std::nullopt, std::nullopt, {"0:30", "0:40"}},
        {"Meeting time: noon against one", std::nullopt, std::nullopt, {"0:30", "0:40"}}};
    model->scriptDraft(draft);
    model->scriptVerdict({"When is the launch?", "March 10", "March 24", true});
    // This verdict carries the same flag as the one before, but its two answers are both Monday.
    // The answers have to differ for an inconsistency to be listed.
    model->scriptVerdict({"Which day is the review?", "Monday", "Monday", true}); // not confirmed
    session->refresh(true, true);
    settle();

    // Four inconsistencies lead to two prompts. The first three in the draft are launch date,
    // budget and review day; budget is already on the board and is skipped, and meeting time lies
    // beyond the three. The assertion also stops the test before the indexing below could run past
    // the end.
    ASSERT_EQ(model->verifyPrompts().size(), 2u);
    EXPECT_NE(model->verifyPrompts()[0].input.find("Launch date"), std::string::npos);
    EXPECT_NE(model->verifyPrompts()[1].input.find("Review day"), std::string::npos);
    const LiveInsightsBoard& board = session->document()->board;
    std::vector<std::string> inconsistencies;
    for (const LiveInsight& item : board.visible(LiveInsightKind::inconsistency)) {
        inconsistencies.push_back(item.text);
    }
    // Budget appears once although the draft named it again, and the newly confirmed launch date
    // comes before it. Questions and follow-ups reach the board without a verification prompt.
    EXPECT_EQ(inconsistencies,
              (std::vector<std::string>{"Launch date: March 10 against March 24", "Budget: 5 against 6 million"}));
    EXPECT_EQ(board.visible(LiveInsightKind::question).size(), 1u);
    EXPECT_EQ(board.visible(LiveInsightKind::followUp).size(), 1u);
    EXPECT_EQ(session->document()->engine, "Scripted test model");
    EXPECT_EQ(session->engineProblem(), std::nullopt);
    saved(*session);
    // Stored dates keep whole seconds; everything else is as in memory.
    const LiveInsightsDocument onDisk = LiveInsightsArtifacts::load(folderA, "A");
    ASSERT_EQ(onDisk.board.items.size(), board.items.size());
    for (std::size_t index = 0; index < board.items.size(); ++index) {
        EXPECT_EQ(onDisk.board.items[index].id, board.items[index].id);
        EXPECT_EQ(onDisk.board.items[index].timestamps, board.items[index].timestamps);
    }
    EXPECT_EQ(onDisk.engine, "Scripted test model");
}

TEST_F(LiveInsightsSessionTest, LateResultsNeverTouchTheNewMeeting) {
    auto session = attached();
    recorder.rows = {row("a", 10, "I'll send the deck by Friday. Thanks everyone.")};
    session->refresh(true, true);
    ASSERT_TRUE(session->isRefreshing());

    // Another recording starts before the refresh of A is back, and B's
    // own refresh is under way when A's result arrives.
    recorder.meeting = LiveInsightsRecorder::Meeting{"B", folderB};
    recorder.rows.clear();
    session->sync();
    EXPECT_EQ(session->meetingID(), "B");
    // A's work is still in the queue, but the flag tells only of the meeting now attached.
    EXPECT_FALSE(session->isRefreshing());
    // The queue holds A's refresh first and B's load second, and the calls to runNewest and
    // runOldest depend on this order.
    ASSERT_EQ(pending.size(), 2u);
    runNewest(); // B's load
    ASSERT_TRUE(session->document());
    EXPECT_EQ(session->document()->meetingID, "B");
    recorder.rows = {row("b1", 5, "Please review the budget by Monday.", "application_audio")};
    session->refresh(true, true);
    ASSERT_TRUE(session->isRefreshing());

    runOldest(); // A's refresh result
    // A's late result must neither end B's refresh nor put its follow-up on B's board. Clearing
    // the flag here would let a second refresh of B start beside the first.
    EXPECT_TRUE(session->isRefreshing());
    EXPECT_TRUE(session->document()->board.items.empty());
    EXPECT_EQ(session->engineProblem(), std::string(LiveInsightsEngine::unavailableMessage));

    settle(); // B's own result
    EXPECT_FALSE(session->isRefreshing());
    EXPECT_EQ(session->followUpsMarkdown(), "- [ ] Please review the budget by Monday.");
    saved(*session);
    // A has no file at all: its late result was dropped, and loading a meeting without a file does
    // not create one.
    EXPECT_FALSE(fs::exists(folderA / "live-insights.json"));
    EXPECT_EQ(LiveInsightsArtifacts::load(folderB, "B").board.items.size(), 1u);
}

TEST_F(LiveInsightsSessionTest, CuesWithoutAModelFollowUpsAsMarkdownAndSaves) {
    auto session = attached();
    EXPECT_EQ(session->followUpsMarkdown(), "");
    // "Thanks everyone." shares a row with a follow-up but is not listed, so cues are picked by
    // sentence and not by row.
    recorder.rows = {row("a", 95, "I'll send the deck by Friday. Thanks everyone."),
                     row("b", 100, "I'll book the room for Monday.", "application_audio")};
    session->refresh(true, true);
    settle();
    EXPECT_EQ(session->engineProblem(), std::string(LiveInsightsEngine::unavailableMessage));
    EXPECT_EQ(session->document()->engine, "Action-item cues");
    EXPECT_EQ(session->followUpsMarkdown(),
              "- [ ] I'll send the deck by Friday. (Me)\n- [ ] I'll book the room for Monday.");

    // The list is taken once, before either status changes, so index 1 still means the room
    // booking after the first item is marked done.
    const auto followUps = session->document()->board.visible(LiveInsightKind::followUp);
    session->setStatus(LiveInsight::Status::done, followUps[0]);
    session->setStatus(LiveInsight::Status::dismissed, followUps[1]);
    // A done item stays in the Markdown with a ticked box, while a dismissed one is left out. The
    // dismissed item is still kept in the saved document, as the two items on disk show.
    EXPECT_EQ(session->followUpsMarkdown(), "- [x] I'll send the deck by Friday. (Me)");
    saved(*session);
    const LiveInsightsDocument onDisk = LiveInsightsArtifacts::load(folderA, "A");
    ASSERT_EQ(onDisk.board.items.size(), 2u);
    EXPECT_EQ(onDisk.engine, "Action-item cues");
    EXPECT_EQ(onDisk.board.items[1].status, LiveInsight::Status::dismissed);
    EXPECT_EQ(onDisk.board.items[0].status, LiveInsight::Status::done);
    EXPECT_EQ(session->storageProblem(), std::nullopt);
}

// Live recognition reads its latest row again as more of its audio comes
// in; refreshes between the readings still list the row's sentence once,
// as last read, while what earlier rows said stays.
TEST_F(LiveInsightsSessionTest, CuesListARowReadAgainOnce) {
    auto session = attached();
    recorder.rows = {row("a", 95, "I'll send the deck by Friday."), row("b", 100, "We will move fifty")};
    session->refresh(true, true);
    settle();
    // The row keeps its id and its start of 100 s; only the text grows and the end moves from 104
    // to 112. The sentence must replace what the shorter reading gave instead of being added
    // beside it.
    recorder.rows[1].text = "We will move fifty thousand dollars from travel to marketing";
    recorder.rows[1].end = 112;
    session->refresh(true, true);
    settle();
    EXPECT_EQ(session->followUpsMarkdown(), "- [ ] I'll send the deck by Friday. (Me)\n"
                                            "- [ ] We will move fifty thousand dollars from travel to marketing (Me)");
    saved(*session);
    // Counting the stored items also rules out an older reading that is kept on the board but not
    // shown.
    EXPECT_EQ(LiveInsightsArtifacts::load(folderA, "A").board.items.size(), 2u);
}

TEST_F(LiveInsightsSessionTest, UnreadableFileLeavesTheMeetingWithoutDocument) {
    // The link points out of the meeting folder to a file that does not exist, so the load is
    // refused because of where the link leads and not because of any content.
    fs::create_symlink(folder.path() / "elsewhere.json", folderA / "live-insights.json");
    // The helper attached is not used here because it expects a document after loading.
    auto session = makeSession();
    session->sync();
    settle();
    EXPECT_FALSE(session->document());
    EXPECT_EQ(session->storageProblem(),
              "Mirvak can\u2019t read this meeting\u2019s live-insights.json, so new insights aren\u2019t saved: "
              "The live insights file must remain inside its meeting folder.");
    recorder.rows = {bytes("r1", 0, 300)};
    session->refresh(true, true);
    // The 300 bytes would be enough for a refresh, but without a document there is no board to put
    // the result on.
    EXPECT_FALSE(session->isRefreshing());
    // is_symlink looks at the link itself and does not follow it, so this shows that no save has
    // replaced it with a regular file.
    EXPECT_TRUE(fs::is_symlink(folderA / "live-insights.json"));
}

// The recorder starts the session before the new meeting is listed: the
// meeting attached on a later tick keeps the loop and the automatic
// presentation that the start began, and gets its insights.
TEST_F(LiveInsightsSessionTest, AMeetingListedAfterTheStartKeepsTheLoopAndThePresentation) {
    recorder.meeting = LiveInsightsRecorder::Meeting{"A", folderA};
    auto session = attached();
    recorder.meeting.reset(); // a new recording, not listed yet
    int shown = 0;
    // The callback is set after the first start, so the count covers only the start that follows.
    session->presentPanel = [&] { ++shown; };
    session->start(true);
    EXPECT_TRUE(session->loopRunning());

    recorder.meeting = LiveInsightsRecorder::Meeting{"B", folderB};
    session->tick();
    settle();
    EXPECT_TRUE(session->loopRunning()) << "attaching the new meeting must not end the loop";
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(session->document());

    // The sentences and the 300 spaces come to 352 bytes, over the 280 a first refresh needs, so a
    // plain tick is enough. The spaces add length without adding anything that could be listed.
    recorder.rows = {row("a", 95, "I'll send the deck by Friday. Thanks everyone. " + std::string(300, ' ') + "Done.")};
    session->tick();
    EXPECT_TRUE(session->isRefreshing()) << "the new meeting's insights refresh";
    settle();
    saved(*session);
    EXPECT_FALSE(LiveInsightsArtifacts::load(folderB, "B").board.items.empty());
}

// A recording without live transcription runs no loop: the previous
// meeting's insights go as soon as the new recording starts, and the new
// meeting is attached once the recorder lists it.
TEST_F(LiveInsightsSessionTest, ANewRecordingWithoutTranscriptionDropsThePreviousMeetingsInsights) {
    auto session = attached();
    ASSERT_EQ(session->meetingID(), "A");
    recorder.meeting.reset(); // the next recording, not listed yet
    session->start(false);
    // Nothing is settled between start and these checks, so the previous document must be dropped
    // within the call itself.
    EXPECT_FALSE(session->document());
    EXPECT_EQ(session->meetingID(), std::nullopt);

    recorder.meeting = LiveInsightsRecorder::Meeting{"B", folderB};
    // With no loop there is no tick to notice the new meeting, so this notification is what
    // attaches it; the load still has to be settled.
    session->recorderChanged();
    settle();
    EXPECT_EQ(session->meetingID(), "B");
    ASSERT_TRUE(session->document());
    EXPECT_EQ(session->document()->meetingID, "B");
}

TEST_F(LiveInsightsSessionTest, AutomaticPresentation) {
    UserDefaults defaults(folder.path() / "defaults.json");
    // Columns: name, stored value (none when absent), setup test, live
    // transcription, window shown.
    struct Case {
        const char* name;
        std::optional<nlohmann::json> stored;
        bool setupTest;
        bool live;
        bool shown;
    };
    // Presentation is on unless a stored false turns it off: an absent key and the string "yes"
    // both leave it on. A setup test or a start without live transcription keeps the window closed
    // even with the key absent.
    const std::vector<Case> cases{
        {"key absent", std::nullopt, false, true, true},
        {"key not a truth value", nlohmann::json("yes"), false, true, true},
        {"key false", nlohmann::json(false), false, true, false},
        {"setup test", std::nullopt, true, true, false},
        {"no live transcription", std::nullopt, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored && c.stored->is_boolean()) {
            defaults.setBoolean(LiveInsightsSession::opensAutomaticallyKey, c.stored->get<bool>());
        } else if (c.stored) {
            // A stored value that is not a boolean has to be a string here, since get would throw
            // for another type.
            defaults.setString(LiveInsightsSession::opensAutomaticallyKey, c.stored->get<std::string>());
        } else {
            // The defaults object is shared by all cases. Without the removal, the false stored by
            // the third case would carry over and hide whether the last two work for their own
            // reasons.
            defaults.remove(LiveInsightsSession::opensAutomaticallyKey);
        }
        recorder.setupTest = c.setupTest;
        auto session = makeSession(&defaults);
        int shown = 0;
        session->presentPanel = [&] { ++shown; };
        session->start(c.live);
        settle();
        session->tick();
        // The second tick checks that one start shows the window once and not on every tick.
        session->tick();
        EXPECT_EQ(shown, c.shown ? 1 : 0);
        // Armed again by the next launch (a resumed stretch).
        session->start(c.live);
        session->tick();
        EXPECT_EQ(shown, c.shown ? 2 : 0);
        settle();
    }
}

} // namespace
} // namespace mirvak
