// The recording setup's chosen window following the desktop: the rule for
// one listing as a table, then the follower over a real recorder, its
// defaults file and a window source the test answers.
#include "Mirvak/recording/ChosenWindowFollower.h"
#include "Mirvak/recording/RecordingSetupView.h"
#include "tests/Mirvak/recording/RecordingStoreFixture.h"
#include "tests/Mirvak/recording/ScriptedWindowSource.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

using Follower = ChosenWindowFollower;
using Kind = Follower::Step::Kind;

TEST(ChosenWindowFollowerRules, OneListingKeepsForgetsUpdatesOrChoosesAgain) {
    const WindowChoice call{7, "Weekly sync", "Meet"};
    const WindowChoice mail{8, "Inbox", "Mail"};
    const Follower::Remembered rememberedCall{"Meet", "Weekly sync"};
    // name, chosen, ids seen before, remembered, listing → step
    const struct {
        const char* name;
        std::optional<WindowChoice> chosen;
        std::set<std::uint32_t> seen;
        std::optional<Follower::Remembered> remembered;
        std::vector<WindowChoice> listing;
        Follower::Step step;
    } rows[] = {
        {"chosen and listed as it was", call, {7}, std::nullopt, {call, mail}, {}},
        {"chosen and renamed", call, {7}, std::nullopt, {WindowChoice{7, "Weekly sync – 3 people", "Meet"}}, {Kind::update, WindowChoice{7, "Weekly sync – 3 people", "Meet"}}},
        {"chosen, seen, and gone", call, {7, 8}, std::nullopt, {mail}, {Kind::forget, {}}},
        {"chosen but never seen: not this listing's to judge", call, {8}, rememberedCall, {mail}, {}},
        {"gone, while another window has its application and title", call, {7}, rememberedCall, {mail, WindowChoice{9, "Weekly sync", "Meet"}}, {Kind::choose, WindowChoice{9, "Weekly sync", "Meet"}}},
        {"nothing chosen, the remembered window listed", std::nullopt, {}, rememberedCall, {mail, call}, {Kind::choose, call}},
        {"nothing chosen, only a window of the same application", std::nullopt, {}, rememberedCall, {WindowChoice{9, "Standup", "Meet"}}, {}},
        {"nothing chosen, nothing remembered", std::nullopt, {}, std::nullopt, {call}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Follower::Step step = Follower::follow(row.chosen, row.seen, row.remembered, row.listing);
        EXPECT_EQ(step.kind, row.step.kind);
        EXPECT_EQ(step.window, row.step.window);
    }
}

class ChosenWindowFollowerTest : public test::RecordingStoreFixture {
protected:
    std::shared_ptr<test::ScriptedWindowSource> source = std::make_shared<test::ScriptedWindowSource>();
    Follower follower{store(), source};

    // Looks once and answers with `windows`.
    void list(const std::vector<WindowPickerItem>& windows) {
        follower.look();
        ASSERT_FALSE(source->listings.empty());
        source->answerListing(source->listings.size() - 1, windows);
    }
};

TEST_F(ChosenWindowFollowerTest, AClosedWindowIsForgottenAndARenamedOneKeepsItsChoice) {
    store().setWindows({{4242, "Weekly sync", "Zoom"}});
    store().setWindowID(4242u);
    list({test::item(4242, "Zoom", "Weekly sync – recording"), test::item(77, "Thunderbird", "Inbox")});
    ASSERT_EQ(store().windowID(), 4242u);
    EXPECT_EQ(store().windows().back(), (WindowChoice{4242, "Weekly sync – recording", "Zoom"}));
    EXPECT_EQ(Follower::remembered(*defaults), (Follower::Remembered{"Zoom", "Weekly sync – recording"}));

    list({test::item(77, "Thunderbird", "Inbox")});
    EXPECT_EQ(store().windowID(), std::nullopt) << "the window closed";
}

// A window chosen in another listing (the setup's test) that closed before
// this follower ever looked is forgotten all the same; one still listed is
// remembered however it was chosen.
TEST_F(ChosenWindowFollowerTest, AWindowChosenElsewhereIsFollowedAndRemembered) {
    store().setWindows({{4242, "Weekly sync", "Zoom"}});
    store().setWindowID(4242u);
    list({test::item(4242, "Zoom", "Weekly sync"), test::item(77, "Thunderbird", "Inbox")});
    EXPECT_EQ(store().windowID(), 4242u);
    EXPECT_EQ(Follower::remembered(*defaults), (Follower::Remembered{"Zoom", "Weekly sync"}))
        << "chosen elsewhere, it is the one to find after a restart";

    // Another window, chosen by the setup's test from its own listing, and
    // closed before this follower looked.
    Follower later{store(), source};
    store().setWindows({{5150, "Design review", "Meet"}});
    store().setWindowID(5150u);
    source->listedElsewhere = {5150};
    later.look();
    source->answerListing(source->listings.size() - 1,
                          std::vector<WindowPickerItem>{test::item(77, "Thunderbird", "Inbox")});
    EXPECT_EQ(store().windowID(), std::nullopt) << "the window closed";

    // A window no listing of the desktop ever showed stays chosen.
    store().setWindows({{9000, "Fixture", "Test"}});
    store().setWindowID(9000u);
    list({test::item(77, "Thunderbird", "Inbox")});
    EXPECT_EQ(store().windowID(), 9000u);
}

// After a restart nothing is chosen; the window the user chose last is
// found again by its application and title.
TEST_F(ChosenWindowFollowerTest, TheWindowChosenBeforeARestartIsChosenAgain) {
    Follower::remember(*defaults, WindowChoice{1, "Weekly sync", "Zoom"});
    ASSERT_FALSE(store().windowID());
    list({test::item(77, "Thunderbird", "Inbox"), test::item(5150, "Zoom", "Weekly sync")});
    EXPECT_EQ(store().windowID(), 5150u);
    EXPECT_EQ(store().windows().back(), (WindowChoice{5150, "Weekly sync", "Zoom"}));

    // A failed listing changes nothing.
    follower.look();
    source->answerListing(source->listings.size() - 1, test::failure());
    EXPECT_EQ(store().windowID(), 5150u);
}

// The setup page shows the window found again as chosen, and a choice in
// it is what the next run finds.
TEST_F(ChosenWindowFollowerTest, TheSetupPageRemembersItsChoice) {
    RecordingSetupView page(store());
    page.selectWindow(offeredWindows.front());
    EXPECT_EQ(Follower::remembered(*defaults), (Follower::Remembered{"Zoom", "Weekly sync"}));
    EXPECT_TRUE(page.startButton()->isEnabled());
}

} // namespace
} // namespace mirvak
