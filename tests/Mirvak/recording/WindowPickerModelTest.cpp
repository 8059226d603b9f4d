/*
 * Drives WindowPickerModel through ScriptedWindowSource, which records each listing or preview
 * request and leaves it open until the test answers it by index. Tests can therefore choose the
 * order of answers, fail a request, cancel it, or change the model while it is in flight. Preview
 * requests carry the model's revision, which is how an answer or a request that belongs to an
 * older state is told from a current one. The last three tests need no model: they check
 * SystemWindowPickerSource's static rules for sorting, preview size and which windows are offered.
 */
#include "Mirvak/recording/SystemWindowPickerSource.h"
#include "Mirvak/recording/WindowPickerModel.h"
#include "MirvakCore/platform/Error.h"
#include "tests/Mirvak/recording/ScriptedWindowSource.h"

#include <gtest/gtest.h>

#include <memory>

namespace mirvak {
namespace {

using test::failure;
using test::item;
using test::ScriptedWindowSource;

using Items = std::vector<WindowPickerItem>;

// Keeps the order of the items, so comparing the result checks the order as well as which windows
// are there.
std::vector<std::uint32_t> ids(const Items& items) {
    std::vector<std::uint32_t> result;
    for (const WindowPickerItem& i : items) {
        result.push_back(i.window.id);
    }
    return result;
}

QImage picture(int width = 64, int height = 36) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

class WindowPickerModelTest : public testing::Test {
protected:
    // Declared before the model because members are initialised in declaration order and the model
    // is built from this pointer.
    std::shared_ptr<ScriptedWindowSource> source = std::make_shared<ScriptedWindowSource>();
    WindowPickerModel model{std::nullopt, source};
};

TEST_F(WindowPickerModelTest, OnlyTheLastOfTwoReloadsShowsAndLoadingEndsWithIt) {
    // Both orders run on the same model, so the second pass starts with the first pass's window
    // still listed.
    for (const bool lastAnswersFirst : {false, true}) {
        SCOPED_TRACE(lastAnswersFirst ? "the second answers first" : "the first answers first");
        // Forgets the previous pass's requests, so indexes 0 and 1 below are this pass's two
        // reloads.
        source->listings.clear();
        model.reload();
        model.reload();
        ASSERT_EQ(source->listings.size(), 2u);
        if (lastAnswersFirst) {
            // The newer request ends the loading by itself. The older answer that follows must
            // neither replace window 2 with window 1 nor change the loading state.
            source->answerListing(1, Items{item(2, "Zoom", "Second")});
            EXPECT_FALSE(model.isLoading());
            source->answerListing(0, Items{item(1, "Zoom", "First")});
        } else {
            source->answerListing(0, Items{item(1, "Zoom", "First")});
            // The outdated answer is ignored completely: its window is not shown even for a
            // moment, and loading goes on until the second request is answered.
            EXPECT_TRUE(model.isLoading());
            EXPECT_TRUE(model.items().empty());
            source->answerListing(1, Items{item(2, "Zoom", "Second")});
        }
        EXPECT_FALSE(model.isLoading());
        EXPECT_EQ(ids(model.items()), std::vector<std::uint32_t>{2});
    }
}

TEST_F(WindowPickerModelTest, AReloadEmptiesTheListAndPreviewsAtOnce) {
    model.reload();
    source->answerListing(0, Items{item(1, "Zoom", "Meeting")});
    model.loadThumbnail(1, model.revision());
    source->answerPreview(0, picture());
    ASSERT_EQ(model.thumbnails().size(), 1u);
    // This reload is left unanswered, so what is checked next is the work of reload() itself and
    // not of a new listing.
    model.reload();
    EXPECT_TRUE(model.isLoading());
    EXPECT_TRUE(model.items().empty());
    EXPECT_TRUE(model.thumbnails().empty());
}

TEST_F(WindowPickerModelTest, APreviewThatReturnsLateIsDropped) {
    // Name, what happens while the preview is in flight.
    struct Case {
        const char* name;
        std::function<void(WindowPickerModel&)> meanwhile;
    };
    // The off-and-on case ends with previews enabled and the same window listed, so checking the
    // switch when the answer arrives would not be enough to drop it. The answer has to be matched
    // to the state it was asked for in.
    const Case cases[] = {
        {"previews switched off", [](WindowPickerModel& m) { m.setPreviewsEnabled(false); }},
        {"previews switched off and on again",
         [](WindowPickerModel& m) {
             m.setPreviewsEnabled(false);
             m.setPreviewsEnabled(true);
         }},
        {"a new reload", [](WindowPickerModel& m) { m.reload(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own source and model, so preview 0 is that case's request and no
        // earlier change carries over.
        auto scripted = std::make_shared<ScriptedWindowSource>();
        WindowPickerModel picker(std::nullopt, scripted);
        picker.reload();
        scripted->answerListing(0, Items{item(7, "Zoom", "Meeting")});
        picker.loadThumbnail(7, picker.revision());
        ASSERT_EQ(scripted->previews.size(), 1u);
        c.meanwhile(picker);
        scripted->answerPreview(0, picture());
        EXPECT_TRUE(picker.thumbnails().empty());
        // The late answer leaves no trace of either kind: no picture, and no mark that would stop
        // the window from being asked for again.
        EXPECT_TRUE(picker.unavailablePreviews().empty());
    }
}

TEST_F(WindowPickerModelTest, CancellationNeverSetsAProblemNorMarksAPreviewUnavailable) {
    std::stop_source listing;
    model.reload(listing.get_token());
    // The stop comes before the failure, so the failure counts as the end of a cancelled request
    // and is not reported. Loading must still end, or the model would wait for good.
    listing.request_stop();
    source->answerListing(0, failure());
    EXPECT_FALSE(model.problem());
    EXPECT_FALSE(model.isLoading());

    // A source may answer a cancelled request with the cancellation itself.
    model.reload();
    // No stop token was given to this reload; the exception's type alone marks the answer as a
    // cancellation.
    source->answerListing(1, std::make_exception_ptr(CancellationError()));
    EXPECT_FALSE(model.problem());

    model.reload();
    source->answerListing(2, Items{item(1, "Zoom", "Meeting"), item(2, "Slack", "Huddle")});
    // Covers both ways at once: window 1 is stopped through its token and then fails, while window
    // 2 has no token and is answered with CancellationError. Preview indexes follow the order of
    // the loadThumbnail calls.
    std::stop_source tile;
    model.loadThumbnail(1, model.revision(), tile.get_token());
    model.loadThumbnail(2, model.revision());
    tile.request_stop();
    source->answerPreview(0, failure());
    source->answerPreview(1, std::make_exception_ptr(CancellationError()));
    EXPECT_TRUE(model.unavailablePreviews().empty());

    // A request already cancelled starts nothing.
    std::stop_source stopped;
    stopped.request_stop();
    // The counts stay at the three reloads and two previews requested above.
    model.reload(stopped.get_token());
    model.loadThumbnail(1, model.revision(), stopped.get_token());
    EXPECT_EQ(source->listings.size(), 3u);
    EXPECT_EQ(source->previews.size(), 2u);
}

TEST_F(WindowPickerModelTest, AFailedListingSaysSoUntilTheNextSuccessfulOne) {
    // The fixture's own model shares this source but is never reloaded here, so listing 0 is this
    // picker's. Window 9 is selected from the start to show that a failed listing drops the
    // selection.
    WindowPickerModel picker(9, source);
    picker.reload();
    source->answerListing(0, failure());
    EXPECT_EQ(picker.problem(), WindowPickerModel::listingFailedMessage);
    // The wording is spelled out besides the constant, so a change to the constant's text fails
    // here.
    EXPECT_EQ(*picker.problem(),
              "Could not load windows. Check screen recording access in Recording setup, then try again.");
    EXPECT_FALSE(picker.selectedID());
    EXPECT_TRUE(picker.items().empty());
    EXPECT_FALSE(picker.isLoading());
    picker.reload();
    // The old problem goes as soon as the reload starts, before its answer.
    EXPECT_FALSE(picker.problem());
    source->answerListing(1, Items{item(1, "Zoom", "Meeting")});
    EXPECT_FALSE(picker.problem());
    EXPECT_EQ(picker.items().size(), 1u);
}

TEST_F(WindowPickerModelTest, TheSelectionGoesWithItsWindowButNotWithTheSearch) {
    WindowPickerModel picker(2, source);
    // Set before the first listing. Window 2 is hidden by the search yet stays selected; it is
    // dropped only when the second listing no longer has it, and the search text outlives both
    // reloads.
    picker.setSearch("zoom");
    picker.reload();
    source->answerListing(0, Items{item(1, "Zoom", "Meeting"), item(2, "Slack", "Huddle")});
    EXPECT_TRUE(ids(picker.filteredItems()) == std::vector<std::uint32_t>{1});
    EXPECT_EQ(picker.selectedID(), 2u);
    picker.reload();
    source->answerListing(1, Items{item(1, "Zoom", "Meeting")});
    EXPECT_FALSE(picker.selectedID());
    EXPECT_EQ(picker.search(), "zoom");
}

TEST_F(WindowPickerModelTest, ThePreviewsAreFetchedOncePerWindowAndRevision) {
    model.reload();
    source->answerListing(0, Items{item(1, "Zoom", "Meeting"), item(2, "Slack", "Huddle")});
    const Uuid revision = model.revision();
    model.loadThumbnail(1, revision);
    model.loadThumbnail(2, revision);
    source->answerPreview(0, picture(640, 360));
    source->answerPreview(1, failure("the window closed"));
    EXPECT_EQ(model.thumbnails().at(1).size(), QSize(640, 360));
    EXPECT_TRUE(model.unavailablePreviews().contains(2));
    // Window 1 has its picture and window 2 its failure, so neither is asked for again in this
    // revision. The third call is refused too, as its random revision is not the model's. The
    // count stays at 2.
    model.loadThumbnail(1, revision);
    model.loadThumbnail(2, revision);
    model.loadThumbnail(3, Uuid::random());
    EXPECT_EQ(source->previews.size(), 2u);
    model.setPreviewsEnabled(false);
    EXPECT_TRUE(model.thumbnails().empty());
    EXPECT_TRUE(model.unavailablePreviews().empty());
    EXPECT_NE(model.revision(), revision);
    // Carries the current revision, so it is the switched-off previews that stop this request.
    model.loadThumbnail(1, model.revision());
    EXPECT_EQ(source->previews.size(), 2u);
}

TEST_F(WindowPickerModelTest, TheSearchIsTrimmedAndIgnoresCaseAndAccents) {
    model.reload();
    source->answerListing(0, Items{item(1, "Zoom", "Weekly sync"), item(2, "Firefox", "Menu du café"),
                                   item(3, "Slack", "Huddle"), item(4, "zoom.us", "Zoom Meeting")});
    // Search text, the ids found.
    struct Row {
        const char* search;
        std::vector<std::uint32_t> found;
    };
    const Row rows[] = {
        {"", {1, 2, 3, 4}},
        {"   \t ", {1, 2, 3, 4}},
        {" zoom ", {1, 4}},
        {"cafe", {2}},
        {"CAFÉ", {2}},
        {"huddle", {3}},
        {"teams", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.search);
        model.setSearch(row.search);
        EXPECT_EQ(ids(model.filteredItems()), row.found);
        // Trimming affects only the matching; the text is handed back as it was typed, spaces
        // included.
        EXPECT_EQ(model.search(), row.search);
    }
}

TEST(SystemWindowPickerSourceRulesTest, WindowsAreOrderedByApplicationTitleAndId) {
    // Application names compare without case and with numbers by value, so "App 2" comes before
    // "App 10" and equals "app 2". Within it "Call" precedes "Main", which puts 12 first, and the
    // two equal titles fall back to the id, 11 before 20.
    Items items{item(30, "App 10", "Main"), item(20, "App 2", "Main"), item(12, "app 2", "Call"),
                item(11, "App 2", "Main"), item(40, "Ärzte", "B")};
    SystemWindowPickerSource::sort(items);
    EXPECT_EQ(ids(items), (std::vector<std::uint32_t>{12, 11, 20, 30, 40}));
}

TEST(SystemWindowPickerSourceRulesTest, APreviewFitsTheBoxWithItsProportions) {
    // Window width and height, preview width and height.
    struct Row {
        int width, height, previewWidth, previewHeight;
    };
    // The box is 640 by 360 and the smaller of the two scales wins. For 200x150 that is min(3.2,
    // 2.4), giving 480x360, so small windows are enlarged; 101x3000 scales by 0.12 to 12.12, cut
    // to 12. An empty window still gets one pixel each way.
    const Row rows[] = {
        {200, 150, 480, 360},
        {2560, 1440, 640, 360},
        {1000, 200, 640, 128},
        {640, 360, 640, 360},
        {101, 3000, 12, 360},
        {0, 0, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        EXPECT_EQ(SystemWindowPickerSource::previewSize(row.width, row.height),
                  QSize(row.previewWidth, row.previewHeight));
    }
}

TEST(SystemWindowPickerSourceRulesTest, OnlyShownNormalWindowsOfOtherKnownProcessesAreOffered) {
    const std::int64_t own = 100;
    CapturableWindow base;
    base.windowID = 5;
    base.processID = 200;
    base.width = 800;
    base.height = 600;
    base.viewable = true;
    // Name, change to the base window, offered.
    struct Row {
        const char* name;
        std::function<void(CapturableWindow&)> change;
        bool offered;
    };
    // The first row passes the base unchanged, so every refusal below comes from its own change.
    // The size limit is exclusive: 100 in either direction is refused, 101 in both is accepted.
    const Row rows[] = {
        {"a normal window", [](CapturableWindow&) {}, true},
        {"this process's", [](CapturableWindow& w) { w.processID = 100; }, false},
        {"of an unknown process", [](CapturableWindow& w) { w.processID = 0; }, false},
        {"not of the normal type", [](CapturableWindow& w) { w.normalType = false; }, false},
        {"100 wide", [](CapturableWindow& w) { w.width = 100; }, false},
        {"100 high", [](CapturableWindow& w) { w.height = 100; }, false},
        {"101 by 101", [](CapturableWindow& w) { w.width = w.height = 101; }, true},
        {"not shown", [](CapturableWindow& w) { w.viewable = false; }, false},
        {"left out of task lists", [](CapturableWindow& w) { w.skipsTaskbar = true; }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh copy for each row, so that changes do not add up.
        CapturableWindow window = base;
        row.change(window);
        EXPECT_EQ(SystemWindowPickerSource::offers(window, own), row.offered);
    }
}

} // namespace
} // namespace mirvak
