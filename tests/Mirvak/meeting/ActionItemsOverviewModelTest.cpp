// The archive-wide action-items model with a scripted catalog service whose
// answers the test releases: overlapping loads, kept groups of unreadable
// meetings, regrouping, scans, changes and the two exports.
#include "Mirvak/meeting/ActionItemsOverviewModel.h"
#include "tests/Mirvak/meeting/ActionItemFixture.h"
#include "tests/support/qt/ProcessEvents.h"

#include "MirvakCore/platform/Error.h"

#include <gtest/gtest.h>

#include <deque>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// Calls held until the test answers them, oldest first.
template <class T>
class Held {
public:
    // Keeps the promise and hands out its future, which stays pending until `answer` or `fail` is
    // called with the promise's position.
    std::future<T> hold() {
        promises_.emplace_back();
        return promises_.back().get_future();
    }
    // The number of calls still unanswered, not of calls made. A test can wait on it to see that
    // the model has started another call.
    std::size_t size() const { return promises_.size(); }
    // Removes the promise once answered, so the later ones move down: after `answer(0, ...)`, the
    // call that was at 1 is at 0. An index with no held call throws from `at`.
    void answer(std::size_t index, T value) {
        promises_.at(index).set_value(std::move(value));
        promises_.erase(promises_.begin() + std::ptrdiff_t(index));
    }
    // Like `answer`, but the model meets the exception when it takes the result from the future.
    void fail(std::size_t index, std::exception_ptr error) {
        promises_.at(index).set_exception(error);
        promises_.erase(promises_.begin() + std::ptrdiff_t(index));
    }

private:
    std::deque<std::promise<T>> promises_;
};

// Builds an entry in memory; the folder path is made up from the title and nothing is written
// there.
ArchiveEntry entryOf(const std::string& title, double startedAt) {
    Meeting meeting(title, 0, {{"mic", "Microphone", "microphone"}}, std::string("mic"));
    meeting.startedAt = Date{startedAt};
    meeting.state = SessionState::finalized;
    return ArchiveEntry(fs::path("/library") / title, meeting);
}

// Takes id, title, start and folder from the entry, so that the group matches the meeting the
// model was given. The items keep the order passed in.
ActionItemMeetingGroup groupOf(const ArchiveEntry& entry, std::vector<ActionItem> items) {
    return {entry.meeting.id(), entry.meeting.title(), entry.meeting.startedAt, entry.directory, std::move(items)};
}

// Drives the model one step at a time. Each service lambda records its arguments and returns a
// pending future, so a test can check the state in between, then answer the call and run the event
// loop until the result shows. The model gets `desktop` when it is built, but the service with
// each call that needs it.
class ActionItemsOverviewModelTest : public testing::Test {
protected:
    // Lets answers already given reach the model.
    static void settle() {
        // The condition becomes true after 200 ms and not before, so events run for that whole
        // time. It is meant for checks that nothing changes, where there is no condition to wait
        // for.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        processEventsUntil([&] { return std::chrono::steady_clock::now() > until; });
    }

    ActionItemsOverviewModelTest() {
        service.overview = [this](std::vector<ArchiveEntry> entries, std::stop_token) {
            loadedEntries.push_back(entries);
            return overviews.hold();
        };
        service.scan = [this](std::vector<ArchiveEntry> entries) {
            scanned.push_back(entries);
            return scans.hold();
        };
        service.apply = [this](ActionItemChange change, ArchiveEntry) {
            // Records the change alone; the meeting it was meant for is not kept.
            applied.push_back(change);
            return applies.hold();
        };
        service.checklist = [this](std::vector<ActionItemMeetingGroup> groups) {
            checklisted.push_back(groups);
            return checklists.hold();
        };
        service.exportChecklist = [this](std::vector<ActionItemMeetingGroup> groups, fs::path file) {
            exported.emplace_back(groups, file);
            return exports.hold();
        };
        desktop.now = [] { return Date{1'710'000'000}; };
        desktop.calendar = [] { return ZonedCalendar::gregorian("UTC"); };
        desktop.copy = [this](const std::string& text) {
            // The text is recorded even when the clipboard is set to fail, so a test can still see
            // what was offered.
            copied.push_back(text);
            return clipboardWorks;
        };
        desktop.chooseDestination = [this](std::function<void(std::optional<fs::path>)> done) {
            // The dialog counts as open until the test calls the stored callback, with a path to
            // save or with `nullopt` to dismiss it.
            dialogs.push_back(std::move(done));
        };
        // Built last, when all the `desktop` functions are in place.
        model = std::make_unique<ActionItemsOverviewModel>(desktop);
    }

    // Loads `overview` for `entries` and waits until it is shown.
    void loaded(const std::vector<ArchiveEntry>& entries, ActionItemOverview overview) {
        model->load(entries, service);
        // The load just started is the newest held call, hence the last position.
        overviews.answer(overviews.size() - 1, std::move(overview));
        ASSERT_TRUE(processEventsUntil([&] { return !model->isLoading(); }));
    }

    // Planning starts 100,000 seconds after Review, and the tests expect it first in the list.
    ArchiveEntry planning = entryOf("Planning", 1'709'900'000);
    ArchiveEntry review = entryOf("Review", 1'709'800'000);
    ActionItemsOverviewModel::Service service;
    ActionItemsOverviewModel::Desktop desktop;
    std::unique_ptr<ActionItemsOverviewModel> model;
    Held<ActionItemOverview> overviews;
    Held<std::vector<std::string>> scans;
    Held<ActionItemsDocument> applies;
    Held<std::string> checklists;
    std::vector<std::vector<ArchiveEntry>> loadedEntries;
    std::vector<std::vector<ArchiveEntry>> scanned;
    std::vector<ActionItemChange> applied;
    std::vector<std::vector<ActionItemMeetingGroup>> checklisted;
    std::vector<std::pair<std::vector<ActionItemMeetingGroup>, fs::path>> exported;
    std::vector<std::string> copied;
    // Read at each copy, so a test can switch it between two copies on the same model.
    bool clipboardWorks = true;
    // Callbacks stay here after they are called, unlike the calls in `Held`. The size is therefore
    // the number of dialogs opened so far.
    std::vector<std::function<void(std::optional<fs::path>)>> dialogs;

    // Void futures need their own holder.
    struct VoidHeld {
        std::deque<std::promise<void>> promises;
        // `Held::answer` takes a value of type T, which cannot be declared for void. Here the test
        // sets the promise itself, and it stays in the queue afterwards.
        std::future<void> hold() {
            promises.emplace_back();
            return promises.back().get_future();
        }
    } exports;
};

TEST_F(ActionItemsOverviewModelTest, OnlyTheNewestLoadIsShown) {
    for (const bool newestFirst : {true, false}) {
        SCOPED_TRACE(newestFirst ? "newest answers first" : "oldest answers first");
        // A fresh model for each order, so the second round does not start with the first one's
        // groups or its loaded state.
        model = std::make_unique<ActionItemsOverviewModel>(desktop);
        model->load({planning}, service);
        model->load({planning, review}, service);
        ActionItemOverview older;
        older.groups = {groupOf(planning, {extractedItem("A", "Old")})};
        ActionItemOverview newer;
        newer.groups = {groupOf(review, {extractedItem("B", "New")})};
        if (newestFirst) {
            // Position 1 is the newer load. Once it is answered and removed, the older one is
            // still at 0.
            overviews.answer(1, newer);
            ASSERT_TRUE(processEventsUntil([&] { return !model->isLoading(); }));
            overviews.answer(0, older);
        } else {
            overviews.answer(0, older);
            settle();
            // The older load changes nothing, not even the busy flag.
            EXPECT_TRUE(model->isLoading());
            EXPECT_FALSE(model->hasLoaded());
            // Again position 0: the older promise was removed when it was answered.
            overviews.answer(0, newer);
        }
        ASSERT_TRUE(processEventsUntil([&] { return model->hasLoaded() && !model->isLoading(); }));
        // Gives the outdated answer time to arrive. Without this, the checks could pass before it
        // had a chance to overwrite the list.
        settle();
        ASSERT_EQ(model->groups().size(), 1u);
        EXPECT_EQ(model->groups()[0].meetingID, review.meeting.id());
        // Two entries although one group is shown: the map follows the meetings passed to the
        // newest load, not the groups that came back.
        EXPECT_EQ(model->entriesByID().size(), 2u);
    }
}

TEST_F(ActionItemsOverviewModelTest, UnreadableMeetingKeepsItsGroupWhileListed) {
    ActionItemOverview first;
    first.groups = {groupOf(planning, {extractedItem("A", "Send the report")}),
                    groupOf(review, {extractedItem("B", "Book the room")})};
    loaded({planning, review}, first);

    // This answer has no group for Review but names it as unreadable. The model must then carry
    // over the group from the previous load, which makes two groups out of the one delivered.
    ActionItemOverview unreadable;
    unreadable.groups = {groupOf(planning, {extractedItem("A", "Send the report")})};
    unreadable.unreadableMeetingIDs = {review.meeting.id()};
    unreadable.problems = {"Review: The action items file is invalid or belongs to another meeting."};
    loaded({planning, review}, unreadable);
    ASSERT_EQ(model->groups().size(), 2u);
    EXPECT_EQ(model->groups()[1].meetingID, review.meeting.id());
    EXPECT_EQ(model->problems(), unreadable.problems);

    // Gone from the archive: gone from the list.
    loaded({planning}, unreadable);
    // The answer still calls Review unreadable, but the meeting is no longer among the entries,
    // and that decides: its old group is dropped.
    ASSERT_EQ(model->groups().size(), 1u);
    EXPECT_EQ(model->groups()[0].meetingID, planning.meeting.id());
}

TEST_F(ActionItemsOverviewModelTest, RegroupsOnlyOnChangedValuesAndCountsShownItems) {
    ActionItem done = extractedItem("B", "Book the room");
    done.isDone = true;
    ActionItemOverview overview;
    overview.groups = {groupOf(planning, {extractedItem("A", "Send the report"), done, extractedItem("C", "Call")})};
    loaded({planning}, overview);
    // The open filter is the default, so A and C count and the finished B does not.
    EXPECT_EQ(model->itemCount(), 2);

    const std::int64_t regroups = model->regroupCount();
    // Both calls pass the value already set, so neither may regroup.
    model->setSearch("");
    model->setFilter(ActionItemFilter::open);
    EXPECT_EQ(model->regroupCount(), regroups);
    model->setSearch("report");
    EXPECT_EQ(model->regroupCount(), regroups + 1);
    EXPECT_EQ(model->itemCount(), 1);
    model->setSearch("report");
    EXPECT_EQ(model->regroupCount(), regroups + 1);
    model->setSearch("");
    model->setFilter(ActionItemFilter::all);
    // With the search cleared and the filter on all, the finished item counts as well: A, B and C.
    EXPECT_EQ(model->itemCount(), 3);
}

TEST_F(ActionItemsOverviewModelTest, ScansOnlyUnscannedMeetings) {
    ActionItemOverview overview;
    overview.groups = {groupOf(planning, {extractedItem("A", "Send the report")})};
    loaded({planning, review}, overview);
    // Review has no group here, but the overview does not name it as unscanned. A missing group
    // alone must not start a scan.
    model->scanUnscannedMeetings({planning, review}, service);
    EXPECT_FALSE(model->isScanning());
    EXPECT_TRUE(scanned.empty());

    overview.unscannedMeetingIDs = {review.meeting.id()};
    loaded({planning, review}, overview);
    model->scanUnscannedMeetings({planning, review}, service);
    ASSERT_EQ(scanned.size(), 1u);
    ASSERT_EQ(scanned[0].size(), 1u);
    // Both meetings were passed in; the one already scanned is left out of the request.
    EXPECT_EQ(scanned[0][0].meeting.id(), review.meeting.id());
    EXPECT_TRUE(model->isScanning());
    scans.answer(0, {"Review: The transcript could not be read."});
    // The model starts this reload itself when the scan ends. The earlier loads were answered and
    // removed, so a size of 1 can only be the new one.
    ASSERT_TRUE(processEventsUntil([&] { return overviews.size() == 1; }));
    ActionItemOverview after;
    after.problems = {"Planning: unreadable"};
    overviews.answer(0, after);
    ASSERT_TRUE(processEventsUntil([&] { return !model->isScanning(); }));
    // The scan's lines follow the reload's.
    EXPECT_EQ(model->problems(),
              (std::vector<std::string>{"Planning: unreadable", "Review: The transcript could not be read."}));
}

TEST_F(ActionItemsOverviewModelTest, ChangesApplyAtOnceThenReload) {
    ActionItemOverview overview;
    overview.groups = {groupOf(planning, {extractedItem("A", "Send the report"), extractedItem("B", "Book")})};
    loaded({planning}, overview);

    std::optional<bool> saved;
    // A change runs in two steps, the service's save and then a reload, and the callback reports
    // after the second. The model counts as changing throughout.
    model->apply(ActionItemChange::setDone("A", true), planning, {planning}, service, [&](bool ok) { saved = ok; });
    EXPECT_TRUE(model->isChanging());
    // A second change while one runs is refused at once.
    std::optional<bool> second;
    model->apply(ActionItemChange::setDone("B", true), planning, {planning}, service, [&](bool ok) { second = ok; });
    EXPECT_EQ(second, false);
    EXPECT_EQ(applied.size(), 1u);

    ActionItemsDocument document("M", 1, Date{1'710'000'000}, {}, overview.groups[0].items);
    // Finishing A leaves B as the one open item, so the count falls from 2 to 1 below.
    document.items[0].isDone = true;
    applies.answer(0, document);
    // The saved document shows before the reload lands: the done item
    // leaves the open list.
    ASSERT_TRUE(processEventsUntil([&] { return model->itemCount() == 1; }));
    EXPECT_TRUE(model->isChanging());
    // The new state is already visible, but the caller hears nothing until the reload has landed.
    EXPECT_FALSE(saved.has_value());
    ActionItemOverview reloaded;
    reloaded.groups = {groupOf(planning, document.visibleItems())};
    // The reload that the model started after the save; it is the only held overview at this
    // point.
    overviews.answer(0, reloaded);
    ASSERT_TRUE(processEventsUntil([&] { return saved.has_value(); }));
    EXPECT_TRUE(*saved);
    EXPECT_FALSE(model->isChanging());
}

TEST_F(ActionItemsOverviewModelTest, TheSameFailureTwiceAddsOneLine) {
    ActionItemOverview overview;
    overview.groups = {groupOf(planning, {extractedItem("A", "Send the report")})};
    loaded({planning}, overview);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Fresh for each attempt, so the wait below cannot be satisfied by the previous one's
        // result.
        std::optional<bool> saved;
        model->apply(ActionItemChange::setOwner("A", " "), planning, {planning}, service,
                     [&](bool ok) { saved = ok; });
        // The refusal is scripted here; the blank owner reaches the service unchecked. The model
        // puts the meeting's title before the message, and an identical line is not added again.
        applies.fail(0, std::make_exception_ptr(Error("Enter an owner name of up to 240 characters.")));
        ASSERT_TRUE(processEventsUntil([&] { return saved.has_value(); }));
        EXPECT_FALSE(*saved);
    }
    EXPECT_EQ(model->problems(),
              std::vector<std::string>{"Planning: Enter an owner name of up to 240 characters."});
    // The one load is the one from `loaded`; a successful change would have added another.
    EXPECT_EQ(loadedEntries.size(), 1u); // no reload after a failure

    // A cancelled change says nothing.
    std::optional<bool> cancelled;
    model->apply(ActionItemChange::setDone("A", true), planning, {planning}, service,
                 [&](bool ok) { cancelled = ok; });
    applies.fail(0, std::make_exception_ptr(CancellationError()));
    ASSERT_TRUE(processEventsUntil([&] { return cancelled.has_value(); }));
    // Still the single line from the failed attempts above.
    EXPECT_EQ(model->problems().size(), 1u);
}

TEST_F(ActionItemsOverviewModelTest, ExportsWithNoGroupsDoNothing) {
    // An overview without groups: both exports must stop before asking for the text or opening a
    // dialog, and leave no status behind.
    loaded({planning}, ActionItemOverview{});
    model->copyChecklist(service);
    model->exportChecklist(service);
    EXPECT_TRUE(checklisted.empty());
    EXPECT_TRUE(dialogs.empty());
    EXPECT_FALSE(model->isExporting());
    EXPECT_EQ(model->exportStatus(), std::nullopt);
}

TEST_F(ActionItemsOverviewModelTest, CopyReportsWhatTheClipboardGaveBack) {
    ActionItemOverview overview;
    overview.groups = {groupOf(planning, {extractedItem("A", "Send the report")})};
    loaded({planning}, overview);
    for (const bool works : {true, false}) {
        // The second round runs on the same model, so the failure message also has to replace the
        // "Checklist copied" left by the first.
        clipboardWorks = works;
        model->copyChecklist(service);
        ASSERT_TRUE(model->isExporting());
        // Copying takes two steps: the service delivers the text, then the clipboard function gets
        // it and its return value picks the status.
        checklists.answer(0, "# Mirvak action items\n");
        ASSERT_TRUE(processEventsUntil([&] { return !model->isExporting(); }));
        EXPECT_EQ(model->exportStatus(),
                  std::string(works ? "Checklist copied" : "The checklist could not be copied."));
    }
    EXPECT_EQ(copied.back(), "# Mirvak action items\n");
}

TEST_F(ActionItemsOverviewModelTest, SaveWritesWhatWasShownAndAdmitsOneAtATime) {
    ActionItem done = extractedItem("B", "Book the room");
    done.isDone = true;
    ActionItemOverview overview;
    overview.groups = {groupOf(planning, {extractedItem("A", "Send the report"), done})};
    loaded({planning}, overview);
    // A copy taken under the open filter, holding A alone. After the switch to all, the model's
    // groups would hold B too, so the comparison fails if the export reads them when the dialog
    // closes.
    const auto shown = model->groups();

    model->exportChecklist(service);
    ASSERT_EQ(dialogs.size(), 1u);
    // Refused before a second dialog opens.
    model->exportChecklist(service);
    EXPECT_EQ(dialogs.size(), 1u);
    // A filter change while the dialog is open changes nothing written.
    model->setFilter(ActionItemFilter::all);
    // The callback starts the export within the call, so the request can be checked without
    // waiting. The status later shows the file name without its folder.
    dialogs[0](fs::path("/tmp/out/Mirvak action items.md"));
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported[0].first, shown);
    exports.promises.front().set_value();
    ASSERT_TRUE(processEventsUntil([&] { return !model->isExporting(); }));
    EXPECT_EQ(model->exportStatus(), std::string("Saved Mirvak action items.md"));

    // A dismissed dialog leaves no status.
    model->exportChecklist(service);
    ASSERT_EQ(dialogs.size(), 2u);
    // Regrouping while the dialog is open must not disturb the export. After the dismissal, the
    // "Saved" line from the first export must be gone too.
    model->regroup();
    dialogs[1](std::nullopt);
    EXPECT_FALSE(model->isExporting());
    EXPECT_EQ(model->exportStatus(), std::nullopt);
}

} // namespace
} // namespace mirvak::test
