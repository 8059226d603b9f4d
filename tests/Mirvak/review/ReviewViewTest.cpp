// The review screen's state over a scripted playback model and scripted
// document reads whose answers the test releases: the loads' keys and
// restarts, what each load writes, the speaker filter, requests, player
// readiness and the commands it publishes.
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/meeting/ClipExportView.h"
#include "Mirvak/meeting/MeetingExportView.h"
#include "Mirvak/meeting/ChapterTimelineStrip.h"
#include "Mirvak/meeting/MeetingChaptersView.h"
#include "Mirvak/meeting/MomentTimelineStrip.h"
#include "Mirvak/insights/SentimentReviewView.h"
#include "Mirvak/insights/SummaryReviewView.h"
#include "Mirvak/review/ReviewCommandKeys.h"
#include "Mirvak/review/ReviewDeepLinkModifier.h"
#include "Mirvak/review/ReviewFactLabel.h"
#include "Mirvak/review/ReviewHeaderFormat.h"
#include "Mirvak/review/ReviewNoteModel.h"
#include "Mirvak/review/ReviewSettings.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/review/transcript/TranscriptCorrectionView.h"
#include "Mirvak/review/transcript/TranscriptPanel.h"
#include "Mirvak/review/transcript/TranscriptPassageList.h"
#include "Mirvak/review/transcript/TranscriptRevisionPicker.h"
#include "Mirvak/recorder/RecordingNoteComposer.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/Mirvak/review/ReviewFixtures.h"
#include "tests/Mirvak/review/ScriptedPlayback.h"
#include "tests/support/SentimentReadings.h"
#include "tests/support/TemporaryFolder.h"

#include "Mirvak/ui/DelayedLoadingPresence.h"
#include "Mirvak/ui/LoadingCapsule.h"
#include "Mirvak/ui/ProblemLabel.h"

#include <QDialog>
#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QEventLoop>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <future>
#include <stdexcept>

namespace mirvak::test {
namespace {

// Runs the event loop in short turns until the condition holds. The condition is tested first, so
// one that is already true costs nothing, and after ten seconds the answer is false instead of a
// test that hangs. Callers assert on the result, since the state they go on to check is not there
// after a false.
bool serveUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Reads that wait until the test answers them, oldest first.
template <class T>
struct HeldReads {
    // One read the screen has started: the promise that will answer it, with what the screen
    // passed along. The stop token is a copy that shares its state with the screen's source, so a
    // test can see a cancellation without the read having to end.
    struct Read {
        std::promise<T> answer;
        std::stop_token stop;
        std::vector<std::string> transcriptIDs;
        std::optional<std::string> selected;
    };
    // Held through shared pointers so that a read can leave the queue and still be answered later
    // by the test that took it.
    std::deque<std::shared_ptr<Read>> reads;

    // Records the request and returns a future that is not ready, so the order in which loads
    // finish is decided by the test. Loads that get no transcripts or speaker leave the last two
    // arguments at their defaults.
    std::future<T> start(std::stop_token stop, std::vector<std::string> ids = {},
                         std::optional<std::string> selected = std::nullopt) {
        auto read = std::make_shared<Read>();
        read->stop = stop;
        read->transcriptIDs = std::move(ids);
        read->selected = std::move(selected);
        reads.push_back(read);
        return read->answer.get_future();
    }
    // Gives the oldest read, which may be one the screen has already overtaken. The emptiness
    // check does not stop the code, so a read must be there. Dropping the result without an answer
    // destroys its promise, and the waiting future then ends with a broken promise error.
    std::shared_ptr<Read> take() {
        EXPECT_FALSE(reads.empty());
        auto read = reads.front();
        reads.pop_front();
        return read;
    }
};

std::vector<std::string> idsOf(const std::vector<TranscriptDocument>& documents) {
    std::vector<std::string> ids;
    for (const TranscriptDocument& document : documents) {
        ids.push_back(document.id);
    }
    return ids;
}

// Covers the transcript list and the two kinds of problems. Valid summaries stay empty here; tests
// that need some add them to the returned value before they answer the read with it.
DerivedArtifactReview reviewOf(std::vector<TranscriptDocument> transcripts, std::vector<std::string> problems = {},
                               std::vector<std::string> summaryProblems = {}) {
    DerivedArtifactReview review;
    review.validTranscripts = std::move(transcripts);
    review.transcriptProblems = std::move(problems);
    review.summaryProblems = std::move(summaryProblems);
    return review;
}

// Replaces the screen's four document loads with queues that the test answers by hand. A load
// therefore passes three points a test can stop at: started (a read in the queue), cancelled (its
// token) and answered (the state after events have run). Other loaders, such as those for moments,
// chapters and speaker names, are set by the tests that need them, before the view is made.
class ReviewViewTest : public testing::Test {
protected:
    void SetUp() override {
        loaders.artifacts = [this](const ArchiveEntry&, std::stop_token stop) { return artifacts.start(stop); };
        loaders.sentiment = [this](const ArchiveEntry&, std::vector<TranscriptDocument> transcripts,
                                   std::stop_token stop) { return sentiment.start(stop, idsOf(transcripts)); };
        loaders.chat = [this](const ArchiveEntry&, std::stop_token stop) { return chat.start(stop); };
        // Keeps the revision ids and the selected speaker but not the summaries, as the tests tell
        // speaker loads apart by the first two.
        loaders.speakers = [this](const ArchiveEntry&, std::vector<TranscriptDocument> transcripts,
                                  std::vector<SummaryDocument>, std::optional<std::string> selected,
                                  std::stop_token stop) { return speakers.start(stop, idsOf(transcripts), selected); };
    }

    // Makes the view without arrival, so nothing is loaded yet. The pointer to the scripted player
    // is taken before the move and is valid until the next call or until the view is reset.
    ReviewView& make(ReviewView::Inputs inputs, ReviewView::Slots pieces = {}) {
        auto scripted = std::make_unique<ScriptedPlayback>();
        playback = scripted.get();
        view = std::make_unique<ReviewView>(std::move(inputs), std::move(scripted), settings, nullptr, loaders,
                                            std::move(pieces));
        return *view;
    }
    ReviewView& arrived(ReviewView::Inputs inputs, ReviewView::Slots pieces = {}) {
        ReviewView& review = make(std::move(inputs), std::move(pieces));
        review.arrive();
        return review;
    }
    // Answers the oldest artifact read and waits until the screen has taken it in. A failed wait
    // ends this helper but not the calling test. When an overtaken read is still at the front of
    // the queue, it has to be taken out first.
    void answerArtifacts(DerivedArtifactReview review) {
        artifacts.take()->answer.set_value(std::move(review));
        ASSERT_TRUE(serveUntil([&] { return !view->artifactsLoading(); }));
    }
    // A few rounds of events for checks that nothing happens. There is no condition to wait for in
    // such a case, so the rounds just give a wrongly applied answer the chance to show itself.
    void serve() {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
    }

    TemporaryFolder folder;
    UserDefaults defaults{folder.path() / "defaults.json"};
    ReviewSettings settings{defaults};
    ReviewView::Loaders loaders;
    HeldReads<DerivedArtifactReview> artifacts;
    HeldReads<MeetingSentiment> sentiment;
    HeldReads<std::vector<ChatMessage>> chat;
    HeldReads<ReviewSpeakers> speakers;
    ScriptedPlayback* playback = nullptr;
    std::unique_ptr<ReviewView> view;
    // Not constant on purpose of use: tests add warnings or build further inputs from it. A change
    // made after the view exists does not reach the view until new inputs are set.
    ArchiveEntry entry = reviewEntry("Weekly planning");
};

// The text a fact's label holds, and the texts it held as it first showed.
struct FactWatch : QObject {
    explicit FactWatch(QLabel* label) : label(label) { label->installEventFilter(this); }
    // An event filter sees the show event before the label handles it, so the text stored is the
    // one the label holds at that moment. The first show alone is kept, and false is returned so
    // the event goes on to the label.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && !shownWith) {
            shownWith = label->text();
        }
        return false;
    }
    QLabel* label;
    std::optional<QString> shownWith;
};

// The label of a fact that holds its text (the other one holds its symbol).
QLabel* factText(ReviewView& review, const char* name) {
    auto* fact = review.findChild<ReviewFactLabel*>(name);
    if (!fact) {
        return nullptr;
    }
    // The symbol's label holds a pixmap and the text's label does not, which is how the two are
    // told apart. A missing fact, or one without a text label, gives null, and the caller has to
    // check for it.
    for (QLabel* label : fact->findChildren<QLabel*>()) {
        if (label->pixmap().isNull()) {
            return label;
        }
    }
    return nullptr;
}

// A review opened on a meeting that just stopped shows its duration and
// segment count as they are the moment it first shows: a placeholder
// renamed a moment later is told to a reader twice. Columns: the case,
// the meeting's seconds, its segments.
TEST_F(ReviewViewTest, AJustStoppedMeetingsFactsShowTheirRealValuesAsTheyFirstShow) {
    const struct {
        const char* name;
        double seconds;
        int segments;
    } rows[] = {
        {"a short recording in one segment", 4.2, 1},
        {"an hour in many segments", 3725.9, 12},
    };
    const ReviewHeaderFormat format;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ReviewView& review = make(ReviewView::Inputs(reviewEntry("Stand-up", row.seconds, row.segments)));
        QLabel* duration = factText(review, "reviewDuration");
        QLabel* segments = factText(review, "reviewSegments");
        ASSERT_TRUE(duration && segments);
        // The watchers have to be installed before show, or the first show event would pass unseen
        // and the stored text would stay empty.
        FactWatch durationShown(duration);
        FactWatch segmentsShown(segments);
        review.resize(1200, 800);
        review.show();
        serve();
        const QString seconds = QString::fromStdString(format.duration(row.seconds));
        const QString count = QString::fromStdString(format.segments(row.segments));
        // Guards the check itself: if the expected text were the same as the one for zero seconds,
        // a placeholder shown first would go unnoticed.
        EXPECT_NE(seconds, QString::fromStdString(format.duration(0)));
        EXPECT_EQ(durationShown.shownWith, seconds);
        EXPECT_EQ(segmentsShown.shownWith, count);
        EXPECT_EQ(duration->text(), seconds);
        EXPECT_EQ(segments->text(), count);
        view.reset();
    }
}

// Each fact is one thing to a reader: its text's label speaks it, and
// neither the row around it nor its symbol repeats the name. A new value
// reaches the label that speaks it. Columns: the fact's widget.
TEST_F(ReviewViewTest, EachFactReadsAsOneNamedNodeThatFollowsTheMeeting) {
    const char* facts[] = {"reviewDuration", "reviewSegments"};
    ReviewView& review = make(ReviewView::Inputs(reviewEntry("Stand-up", 65, 2)));
    review.resize(1200, 800);
    review.show();
    serve();
    // The labels are on screen already when the second meeting comes in, so the new values, 130
    // seconds and 4 segments, have to reach widgets that exist and their accessible names with
    // them.
    review.setInputs(ReviewView::Inputs(reviewEntry("Stand-up", 130, 4)));
    const ReviewHeaderFormat format;
    const QString expected[] = {QString::fromStdString(format.duration(130)),
                                QString::fromStdString(format.segments(4))};
    for (std::size_t i = 0; i < std::size(facts); ++i) {
        SCOPED_TRACE(facts[i]);
        auto* fact = review.findChild<ReviewFactLabel*>(facts[i]);
        ASSERT_TRUE(fact);
        QAccessibleInterface* outer = QAccessible::queryAccessibleInterface(fact);
        ASSERT_TRUE(outer);
        // The row itself has to be nameless. The loop then collects the names of its children, and
        // the list must hold exactly one, the current text, so a symbol with a name of its own
        // would make it two and fail.
        EXPECT_TRUE(outer->text(QAccessible::Name).isEmpty());
        std::vector<QString> named;
        for (int child = 0; child < outer->childCount(); ++child) {
            if (const QString name = outer->child(child)->text(QAccessible::Name); !name.isEmpty()) {
                named.push_back(name);
                EXPECT_EQ(outer->child(child)->role(), QAccessible::StaticText);
            }
        }
        EXPECT_EQ(named, std::vector<QString>{expected[i]});
    }
}

TEST_F(ReviewViewTest, NothingLoadsBeforeArrivalAndArrivalActivatesThePlayerOnce) {
    ReviewView& review = make(ReviewView::Inputs(entry));
    EXPECT_TRUE(artifacts.reads.empty());
    EXPECT_TRUE(playback->calls.empty());
    // Arriving twice must be the same as arriving once: one activation of the player and one read
    // in each of the four queues.
    review.arrive();
    review.arrive();
    EXPECT_EQ(playback->calls, std::vector<std::string>{"activate"});
    EXPECT_EQ(artifacts.reads.size(), 1u);
    EXPECT_EQ(sentiment.reads.size(), 1u);
    EXPECT_EQ(chat.reads.size(), 1u);
    EXPECT_EQ(speakers.reads.size(), 1u);
    EXPECT_FALSE(review.documents().transcriptHistoryComplete);
}

// Opened as its recording was being finished: the player starts on the
// meeting without the segments the finish commits. New segments restart
// an assembly that is still running or has failed; a playing review is
// left alone.
TEST_F(ReviewViewTest, NewSegmentsRestartAnAssemblyThatIsRunningOrFailed) {
    // Appends segments of four seconds to a copy of the entry, S0 at 0, S1 at 4 and so on. The ids
    // depend just on the index, so two calls with the same count describe the same segments.
    const auto withSegments = [this](int count) {
        ArchiveEntry later = entry;
        for (int i = 0; i < count; ++i) {
            later.meeting.segments.push_back(Segment{.id = "S" + std::to_string(i),
                                                     .sourceID = "microphone",
                                                     .file = "segment-" + std::to_string(i) + ".mov",
                                                     .start = 4.0 * i,
                                                     .duration = 4,
                                                     .bytes = 4000,
                                                     .sha256 = std::string(64, 'a')});
        }
        return ReviewView::Inputs(later);
    };
    const std::vector<std::string> restarted{"activate", "deactivate", "activate"};

    ReviewView& review = arrived(ReviewView::Inputs(entry));
    // The field is set without a signal, so the screen must ask the player for its state when the
    // inputs arrive. Because the assembly is still running, two new segments make it deactivate
    // and activate the player.
    playback->loading = true;
    review.setInputs(withSegments(2));
    EXPECT_EQ(playback->calls, restarted);

    // The same segments again, or a later one while playing: nothing more.
    review.setInputs(withSegments(2));
    playback->loading = false;
    // A third segment comes while nothing is loading or failed. The call list must not grow, as a
    // restart would interrupt a review that can already play.
    review.setInputs(withSegments(3));
    EXPECT_EQ(playback->calls, restarted);

    // A failed assembly is tried again with new segments.
    playback->failure = "Playback could not be assembled: This recording has no playable media duration.";
    // Again a new segment, but now the player holds a failure, so the same pair of calls is added:
    // a failure alone restarts nothing, and new segments give it a reason to try again.
    review.setInputs(withSegments(4));
    EXPECT_EQ(playback->calls, (std::vector<std::string>{"activate", "deactivate", "activate", "deactivate",
                                                         "activate"}));
}

// The screen's chat model is filled by the chat load; a message or a
// problem places the chat row, a new artifact revision reads the chat
// again without emptying it meanwhile, and leaving stops a read.
TEST_F(ReviewViewTest, TheChatLoadFillsTheChatModelThatPlacesItsRow) {
    ReviewView::Inputs inputs(entry);
    ReviewView& review = arrived(inputs);
    EXPECT_FALSE(review.columnInputs().chatHasMessages);
    const ChatMessage hello = *ChatMessage::make(entry.id(), 75, std::string("Ana"), "hello", "k", MeetingProvider::zoom,
                                                 ChatMessageSource::accessibility, false);
    chat.take()->answer.set_value({hello});
    ASSERT_TRUE(serveUntil([&] { return review.columnInputs().chatHasMessages; }));
    EXPECT_EQ(review.chat().messages(), std::vector<ChatMessage>{hello});

    inputs.artifactRevision = 1;
    review.setInputs(inputs);
    // The first run came from the arrival, the second from the new revision. The old message has
    // to stay until the second read is answered, so the row does not vanish and return.
    EXPECT_EQ(review.loadRuns().chat, 2);
    EXPECT_EQ(review.chat().messages(), std::vector<ChatMessage>{hello}) << "shown while read again";
    // A failed read takes the messages away and leaves a problem, the error's own text behind a
    // fixed beginning. Messages and problem are separate flags, and either of them places the row.
    chat.take()->answer.set_exception(std::make_exception_ptr(CatalogError::invalid("Chat sidecar is damaged")));
    ASSERT_TRUE(serveUntil([&] { return review.columnInputs().chatHasProblem; }));
    EXPECT_FALSE(review.columnInputs().chatHasMessages);
    EXPECT_EQ(review.chat().problem(), "Chat could not be read: Chat sidecar is damaged");

    inputs.artifactRevision = 2;
    review.setInputs(inputs);
    // The read is taken out before the screen leaves, so it can still be answered afterwards. Its
    // empty answer would clear the problem if it were applied; the unchanged text shows that the
    // stop was respected.
    const auto pending = chat.take();
    review.leave();
    EXPECT_TRUE(pending->stop.stop_requested());
    pending->answer.set_value({});
    serve();
    EXPECT_EQ(review.chat().problem(), "Chat could not be read: Chat sidecar is damaged") << "a stopped read changes nothing";
}

TEST_F(ReviewViewTest, AMeetingWithoutRevisionsEndsLoadedWithNothingSelectedAndNoError) {
    ReviewView& review = arrived(ReviewView::Inputs(entry));
    answerArtifacts(reviewOf({}));
    EXPECT_TRUE(review.documents().transcripts.empty());
    // No selection is the empty string here and not an absent value. An empty list without
    // problems still counts as a complete history, which sets it apart from a read that failed.
    EXPECT_EQ(review.documents().selectedTranscriptID, "");
    EXPECT_TRUE(review.documents().artifactsLoaded);
    EXPECT_FALSE(review.documents().artifactError);
    EXPECT_TRUE(review.documents().transcriptHistoryComplete);
}

TEST_F(ReviewViewTest, AReloadKeepsTheChosenRevisionOrSelectsTheNewest) {
    ReviewView::Inputs inputs(entry);
    ReviewView& review = arrived(inputs);
    // The list runs from oldest to newest, and the last one is selected when nothing better is
    // known. The three steps are: a and b select b; a, chosen by hand, survives the arrival of c;
    // once a is gone, c is selected and not its old neighbour b.
    answerArtifacts(reviewOf({transcript("a", "app-audio"), transcript("b", "app-audio")}));
    EXPECT_EQ(review.documents().selectedTranscriptID, "b") << "the newest at first";
    review.setSelectedTranscriptID("a");

    inputs.artifactRevision = 1;
    review.setInputs(inputs);
    answerArtifacts(reviewOf({transcript("a", "app-audio"), transcript("b", "app-audio"), transcript("c", "app-audio")}));
    EXPECT_EQ(review.documents().selectedTranscriptID, "a") << "still there: kept";

    inputs.artifactRevision = 2;
    review.setInputs(inputs);
    answerArtifacts(reviewOf({transcript("b", "app-audio"), transcript("c", "app-audio")}));
    EXPECT_EQ(review.documents().selectedTranscriptID, "c") << "gone: the newest";
}

TEST_F(ReviewViewTest, ANewArtifactRevisionRestartsTheFourLoadsOnceEachAndASpeakerOnlyTheSpeakerLoad) {
    ReviewView::Inputs inputs(entry);
    ReviewView& review = arrived(inputs);
    answerArtifacts(reviewOf({transcript("a", "app-audio")}));
    // The new document list restarts sentiment and speakers (their keys
    // hold the revision ids), not the artifact and chat loads.
    EXPECT_EQ(review.loadRuns().artifacts, 1);
    EXPECT_EQ(review.loadRuns().chat, 1);
    EXPECT_EQ(review.loadRuns().sentiment, 2);
    EXPECT_EQ(review.loadRuns().speakers, 2);
    EXPECT_EQ(speakers.reads.back()->transcriptIDs, std::vector<std::string>{"a"});

    inputs.artifactRevision = 7;
    review.setInputs(inputs);
    EXPECT_EQ(review.loadRuns().artifacts, 2);
    EXPECT_EQ(review.loadRuns().chat, 2);
    EXPECT_EQ(review.loadRuns().sentiment, 3);
    EXPECT_EQ(review.loadRuns().speakers, 3);
    review.setInputs(inputs);
    EXPECT_EQ(review.loadRuns().artifacts, 2) << "the same inputs start nothing";

    review.setSelectedSpeakerID(std::string("p1"));
    EXPECT_EQ(review.loadRuns().artifacts, 2);
    EXPECT_EQ(review.loadRuns().chat, 2);
    EXPECT_EQ(review.loadRuns().sentiment, 3);
    EXPECT_EQ(review.loadRuns().speakers, 4);
    EXPECT_EQ(speakers.reads.back()->selected, std::optional<std::string>("p1"));

    // The key is a list of parts: the meeting, the artifact revision, the selected speaker and the
    // revision ids. No speaker is written as "all". The artifact and chat keys are a single part
    // each, and the chat's has a prefix that keeps it different from the artifacts'.
    EXPECT_EQ(ReviewViewRules::speakerKey("m", 7, std::nullopt, {transcript("a", "s")}, {}),
              (std::vector<std::string>{"m", "7", "all", "a"}));
    EXPECT_EQ(ReviewViewRules::artifactsKey("m", 7), std::vector<std::string>{"m:7"});
    EXPECT_EQ(ReviewViewRules::chatKey("m", 7), std::vector<std::string>{"chat:m:7"});
}

TEST_F(ReviewViewTest, ALoadOvertakenByANewKeyLeavesTheStateAsItWas) {
    ReviewView::Inputs inputs(entry);
    ReviewView& review = arrived(inputs);
    answerArtifacts(reviewOf({transcript("a", "app-audio")}));
    inputs.artifactRevision = 1;
    review.setInputs(inputs);
    // Taken out of the queue so it can be answered after a newer read has started. Its answer then
    // arrives when its key is no longer the current one, and the list must go on showing a until
    // the newer read brings fresh.
    auto stale = artifacts.take();
    EXPECT_TRUE(stale->stop.stop_requested() == false);
    inputs.artifactRevision = 2;
    review.setInputs(inputs);
    EXPECT_TRUE(stale->stop.stop_requested()) << "the overtaken read is told to stop";
    stale->answer.set_value(reviewOf({transcript("stale", "app-audio")}));
    serve();
    EXPECT_EQ(idsOf(review.documents().transcripts), std::vector<std::string>{"a"});
    answerArtifacts(reviewOf({transcript("fresh", "app-audio")}));
    EXPECT_EQ(idsOf(review.documents().transcripts), std::vector<std::string>{"fresh"});
}

TEST_F(ReviewViewTest, ProblemsOfTheLoadBecomeLinesAndAFailedReadEmptiesTheDocuments) {
    ReviewView::Inputs inputs(entry);
    ReviewView& review = arrived(inputs);
    answerArtifacts(reviewOf({transcript("a", "app-audio")}, {"Transcript revision x: broken", "Transcript revision y: gone"},
                             {"Summary revision z: unreadable"}));
    // Two problems are joined by a line break into one text, and the summaries have a text of
    // their own. Any such problem makes the history incomplete, although the transcripts that
    // could be read are shown.
    EXPECT_EQ(review.documents().artifactError, "Transcript revision x: broken\nTranscript revision y: gone");
    ASSERT_NE(review.transcriptPanel(), nullptr);
    EXPECT_EQ(review.transcriptPanel()->inputs().artifactError, review.documents().artifactError)
        << "the pane shows the load's problems";
    EXPECT_EQ(review.documents().summaryError, "Summary revision z: unreadable");
    EXPECT_FALSE(review.documents().transcriptHistoryComplete);
    EXPECT_EQ(idsOf(review.documents().transcripts), std::vector<std::string>{"a"}) << "the readable ones stay";

    inputs.artifactRevision = 1;
    review.setInputs(inputs);
    // A read that throws differs from one that reports problems: the documents, the selection and
    // the summary problem are all cleared, and just the error line remains. The state still counts
    // as loaded, so the screen does not look as if it were waiting.
    artifacts.take()->answer.set_exception(
        std::make_exception_ptr(std::runtime_error("The meeting at this location changed.")));
    ASSERT_TRUE(serveUntil([&] { return review.documents().transcripts.empty(); }));
    EXPECT_EQ(review.documents().artifactError, "Derived notes could not be read: The meeting at this location changed.");
    EXPECT_FALSE(review.documents().summaryError);
    EXPECT_EQ(review.documents().selectedTranscriptID, "");
    EXPECT_TRUE(review.documents().artifactsLoaded);
    EXPECT_FALSE(review.documents().transcriptHistoryComplete);
}

TEST_F(ReviewViewTest, AFailedSentimentReadIsOneProblem) {
    ReviewView& review = arrived(ReviewView::Inputs(entry));
    sentiment.take()->answer.set_exception(std::make_exception_ptr(std::runtime_error("disk on fire")));
    ASSERT_TRUE(serveUntil([&] { return !review.sentiment().problems.empty(); }));
    // The whole value is compared, so the failure must leave no readings and no summary behind,
    // and the error's text must appear as it is, without a beginning added to it.
    EXPECT_EQ(review.sentiment(), (MeetingSentiment{{}, std::nullopt, {"disk on fire"}}));
}

TEST_F(ReviewViewTest, TheSpeakerFilterFollowsTheChosenRevision) {
    ReviewView& review = arrived(ReviewView::Inputs(entry));
    answerArtifacts(reviewOf({transcript("app-1", "app-audio"), transcript("mic-old", "mic-1"),
                              transcript("mic-new", "mic-1")}));
    // No speaker and no plans: the load leaves playback alone.
    speakers.take();
    // The first read belongs to the arrival and was overtaken by the document list; the second is
    // the current one. Its answer has no plans, and without a selected speaker the player must not
    // be given any.
    speakers.take()->answer.set_value(ReviewSpeakers{});
    serve();
    EXPECT_TRUE(playback->planCalls.empty());

    review.setSelectedSpeakerID(std::string("p-mic"));
    ASSERT_EQ(playback->planCalls.size(), 1u) << "playback pauses on empty plans while the load runs";
    // An empty map of plans and an absent one mean different things to the player. Empty means
    // speaker-only playback with nothing to play yet, used while the load runs; absent ends
    // speaker-only playback, as in the third call below.
    EXPECT_TRUE(playback->planCalls[0].plans && playback->planCalls[0].plans->empty());
    ReviewSpeakers loaded;
    MeetingSpeakerProfile profile;
    profile.id = "p-mic";
    profile.sourceID = "mic-1";
    loaded.profiles = {profile};
    loaded.documents = {transcript("mic-new", "mic-1")};
    loaded.plans = SpeakerReviewModel::Plans{{"mic-1", SpeakerPlaybackPlan{}}};
    speakers.take()->answer.set_value(loaded);
    ASSERT_TRUE(serveUntil([&] { return playback->planCalls.size() == 2; }));
    EXPECT_TRUE(playback->planCalls[1].plans && playback->planCalls[1].plans->size() == 1);
    // The profile belongs to mic-1, so that microphone goes to the player together with the plans.
    // The transcript selection follows as well, to mic-new, the later of the two revisions of that
    // track.
    EXPECT_EQ(playback->planCalls[1].microphone, std::optional<std::string>("mic-1"));
    EXPECT_EQ(review.documents().selectedTranscriptID, "mic-new");

    // Selecting a revision keeps the filter when it is the speaker's own, as here. app-1 is of
    // another track, so the filter would no longer describe what is shown, and it ends together
    // with the plans.
    review.setSelectedTranscriptID("mic-new");
    EXPECT_EQ(review.selectedSpeakerID(), std::optional<std::string>("p-mic")) << "its own newest revision";
    review.setSelectedTranscriptID("app-1");
    EXPECT_FALSE(review.selectedSpeakerID()) << "another track ends the filter";
    ASSERT_EQ(playback->planCalls.size(), 3u);
    EXPECT_FALSE(playback->planCalls[2].plans) << "speaker-only playback ends";
}

TEST_F(ReviewViewTest, TheTranscriptPaneGetsTheScreensStateAndActsOnIt) {
    ReviewView& review = arrived(ReviewView::Inputs(entry));
    TranscriptDocument app = transcript("app-1", "app-audio");
    app.utterances = {TranscriptUtterance{}};
    app.utterances[0].id = "u1";
    app.utterances[0].start = 30;
    app.utterances[0].end = 34;
    app.utterances[0].text = "The budget is settled.";
    DerivedArtifactReview read = reviewOf({app, transcript("mic-1", "mic-1")}, {"One revision is unreadable."});
    answerArtifacts(read);
    ASSERT_NE(review.transcriptPanel(), nullptr);
    EXPECT_EQ(review.transcriptPanel()->inputs().selectedTranscriptID, review.documents().selectedTranscriptID);

    // Commands: off while anything modal of the screen is open.
    CatalogService service{Archive(folder.path() / "Library")};
    ReviewView::Inputs withService = review.inputs();
    withService.catalogService = &service;
    review.setInputs(withService);
    // Each entry opens something modal and, where it can, closes it again. The panel's stored
    // inputs are compared along with the freshly computed ones, so a state that is right on the
    // screen but was not passed on to the pane would fail.
    const struct {
        const char* name;
        std::function<void(bool)> open;
    } modal[] = {
        {"a correction", [&](bool on) {
             if (on) {
                 review.openCorrection(TranscriptCorrectionDraft{Uuid::random(), app, app.utterances[0], {}});
             } else {
                 review.correctionSheet()->reject();
             }
         }},
        {"the export sheet", [&](bool on) {
             if (on) {
                 review.exportMeetingCommand();
             }
         }},
        {"the moment editor", [&](bool on) { review.setShowsMomentEditor(on); }},
    };
    EXPECT_TRUE(review.transcriptPanelInputs().commandsEnabled);
    for (const auto& m : modal) {
        SCOPED_TRACE(m.name);
        m.open(true);
        EXPECT_FALSE(review.transcriptPanelInputs().commandsEnabled);
        EXPECT_FALSE(review.transcriptPanel()->inputs().commandsEnabled);
        m.open(false);
    }
    EXPECT_FALSE(review.transcriptPanelInputs().commandsEnabled) << "the export sheet stays open";

    // The microphone: the empty one ("Remote audio only") is none.
    playback->mic = "";
    EXPECT_FALSE(review.transcriptPanelInputs().playbackMicrophoneID);
    playback->mic = "mic-1";
    EXPECT_EQ(review.transcriptPanelInputs().playbackMicrophoneID, std::optional<std::string>("mic-1"));

    // Not ready: no playback, so no repeat.
    EXPECT_FALSE(review.transcriptPanelInputs().playbackAvailable);
    playback->take(1, true);
    EXPECT_TRUE(review.transcriptPanelInputs().playbackAvailable);
    playback->setLoading(true);
    EXPECT_FALSE(review.transcriptPanelInputs().playbackAvailable);
    playback->setLoading(false);

    // Corrections need the whole history.
    EXPECT_EQ(review.transcriptPanelInputs().correctionsAllowed, review.documents().transcriptHistoryComplete);

    // Sentiment of the selected revision only.
    MeetingSentiment readings;
    UtteranceSentiment flagged;
    flagged.utteranceID = "u9";
    flagged.flagged = true;
    readings.flagged["mic-1"] = {{"u9", flagged}};
    // The newest sentiment read is answered, since the earlier ones were overtaken when the
    // document list changed. Readings are kept per revision, so u9 of mic-1 shows when mic-1 is
    // selected and not with app-1.
    sentiment.reads.back()->answer.set_value(readings);
    ASSERT_TRUE(serveUntil([&] { return !review.sentiment().flagged.empty(); }));
    review.setSelectedTranscriptID("app-1");
    EXPECT_TRUE(review.transcriptPanelInputs().sentimentSignals.empty());
    review.setSelectedTranscriptID("mic-1");
    EXPECT_EQ(review.transcriptPanelInputs().sentimentSignals.size(), 1u);
    review.setSelectedTranscriptID("app-1");

    // Repeating a passage clears the speaker filter first.
    review.setSelectedSpeakerID(std::string("p-app"));
    review.repeatPassage(app, app.utterances[0]);
    EXPECT_FALSE(review.selectedSpeakerID());
    ASSERT_FALSE(playback->requests.empty());
    // The scripted player writes the end of the repeated passage into its call list. The
    // conversion of a double gives six decimals, so the text is "repeat 34.000000"; the start, 30,
    // is in the request.
    EXPECT_EQ(playback->calls.back(), "repeat " + std::to_string(34.0));
    EXPECT_EQ(playback->requests.back().sourceID, "app-audio");
    EXPECT_DOUBLE_EQ(playback->requests.back().start, 30);

    // A clip of a passage: two seconds either side.
    review.exportPassageClip(app.utterances[0]);
    ASSERT_TRUE(review.clipRequest());
    EXPECT_DOUBLE_EQ(review.clipRequest()->range.start, 28);
    EXPECT_DOUBLE_EQ(review.clipRequest()->range.end, 36);
    EXPECT_EQ(review.clipRequest()->context, std::optional<std::string>("Transcript passage at 0:30"));
}

TEST_F(ReviewViewTest, APassagesMenuOffersItsLinkCopies) {
    ReviewView& review = arrived(ReviewView::Inputs(entry));
    TranscriptDocument app = transcript("app-1", "app-audio");
    app.utterances = {TranscriptUtterance{}};
    app.utterances[0].id = "u1";
    app.utterances[0].start = 30;
    app.utterances[0].end = 34;
    app.utterances[0].text = "The budget is settled.";
    answerArtifacts(reviewOf({app}, {}));
    TranscriptPassageList* list = review.transcriptPanel()->passageList();
    std::vector<std::string> titles;
    // Not every row of the list has a menu, so the loop goes on until one gives actions. The
    // titles then come from that one passage and the loop ends.
    for (int row = 0; row < list->model()->rowCount() && titles.empty(); ++row) {
        if (QMenu* menu = list->makeContextMenu(row)) {
            for (QAction* action : menu->actions()) {
                titles.push_back(action->text().toStdString());
            }
            // The menu was made for this caller, who owns it and deletes it once the titles are
            // copied.
            delete menu;
        }
    }
    ASSERT_GE(titles.size(), 3u);
    EXPECT_EQ(titles[0], "Copy Passage");
    EXPECT_EQ(titles[1], "Copy link to passage");
    EXPECT_EQ(titles[2], "Copy Markdown link to passage");
}

TEST_F(ReviewViewTest, ClipsAndNotesOfPassagesFollowTheMeetingsState) {
    const struct {
        const char* name;
        SessionState state;
        int segments;
        bool clip;
        bool note;
    } cases[] = {
        {"recording", SessionState::recording, 3, false, false},
        {"finished", SessionState::finalized, 3, true, true},
        {"incomplete", SessionState::incomplete, 3, true, true},
        {"finished without segments", SessionState::finalized, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReviewView& review = make(ReviewView::Inputs(reviewEntry("Meeting", 600, c.segments, true, c.state)));
        EXPECT_EQ(review.canExportClip(), c.clip);
        // Adding a note asks for a finished state alone, a clip asks for segments as well. The
        // finalized meeting without segments shows the difference: a note is allowed and a clip is
        // not.
        EXPECT_EQ(review.transcriptPanelInputs().addNoteAllowed, c.note);
        TranscriptUtterance passage;
        passage.start = 10;
        passage.end = 12;
        // The call is made even where clips are not available. It has to check for itself and
        // leave the request empty, so a menu item that was enabled a moment too long cannot open a
        // sheet.
        review.exportPassageClip(passage);
        EXPECT_EQ(review.clipRequest().has_value(), c.clip);
    }
}

TEST_F(ReviewViewTest, TheExportCommandAndAClipRequestOpenTheirSheetsUntilTheyClose) {
    CatalogService service{Archive(folder.path() / "Library")};
    ReviewView::Inputs inputs(entry);
    inputs.catalogService = &service;
    ReviewView& review = arrived(std::move(inputs));
    // Closes a sheet and tells whether the object is really gone. Deletions that were asked for
    // outside an event loop are not carried out by a plain processEvents call, so they are sent
    // explicitly; the guarded pointer turns null when it has happened.
    const auto closed = [&](QDialog* sheet) {
        QPointer<QDialog> watched = sheet;
        sheet->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return serveUntil([&] { return watched.isNull(); });
    };

    review.exportMeetingCommand();
    auto* exportSheet = qobject_cast<MeetingExportView*>(review.exportSheet());
    ASSERT_NE(exportSheet, nullptr);
    EXPECT_EQ(exportSheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(review.showsExport());
    EXPECT_FALSE(review.canLeaveMeeting());
    ASSERT_TRUE(closed(exportSheet));
    EXPECT_FALSE(review.showsExport());
    EXPECT_EQ(review.exportSheet(), nullptr);

    playback->mic = "mic-1";
    review.exportClipAroundPlayhead();
    ASSERT_TRUE(review.clipRequest());
    auto* clipSheet = qobject_cast<ClipExportView*>(review.clipSheet());
    // The request and the sheet exist together: setting the request opens the sheet, and closing
    // the sheet clears the request. The sheet takes its text from the request and its microphone
    // from the player at the moment of opening.
    ASSERT_NE(clipSheet, nullptr);
    EXPECT_EQ(clipSheet->model().context(), review.clipRequest()->context);
    EXPECT_EQ(clipSheet->model().microphoneID(), "mic-1") << "the microphone the player plays";
    ASSERT_TRUE(closed(clipSheet));
    EXPECT_FALSE(review.clipRequest());
    EXPECT_EQ(review.clipSheet(), nullptr);
}

// What one speaker load gives: a profile of the app track with plans and
// a fingerprint named after `tag`.
ReviewSpeakers speakersNamed(const std::string& tag) {
    ReviewSpeakers loaded;
    MeetingSpeakerProfile profile;
    profile.id = "p-" + tag;
    profile.sourceID = "app-audio";
    profile.name = tag;
    profile.isIndividual = true;
    loaded.profiles = {profile};
    loaded.documents = {transcript("app-1", "app-audio")};
    loaded.plans = SpeakerReviewModel::Plans{{"", SpeakerPlaybackPlan({{1, 2}})}};
    // The tag goes into the profile id, the name and the fingerprint, so a test can tell from any
    // of them which of two loads was applied.
    loaded.fingerprint = "fingerprint-" + tag;
    return loaded;
}

// Two speaker loads started back to back (a new document list, then a
// chosen speaker): only the second one's results and names apply,
// whichever computation finishes first; the names are read once per
// applied result and never count as a load of their own.
TEST_F(ReviewViewTest, OfTwoSpeakerLoadsOnlyTheLaterAppliesWhicheverFinishesFirst) {
    HeldReads<SpeakerReviewModel::Appearances> names;
    // Set before the view is made, as the view is given the loaders at that point. Names are a
    // second read that begins after a speaker result was applied, so its queue shows whether that
    // has happened.
    loaders.speakerAppearances = [&names](const ArchiveEntry&, std::stop_token stop) { return names.start(stop); };
    for (const bool laterFirst : {true, false}) {
        SCOPED_TRACE(laterFirst ? "the later finishes first" : "the earlier finishes first");
        // The queues outlive the view of the round before and may still hold its reads. Without
        // clearing them, take would hand out reads of a screen that no longer exists.
        speakers.reads.clear();
        names.reads.clear();
        ReviewView& review = arrived(ReviewView::Inputs(entry));
        answerArtifacts(reviewOf({transcript("app-1", "app-audio")}));
        review.setSelectedSpeakerID(std::string("p-later"));
        // Three loads in order: the one from arrival, the one from the new document list and the
        // one for the chosen speaker. The first is dropped, and the other two are the pair whose
        // order of finishing is varied.
        ASSERT_EQ(speakers.reads.size(), 3u);
        EXPECT_EQ(review.loadRuns().speakers, 3);
        speakers.take(); // the load before the documents
        auto earlier = speakers.take();
        auto later = speakers.take();
        EXPECT_TRUE(earlier->stop.stop_requested()) << "a new key cancels the running computation";
        EXPECT_TRUE(review.speakers().isLoading());
        // While the load runs the plans are an empty map and not absent, so the whole meeting is
        // not heard under a speaker's filter.
        EXPECT_EQ(review.speakers().plans(), std::optional<SpeakerReviewModel::Plans>(SpeakerReviewModel::Plans{}));

        if (laterFirst) {
            later->answer.set_value(speakersNamed("later"));
            // A names read in the queue is the sign that the later result was applied. Only after
            // that is the earlier one answered, which makes it arrive late for certain.
            ASSERT_TRUE(serveUntil([&] { return names.reads.size() == 1; }));
            earlier->answer.set_value(speakersNamed("earlier"));
        } else {
            earlier->answer.set_value(speakersNamed("earlier"));
            serve();
            later->answer.set_value(speakersNamed("later"));
            ASSERT_TRUE(serveUntil([&] { return names.reads.size() == 1; }));
        }
        serve();
        ASSERT_EQ(review.speakers().profiles().size(), 1u);
        EXPECT_EQ(review.speakers().profiles()[0].name, "later");
        EXPECT_EQ(review.speakers().fingerprint(), std::optional<std::string>("fingerprint-later"));
        EXPECT_TRUE(review.speakers().isLoading()) << "until the names are in";
        // The load counts as finished after this second answer, not after the profiles, so the
        // screen keeps its loading state until names can be shown. The empty queue further down
        // proves that the overtaken result did not get this far.
        names.take()->answer.set_value({{"p-later", {"Ana", "star.fill"}}});
        ASSERT_TRUE(serveUntil([&] { return !review.speakers().isLoading(); }));
        EXPECT_EQ(review.speakers().appearances().at("p-later").name, "Ana");
        EXPECT_TRUE(names.reads.empty()) << "the earlier result read no names";
        EXPECT_EQ(review.loadRuns().speakers, 3);
        view.reset();
    }
}

// A review that leaves cancels its speaker load: cancelled during the
// computation, the reset state stays; cancelled during the names read, the
// results stay. Either way the load never ends, so it still counts as
// loading.
TEST_F(ReviewViewTest, ASpeakerLoadCancelledMidwayLeavesWhatItHadApplied) {
    HeldReads<SpeakerReviewModel::Appearances> names;
    loaders.speakerAppearances = [&names](const ArchiveEntry&, std::stop_token stop) { return names.start(stop); };

    ReviewView& computing = arrived(ReviewView::Inputs(entry));
    computing.setSelectedSpeakerID(std::string("p-later"));
    speakers.take();
    auto running = speakers.take();
    computing.leave();
    EXPECT_TRUE(running->stop.stop_requested());
    // The answer comes after the stop. The profiles and documents stay empty, the plans keep the
    // empty map from the start of the load, and no names are asked for, so nothing of a cancelled
    // computation gets through.
    running->answer.set_value(speakersNamed("later"));
    serve();
    EXPECT_TRUE(computing.speakers().profiles().empty());
    EXPECT_TRUE(computing.speakers().documents().empty());
    EXPECT_EQ(computing.speakers().plans(), std::optional<SpeakerReviewModel::Plans>(SpeakerReviewModel::Plans{}));
    EXPECT_TRUE(computing.speakers().isLoading());
    EXPECT_TRUE(names.reads.empty());

    // The second half makes a new view while the queues still hold reads of the first, so those
    // are dropped. The names queue needs no clearing, as the line above has just shown it to be
    // empty.
    speakers.reads.clear();
    artifacts.reads.clear();
    ReviewView& reading = arrived(ReviewView::Inputs(entry));
    answerArtifacts(reviewOf({transcript("app-1", "app-audio")}));
    reading.setSelectedSpeakerID(std::string("p-later"));
    speakers.take();
    speakers.take();
    // Third in the queue, after the reads of the arrival and of the document list. Its result is
    // applied before the screen leaves, so the cancellation now falls into the reading of the
    // names.
    speakers.take()->answer.set_value(speakersNamed("later"));
    ASSERT_TRUE(serveUntil([&] { return names.reads.size() == 1; }));
    reading.leave();
    EXPECT_TRUE(names.reads.front()->stop.stop_requested());
    names.take()->answer.set_value({{"p-later", {"Ana", ""}}});
    serve();
    // What had been applied is not rolled back: profiles, documents and fingerprint stay. The
    // names are missing because their answer came after the stop, and the load still counts as
    // running since its last step never took place.
    EXPECT_EQ(reading.speakers().profiles().size(), 1u);
    EXPECT_EQ(reading.speakers().documents().size(), 1u);
    EXPECT_EQ(reading.speakers().fingerprint(), std::optional<std::string>("fingerprint-later"));
    EXPECT_TRUE(reading.speakers().appearances().empty());
    EXPECT_TRUE(reading.speakers().isLoading());
}

// A computation that fails keeps the earlier profiles and shows its error;
// no names are read for it.
TEST_F(ReviewViewTest, AFailedSpeakerComputationKeepsTheEarlierProfiles) {
    HeldReads<SpeakerReviewModel::Appearances> names;
    loaders.speakerAppearances = [&names](const ArchiveEntry&, std::stop_token stop) { return names.start(stop); };
    ReviewView& review = arrived(ReviewView::Inputs(entry));
    speakers.take()->answer.set_value(speakersNamed("first"));
    ASSERT_TRUE(serveUntil([&] { return names.reads.size() == 1; }));
    names.take()->answer.set_value({});
    ASSERT_TRUE(serveUntil([&] { return !review.speakers().isLoading(); }));

    // Choosing a speaker changes the key and starts a second computation, which then fails. This
    // gives a state with good profiles from the first run to hold the failure against.
    review.setSelectedSpeakerID(std::string("p-first"));
    speakers.take()->answer.set_exception(
        std::make_exception_ptr(CatalogError::invalid("Invalid speaker evidence fingerprint")));
    ASSERT_TRUE(serveUntil([&] { return !review.speakers().isLoading(); }));
    EXPECT_EQ(review.speakers().problem(), std::optional<std::string>("Invalid speaker evidence fingerprint"));
    ASSERT_EQ(review.speakers().profiles().size(), 1u);
    EXPECT_EQ(review.speakers().profiles()[0].name, "first");
    // The fingerprint does not stay with the profiles. It belongs to a successful computation, and
    // after a failure there is none that describes the current key.
    EXPECT_FALSE(review.speakers().fingerprint());
    EXPECT_TRUE(names.reads.empty());
}

TEST_F(ReviewViewTest, ASelectedSpeakerGoneAfterAReloadIsDropped) {
    ReviewView& review = arrived(ReviewView::Inputs(entry));
    answerArtifacts(reviewOf({transcript("a", "mic-1")}));
    review.setSelectedSpeakerID(std::string("gone"));
    // The answer holds no profiles, so the selected id cannot be found in it. The selection is
    // dropped and the player gets absent plans, or it would stay silent for a speaker that cannot
    // be chosen any more.
    speakers.reads.back()->answer.set_value(ReviewSpeakers{});
    ASSERT_TRUE(serveUntil([&] { return !review.selectedSpeakerID(); }));
    EXPECT_FALSE(playback->planCalls.back().plans);
}

TEST_F(ReviewViewTest, RequestsReachThePlayerAsTheyChange) {
    int notesChanged = 0;
    // Answers at once with the marker it was given. The promise can go out of scope right after,
    // because the state it shares with the future already holds the value.
    loaders.saveMoment = [](MomentMarker marker, ArchiveEntry) {
        std::promise<MomentMarker> stored;
        stored.set_value(marker);
        return stored.get_future();
    };
    ReviewView::Inputs inputs(entry);
    inputs.notesChanged = [&] { ++notesChanged; };
    ReviewView& review = arrived(inputs);
    playback->calls.clear();

    inputs.playbackRequest = PlaybackRequest::make(entry.id(), "", 42);
    review.setInputs(inputs);
    EXPECT_EQ(playback->calls, std::vector<std::string>{"handle paused"});
    EXPECT_EQ(playback->requests.back().start, 42);
    inputs.playbackRequest.reset();
    review.setInputs(inputs);
    // The request has been handed over once already. Taking it away from the inputs is a change
    // too, but one that must not be passed on as a new command.
    EXPECT_EQ(playback->calls.size(), 1u) << "a request set to absent touches nothing";

    // The screen's own moment request is dropped before a new one from the
    // window reaches the player.
    review.noteModel().begin(SessionState::finalized, 5);
    const MomentMarker draft = *review.noteModel().draft();
    // Two levels of optional: the outer one tells whether the callback has run, the inner one
    // carries the failure text and is empty when saving worked.
    std::optional<std::optional<std::string>> outcome;
    review.saveNote(draft, [&](std::optional<std::string> failure) { outcome = failure; });
    ASSERT_TRUE(serveUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(*outcome);
    EXPECT_EQ(notesChanged, 1);
    ASSERT_TRUE(review.localMomentReviewRequest());
    EXPECT_EQ(review.localMomentReviewRequest()->markerID, draft.id) << "the saved note is revealed";
    EXPECT_EQ(review.effectiveMomentReviewRequest(), review.localMomentReviewRequest());
    // The window's request comes after the screen's own, which pointed at the saved note. The own
    // one is cleared first, so the player and the list follow the newer wish and not the older
    // local one.
    inputs.momentReviewRequest = MomentReviewRequest{Uuid::random(), entry.id(), "marker"};
    review.setInputs(inputs);
    EXPECT_FALSE(review.localMomentReviewRequest());
    EXPECT_EQ(playback->calls.back(), "noteMomentRequest");
    EXPECT_EQ(playback->momentRequests.back(), inputs.momentReviewRequest);
}

TEST_F(ReviewViewTest, ReadinessFollowsOnlyTheLatestItem) {
    ReviewView& review = arrived(ReviewView::Inputs(entry));
    EXPECT_FALSE(review.playerReady()) << "no item: not ready";
    playback->take(1, false);
    // Item 2 replaces item 1 before either is ready. Readiness reported for 1 is then out of date
    // and must be ignored; if it counted, the screen would offer playback for an item that cannot
    // play yet.
    playback->take(2, false);
    playback->setReady(1, true);
    EXPECT_FALSE(review.playerReady()) << "the replaced item's readiness does not count";
    playback->setReady(2, true);
    EXPECT_TRUE(review.playerReady());
    EXPECT_TRUE(review.playbackReady());
    playback->setLoading(true);
    EXPECT_FALSE(review.playbackReady());
}

TEST_F(ReviewViewTest, CommandsAreOfferedOnlyWhileEnabledAndTheNoteCommandOnlyWhileAvailable) {
    QWidget window;
    auto* focused = new FocusedValues(&window);
    ReviewView::Inputs inputs(entry);
    inputs.commandsEnabled = false;
    ReviewView& review = make(inputs);
    // The local window becomes the parent of a view that the fixture also owns. The reset near the
    // end destroys the view while the window still exists, which avoids a second deletion and lets
    // the registry show what is withdrawn.
    review.setParent(&window);
    window.show();
    playback->take(1, true);
    EXPECT_FALSE(focused->value(ReviewKeys::note)) << "commands off: nothing published";
    EXPECT_FALSE(focused->value(ReviewKeys::deepLink));
    EXPECT_FALSE(review.deepLinks()->enabled());

    inputs.commandsEnabled = true;
    review.setInputs(inputs);
    EXPECT_TRUE(focused->value(ReviewKeys::note));
    ASSERT_TRUE(focused->value(ReviewKeys::deepLink));
    // The time is set without a signal, and the published link still answers 42.5. It asks the
    // player at each call, so a moving playhead needs no new publication.
    playback->time = 42.5;
    EXPECT_EQ(focused->value(ReviewKeys::deepLink)->now(), 42.5) << "links carry the player's time while it is ready";
    playback->setLoading(true);
    EXPECT_FALSE(focused->value(ReviewKeys::note)) << "withdrawn while playback loads";
    EXPECT_EQ(focused->value(ReviewKeys::deepLink)->now(), std::nullopt) << "and links carry no time then";
    playback->setLoading(false);
    playback->time = 12.5;
    // Starting a note through the command itself opens a draft at the player's time and withdraws
    // that same command, so a second note cannot be started over the first.
    focused->value(ReviewKeys::note)->begin();
    ASSERT_TRUE(review.noteModel().draft());
    EXPECT_EQ(review.noteModel().draft()->offset, 12.5);
    EXPECT_FALSE(focused->value(ReviewKeys::note)) << "an open draft withdraws it";
    review.noteModel().setDraft(std::nullopt);
    view.reset();
    EXPECT_FALSE(focused->value(ReviewKeys::note)) << "a review that went withdraws what it published";
}

TEST_F(ReviewViewTest, HidingThePaneDropsAPendingFindFocusAndLeavingDeactivatesOnce) {
    ReviewView& review = arrived(ReviewView::Inputs(entry));
    settings.setShowsTranscript(false);
    review.revealFind();
    EXPECT_TRUE(review.showsTranscript());
    EXPECT_TRUE(review.focusesFindOnReveal());
    // The pane is shown and hidden directly through the settings, not through the find command.
    // The pending focus must be dropped on hiding all the same, or the next ordinary showing would
    // take the keyboard to the find field.
    settings.setShowsTranscript(false);
    EXPECT_FALSE(review.focusesFindOnReveal());
    settings.setShowsTranscript(true);
    EXPECT_FALSE(review.focusesFindOnReveal()) << "showing it again does not focus find";

    review.leave();
    review.leave();
    EXPECT_EQ(std::count(playback->calls.begin(), playback->calls.end(), std::string("deactivate")), 1);
}

TEST_F(ReviewViewTest, AddNoteAtPlayheadIsOnlyOfferedForAFinishedMeetingWithAReadyPlayer) {
    // meeting state, playback loading, playback failed, open draft → enabled
    const struct {
        const char* name;
        SessionState state;
        bool loading;
        bool failed;
        bool draft;
        bool enabled;
    } rows[] = {
        {"finished and ready", SessionState::finalized, false, false, false, true},
        {"incomplete and ready", SessionState::incomplete, false, false, false, true},
        {"still recording", SessionState::recording, false, false, false, false},
        {"paused", SessionState::paused, false, false, false, false},
        {"loading", SessionState::finalized, true, false, false, false},
        {"failed", SessionState::finalized, false, true, false, false},
        {"a draft is open", SessionState::finalized, false, false, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ReviewView& review = arrived(ReviewView::Inputs(reviewEntry("Planning", 300, 3, true, row.state)));
        playback->take(1, true);
        // The fields are written silently and announced by one signal below, so the screen judges
        // the finished combination and not the steps that lead to it.
        playback->loading = row.loading;
        if (row.failed) {
            playback->failure = "Playback could not be assembled: gone";
        }
        playback->time = 30;
        emit playback->changed();
        if (row.draft) {
            review.noteModel().begin(row.state, 10);
        }
        // The button and the rule behind it are both checked, since the shortcut and the command
        // use the rule without the button and the two must not drift apart.
        EXPECT_EQ(review.addNoteButton()->isEnabled(), row.enabled);
        EXPECT_EQ(review.canAddNoteAtPlayhead(), row.enabled);
        view.reset();
    }
}

TEST_F(ReviewViewTest, ASavedNoteIsRevealedOnceAndARefusedOneKeepsTheEditorOpen) {
    int notesChanged = 0;
    bool refuse = true;
    loaders.saveMoment = [&](MomentMarker marker, ArchiveEntry) {
        std::promise<MomentMarker> stored;
        // The flag is captured by reference, so the same loader refuses the first attempt and
        // accepts the second. That lets one editor go through a failure and a repeated save with
        // its draft kept in between.
        if (refuse) {
            stored.set_exception(std::make_exception_ptr(std::runtime_error(
                "This note was already saved with different content. Reload the meeting before editing it.")));
        } else {
            stored.set_value(marker);
        }
        return stored.get_future();
    };
    ReviewView::Inputs inputs(entry);
    inputs.notesChanged = [&] { ++notesChanged; };
    ReviewView& review = arrived(inputs);
    review.resize(1200, 800);
    review.show();
    playback->take(1, true);
    playback->time = 61.5;
    review.addNoteAtPlayhead();
    ASSERT_TRUE(review.noteEditorPopup());
    auto* save = review.noteEditorPopup()->findChild<QPushButton*>("momentEditorSave");
    ASSERT_TRUE(save);
    save->click();
    auto* problem = review.noteEditorPopup()->findChild<ProblemLabel*>("momentEditorProblem");
    // The lookup may have found nothing, hence the test for null inside the condition. The label
    // exists before there is a problem, so its being visible is what tells that the refusal has
    // arrived.
    ASSERT_TRUE(serveUntil([&] { return problem && problem->isVisibleTo(review.noteEditorPopup()); }));
    EXPECT_EQ(problem->text(),
              "This note was already saved with different content. Reload the meeting before editing it.");
    EXPECT_TRUE(review.noteModel().draft()) << "the editor stays open";
    EXPECT_EQ(notesChanged, 0);

    refuse = false;
    save->click();
    // The popup disappears only after the save was accepted. The window is then told once in
    // total, as the refused attempt did not count, and the screen makes a request that reveals the
    // stored note.
    ASSERT_TRUE(serveUntil([&] { return !review.noteEditorPopup(); }));
    EXPECT_EQ(notesChanged, 1);
    EXPECT_FALSE(review.noteModel().draft());
    ASSERT_TRUE(review.localMomentReviewRequest());
    EXPECT_EQ(review.localMomentReviewRequest()->meetingID, entry.id());
}

// The kit's capsule over the picture, through the delayed presence (whose
// timing its own test proves with a clock of its own): waiting while the
// playback loads, shown once the delay is over, gone as soon as it is done.
TEST_F(ReviewViewTest, PreparingPlaybackIsTheLoadingCapsuleShownAfterAThirdOfASecond) {
    ReviewView& review = arrived(ReviewView::Inputs(entry));
    review.resize(1000, 700);
    review.show();
    DelayedLoadingPresence* presence = review.loadingPresence();
    ASSERT_NE(presence, nullptr);
    EXPECT_EQ(presence->delay(), std::chrono::milliseconds(300));
    auto* capsule = qobject_cast<LoadingCapsule*>(presence->content());
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(capsule->accessibleName(), "Preparing synchronized playback");
    ASSERT_NE(capsule->spinner(), nullptr);
    EXPECT_EQ(presence->parentWidget()->objectName(), "reviewPlayerArea");
    EXPECT_FALSE(presence->isActive());

    playback->setLoading(true);
    EXPECT_TRUE(presence->isActive());
    // Being active and being shown are two states: active follows the loading at once, shown comes
    // after the delay of 300 milliseconds. A load that ends sooner would therefore not flash the
    // capsule.
    ASSERT_TRUE(serveUntil([&] { return presence->isShown() && capsule->isVisible(); }));
    // Centred over the picture.
    QApplication::processEvents();
    const QRect area = presence->parentWidget()->rect();
    // The capsule's corner is translated into the area's coordinates, as the two rectangles can be
    // compared only in one system. One pixel of difference is allowed for sizes that do not divide
    // evenly by two.
    const QRect placed(capsule->mapTo(presence->parentWidget(), QPoint(0, 0)), capsule->size());
    EXPECT_LE(std::abs(placed.center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(placed.center().y() - area.center().y()), 1);
    // The colour is read from a grabbed picture below, and during the fade it would be a mixture
    // of the capsule and the black behind it.
    ASSERT_TRUE(serveUntil([&] { return !presence->isFading(); })) << "faded in";
    // Drawn over the black picture: its light fill above the title.
    const QImage card = review.playerCard()->grab().toImage();
    // A point two pixels under the capsule's upper edge, in the middle of its width. It is
    // multiplied by the device pixel ratio because the grabbed image counts physical pixels: at a
    // ratio of 2 the point 100, 2 becomes 200, 4.
    const QPoint fill = capsule->mapTo(review.playerCard(), QPoint(capsule->width() / 2, 2)) * card.devicePixelRatio();
    EXPECT_GT(qGray(card.pixel(fill)), 128);
    ASSERT_TRUE(card.save(QString::fromStdString(testArtifact("review-preparing-playback.png").string())));

    playback->setLoading(false);
    EXPECT_FALSE(presence->isActive());
    // The presence counts as not shown right away, although the capsule may still be fading out.
    // The last wait is therefore for the widget's own visibility.
    EXPECT_FALSE(presence->isShown());
    ASSERT_TRUE(serveUntil([&] { return !capsule->isVisible(); })) << "after its fade";
}

TEST_F(ReviewViewTest, TheMicrophonePickerOffersRemoteAudioAndEachMicrophone) {
    ArchiveEntry meeting = reviewEntry("Planning");
    // Added to the microphone the fixture's meeting already has. With the entry for no microphone
    // in front, the picker must offer three choices, and the index of a microphone is one more
    // than its place among the microphones.
    meeting.meeting.sources.push_back({"mic-2", "USB Headset", "microphone"});
    ReviewView& review = arrived(ReviewView::Inputs(meeting));
    QComboBox* picker = review.microphonePicker();
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(0), "Remote audio only");
    EXPECT_EQ(picker->itemText(1), "Built-in Microphone");
    EXPECT_EQ(picker->itemText(2), "USB Headset");
    EXPECT_EQ(picker->accessibleName(), "Playback microphone");
    playback->calls.clear();
    // Emits the signal the combo box sends when a user picks something. The signal does not move
    // the index by itself, so the index of 2 checked below must come from the screen following the
    // player.
    picker->activated(2);
    EXPECT_EQ(playback->calls, std::vector<std::string>{"selectMicrophone mic-2"})
        << "the player switches tracks itself, keeping play or pause";
    EXPECT_EQ(picker->currentIndex(), 2);
    picker->activated(0);
    EXPECT_EQ(playback->mic, "");
}

} // namespace
} // namespace mirvak::test

namespace mirvak::test {
namespace {

// The moments section's reads answering `moments` at once, with no
// transcripts behind them.
void answerMoments(ReviewView::Loaders& loaders, const std::vector<MomentMarker>& moments) {
    // The list is captured by value, so the loader can be called after this function has returned.
    // Each call makes its own promise, sets it and returns a future that is ready.
    loaders.moments.moments = [moments](const ArchiveEntry&) {
        std::promise<std::vector<MomentMarker>> read;
        read.set_value(moments);
        return read.get_future();
    };
    loaders.moments.transcripts = [](const ArchiveEntry&) {
        std::promise<std::vector<TranscriptDocument>> read;
        read.set_value({});
        return read.get_future();
    };
}

std::vector<MomentMarker> numberedMoments(int count) {
    std::vector<MomentMarker> moments;
    for (int i = 0; i < count; ++i) {
        // Moments one minute apart: m0 at 0, m1 at 60, m15 at 900. The id carries the index, so a
        // row's place in the list can be checked against it.
        moments.push_back({"m" + std::to_string(i), 60.0 * i, "Moment number " + std::to_string(i), ""});
    }
    return moments;
}

// The note rows wait for the screen's first frame, then come by themselves:
// in a window that shows the review, with nothing asking for a row, every
// note's row stands in the end, in the list's order.
TEST_F(ReviewViewTest, TheNoteRowsComeByThemselvesOnceTheScreenHasDrawn) {
    const std::vector<MomentMarker> moments = numberedMoments(30);
    answerMoments(loaders, moments);
    QWidget window;
    window.resize(1200, 800);
    auto* layout = new QVBoxLayout(&window);
    ReviewView& review = arrived(ReviewView::Inputs(entry));
    layout->addWidget(&review);
    window.show();
    ASSERT_TRUE(review.momentsPanel());
    ASSERT_TRUE(serveUntil([&] { return review.momentsPanel()->markers().size() == moments.size(); }));
    // Two waits are needed. The markers are there as soon as the read was answered, while their
    // rows are made afterwards in the event loop; counting them before makesRows turns false would
    // find too few.
    ASSERT_TRUE(serveUntil([&] { return !review.momentsPanel()->makesRows(); }));
    // Widgets waiting for their deletion are removed first, so that the lookup and the count below
    // see the rows that remain and not leftovers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* rows = review.momentsPanel()->findChild<QWidget*>("markedMomentsRows");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->layout()->count(), static_cast<int>(moments.size()));
    for (std::size_t i = 0; i < moments.size(); ++i) {
        SCOPED_TRACE(moments[i].id);
        EXPECT_EQ(rows->layout()->itemAt(static_cast<int>(i))->widget()->property("markerID").toString().toStdString(),
                  moments[i].id);
    }
    // Adding the review to the layout made it a child of the local window, while the fixture's
    // unique pointer owns it as well. It is detached before the window goes out of scope, or it
    // would be deleted twice.
    layout->removeWidget(&review);
    review.setParent(nullptr);
}

TEST_F(ReviewViewTest, TheMomentsSectionRevealsTheRequestedNoteCentredAndFeedsThePlayersStrip) {
    const std::vector<MomentMarker> moments = numberedMoments(30);
    answerMoments(loaders, moments);
    ReviewView::Inputs inputs(entry);
    // The request is there before the moments are read, so no row exists yet that it could reveal.
    // The screen has to remember it until the rows come. m15 lies in the middle of 30, where the
    // column has room to scroll both ways.
    inputs.momentReviewRequest = MomentReviewRequest{Uuid::random(), entry.id(), "m15"};
    ReviewView& review = arrived(inputs);
    review.resize(1200, 800);
    review.show();
    ASSERT_TRUE(review.momentsPanel());
    ASSERT_TRUE(serveUntil([&] { return review.momentsPanel()->markers().size() == 30; }));
    EXPECT_EQ(review.timelineMoments().size(), 30u);
    ASSERT_TRUE(review.momentStrip());
    EXPECT_TRUE(review.momentStrip()->isVisible());

    QWidget* row = review.momentsPanel()->row(MomentReviewAnchor{entry.id(), "m15"});
    ASSERT_TRUE(row);
    // Centred in the column once the section has laid it out.
    const auto centreOffset = [&] {
        // The middle of the row is measured in the viewport's coordinates, which take the
        // scrolling into account. The difference from the viewport's own middle is 0 when the row
        // is exactly centred, and up to 2 pixels are accepted.
        const int centre = row->mapTo(review.column()->viewport(), QPoint(0, row->height() / 2)).y();
        return std::abs(centre - review.column()->viewport()->height() / 2);
    };
    EXPECT_TRUE(serveUntil([&] { return centreOffset() <= 2; })) << centreOffset();
}

// --- The column's rows and the jumps of its sections ------------------------------

// A note composer whose draft state the test sets.
class ScriptedComposer : public RecordingNoteComposer {
public:
    explicit ScriptedComposer(const ArchiveEntry& entry)
        : RecordingNoteComposer(entry, nullptr, {[] { return true; }, [] { return true; }, {}, {}, {}}) {}
    bool hasUnsavedChanges() const override { return unsaved; }
    bool isSaving() const override { return saving; }
    // Both flags are set before the signal goes out, so a listener reads a matching pair. Two
    // signals would let the screen see a composer that is clean and not saving for a moment, which
    // ends an edit.
    void script(bool isUnsaved, bool isSaving) {
        unsaved = isUnsaved;
        saving = isSaving;
        emit changed();
    }
    bool unsaved = false;
    bool saving = false;
};

// A placeholder in every section slot, named after its row.
ReviewView::Slots placeholderSections() {
    // Returns a factory for the given name. The label belongs to the parent it is given, and its
    // object name lets a test find it again by asking for a child.
    auto placeholder = [](const char* name) {
        return [name](ReviewView&, QWidget* parent) -> QWidget* {
            auto* label = new QLabel(name, parent);
            label->setObjectName(name);
            return label;
        };
    };
    ReviewView::Slots pieces;
    pieces.noteComposer = placeholder("composer");
    pieces.chapters = placeholder("chapters");
    pieces.actionItems = placeholder("actionItems");
    pieces.chat = placeholder("chat");
    pieces.speakers = placeholder("speakers");
    // This factory is used in two places, once for the column's row and once for the transcript
    // pane, so two labels with the same name exist. Tests look for it under one of the two
    // parents.
    pieces.processingActions = placeholder("processingOffer");
    pieces.summaries = placeholder("summaries");
    pieces.sentiment = placeholder("sentiment");
    pieces.insights = placeholder("insights");
    return pieces;
}

// The moments section over a meeting without moments.
void noMoments(ReviewView::Loaders& loaders) {
    // The moments section has no slot among the placeholders, so the real one is built and needs
    // reads that answer. Both lists are empty and ready at once, which keeps the section from
    // changing the column later in a test.
    loaders.moments.moments = [](const ArchiveEntry&) {
        std::promise<std::vector<MomentMarker>> read;
        read.set_value({});
        return read.get_future();
    };
    loaders.moments.transcripts = [](const ArchiveEntry&) {
        std::promise<std::vector<TranscriptDocument>> read;
        read.set_value({});
        return read.get_future();
    };
}

std::vector<std::string> shownRows(const ReviewView& review) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < ReviewColumnRows::rowCount; ++i) {
        const auto which = static_cast<ReviewColumnRow>(i);
        // Asks for visibility relative to the parent, so rows count as shown even though the
        // window was never opened. A row that was not made is null and left out. The result is in
        // the order of the enumeration, which is the order of the column.
        if (QWidget* row = review.row(which); row && row->isVisibleTo(row->parentWidget())) {
            names.emplace_back(toString(which));
        }
    }
    return names;
}

SummaryDocument summaryOf(std::optional<std::string> speakerProfile) {
    SummaryDocument summary;
    // Without a profile id the summary is about the whole meeting, with one it is about a single
    // speaker. The column treats the two differently when it decides whether to offer processing.
    summary.speakerProfileID = std::move(speakerProfile);
    return summary;
}

// The chapters section sits in its row once the meeting has transcripts,
// hands its chapters to the player's strip, and plays a chapter from its
// start; the strip's boundary only seeks.
TEST_F(ReviewViewTest, ChaptersSectionAndStrip) {
    noMoments(loaders);
    std::vector<std::vector<std::string>> asked;
    loaders.chapters.chapters = [&asked](const ArchiveEntry&, std::vector<TranscriptDocument> transcripts,
                                         std::stop_token) {
        asked.push_back(idsOf(transcripts));
        std::promise<MeetingChapterSnapshot> read;
        read.set_value(MeetingChapterSnapshot{{MeetingChapter::make(0, 600, {}, "Budget", std::nullopt, "One."),
                                               MeetingChapter::make(600, 1800, {}, "Hiring", std::nullopt, "Two."),
                                               MeetingChapter::make(1800, 3725, {}, "Roadmap", std::nullopt, "")},
                                              std::nullopt});
        return read.get_future();
    };
    ReviewView& review = arrived(ReviewView::Inputs(entry));
    ASSERT_TRUE(review.chaptersPanel());
    EXPECT_EQ(review.row(ReviewColumnRow::chapters), review.chaptersPanel());
    answerArtifacts(reviewOf({}));
    // The loader notes the ids at each call, so the empty list proves that it was not called at
    // all; an empty answer would look the same on the screen.
    EXPECT_TRUE(asked.empty()) << "no transcripts, no request";
    EXPECT_FALSE(review.row(ReviewColumnRow::chapters)->isVisibleTo(review.row(ReviewColumnRow::chapters)->parentWidget()));
    EXPECT_FALSE(review.chapterStrip()->isVisibleTo(review.playerCard()));

    review.setInputs([&] {
        ReviewView::Inputs inputs(entry);
        inputs.artifactRevision = 1;
        return inputs;
    }());
    answerArtifacts(reviewOf({transcript("t1", "mic-1")}));
    ASSERT_TRUE(serveUntil([&] { return review.timelineChapters().size() == 3; }));
    EXPECT_EQ(asked, (std::vector<std::vector<std::string>>{{"t1"}}));
    EXPECT_TRUE(review.row(ReviewColumnRow::chapters)->isVisibleTo(review.row(ReviewColumnRow::chapters)->parentWidget()));
    ASSERT_TRUE(review.chapterStrip()->isVisibleTo(review.playerCard()));
    // The view is not shown here, so the strip gets a width by hand; its buttons are placed along
    // that width.
    review.chapterStrip()->resize(400, ChapterTimelineStrip::stripHeight);
    // Three chapters have two boundaries, at 600 and 1800. The first chapter begins at 0 and needs
    // no mark, so the button with index 1 belongs to the third chapter, which is why its click
    // goes to 1800.
    ASSERT_EQ(review.chapterStrip()->markerButtons().size(), 2u);

    const MeetingChapter hiring = review.timelineChapters()[1];
    QTest::mouseClick(review.chaptersPanel()->playButton(hiring.id), Qt::LeftButton);
    ASSERT_FALSE(playback->requests.empty());
    EXPECT_EQ(playback->requests.back().start, 600);
    // Playing from the list and jumping from the strip both send a request to the player, and
    // differ in the word at the end of the call: play for the list's button, paused for the
    // strip's.
    EXPECT_EQ(playback->calls.back(), "handle play");

    review.chapterStrip()->markerButtons()[1]->click();
    EXPECT_EQ(playback->requests.back().start, 1800);
    EXPECT_EQ(playback->calls.back(), "handle paused");
}

TEST_F(ReviewViewTest, TheColumnMakesEachRowOnceAndOnlyShowsOrHidesIt) {
    entry.meeting.warnings = {"Microphone missing for 12 s", "Microphone missing for 12 s"};
    noMoments(loaders);
    ReviewView& review = arrived(ReviewView::Inputs(entry), placeholderSections());
    // The addresses of all rows as they are after arrival. The last loop compares them once more,
    // after two reloads, the chat's change and twenty ticks, so a row that was built again would
    // be found out.
    const std::vector<QWidget*> made = [&] {
        std::vector<QWidget*> rows;
        for (std::size_t i = 0; i < ReviewColumnRows::rowCount; ++i) {
            rows.push_back(review.row(static_cast<ReviewColumnRow>(i)));
        }
        return rows;
    }();
    for (std::size_t i = 0; i < made.size(); ++i) {
        // Without a composer there is no note to recover.
        EXPECT_EQ(made[i] == nullptr, static_cast<ReviewColumnRow>(i) == ReviewColumnRow::noteEditor) << i;
    }

    // Still reading: no offer anywhere.
    TranscriptPanel* pane = review.transcriptPanel();
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->processingOffer()->findChild<QLabel*>("processingOffer"), nullptr)
        << "the transcript pane holds an offer of its own";
    EXPECT_FALSE(pane->processingOffer()->isVisibleTo(pane));
    // Read and without a transcript: the offer to transcribe shows in the
    // transcript pane, not in the column.
    answerArtifacts(reviewOf({}));
    // This list is read together with the next two. Chapters and insights need a transcript, the
    // offer in the column needs a transcript without a summary of the whole meeting, and the rest
    // of this first list is there without any document.
    EXPECT_EQ(shownRows(review), (std::vector<std::string>{"header", "playerCard", "moments", "actionItems",
                                                           "speakers", "recordingNotes"}));
    EXPECT_TRUE(pane->processingOffer()->isVisibleTo(pane));
    // Two equal warnings are two rows.
    EXPECT_EQ(review.row(ReviewColumnRow::recordingNotes)->findChildren<QLabel*>("reviewWarningText").size(), 2);

    // Transcripts with only a speaker's summary: the offer shows.
    DerivedArtifactReview loaded = reviewOf({transcript("t1", "mic-1")});
    // A summary for one speaker does not count as the meeting's summary, so the offer stays and
    // the summaries row is missing. Adding one without a profile further down turns both around.
    loaded.validSummaries = {summaryOf("p1")};
    review.setInputs([&] {
        ReviewView::Inputs inputs(entry);
        inputs.artifactRevision = 1;
        return inputs;
    }());
    answerArtifacts(loaded);
    EXPECT_EQ(shownRows(review),
              (std::vector<std::string>{"header", "playerCard", "chapters", "moments", "actionItems", "speakers",
                                        "processingOffer", "insights", "recordingNotes"}));
    EXPECT_FALSE(pane->processingOffer()->isVisibleTo(pane)) << "a transcript stands where the offer was";
    // The artifact revision and the transcript ids, joined into one text. The action items can
    // tell from it that their basis has changed.
    EXPECT_EQ(review.actionItemsRevision(), "1:t1");

    // A summary of the whole meeting replaces the offer; the chat shows for
    // a problem alone.
    loaded.validSummaries.push_back(summaryOf(std::nullopt));
    review.setInputs([&] {
        ReviewView::Inputs inputs(entry);
        inputs.artifactRevision = 2;
        return inputs;
    }());
    answerArtifacts(loaded);
    review.setChatState(false, true);
    EXPECT_EQ(shownRows(review),
              (std::vector<std::string>{"header", "playerCard", "chapters", "moments", "actionItems", "chat",
                                        "speakers", "summaries", "insights", "recordingNotes"}));

    // Ticks of a playing review change nothing the column reads.
    const int updates = review.columnUpdates();
    for (int tick = 0; tick < 20; ++tick) {
        playback->time = tick * 0.25;
        emit playback->changed();
    }
    EXPECT_EQ(review.columnUpdates(), updates);
    for (std::size_t i = 0; i < ReviewColumnRows::rowCount; ++i) {
        EXPECT_EQ(review.row(static_cast<ReviewColumnRow>(i)), made[i]) << "rows are never made again";
    }
}

TEST_F(ReviewViewTest, TheNoteEditorStaysUntilDoneOnceItsNoteIsStored) {
    noMoments(loaders);
    ScriptedComposer composer(entry);
    composer.setText("Budget decision");
    ASSERT_TRUE(composer.marker());
    ReviewView::Inputs inputs(entry);
    inputs.noteComposer = &composer;
    ReviewView& review = arrived(inputs, placeholderSections());
    QWidget* editor = review.row(ReviewColumnRow::noteEditor);
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->isVisibleTo(editor->parentWidget())) << "a clean composer shows no editor";
    EXPECT_FALSE(review.momentsPanel()->inputs().excludingID);

    // First of the states the editor goes through: unsaved, then saving, then clean. It opens at
    // the first and stays through the others, as being clean again does not by itself mean that
    // the user has finished. The Done button is enabled in the last state alone.
    composer.script(true, false);
    EXPECT_TRUE(editor->isVisibleTo(editor->parentWidget()));
    EXPECT_TRUE(review.showsNoteRecovery());
    EXPECT_FALSE(review.doneEditingNoteButton()->isEnabled());
    // While the note is being edited, the list leaves out the moment with the same id. Once Done
    // is clicked the exclusion is lifted, so the note is found in exactly one of the two places.
    EXPECT_EQ(review.momentsPanel()->inputs().excludingID, composer.marker()->id) << "not listed twice";

    composer.script(false, true);
    EXPECT_FALSE(review.doneEditingNoteButton()->isEnabled()) << "saving";
    composer.script(false, false);
    EXPECT_TRUE(editor->isVisibleTo(editor->parentWidget())) << "the saved note stays in the editor";
    ASSERT_TRUE(review.doneEditingNoteButton()->isEnabled());

    review.doneEditingNoteButton()->click();
    EXPECT_FALSE(editor->isVisibleTo(editor->parentWidget()));
    EXPECT_FALSE(review.momentsPanel()->inputs().excludingID) << "the moment is listed again";
    composer.script(true, false);
    EXPECT_TRUE(editor->isVisibleTo(editor->parentWidget())) << "a new edit brings it back";
}

TEST_F(ReviewViewTest, PicksMoveThePlayerAndTheSelectionAndTheNoticeShowsInTheColumn) {
    ReviewView& review = arrived(ReviewView::Inputs(entry), placeholderSections());
    playback->mic = "mic-1";
    answerArtifacts(reviewOf({transcript("r1", "mic-1"), transcript("r2", "mic-1"), transcript("a1", "app-audio")}));
    // The read from arrival is dropped unanswered; the next one belongs to the document list and
    // is the one whose profiles the screen will accept.
    speakers.take();
    ReviewSpeakers loaded;
    MeetingSpeakerProfile profile;
    profile.id = "p-mic";
    profile.sourceID = "mic-1";
    loaded.profiles = {profile};
    speakers.take()->answer.set_value(loaded);
    ASSERT_TRUE(serveUntil([&] { return !review.speakers().profiles().empty(); }));
    review.setSelectedTranscriptID("a1");
    settings.setShowsTranscript(false);
    playback->calls.clear();

    ActionItem item;
    item.offset = 100;
    item.sourceID = "app-audio";
    review.seekActionItem(item);
    ASSERT_EQ(playback->requests.size(), 1u);
    EXPECT_EQ(playback->calls.back(), "handle paused");
    EXPECT_EQ(playback->requests.back().sourceID, "app-audio");
    // An action item starts two seconds early, 100 becomes 98, so that the words leading to it are
    // heard. The player is moved but stays paused.
    EXPECT_DOUBLE_EQ(playback->requests.back().start, 98);
    EXPECT_EQ(playback->requests.back().meetingID, entry.id());

    // A speaker with revisions r1 then r2: r2, and the pane opens.
    const int runs = review.loadRuns().speakers;
    review.selectSpeaker(std::string("p-mic"));
    EXPECT_EQ(review.selectedSpeakerID(), std::optional<std::string>("p-mic"));
    EXPECT_EQ(review.documents().selectedTranscriptID, "r2");
    EXPECT_TRUE(review.showsTranscript());
    EXPECT_EQ(review.loadRuns().speakers, runs + 1);
    // The same speaker again: nothing, not even a new speaker load.
    const std::size_t planCalls = playback->planCalls.size();
    review.selectSpeaker(std::string("p-mic"));
    EXPECT_EQ(review.loadRuns().speakers, runs + 1);
    EXPECT_EQ(playback->planCalls.size(), planCalls);

    // A loaded citation: the filter goes, r1 is selected, 3 s early.
    QLabel* notice = review.findChild<QLabel*>("reviewCitationNotice");
    review.followSummaryCitation({"r1", "mic-1", "u1", 40, 42, "q"});
    EXPECT_FALSE(review.selectedSpeakerID());
    EXPECT_FALSE(playback->planCalls.back().plans) << "speaker-only playback ends";
    EXPECT_EQ(review.documents().selectedTranscriptID, "r1");
    // The citation starts at 40 and is played from 37. Its revision r1 is selected although r2 is
    // newer, since the cited passage belongs to exactly that document.
    EXPECT_DOUBLE_EQ(playback->requests.back().start, 37);
    EXPECT_EQ(playback->calls.back(), "handle paused");
    EXPECT_FALSE(notice->isVisibleTo(review.column()->widget()));

    // A missing one: the notice, and r1 stays.
    review.followSummaryCitation({"gone", "mic-1", "u1", 1.5, 3, "q"});
    EXPECT_EQ(review.documents().selectedTranscriptID, "r1");
    // Three seconds before 1.5 would be negative, so the start is held at 0. The jump is made even
    // though the revision is missing, because the time in the recording is still good.
    EXPECT_DOUBLE_EQ(playback->requests.back().start, 0);
    EXPECT_TRUE(notice->isVisibleTo(review.column()->widget()));
    EXPECT_EQ(notice->text().toStdString(), ReviewJumps::missingRevisionNotice);
    // Other picks leave the notice.
    review.playChatMessage(12);
    EXPECT_TRUE(notice->isVisibleTo(review.column()->widget()));
    EXPECT_EQ(playback->calls.back(), "handle play");

    // Deselecting keeps the selection and the pane.
    review.selectSpeaker(std::string("p-mic"));
    review.selectSpeaker(std::nullopt);
    EXPECT_FALSE(review.selectedSpeakerID());
    // It is r2 again because selecting the speaker a second time moved from the cited r1 to the
    // track's newest revision. Taking the speaker away does not undo that.
    EXPECT_EQ(review.documents().selectedTranscriptID, "r2");
    EXPECT_TRUE(review.showsTranscript());

    review.exportMomentClip({"m1", 65, "Launch", ""});
    ASSERT_TRUE(review.clipRequest());
    EXPECT_EQ(review.clipRequest()->context, "Marked moment at 1:05");
    // A moment's clip is a minute that lies mostly after the mark: 65 minus 15 is 50, and 65 plus
    // 45 is 110. A clip around the playhead would have been 35 to 95.
    EXPECT_EQ(review.clipRequest()->range, (ClipTimeRange{50, 110}));
}

// The tone section and the meeting notes in their rows, built as the
// window builds them: each follows what the review loaded, and a pick in
// either moves the player through the review.
TEST_F(ReviewViewTest, TheSentimentAndSummaryRowsHoldTheirSectionsAndFollowTheReview) {
    ReviewView::Slots pieces;
    pieces.sentiment = [](ReviewView& review, QWidget* parent) -> QWidget* {
        auto* view = new SentimentReviewView(
            review.theme(), review.sentiment(),
            [&review](const SentimentMeetingSummary::Moment& moment) { review.playSentimentMoment(moment); }, parent);
        // The section is given as the context of the connection, so the connection ends with it
        // and the lambda cannot run on a deleted widget. The section is built before anything is
        // loaded and gets its data through this signal.
        QObject::connect(&review, &ReviewView::changed, view, [view, &review] { view->setSentiment(review.sentiment()); });
        return view;
    };
    pieces.summaries = [](ReviewView& review, QWidget* parent) -> QWidget* {
        auto* view = new SummaryReviewView(
            review.theme(), review.documents().meetingWideSummaries(),
            [&review](const SummaryCitation& citation) { review.followSummaryCitation(citation); }, "Meeting notes",
            false, std::nullopt, parent);
        QObject::connect(&review, &ReviewView::changed, view,
                         [view, &review] { view->setSummaries(review.documents().meetingWideSummaries()); });
        return view;
    };
    ReviewView& review = arrived(ReviewView::Inputs(entry), pieces);
    review.resize(1200, 900);
    review.show();
    auto* tone = qobject_cast<SentimentReviewView*>(review.row(ReviewColumnRow::sentiment));
    auto* notes = qobject_cast<SummaryReviewView*>(review.row(ReviewColumnRow::summaries));
    ASSERT_TRUE(tone);
    ASSERT_TRUE(notes);

    DerivedArtifactReview loaded = reviewOf({transcript("MIC1", "mic-1")});
    SummaryDocument summary = summaryOf(std::nullopt);
    summary.id = "S1";
    summary.title = "Planning";
    summary.overview.text = "We planned.";
    summary.overview.evidence = {{"MIC1", "mic-1", "m1", 20, 24, "let's plan"}};
    // One summary of a speaker and one of the whole meeting. The row passes on the second alone,
    // which is why the section is expected to hold a single summary.
    loaded.validSummaries = {summaryOf("p1"), summary};
    answerArtifacts(loaded);
    ASSERT_TRUE(serveUntil([&] { return notes->isVisible(); }));
    ASSERT_EQ(notes->summaries().size(), 1u) << "the speaker's summary is not the meeting's";
    EXPECT_EQ(notes->titleLabel()->text(), "Planning");

    // The sentiment read answers: the row shows and holds the summary.
    EXPECT_FALSE(tone->isVisible());
    SentimentDocument reading = sentimentDocument("MIC1", entry.id(), "mic-1", {{"m1", 20, "s1", true, 0.8}});
    MeetingSentiment loadedSentiment;
    loadedSentiment.summary = SentimentMeetingSummary({reading}, 20);
    sentiment.reads.back()->answer.set_value(loadedSentiment);
    ASSERT_TRUE(serveUntil([&] { return tone->isVisible(); }));
    EXPECT_EQ(tone->sentiment(), loadedSentiment);
    const int built = tone->builds();
    // The tick goes to the whole screen, but the section must see that the readings it is given
    // are the ones it has. Building anew would replace buttons under the pointer at each tick.
    emit playback->changed();
    EXPECT_EQ(tone->builds(), built) << "a playback tick builds nothing";

    playback->calls.clear();
    ASSERT_EQ(tone->momentButtons().size(), 1u);
    QTest::mouseClick(tone->momentButtons()[0], Qt::LeftButton);
    ASSERT_FALSE(playback->requests.empty());
    EXPECT_EQ(playback->requests.back().sourceID, "mic-1");
    // Three seconds before the moment at 20. The citation below lies at 20 as well and also gives
    // 17, so the start alone could not prove the second click; the count of two requests does.
    EXPECT_DOUBLE_EQ(playback->requests.back().start, 17);
    EXPECT_EQ(review.documents().selectedTranscriptID, "MIC1");

    ASSERT_EQ(notes->citationButtons().size(), 1u);
    QTest::mouseClick(notes->citationButtons()[0], Qt::LeftButton);
    EXPECT_DOUBLE_EQ(playback->requests.back().start, 17);
    EXPECT_EQ(playback->requests.size(), 2u);

    // The theme reaches both.
    const Theme ocean{Theme::Selection::ocean, Theme::Scheme::light, false};
    review.setTheme(ocean);
    EXPECT_EQ(tone->theme(), ocean);
}

// The closed revision picker of a names copy in the review screen: it
// fills the transcript pane, which keeps the width the user gave it at any
// window width and gives way where the window is narrow. Where the whole
// label does not fit, the kind of copy and its time stay whole. Columns:
// the window's width, the stored transcript width, the pane's width,
// whether the whole label shows.
TEST_F(ReviewViewTest, TheClosedRevisionPickerGrowsWithThePaneAndKeepsTheKindOfCopy) {
    ReviewView& review = arrived(ReviewView::Inputs(entry));
    TranscriptDocument machine = transcript("app-1", "app-audio");
    TranscriptDocument names = machine;
    names.id = namesRevisionID(machine.id);
    names.parentVersionID = machine.id;
    // One second later than the machine's own revision, so the copy with names is the newer of the
    // two. It also comes last in the list and is selected on arrival, which the loop depends on.
    names.createdAt = Date{machine.createdAt.secondsSince1970 + 1};
    answerArtifacts(reviewOf({machine, names}));
    ASSERT_NE(review.transcriptPanel(), nullptr);
    auto* picker = dynamic_cast<TranscriptRevisionPicker*>(review.transcriptPanel()->revisionPicker());
    ASSERT_NE(picker, nullptr);
    const struct {
        int window;
        double stored;
        int pane;
        bool whole;
    } rows[] = {
        {1000, 380, 380, false},
        {1900, 380, 380, false},
        {1000, 560, 560, true},
        {1900, 560, 560, true},
        {700, 560, 360, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.window) + " wide, " + std::to_string(row.stored) + " stored");
        // The stored width is what the user chose, the last column but one what the pane gets. It
        // is kept at window widths of 1000 and 1900 alike; at 700 there is no room for 560, and
        // the pane shrinks to 360.
        settings.setTranscriptWidth(row.stored);
        review.resize(row.window, 800);
        review.show();
        serve();
        ASSERT_EQ(picker->currentData().toString().toStdString(), names.id);
        const QString label = picker->currentText();
        ASSERT_TRUE(label.contains("Names from other tracks")) << label.toStdString();
        EXPECT_EQ(review.transcriptPane()->width(), row.pane);
        // The picker takes the pane's width but its margins.
        const QMargins margins = review.transcriptPanel()->findChild<QWidget*>("transcriptPanelHeader")->layout()->contentsMargins();
        // The header's side margins are subtracted, so this checks that the picker fills the row
        // and does not stop at the width its text would ask for.
        EXPECT_EQ(picker->width(), review.transcriptPanel()->width() - margins.left() - margins.right());
        const QString shown = picker->shownText();
        // The picker's current text is the full label, the shown text is what was made to fit.
        // They are equal at a pane width of 560 and differ at 380 and 360.
        EXPECT_EQ(shown == label, row.whole) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith("Meet")) << shown.toStdString();
        EXPECT_TRUE(shown.contains("Names from other tracks")) << shown.toStdString();
        // The part after the last comma is the time. With the checks before it, this fixes what
        // shortening must leave alone: the beginning of the label, the kind of copy and the time
        // at the end.
        EXPECT_TRUE(shown.endsWith(label.section(", ", -1))) << shown.toStdString();
        ASSERT_TRUE(review.grab().save(QString::fromStdString(
            testArtifact("review-revision-picker-" + std::to_string(row.window) + "-" +
                         std::to_string(static_cast<int>(row.stored)) + ".png")
                .string())));
    }
}

} // namespace
} // namespace mirvak::test
