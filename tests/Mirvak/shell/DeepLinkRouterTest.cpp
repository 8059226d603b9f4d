// The link router: what reaches the recorder, what is parked, the notices
// and their expiry on a clock the test moves.
#include "Mirvak/shell/DeepLinkRouter.h"
#include "tests/support/qt/ManualNoticeTimers.h"
#include "tests/Mirvak/shell/ShellFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace mirvak {
namespace {

using namespace std::chrono_literals;

// Routers made here share the fixture's manual clock and count window activations in its counter.
// The callback captures the fixture, so a router must not outlive it; the tests hold theirs in a
// local unique_ptr.
class DeepLinkRouterTest : public test::ShellFixture {
protected:
    std::unique_ptr<DeepLinkRouter> makeRouter() {
        return std::make_unique<DeepLinkRouter>([this] { ++activations; }, timers);
    }
    // A missing notice reads "(none)", so a comparison with an expected text fails readably
    // instead of dereferencing an empty optional.
    std::string noticeText(const DeepLinkRouter& router) const {
        return router.notice() ? router.notice()->message : std::string("(none)");
    }

    // Shared with the router, so a test can move the clock and look at running() while the router
    // holds the same timers.
    std::shared_ptr<test::ManualNoticeTimers> timers = std::make_shared<test::ManualNoticeTimers>();
    int activations = 0;
};

TEST_F(DeepLinkRouterTest, OtherSchemesAndTextWithoutASchemeAreIgnoredSilently) {
    auto store = makeStore();
    auto router = makeRouter();
    router->attach(*store);
    // Another scheme, no colon at all, empty text, an empty scheme, and a scheme that starts with
    // a digit, which URL syntax does not permit.
    for (const char* url : {"https://example.com/meeting/x", "meeting/x", "", ":x", "1mirvak://new"}) {
        SCOPED_TRACE(url);
        router->open(url);
        EXPECT_FALSE(router->notice());
    }
    EXPECT_EQ(activations, 0);
    // The scheme in capitals is still the application's own.
    store->setArchivePresented(true);
    router->open("MIRVAK://new");
    // The flag was raised just before the link, so seeing it lowered proves that the link reached
    // the recorder.
    EXPECT_FALSE(store->archivePresented());
    EXPECT_EQ(activations, 1);
}

// A link that started Mirvak reaches the router before the first listing:
// it opens the meeting once the rows are there, with no notice meanwhile.
TEST_F(DeepLinkRouterTest, AMeetingLinkBeforeTheFirstListingIsFollowedOnceItLands) {
    const std::string id = Archive::read(addMeeting("Weekly sync")).id();
    // The meeting is on disk before the store exists, so the first listing will contain it. The
    // listing arrives through the event loop; the assertion below makes sure it has not landed
    // yet, or the test would take the ordinary path.
    auto store = std::make_unique<RecorderStore>(Archive(libraryRoot()), environment());
    ASSERT_FALSE(store->archiveLoaded());
    auto router = makeRouter();
    router->attach(*store);
    router->open("mirvak://meeting/" + id);
    // No events have run since open(), so the id is still unknown here. Treating that as "not
    // listed" would show a notice too early.
    EXPECT_FALSE(router->notice());
    ASSERT_TRUE(processEventsUntil([&] { return store->archiveLoaded(); }));
    EXPECT_EQ(store->selection(), id);
    EXPECT_FALSE(router->notice()) << noticeText(*router);
    EXPECT_EQ(activations, 1);
}

// Columns: name, how the recorder is prepared, the link, the notice text
// (empty: none).
struct RefusalCase {
    const char* name;
    // Only selects how the test body prepares the recorder: 2 reserves a start, 3 marks it as
    // quitting, 0 and 1 leave it as it is. The router never gets this number.
    int code;
    // "{id}" stands for the id of the meeting added by the test, which is not known until that
    // meeting exists.
    const char* link;
    const char* message;
};

const RefusalCase refusalCases[] = {
    {"Followed", 0, "mirvak://meeting/{id}?t=30", ""},
    {"MeetingNotListed", 1, "mirvak://meeting/NOPE", DeepLinkRouter::meetingNotListedMessage},
    {"Recording", 2, "mirvak://browse", DeepLinkRouter::recordingMessage},
    {"Quitting", 3, "mirvak://new", DeepLinkRouter::busyMessage},
};

// A parameterised test needs a fixture with the parameter interface, so this one derives from
// ShellFixture separately and the test sets up its own router, timers and counter.
class DeepLinkRouterCodesTest : public test::ShellFixture, public testing::WithParamInterface<RefusalCase> {};

TEST_P(DeepLinkRouterCodesTest, EachOutcomeShowsItsTextAndFrontsTheWindow) {
    const RefusalCase& c = GetParam();
    addMeeting("Weekly sync");
    auto store = makeStore();
    // Waiting for the row makes "NOPE" a real miss; before the first listing the router would hold
    // the link back without a notice.
    ASSERT_TRUE(processEventsUntil([&] { return !store->entries().empty(); }));
    if (c.code == 2) {
        store->reserveStart();
    } else if (c.code == 3) {
        store->setIsQuitting(true);
    }
    int activations = 0;
    auto timers = std::make_shared<test::ManualNoticeTimers>();
    // The callback refers to the local counter, which is declared before the router and so
    // outlives it.
    DeepLinkRouter router([&] { ++activations; }, timers);
    router.attach(*store);
    std::string link = c.link;
    if (const auto at = link.find("{id}"); at != std::string::npos) {
        link.replace(at, 4, store->entries().front().id());
    }
    router.open(link);
    // A missing notice is turned into an empty string, which is how the table writes "none".
    EXPECT_EQ(router.notice() ? router.notice()->message : std::string(), c.message);
    EXPECT_EQ(activations, 1);
    EXPECT_FALSE(router.pending()) << "a refused link is dropped, not kept";
    if (c.code == 0) {
        EXPECT_EQ(store->selection(), store->entries().front().id());
        ASSERT_TRUE(store->playbackRequest());
        // The link asks for t=30. Playback may begin earlier than that, but not later.
        EXPECT_LE(store->playbackRequest()->start, 30);
    }
}

TEST(DeepLinkRouterTexts, UseTypographicApostrophesAndMapUnknownCodesToTheBusyText) {
    EXPECT_EQ(std::string(DeepLinkRouter::unreadableMessage),
              "Mirvak couldn\u2019t understand this link. Check that it was copied completely.");
    // 7 is outside the codes 0 to 3 used in the table and falls back to the busy text, while 0
    // gives no text at all.
    EXPECT_EQ(DeepLinkRouter::refusalMessage(7), std::string(DeepLinkRouter::busyMessage));
    EXPECT_EQ(DeepLinkRouter::refusalMessage(0), std::nullopt);
}

// The row name becomes part of the test name, so it has to be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Codes, DeepLinkRouterCodesTest, testing::ValuesIn(refusalCases),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(DeepLinkRouterTest, TwoLinksInOneEventReachTheRecorderInOrder) {
    addMeeting("Weekly sync");
    auto store = makeStore();
    ASSERT_TRUE(processEventsUntil([&] { return !store->entries().empty(); }));
    auto router = makeRouter();
    router->attach(*store);
    router->open("mirvak://meeting/NOPE");
    // No events are processed between the two calls. The first link is refused and leaves a
    // notice; the second is followed and must remove that notice together with its timer, which
    // the running() count below confirms.
    router->open("mirvak://meeting/" + store->entries().front().id());
    EXPECT_FALSE(router->notice()) << "the second, followed link clears the first one's notice";
    EXPECT_EQ(store->selection(), store->entries().front().id());
    EXPECT_EQ(activations, 2);
    EXPECT_EQ(timers->running(), 0u);
}

TEST_F(DeepLinkRouterTest, BeforeTheRecorderTheLatestLinkWaitsAndIsDeliveredOnAttach) {
    addMeeting("Weekly sync");
    auto store = makeStore();
    ASSERT_TRUE(processEventsUntil([&] { return !store->entries().empty(); }));
    auto router = makeRouter();
    // If this link were delivered, "budget" would end up in the recorder's search text, which is
    // checked to be empty after attaching.
    router->open("mirvak://search?q=budget");
    router->open("mirvak://meeting/" + store->entries().front().id());
    EXPECT_EQ(activations, 0);
    EXPECT_FALSE(router->notice());
    router->attach(*store);
    EXPECT_FALSE(router->pending());
    EXPECT_EQ(store->selection(), store->entries().front().id());
    EXPECT_EQ(store->search(), "") << "the earlier parked link was dropped";
    EXPECT_EQ(activations, 1);
    router->attach(*store);
    EXPECT_EQ(activations, 1) << "attaching the same recorder again does nothing";
}

TEST_F(DeepLinkRouterTest, AnUnreadableLinkBeforeAttachShowsAtOnceAndFrontsTheWindowOnAttach) {
    auto store = makeStore();
    auto router = makeRouter();
    // The space in the id makes the link unreadable. That can be judged without a recorder, so the
    // notice does not wait for attach(); only the activation does.
    router->open("mirvak://meeting/bad id");
    EXPECT_EQ(noticeText(*router), DeepLinkRouter::unreadableMessage);
    EXPECT_EQ(activations, 0);
    // A notice lasts 8 s. At 7 s it still shows, so attaching activates the window; the further 2
    // s below bring the clock to 9 s and it is gone.
    timers->advance(7s);
    router->attach(*store);
    EXPECT_EQ(activations, 1) << "the notice still shows";

    // After the notice expired, attaching another recorder fronts nothing.
    auto other = makeStore(folder.path() / "Other");
    timers->advance(2s);
    EXPECT_FALSE(router->notice());
    // It has to be a different recorder: attaching the same one again does nothing, so the
    // unchanged count would prove nothing about the expired notice.
    router->attach(*other);
    EXPECT_EQ(activations, 1);
}

TEST_F(DeepLinkRouterTest, ANoticeReplacedAtFiveSecondsLastsUntilThirteen) {
    auto store = makeStore();
    auto router = makeRouter();
    router->attach(*store);
    router->open("mirvak://meeting/NOPE");
    const Uuid first = router->notice()->id;
    timers->advance(5s);
    // A reserved start makes the next link fail for another reason, so the two notices differ in
    // text as well as in id.
    store->reserveStart();
    router->open("mirvak://new");
    ASSERT_TRUE(router->notice());
    EXPECT_NE(router->notice()->id, first);
    EXPECT_EQ(noticeText(*router), DeepLinkRouter::recordingMessage);
    timers->advance(3s); // 8 s: the first notice's time is up, not the second's
    EXPECT_EQ(noticeText(*router), DeepLinkRouter::recordingMessage);
    // 5 + 3 + 4.999 s puts the clock at 12.999 s. The second notice began at 5 s and ends at 13 s,
    // so the last millisecond decides.
    timers->advance(4999ms);
    EXPECT_TRUE(router->notice());
    timers->advance(1ms);
    EXPECT_FALSE(router->notice());
}

TEST_F(DeepLinkRouterTest, DismissingAndOpeningAgainShowsANewNotice) {
    auto store = makeStore();
    auto router = makeRouter();
    router->attach(*store);
    router->open("mirvak://meeting/NOPE");
    // Copied out because the notice is gone after dismissal. Both notices carry the same text, so
    // only the id can show that the second is new.
    const Uuid first = router->notice()->id;
    router->dismissNotice();
    EXPECT_FALSE(router->notice());
    EXPECT_EQ(timers->running(), 0u);
    router->open("mirvak://meeting/NOPE");
    ASSERT_TRUE(router->notice());
    EXPECT_NE(router->notice()->id, first);
}

} // namespace
} // namespace mirvak
