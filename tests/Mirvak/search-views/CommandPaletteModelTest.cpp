/*
 * Checks how the command palette lists, orders, selects and performs its rows. Typing starts a
 * ranking of meetings in the background, while matching commands are listed at once; the scripted
 * ranking holds its answers back, so a test decides what happens between question and answer.
 * Calls are numbered from zero, and the usual order is to change the query, wait for the call,
 * answer it and wait until the model has applied it. The recorder's state comes from a function
 * the model asks again, so a test can change it under a running model. Performed actions and
 * dismissals are recorded and not carried out.
 */
#include "Mirvak/search-views/CommandPaletteModel.h"
#include "Mirvak/search-views/PaletteCommandTable.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/Mirvak/search-views/PaletteStoreFixture.h"

#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

using Reason = PaletteRankedResult::Reason;

// A ranking that answers only when the test says, per call in call order;
// a call whose stop is requested ends at once with nothing.
class ScriptedRanking {
public:
    // The function keeps a pointer to this object, which therefore has to outlive the calls. It
    // runs on the model's side while the test answers from its own thread, so the members are used
    // under the mutex.
    CommandPaletteModel::Ranking function() {
        return [this](const std::vector<PaletteCandidate>&, const PaletteQuery& query, Date, std::size_t limit,
                      std::stop_token stop) {
            std::unique_lock lock(mutex_);
            // The call's number is the count of calls before it. Taking it and appending to both
            // lists under one lock keeps number, query and limit together.
            const std::size_t call = asked_.size();
            asked_.push_back(query);
            limits_.push_back(limit);
            changed_.notify_all();
            // Sleeps until this call has its answer or its stop is requested, and releases the
            // mutex meanwhile so that answer() can get in. The wait that takes a stop token exists
            // on condition_variable_any, not on the plain condition_variable.
            changed_.wait(lock, stop, [&] { return answers_.count(call) > 0; });
            // Tested before the answer is used: a stopped call returns nothing even if its answer
            // has arrived.
            if (stop.stop_requested()) {
                return std::vector<PaletteRankedResult>{};
            }
            return answers_[call];
        };
    }
    // The answer is stored under its number, so it may come before the call is made; the wait then
    // finds it and does not sleep. All waiters are woken, since several calls can be waiting and
    // each checks for its own number.
    void answer(std::size_t call, std::vector<PaletteRankedResult> results) {
        std::lock_guard lock(mutex_);
        answers_[call] = std::move(results);
        changed_.notify_all();
    }
    std::size_t calls() {
        std::lock_guard lock(mutex_);
        return asked_.size();
    }
    std::size_t limit(std::size_t call) {
        std::lock_guard lock(mutex_);
        // at() throws for a call that has not been made, so wait for the call before asking for
        // its limit.
        return limits_.at(call);
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::vector<PaletteQuery> asked_;
    std::vector<std::size_t> limits_;
    std::map<std::size_t, std::vector<PaletteRankedResult>> answers_;
};

class CommandPaletteModelTest : public PaletteStoreFixture {
protected:
    void SetUp() override {
        addMeeting("Weekly sync", -86400); // yesterday
        addMeeting("Budget review", -5 * 86400);
        // Made after the meetings were added, so the store's entries hold them when the ids are
        // looked up.
        store = makeStore();
        weekly = meetingID("Weekly sync");
        budget = meetingID("Budget review");
        ASSERT_FALSE(weekly.empty());
    }
    std::string meetingID(const std::string& title) const {
        for (const ArchiveEntry& entry : store->entries()) {
            if (entry.meeting.title() == title) {
                return entry.meeting.id();
            }
        }
        // An unknown title gives an empty id.
        return {};
    }
    // Without the scripted ranking the model's own one runs and there are no calls to wait for.
    // The clock is fixed at the fixture's base time and the calendar is UTC, so "yesterday" means
    // the same day on any machine.
    std::unique_ptr<CommandPaletteModel> makeModel(bool scripted = true) {
        CommandPaletteModel::Options options;
        options.now = [] { return Date{base}; };
        if (scripted) {
            options.ranking = ranking.function();
        }
        // Read afresh at each call: a test may set or change the state after the model is made.
        // While it is unset, the state is taken from the store.
        options.state = [this] { return state ? *state : PaletteCommandTable::State::of(*store); };
        options.locale = "en_US";
        return std::make_unique<CommandPaletteModel>(
            *store, PaletteReviewContext{}, PaletteQueryInterpreter::make(ZonedCalendar::gregorian("UTC"), "en_US", false),
            [this](const PaletteAction& action) { performed.push_back(action); }, [this] { ++dismissals; },
            std::move(options));
    }
    // Prepares the model: the empty query's ranking is call 0.
    void prepare(CommandPaletteModel& model) {
        model.prepare();
        // Waits until the first ranking has been asked for, not until it is done. It stays open
        // until the test answers call 0.
        ASSERT_TRUE(serveUntil([&] { return !model.isPreparing() && ranking.calls() >= 1; }));
    }
    // Takes a count and not a call number: after waiting for 2 calls, the newest is number 1.
    bool waitForCall(std::size_t count) {
        return serveUntil([&] { return ranking.calls() >= count; });
    }
    static std::vector<std::string> titles(const CommandPaletteModel& model) {
        std::vector<std::string> result;
        for (const PaletteSection& section : model.sections()) {
            result.push_back(section.title);
        }
        return result;
    }
    static PaletteRankedResult result(const std::string& id, double score, Reason reason) {
        return PaletteRankedResult{id, score, {}, reason};
    }
    // Waits until no ranking is running, which is when the rows and the selection reflect the last
    // answer.
    bool applied(CommandPaletteModel& model) {
        return serveUntil([&] { return !model.isRanking(); });
    }

    std::unique_ptr<RecorderStore> store;
    std::string weekly;
    std::string budget;
    ScriptedRanking ranking;
    std::optional<PaletteCommandTable::State> state;
    std::vector<PaletteAction> performed;
    int dismissals = 0;
};

TEST_F(CommandPaletteModelTest, TheEmptyQueryListsRecentMeetingsThenTheCommonCommands) {
    // The stand-ups lie two to six hours back, newer than both meetings of the fixture. They fill
    // the list of five, so the older two must drop out.
    for (int i = 0; i < 5; ++i) {
        addMeeting("Standup " + std::to_string(i), -3600.0 * (i + 2));
    }
    // The store was made before these meetings were added and has to read the archive again to see
    // them.
    reload(*store);
    auto model = makeModel(false);
    model->refresh(true);
    // Before the meetings are loaded: the commands alone.
    ASSERT_EQ(titles(*model), std::vector<std::string>{"Commands"});
    model->prepare();
    EXPECT_TRUE(model->isPreparing());
    ASSERT_TRUE(serveUntil([&] { return model->sections().size() == 2; }));
    EXPECT_EQ(titles(*model), (std::vector<std::string>{"Recent meetings", "Commands"}));
    const PaletteSection& recent = model->sections()[0];
    ASSERT_EQ(recent.rows.size(), 5u);
    EXPECT_EQ(recent.rows.front().title(), "Standup 0"); // newest first
    std::vector<std::string> commands;
    for (const PaletteRow& row : model->sections()[1].rows) {
        commands.push_back(row.asCommand()->id);
    }
    EXPECT_EQ(commands, (std::vector<std::string>{"new-recording", "browse", "dashboard", "settings"}));
    // The selection was on a command while the commands stood alone; once the meetings arrive, the
    // first row of the whole list is selected.
    EXPECT_EQ(model->selectedID(), recent.rows.front().id());
}

TEST_F(CommandPaletteModelTest, ADateQueryGroupsTheDatedMeetingsFirstAndCommandsLast) {
    auto model = makeModel();
    prepare(*model);
    // The empty query asks for five recent meetings, a typed one for up to fifty.
    EXPECT_EQ(ranking.limit(0), 5u);
    ranking.answer(0, {});
    model->setQuery("s yesterday");
    ASSERT_TRUE(waitForCall(2));
    EXPECT_EQ(ranking.limit(1), 50u);
    // The reason given with a result picks its section: the date match goes under the heading with
    // the day, the text match under the other meetings, although both come from the same ranking.
    ranking.answer(1, {result(weekly, 3, Reason::date), result(budget, 0.4, Reason::text)});
    ASSERT_TRUE(applied(*model));
    const std::vector<std::string> shown = titles(*model);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Meetings · Mon, Mar 4");
    EXPECT_EQ(shown[1], "Other matching meetings");
    // Whether a command matches this text is left open; if one does, its section has to come last.
    if (shown.size() > 2) {
        EXPECT_EQ(shown.back(), "Commands") << "commands never go above dated meetings";
    }
    EXPECT_EQ(model->dateRangeLabel(), "Mon, Mar 4");

    // No meeting in the range: the dated section is left out.
    model->setQuery("yesterday");
    ASSERT_TRUE(waitForCall(3));
    ranking.answer(2, {});
    ASSERT_TRUE(applied(*model));
    for (const PaletteSection& section : model->sections()) {
        EXPECT_NE(section.kind, PaletteSection::Kind::meetings);
    }
}

TEST_F(CommandPaletteModelTest, CommandsGoAboveMeetingsWhenTheirBestScoreIsCloseEnough) {
    auto model = makeModel();
    prepare(*model);
    ranking.answer(0, {});
    model->setQuery("settings");
    ASSERT_TRUE(waitForCall(2));
    // A weak meeting score of 0.1 leaves the commands on top. The same command text against a
    // score of 5 puts the meetings first, so the order depends on the scores and is not fixed.
    ranking.answer(1, {result(weekly, 0.1, Reason::text)});
    ASSERT_TRUE(applied(*model));
    EXPECT_EQ(titles(*model), (std::vector<std::string>{"Commands", "Meetings"}));

    // The trailing space makes the query a different text, which starts a new ranking, while it
    // still matches the same command.
    model->setQuery("settings ");
    ASSERT_TRUE(waitForCall(3));
    ranking.answer(2, {result(weekly, 5, Reason::text)});
    ASSERT_TRUE(applied(*model));
    EXPECT_EQ(titles(*model), (std::vector<std::string>{"Meetings", "Commands"}));
}

TEST_F(CommandPaletteModelTest, WhileRecordingOnlyCommandsShowFirstAndMeetingsDoNotOpen) {
    state = PaletteCommandTable::State::of(*store);
    state->isRecording = true;
    state->hasProcess = true;
    auto model = makeModel();
    // Calls the model directly, because the prepare() helper waits for a first ranking and none is
    // made while recording.
    model->prepare();
    ASSERT_TRUE(serveUntil([&] { return !model->isPreparing(); }));
    model->setQuery("se"); // matches meetings and Settings
    EXPECT_EQ(ranking.calls(), 0u) << "no meeting ranking while recording";
    EXPECT_EQ(titles(*model), std::vector<std::string>{"Commands"});

    PaletteMeeting meeting;
    meeting.id = weekly;
    // Hands over a meeting row by hand, as the list no longer offers one. It must be ignored
    // without closing the palette.
    model->perform(PaletteRow::meeting(meeting));
    EXPECT_TRUE(performed.empty());
    EXPECT_EQ(dismissals, 0);
}

TEST_F(CommandPaletteModelTest, TypingResetsTheSelectionAndAStateChangeKeepsIt) {
    auto model = makeModel();
    prepare(*model);
    ranking.answer(0, {result(weekly, 1, Reason::recent), result(budget, 0.5, Reason::recent)});
    ASSERT_TRUE(applied(*model));
    // The first row is selected after the first answer, so one step down reaches the budget
    // meeting. Its row id is the meeting id with a "meeting:" prefix.
    model->move(1);
    ASSERT_EQ(model->selectedID(), "meeting:" + budget);

    // A state change the commands depend on refreshes, keeping the row.
    state = PaletteCommandTable::State::of(*store);
    state->windowChosen = true;
    // followStore() compares the state with the one the list was built from; the chosen window is
    // a difference, so a new ranking starts as call 1.
    model->followStore();
    ASSERT_TRUE(waitForCall(2));
    ranking.answer(1, {result(weekly, 1, Reason::recent), result(budget, 0.5, Reason::recent)});
    ASSERT_TRUE(applied(*model));
    EXPECT_EQ(model->selectedID(), "meeting:" + budget);

    model->setQuery("w");
    ASSERT_TRUE(waitForCall(3));
    // The selected budget meeting is still listed, yet typing moves the selection back to the top
    // row. A selection kept here would make Return open something other than the best match.
    ranking.answer(2, {result(weekly, 5, Reason::text), result(budget, 4, Reason::text)});
    ASSERT_TRUE(applied(*model));
    EXPECT_EQ(model->selectedID(), "meeting:" + weekly);
}

TEST_F(CommandPaletteModelTest, MovingClampsToTheListWithoutWrapping) {
    auto model = makeModel();
    prepare(*model);
    ranking.answer(0, {result(weekly, 1, Reason::recent), result(budget, 0.5, Reason::recent)});
    ASSERT_TRUE(applied(*model));
    const std::vector<PaletteRow> rows = model->rows();
    // Four rows are needed so that the step below can stop on the third row, short of both ends.
    ASSERT_GE(rows.size(), 4u);

    model->move(100);
    EXPECT_EQ(model->selectedID(), rows.back().id());
    model->move(1);
    EXPECT_EQ(model->selectedID(), rows.back().id()) << "+1 on the last row stays there";
    // From the last row this lands on index 2 whatever the length: with 6 rows, 5 - 3 = 2. Moving
    // by -8 from there would reach -6, so the selection stops at 0 and does not wrap to the end.
    model->move(-(static_cast<int>(rows.size()) - 3));
    model->move(-8);
    EXPECT_EQ(model->selectedID(), rows.front().id()) << "-8 near the top stops on the first row";
}

TEST_F(CommandPaletteModelTest, MovingWithoutASelectionStartsFromTheFirstRow) {
    auto model = makeModel();
    // Without prepare() no meetings are loaded, so the rows are commands and no answer is needed.
    model->refresh(true);
    const std::vector<PaletteRow> rows = model->rows();
    ASSERT_GE(rows.size(), 2u);
    // A selection that is no longer listed counts as none.
    model->move(0);
    EXPECT_EQ(model->selectedID(), rows[0].id());
}

TEST_F(CommandPaletteModelTest, ReturnDuringARankingPerformsTheFinishedRankingsRow) {
    auto model = makeModel();
    prepare(*model);
    ranking.answer(0, {result(budget, 1, Reason::recent)});
    ASSERT_TRUE(applied(*model));
    model->setQuery("weekly");
    ASSERT_TRUE(waitForCall(2));
    // Return is pressed while the list still stems from the empty query, with the budget meeting
    // on top. The model has to remember the key press and act once the ranking is in, or it would
    // open that old row.
    model->performSelection();
    EXPECT_TRUE(performed.empty()) << "waits for the ranking";
    ranking.answer(1, {result(weekly, 9, Reason::text)});
    ASSERT_TRUE(serveUntil([&] { return !performed.empty(); }));
    EXPECT_EQ(performed.front(), PaletteAction::openMeeting(weekly));
    EXPECT_EQ(dismissals, 1);
}

TEST_F(CommandPaletteModelTest, ARankingOfAnEarlierQueryIsNeverApplied) {
    auto model = makeModel();
    prepare(*model);
    ranking.answer(0, {});
    ASSERT_TRUE(applied(*model));
    model->setQuery("bud");
    ASSERT_TRUE(waitForCall(2));
    model->setQuery("budget"); // cancels call 1 before it answers
    ASSERT_TRUE(waitForCall(3));
    // Call 1 was stopped when the query changed, so this answer is not passed on. The weekly
    // meeting must not appear, whichever of the two calls returns last.
    ranking.answer(1, {result(weekly, 9, Reason::text)});
    ranking.answer(2, {result(budget, 9, Reason::text)});
    ASSERT_TRUE(applied(*model));
    // The two answers come back on their own waiters, in either order: wait
    // for the earlier query's to have been seen and dropped.
    EXPECT_TRUE(serveUntil([&] { return model->droppedRankings() == 1; }));
    for (const PaletteRow& row : model->rows()) {
        EXPECT_NE(row.id(), "meeting:" + weekly);
    }
    EXPECT_EQ(model->selectedID(), "meeting:" + budget);
    // Exactly one: the answers to the empty query and to "budget" were applied and must not be
    // counted as dropped.
    EXPECT_EQ(model->droppedRankings(), 1);
}

// The commands a typed text matches follow the recorder's state: after a
// pause the same text finds Resume where it found Pause.
TEST_F(CommandPaletteModelTest, ATypedTextMatchesTheCommandsOfTheCurrentState) {
    state = PaletteCommandTable::State::of(*store);
    state->isRecording = true;
    state->hasProcess = true;
    auto model = makeModel();
    // Meeting rows give a null pointer from asCommand() and are skipped.
    const auto commandIDs = [&] {
        std::vector<std::string> ids;
        for (const PaletteRow& row : model->rows()) {
            if (const PaletteCommand* command = row.asCommand()) {
                ids.push_back(command->id);
            }
        }
        return ids;
    };
    // No waiting follows, because commands are matched within setQuery() itself and do not depend
    // on a ranking.
    model->setQuery("recording");
    EXPECT_THAT(commandIDs(), ::testing::Contains("pause"));
    EXPECT_THAT(commandIDs(), ::testing::Not(::testing::Contains("resume")));

    state->isPaused = true;
    // The text has not changed, so the new rows come from the state alone.
    model->followStore();
    EXPECT_THAT(commandIDs(), ::testing::Contains("resume"));
    EXPECT_THAT(commandIDs(), ::testing::Not(::testing::Contains("pause")));

    // A shorter text is matched anew and must also use the paused state, not the commands gathered
    // when the model was made.
    model->setQuery("recordin");
    EXPECT_THAT(commandIDs(), ::testing::Contains("resume"));
    EXPECT_THAT(commandIDs(), ::testing::Not(::testing::Contains("pause")));
}

TEST_F(CommandPaletteModelTest, AStaleRowRefreshesInsteadOfActing) {
    state = PaletteCommandTable::State::of(*store);
    state->isRecording = true;
    state->hasProcess = true;
    auto model = makeModel();
    model->refresh(true);
    // Keeps a copy of the row, which stays usable after the list is rebuilt without it. That is
    // the situation of a click on a row that has just gone out of date.
    std::optional<PaletteRow> pause;
    for (const PaletteRow& row : model->rows()) {
        if (row.asCommand() && row.asCommand()->id == "pause") {
            pause = row;
        }
    }
    ASSERT_TRUE(pause);
    // Paused elsewhere meanwhile.
    state->isPaused = true;
    state->hasProcess = false;
    // The row is checked against the current state when it is performed, not when it was listed,
    // so a command no longer on offer does nothing and leaves the palette open.
    model->perform(*pause);
    EXPECT_TRUE(performed.empty());
    EXPECT_EQ(dismissals, 0);
    for (const PaletteRow& row : model->rows()) {
        EXPECT_NE(row.id(), "command:pause") << "the list was refreshed";
    }

    // A meeting deleted since the palette opened.
    state.reset();
    // The state is the store's own again. While it said recording, no meeting would open, and the
    // refusal below would not show that the deleted meeting is the cause.
    PaletteMeeting gone;
    gone.id = budget;
    // The folder is copied out before the deletion, because reloading the store replaces the
    // entries it was read from.
    std::filesystem::path folder;
    for (const ArchiveEntry& entry : store->entries()) {
        if (entry.meeting.id() == budget) {
            folder = entry.directory;
        }
    }
    std::filesystem::remove_all(folder);
    reload(*store);
    model->perform(PaletteRow::meeting(gone));
    EXPECT_TRUE(performed.empty());
    EXPECT_EQ(dismissals, 0);

    // The counterpart: a meeting that is still in the store opens by the same path and closes the
    // palette once.
    PaletteMeeting listed;
    listed.id = weekly;
    model->perform(PaletteRow::meeting(listed));
    ASSERT_EQ(performed.size(), 1u);
    EXPECT_EQ(performed.front(), PaletteAction::openMeeting(weekly));
    EXPECT_EQ(dismissals, 1);
}

} // namespace
} // namespace mirvak::test
