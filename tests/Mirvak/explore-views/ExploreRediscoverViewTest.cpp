// The Rediscover page over a real recorder, a hand-made snapshot and a
// scripted clock: the daily limit and Keep Going, the keys on the card and
// on the done card, answers saved in defaults.json without an undo step,
// the counter starting over on a new visit, Space through the clip player,
// the memory rows, the card's move with and without reduce motion, the
// page's place in the Explore screen, and pictures of every card.

#include "Mirvak/explore-views/ExploreCardTransition.h"
#include "Mirvak/explore-views/ExplorePages.h"
#include "Mirvak/explore-views/ExploreRediscoverView.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/ui/ArchiveEmptyStateView.h"
#include "Mirvak/ui/MotionPreference.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/explore-views/ExploreViewsFixture.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

// Drives the Rediscover page through key presses, clicks and direct calls, and checks what it
// shows, counts and saves. Snapshots made by hand supply marked moments, and for some tests
// questions, decisions, action items and older meetings; the page prepares its board from them
// asynchronously, so a test waits for the board before it reads cards. Answers go through the
// recorder's store into defaults.json, which the tests read back from disk. The store's time is a
// number the tests move forward, and the card's slide can run on a second scripted clock. Saved
// answers outlast a page, while its count of reviews starts again with each new one.
constexpr double day = 86'400;
// 2025-03-20 12:00 UTC: two weeks after the fixture's meetings.
constexpr double today = 1742472000;
// 2025-01-20 10:00 UTC and 2024-12-20 10:00 UTC: on today's day of the
// month, two and three months back.
constexpr double januaryMeeting = 1737367200;
constexpr double decemberMeeting = 1734688800;

class ExploreRediscoverViewTest : public ExploreViewsFixture {
protected:
    ExploreRediscoverViewTest() {
        // The clock reads the member at each call, so a test that adds days to it moves the time
        // of the store it already has.
        exploreClock = [this] { return Date{now}; };
    }
    // Reduce motion is a setting of the whole process. Resetting it here covers a test that leaves
    // early on a failed assertion, so the next one starts with motion on.
    ~ExploreRediscoverViewTest() override { MotionPreference::setReduceMotion(false); }

    // A transcribed meeting of the corpus with `marks` marked moments, one
    // a minute, each on a line of its own after an opening line.
    static ExploreMeeting meetingOf(const std::string& id, const std::string& title, double startedAt, int marks) {
        ExploreMeeting meeting;
        meeting.id = id;
        meeting.title = title;
        meeting.startedAt = Date{startedAt};
        meeting.duration = 3600;
        meeting.utterances.push_back({"opening", "microphone", 10, 16, "Let's start.", std::string("You"), true});
        for (int i = 0; i < marks; ++i) {
            // The marks fall at 60, 120, 180 seconds and so on, each at the very start of its own
            // line, so a mark has a distinct text beside it. The opening line ends at 16 seconds,
            // well before the first of them.
            const double at = 60.0 * (i + 1);
            meeting.utterances.push_back({"u" + std::to_string(i), "microphone", at, at + 8,
                                          "Point " + std::to_string(i + 1) + ": we ship the onboarding on Friday.",
                                          std::string("Ana"), false});
            MomentMarker mark;
            // The ids repeat from one meeting to the next: both fixture meetings can have a
            // "mark-0". Cards therefore have to be told apart by more than the mark's id, which
            // the ten stored answers out of two times six marks rely on.
            mark.id = "mark-" + std::to_string(i);
            mark.offset = at;
            // Only the first mark has a title and a note, so a board with several marks shows both
            // the full card and the bare one.
            mark.title = i == 0 ? "Launch date" : "";
            mark.note = i == 0 ? "Check with design before we commit." : "";
            meeting.moments.push_back(mark);
        }
        return ExploreMeeting::make(std::move(meeting));
    }

    // `weeklyMarks` and `planningMarks` marked moments on the fixture's two
    // meetings; with `older`, two meetings on today's day in earlier months,
    // one with an overview.
    std::shared_ptr<const ExploreSnapshot> snapshotOf(int weeklyMarks, int planningMarks, bool older = false) {
        auto snapshot = std::make_shared<ExploreSnapshot>();
        // Weekly comes first and planning second; everyKind picks the planning meeting by that
        // position. Both took place in early March, over two weeks before the scripted day, so
        // what was marked in them is already due.
        std::vector<ExploreMeeting> meetings = {meetingOf(weeklyID, "Weekly sync", 1741080600, weeklyMarks),
                                                meetingOf(planningID, "Planning", 1740994200, planningMarks)};
        // The two extra meetings carry no marks, so they add memories without changing the number
        // of marked moments to review.
        if (older) {
            ExploreMeeting january = meetingOf("january", "Pricing review", januaryMeeting, 0);
            january.summary = SummaryDocument();
            january.summary->overview.text = "We agreed to keep the annual plan and drop the trial discount.";
            meetings.push_back(std::move(january));
            meetings.push_back(meetingOf("december", "Customer council", decemberMeeting, 0));
        }
        snapshot->corpus = ExploreCorpus::of(std::move(meetings), {});
        // Takes the scripted time at the moment of the call. A snapshot kept while a test moves
        // the clock on still has its earlier build time.
        snapshot->builtAt = Date{now};
        return snapshot;
    }

    // One card of each kind: a marked moment, an open action item, a
    // question nobody answered and a decision.
    std::shared_ptr<const ExploreSnapshot> everyKind() {
        auto snapshot = std::make_shared<ExploreSnapshot>(*snapshotOf(1, 0));
        // The meetings are copied out of the corpus so that one can be changed, and a new corpus
        // is made from the copies once the action item is in place.
        std::vector<ExploreMeeting> meetings;
        for (const auto& meeting : snapshot->corpus.meetings()) {
            meetings.push_back(*meeting);
        }
        ActionItem item;
        item.id = "item-1";
        item.text = "Send the revised pricing proposal to the customer council";
        item.createdAt = Date{1740994200};
        // Index 1 is the planning meeting, by the order of the list in snapshotOf; the item's
        // creation time is that meeting's start.
        meetings[1].actionItems.push_back(item);
        snapshot->corpus = ExploreCorpus::of(std::move(meetings), {});
        ExploreQuestion question;
        // The question and the decision are put straight into the snapshot's lists. No transcript
        // line of the meetings holds their words, so they don't depend on text being recognised as
        // either.
        ExploreMoment asked = momentOf(planningID, "Planning", 300, std::string("You"));
        asked.meetingStartedAt = Date{1740994200};
        asked.text = "Should we drop the beta?";
        // The moment is moved into shared storage here, so its start and text have to be set
        // before; afterwards the local one is spent.
        question.moment = ExploreQuestion::share(std::move(asked));
        question.form = ExploreQuestion::Form::open;
        snapshot->questions.push_back(question);
        ExploreMoment decided = momentOf(weeklyID, "Weekly sync", 420, std::string("Ana"));
        decided.text = "We decided to move the launch to March.";
        ExploreDecision decision;
        decision.moment = ExploreDecision::share(std::move(decided));
        decision.confidence = ExploreDecision::Confidence::strong;
        // The thread takes the id of the decision's own moment, so the moment must be shared
        // before this step. The decision thus forms a thread by itself.
        decision.threadID = ExploreDecision::shareID(decision.moment->id());
        snapshot->decisions.push_back(decision);
        return snapshot;
    }

    // The page inside an active window, as the Explore screen shows it,
    // with its first board built.
    struct Window {
        QWidget top;
        // The stack and the page are children of the window, which is declared first and deletes
        // them with itself, so neither pointer is to be deleted here. The stack lets a test see
        // whether an answer pushed a step to undo.
        QUndoStack* undo = new QUndoStack(&top);
        ExploreRediscoverView* page = nullptr;

        Window(const Theme& theme, RecorderStore& store, std::shared_ptr<const ExploreSnapshot> snapshot,
               ExploreRediscoverView::Clock clock = {}) {
            auto* layout = new QVBoxLayout(&top);
            layout->setContentsMargins(0, 0, 0, 0);
            page = new ExploreRediscoverView(theme, store, std::move(snapshot), &top, std::move(clock));
            layout->addWidget(page);
            top.resize(960, 900);
            top.show();
            top.activateWindow();
            // Shortcuts act only in an active window, so keys pressed earlier would be lost. The
            // checks are EXPECT because the ASSERT macros return from the function and can't be
            // used in a constructor.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&top));
            // The board is absent until the page's inputs are ready; tests read the current card
            // right after making the window and count on this wait.
            EXPECT_TRUE(serveUntil([&] { return page->rediscovery().has_value(); }));
            // The keys act where the focus is on the page, as after a
            // click on its background.
            QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(4, 4));
        }

        void press(Qt::Key key) {
            // The key goes to the page, and pending events are served before returning, so a check
            // on the next line sees the result of the press.
            QTest::keyClick(page, key);
            QApplication::processEvents();
        }
        std::string counter() const {
            // A hidden counter reads as an empty string, whatever text the label still holds.
            // Visibility is asked relative to the page, so the state of the window around it plays
            // no part.
            return page->counterLabel()->isVisibleTo(page) ? page->counterLabel()->text().toStdString() : "";
        }
    };

    std::map<std::string, ExploreReviewState> storedReviews() const {
        // Opens the file anew at each call, so the result is what was written to disk and not what
        // the running store keeps in memory. With nothing saved under the key yet, the map is
        // empty.
        const UserDefaults reread(folder.path() / "defaults.json");
        const auto data = reread.data(ExploreUserStore::defaultsKey);
        if (!data) {
            return {};
        }
        return ExploreUserState::fromJSON(json::parse(*data)).reviewState;
    }

    double now = today;
};

// Twelve cards are due, so the limit and not the supply ends the session: 10 answers leave 2
// waiting. Keep Going then lifts the total from 10 to 12 and the next card is the eleventh.
TEST_F(ExploreRediscoverViewTest, TheDailyLimitStopsAtTenUntilKeepGoing) {
    Window window(theme, *store, snapshotOf(6, 6));
    ExploreRediscoverView& page = *window.page;
    EXPECT_EQ(window.counter(), "1 of 10");
    ASSERT_NE(page.currentCard(), nullptr);
    for (int answered = 0; answered < 10; ++answered) {
        // Checked before each press, so that a session ending early stops the test at that answer
        // instead of failing later on the totals.
        ASSERT_NE(page.currentCard(), nullptr) << answered;
        window.press(Qt::Key_1);
    }
    EXPECT_EQ(page.reviewedThisVisit(), 10);
    EXPECT_EQ(page.currentCard(), nullptr);
    ASSERT_NE(page.doneView(), nullptr);
    EXPECT_EQ(page.doneView()->title()->text(), "Done for today");
    EXPECT_EQ(page.doneView()->description()->text(), "You reviewed 10 items. 2 more are waiting.");
    ASSERT_FALSE(page.doneView()->action()->isHidden());
    EXPECT_EQ(page.doneView()->action()->text(), "Keep Going");
    EXPECT_EQ(window.counter(), "10 of 10");
    EXPECT_EQ(page.progressBar()->value(), 10);
    EXPECT_EQ(storedReviews().size(), 10u);
    // The answers are saved with no step to undo.
    EXPECT_EQ(window.undo->count(), 0);

    QTest::mouseClick(page.doneView()->action(), Qt::LeftButton);
    EXPECT_TRUE(page.keepsGoing());
    EXPECT_EQ(window.counter(), "11 of 12");
    EXPECT_NE(page.currentCard(), nullptr);
}

TEST_F(ExploreRediscoverViewTest, TenAnswersWithNothingLeftStillOfferKeepGoingAndTheKeysRest) {
    // Exactly ten cards, so the limit and the end of the supply are reached with the same answer;
    // the limit wins, and the done card reads as it does when more are waiting.
    Window window(theme, *store, snapshotOf(5, 5));
    ExploreRediscoverView& page = *window.page;
    for (int answered = 0; answered < 10; ++answered) {
        // Alternates between resolved and not now to show that both use up the daily limit, though
        // a card put off doesn't count as reviewed on its own review line.
        window.press(answered % 2 == 0 ? Qt::Key_2 : Qt::Key_3);
    }
    ASSERT_NE(page.doneView(), nullptr);
    EXPECT_EQ(page.doneView()->title()->text(), "Done for today");
    EXPECT_EQ(page.doneView()->description()->text(), "You reviewed 10 items. 0 more are waiting.");
    EXPECT_FALSE(page.doneView()->action()->isHidden());
    // The shortcuts are off while the done card is up. The presses below then check the effect: no
    // stored answer changes, the count stays at 10 and no clip starts loading.
    for (QShortcut* shortcut : page.shortcuts()) {
        EXPECT_FALSE(shortcut->isEnabled());
    }
    const auto before = storedReviews();
    for (Qt::Key key : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_Space, Qt::Key_Return}) {
        window.press(key);
    }
    EXPECT_EQ(storedReviews(), before);
    EXPECT_EQ(page.reviewedThisVisit(), 10);
    EXPECT_EQ(player().loadingID(), std::nullopt);

    // Keep Going with nothing waiting: all caught up, no counter beyond.
    QTest::mouseClick(page.doneView()->action(), Qt::LeftButton);
    ASSERT_NE(page.doneView(), nullptr);
    EXPECT_EQ(page.doneView()->title()->text(), "All caught up");
    EXPECT_TRUE(page.doneView()->action()->isHidden());
    // Ten reviewed and none waiting make a total of 10, and the position is held there instead of
    // moving on to 11.
    EXPECT_EQ(window.counter(), "10 of 10");
}

// The classes of the widgets shown as windows of their own.
class WindowsShown : public QObject {
public:
    // A filter on the application object sees the events of all its widgets, including ones not
    // yet created. It has to be installed before the page is built; Qt drops it when this object
    // is destroyed.
    WindowsShown() { qApp->installEventFilter(this); }
    std::vector<std::string> classes;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        // A widget shown before it has a parent counts as a window and would flash up on its own;
        // this is the event that gives it away.
        if (event->type() == QEvent::Show && widget && widget->isWindow()) {
            classes.emplace_back(widget->metaObject()->className());
        }
        // Returning false lets the event go on to its receiver, so watching changes nothing.
        return false;
    }
};

TEST_F(ExploreRediscoverViewTest, NothingDueShowsAllCaughtUpWithoutCounter) {
    WindowsShown shown;
    // With no marks there is no session at all: the counter and the progress bar are hidden, and
    // the page goes straight to the done card. The one window recorded is the plain widget that
    // holds the page.
    Window window(theme, *store, snapshotOf(0, 0));
    // The done card was shown inside the page, never as a window.
    EXPECT_EQ(shown.classes, std::vector<std::string>{"QWidget"});
    ExploreRediscoverView& page = *window.page;
    EXPECT_EQ(window.counter(), "");
    EXPECT_FALSE(page.progressBar()->isVisibleTo(&page));
    ASSERT_NE(page.doneView(), nullptr);
    EXPECT_EQ(page.doneView()->title()->text(), "All caught up");
    EXPECT_TRUE(page.doneView()->action()->isHidden());
    EXPECT_EQ(page.upcomingToggle()->isVisibleTo(&page), false);
}

TEST_F(ExploreRediscoverViewTest, AnswersAreStoredAndTheNextVisitStartsItsCountOver) {
    const auto snapshot = snapshotOf(6, 6);
    std::string first;
    {
        // The inner scope is the first visit. Leaving it destroys the page and its count, while
        // the store and its saved answers stay for the second one.
        Window window(theme, *store, snapshot);
        first = window.page->currentCard()->key;
        window.press(Qt::Key_1);
        // One reviewed and eleven waiting: the total of 12 is cut to 10 and the position is 2.
        EXPECT_EQ(window.counter(), "2 of 10");
        // The answered card left the session; the next one is shown.
        ASSERT_NE(window.page->currentCard(), nullptr);
        EXPECT_NE(window.page->currentCard()->key, first);
        window.press(Qt::Key_1);
        EXPECT_EQ(window.page->reviewedThisVisit(), 2);
    }
    const auto stored = storedReviews();
    ASSERT_EQ(stored.count(first), 1u);
    // A first answer with key 1 makes the card due 3 days later and stores 7.5 as its interval,
    // which is 2.5 times those 3 days. The scripted clock hasn't moved, so the due time can be
    // checked against the constant.
    EXPECT_DOUBLE_EQ(stored.at(first).interval, 7.5);
    EXPECT_DOUBLE_EQ(stored.at(first).due.secondsSince1970, today + 3 * day);
    EXPECT_EQ(stored.at(first).reviews, 1);

    Window again(theme, *store, snapshot);
    EXPECT_EQ(again.page->reviewedThisVisit(), 0);
    EXPECT_FALSE(again.page->keepsGoing());
    EXPECT_EQ(again.counter(), "1 of 10");
    // Opening the page must not write anything: the stored answers are the same as before the
    // second visit.
    EXPECT_EQ(storedReviews(), stored);
    // The two answered cards come back later.
    ASSERT_TRUE(again.page->upcomingToggle()->isVisibleTo(again.page));
    EXPECT_EQ(again.page->upcomingToggle()->text(), "Coming back later (2)");
    EXPECT_FALSE(again.page->upcomingContent()->isVisibleTo(again.page));
    // The rows exist even while the group is closed, so they can be counted without opening it.
    EXPECT_EQ(again.page->upcomingContent()->findChildren<QWidget*>("rediscoverUpcomingRow").size(), 2);
}

TEST_F(ExploreRediscoverViewTest, TheReviewLineAppearsOnlyAfterAReviewThatCounts) {
    const auto snapshot = snapshotOf(1, 0);
    {
        Window window(theme, *store, snapshot);
        ASSERT_NE(window.page->currentCard(), nullptr);
        EXPECT_EQ(window.page->reviewsLabel(), nullptr);
        // Putting a card off saves an answer but leaves its review count at 0, so on its return it
        // still has no review line.
        window.press(Qt::Key_3);
        EXPECT_EQ(window.page->doneView()->title()->text(), "All caught up");
    }
    // The same snapshot is shown again with its first build time, so whether the card is due again
    // has to come from the clock and not from the snapshot.
    now += 3 * day;
    {
        Window window(theme, *store, snapshot);
        ASSERT_NE(window.page->currentCard(), nullptr);
        EXPECT_EQ(window.page->currentCard()->reviews, 0);
        EXPECT_EQ(window.page->reviewsLabel(), nullptr);
        window.press(Qt::Key_1);
    }
    // Three days is also the wait found after a first answer with key 1 in the test of stored
    // answers; the card is expected back as soon as they are over.
    now += 3 * day;
    Window window(theme, *store, snapshot);
    ASSERT_NE(window.page->currentCard(), nullptr);
    ASSERT_NE(window.page->reviewsLabel(), nullptr);
    EXPECT_EQ(window.page->reviewsLabel()->text(), "Reviewed 1 time");
}

TEST_F(ExploreRediscoverViewTest, SpacePlaysTheCardsMomentAndAnAnswerStopsIt) {
    Window window(theme, *store, snapshotOf(2, 0));
    // Copied, not referenced, because the later answer replaces the card that holds it.
    const ExploreMoment moment = window.page->currentCard()->moment;
    window.press(Qt::Key_Space);
    EXPECT_EQ(player().loadingID(), moment.id());
    ASSERT_EQ(clips.builds.size(), 1u);
    // Playing takes three steps here: the build of the clip is finished by hand, the player
    // appears once events are served, and its seek is completed. Until then the moment counts as
    // loading, not as playing.
    clips.finish(0);
    ASSERT_TRUE(serveUntil([&] { return !clips.players.empty(); }));
    clips.players.back()->completeSeek();
    EXPECT_EQ(player().playingID(), moment.id());

    window.press(Qt::Key_Space);
    EXPECT_EQ(player().playingID(), std::nullopt);
    EXPECT_EQ(player().loadingID(), std::nullopt);

    window.press(Qt::Key_Space);
    // No build is finished this time, unlike after the first press: the player made for the clip
    // is already there and only its seek is awaited.
    clips.players.back()->completeSeek();
    EXPECT_EQ(player().playingID(), moment.id());
    window.press(Qt::Key_2);
    EXPECT_EQ(player().playingID(), std::nullopt);
    EXPECT_EQ(player().loadingID(), std::nullopt);
}

TEST_F(ExploreRediscoverViewTest, ReturnOpensTheMomentsMeeting) {
    Window window(theme, *store, snapshotOf(1, 0));
    window.press(Qt::Key_Return);
    ASSERT_TRUE(store->playbackRequest().has_value());
    // The page itself opens nothing; it leaves a request in the store, and the test reads the
    // meeting from there. Only the weekly meeting has a mark, so the card on show is known.
    EXPECT_EQ(store->playbackRequest()->meetingID, weeklyID);
}

TEST_F(ExploreRediscoverViewTest, MemoriesOfThisDayAndTodaysPick) {
    Window window(theme, *store, snapshotOf(1, 0, true));
    ExploreRediscoverView& page = *window.page;
    ASSERT_EQ(page.rediscovery()->onThisDay.size(), 2u);
    EXPECT_EQ(page.onThisDayPlaceholder(), nullptr);
    EXPECT_TRUE(page.onThisDayContent()->isVisibleTo(&page));
    ASSERT_EQ(page.onThisDayOverviews().size(), 2u);
    // Newest first: January has an overview, December none.
    ASSERT_NE(page.onThisDayOverviews()[0], nullptr);
    EXPECT_EQ(page.onThisDayOverviews()[0]->text(), "We agreed to keep the annual plan and drop the trial discount.");
    EXPECT_EQ(page.onThisDayOverviews()[1], nullptr);
    // Whether there is a spotlight today is up to the board, so the check ties the widget to the
    // board's choice and doesn't expect a certain meeting.
    EXPECT_EQ(page.spotlight()->isVisibleTo(&page), page.rediscovery()->spotlight.has_value());

    // Closing the group hides its rows for the visit.
    QTest::mouseClick(page.onThisDayToggle(), Qt::LeftButton);
    EXPECT_FALSE(page.onThisDayContent()->isVisibleTo(&page));
    // The answer makes the page refresh its content, and the group the user closed must not open
    // again with it.
    window.press(Qt::Key_3);
    EXPECT_FALSE(page.onThisDayContent()->isVisibleTo(&page));
}

TEST_F(ExploreRediscoverViewTest, NothingOnThisDayNamesToday) {
    // The fixture's meetings were held on March 3 and 4 of the same month, so neither matches the
    // 20th of an earlier one.
    Window window(theme, *store, snapshotOf(1, 0));
    ASSERT_NE(window.page->onThisDayPlaceholder(), nullptr);
    EXPECT_EQ(window.page->onThisDayPlaceholder()->text(), "Nothing recorded on March 20 in earlier months.");
}

TEST_F(ExploreRediscoverViewTest, AnAnswerSlidesTheNextCardInUnlessMotionIsReduced) {
    // Declared before the window, whose page reads it through a reference for as long as it lives.
    // Time stands still between the steps, so the card's position doesn't depend on how fast the
    // test runs.
    double clock = 100;
    // Three cards are the least this needs: one on show at first, one that slides in and one that
    // is swapped in without motion.
    Window window(theme, *store, snapshotOf(3, 0), [&] { return clock; });
    ExploreCardTransition& place = *window.page->transition();
    ASSERT_FALSE(place.isAnimating());
    ASSERT_EQ(place.card()->x(), 0);

    window.press(Qt::Key_1);
    ASSERT_TRUE(place.isAnimating());
    ASSERT_NE(place.leaving(), nullptr);
    // At its start the new card waits beyond the trailing edge.
    EXPECT_GE(place.card()->x(), place.width() - 1);
    clock += 0.15;
    // Places the cards for the clock's present time without waiting for a timer. At 0.15 seconds
    // the card must be partway; once the spring's settling time is added, the slide is over and
    // the old card is gone.
    place.sample();
    EXPECT_GT(place.card()->x(), 0);
    EXPECT_LT(place.card()->x(), place.width());
    clock += ExploreCardTransition::spring.settlingDuration();
    place.sample();
    EXPECT_FALSE(place.isAnimating());
    EXPECT_EQ(place.leaving(), nullptr);
    EXPECT_EQ(place.card()->x(), 0);

    // Set only after the slide has ended, so the next answer is the first one under the new
    // setting. The card then has to be in place at once, with no effect left on it that would fade
    // it in.
    MotionPreference::setReduceMotion(true);
    const QRect before = place.card()->geometry();
    window.press(Qt::Key_1);
    EXPECT_FALSE(place.isAnimating());
    EXPECT_EQ(place.leaving(), nullptr);
    EXPECT_EQ(place.card()->geometry().topLeft(), before.topLeft());
    EXPECT_EQ(place.card()->graphicsEffect(), nullptr);
}

TEST_F(ExploreRediscoverViewTest, TheExploreScreenShowsThePageAndHandsItNewerSnapshots) {
    const auto snapshot = snapshotOf(2, 0);
    QWidget host;
    // Made through the same function for any feature's page and then cast, which also checks that
    // this feature leads to the Rediscover page.
    QWidget* page = makeExplorePage(ExploreFeature::rediscover, *store, snapshot, theme, &host);
    auto* rediscover = qobject_cast<ExploreRediscoverView*>(page);
    ASSERT_NE(rediscover, nullptr);
    host.resize(900, 700);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    page->resize(900, 700);
    host.show();
    ASSERT_TRUE(serveUntil([&] { return rediscover->rediscovery().has_value(); }));
    // Called directly, since this host is never made active and keys would not reach the page.
    rediscover->review(*rediscover->currentCard(), Rediscover::Outcome::notNow);

    // A newer build keeps the visit's count and builds the board again.
    now += day;
    // A copy with the same meetings and a later build time, so any change on the page comes from
    // the update and not from new content.
    auto newer = std::make_shared<ExploreSnapshot>(*snapshot);
    newer->builtAt = Date{now};
    EXPECT_TRUE(updateExplorePage(ExploreFeature::rediscover, page, newer));
    ASSERT_TRUE(serveUntil([&] { return rediscover->rediscovery()->session.size() == 1; }));
    EXPECT_EQ(rediscover->reviewedThisVisit(), 1);
}

TEST_F(ExploreRediscoverViewTest, OnlyTheNewestSnapshotsInputsAreApplied) {
    const auto older = snapshotOf(1, 0);
    // The snapshots differ in their number of cards, 1 against 3 plus 3, so the size of the
    // session tells whose inputs were applied.
    auto newer = std::make_shared<ExploreSnapshot>(*snapshotOf(3, 3));
    newer->builtAt = Date{now + 60};
    ExploreRediscoverView page(theme, *store, older);
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(900, 700);
    page.show();
    // The newer build arrives while the first one's inputs are prepared.
    page.setSnapshot(newer);
    ASSERT_TRUE(serveUntil([&] { return page.rediscovery().has_value(); }));
    EXPECT_EQ(page.rediscovery()->session.size(), 6u);
    // One more round of events gives the first snapshot's inputs a chance to arrive late; the
    // board must still show the newer six.
    QApplication::processEvents();
    EXPECT_EQ(page.rediscovery()->session.size(), 6u);
}

TEST_F(ExploreRediscoverViewTest, PicturesOfEveryCardTheDoneCardAndAnEmptyDay) {
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        Theme shown = theme;
        shown.scheme = scheme;
        // The palette belongs to the whole application and colours what the page's theme doesn't
        // reach, so it changes with the scheme and is put back after the loop.
        QApplication::setPalette(shown.windowPalette());
        const std::string suffix = scheme == Theme::Scheme::dark ? "-dark.png" : "-light.png";
        // Without motion an answered card is replaced at once, so a picture taken right after an
        // answer shows no card halfway through its slide.
        MotionPreference::setReduceMotion(true);
        {
            Window window(shown, *store, everyKind());
            for (int shownCards = 0; shownCards < 4; ++shownCards) {
                const ExploreRediscoverView::Card* card = window.page->currentCard();
                ASSERT_NE(card, nullptr);
                // The file takes its name from the card's kind, so the order in which the board
                // deals the four kinds doesn't matter.
                savePicture(window.top, "explore-rediscover-" + std::string(toString(card->kind)) + suffix);
                window.page->review(*card, Rediscover::Outcome::notNow);
            }
            savePicture(window.top, "explore-rediscover-caught-up" + suffix);
        }
        // The next board starts with nothing answered.
        store->explore().user().update([](ExploreUserState& state) { state.reviewState.clear(); });
        {
            Window window(shown, *store, snapshotOf(6, 6, true));
            for (int answered = 0; answered < 10; ++answered) {
                window.page->review(*window.page->currentCard(), Rediscover::Outcome::stillRelevant);
            }
            // Opened before the picture so that it shows the rows of the cards that come back
            // later, not just the closed header.
            QTest::mouseClick(window.page->upcomingToggle(), Qt::LeftButton);
            EXPECT_EQ(window.page->doneView()->description()->text(), "You reviewed 10 items. 2 more are waiting.");
            savePicture(window.top, "explore-rediscover-done" + suffix);
        }
        // Cleared again for the next scheme, whose first board needs its four cards due.
        store->explore().user().update([](ExploreUserState& state) { state.reviewState.clear(); });
    }
    QApplication::setPalette(theme.windowPalette());
}

// The desktop turning dark with a card on screen: the card, its kind's
// tint and its context are drawn in the dark theme, as on a page made
// dark.
TEST_F(ExploreRediscoverViewTest, ASwitchOfTheSchemeDrawsTheCardAsOneMadeInIt) {
    // Both windows are to be compared at rest, so no card may be caught in motion.
    MotionPreference::setReduceMotion(true);
    Theme dark = theme;
    dark.scheme = Theme::Scheme::dark;
    Window switched(theme, *store, everyKind());
    serveLayout();
    // The palette changes first and the page's theme after it, with layout served after each step
    // so that the change is fully taken in before the picture.
    QApplication::setPalette(dark.windowPalette());
    serveLayout();
    setExplorePageTheme(ExploreFeature::rediscover, switched.page, dark);
    serveLayout();
    const QImage picture = switched.top.grab().toImage();
    // Built while the dark palette is still set, so the window around the page matches too and a
    // difference can only come from what the switch left behind. The palette is given back after
    // the comparison.
    Window made(dark, *store, everyKind());
    serveLayout();
    expectSamePicture(picture, made.top.grab().toImage(), "explore-rediscover-scheme-switch");
    QApplication::setPalette(theme.windowPalette());
}

} // namespace
} // namespace mirvak::test
