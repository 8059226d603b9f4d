// The recording note: when it begins, how it saves itself (one chain at a
// time, catching up with typing), what a failure keeps, and the resets.
// Saves go to a real catalog service over a temporary library; the tests
// that need a save in flight hold its answer.
#include "Mirvak/recorder/RecordingNoteComposer.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/Mirvak/recorder/RecorderFixture.h"
#include "tests/Mirvak/recorder/ScriptedCatalog.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// Count is the number of copies, not of bytes; zero or less gives an empty text.
std::string repeated(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// Each test gets its own library on disk holding one meeting in the recording state. The
// composer's callbacks read the members below each time they are called, so a test changes the
// conditions by assigning a member, even after the composer exists.
class RecordingNoteComposerTest : public testing::Test {
public:
    // The library folder is made before the archive creates the meeting in it. The entry is built
    // from the manifest read back from disk, not from the local meeting object.
    RecordingNoteComposerTest() {
        fs::create_directories(root());
        Meeting meeting("Planning", hostStart, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.state = SessionState::recording;
        folder = Archive(root()).create(meeting);
        entry = std::make_unique<ArchiveEntry>(folder, Archive::read(folder));
        // Opened on the same root as the meeting's folder, so a save that is not held lands where
        // stored() reads.
        catalog = std::make_shared<ScriptedCatalog>(Archive(root()));
    }

    fs::path root() const { return temporary.path() / "Library"; }

    std::shared_ptr<RecordingNoteComposer> makeComposer() {
        RecordingNoteComposer::Callbacks callbacks;
        callbacks.canBegin = [this] { return capturing; };
        callbacks.canEdit = [this] { return editable; };
        callbacks.clock = [this] { return now; };
        // The sum shows that rises and falls balance, the list how often they came. Two separate
        // chains would give 1, -1, 1, -1 and still add up to 0, so only the list can prove that
        // there was a single pair.
        callbacks.pendingChanged = [this](std::int64_t delta) {
            pending += delta;
            pendingCalls.push_back(delta);
        };
        callbacks.changed = [this] { ++changedCalls; };
        return std::make_shared<RecordingNoteComposer>(*entry, catalog, std::move(callbacks));
    }

    // Reads the moments from disk on every call, past the composer and the catalog, so it shows
    // what was really written.
    std::vector<MomentMarker> stored() const { return MomentArtifacts::load(folder, entry->id()); }

    // Processes events until the composer reports no running save. A composer that is idle already
    // meets the condition at once, so a true result does not prove that a save took place, nor
    // that it succeeded: a failed save settles too.
    bool settled(const RecordingNoteComposer& composer) {
        return RecorderFixture::processEventsUntil([&] { return !composer.isSaving(); });
    }

    static constexpr double hostStart = 100;
    // Declared ahead of entry and catalog, so it is destroyed after them, because members go in
    // reverse order.
    TemporaryFolder temporary;
    fs::path folder;
    std::unique_ptr<ArchiveEntry> entry;
    std::shared_ptr<ScriptedCatalog> catalog;
    bool capturing = true;
    bool editable = true;
    // 142 on the meeting's clock; less the start at 100, this gives a new note the offset 42.
    double now = hostStart + 42;
    std::int64_t pending = 0;
    std::vector<std::int64_t> pendingCalls;
    int changedCalls = 0;
};

// The marker exists as soon as setText returns, before the save is answered. The id it has is the
// one later found on disk, so later saves can find the stored moment by it.
TEST_F(RecordingNoteComposerTest, TheFirstNonBlankTextBeginsTheNoteAndSavesItAsANewMoment) {
    auto composer = makeComposer();
    composer->setText("  \n\t ");
    EXPECT_FALSE(composer->marker()) << "blank typing begins nothing";
    EXPECT_TRUE(catalog->noteSaves.empty());

    composer->setText("Budget");
    ASSERT_TRUE(composer->marker());
    EXPECT_TRUE(composer->isSaving());
    ASSERT_TRUE(settled(*composer));

    const auto moments = stored();
    ASSERT_EQ(moments.size(), 1u);
    EXPECT_EQ(moments[0].id, composer->marker()->id);
    // Parsing the id and writing it out again gives the canonical spelling, so an id stored in any
    // other spelling would not compare equal.
    EXPECT_EQ(moments[0].id, Uuid::parse(moments[0].id)->text()) << "upper-case canonical UUID";
    EXPECT_DOUBLE_EQ(moments[0].offset, 42);
    EXPECT_EQ(moments[0].title, "");
    EXPECT_EQ(moments[0].note, "Budget");
    EXPECT_FALSE(composer->hasUnsavedChanges());
    EXPECT_EQ(pendingCalls, (std::vector<std::int64_t>{1, -1}));
    EXPECT_EQ(changedCalls, 1);
}

// Columns: what the clock says relative to the manifest's start; the
// marker's offset.
TEST_F(RecordingNoteComposerTest, AClockBeforeTheStartOrNotANumberGivesOffsetZero) {
    // 95 less the start of 100 is -5, which becomes 0. NaN less 100 is still NaN and compares
    // false with everything, so a plain check for less than zero would let it through. 3825 less
    // 100 is 3725, kept as it is.
    const struct {
        const char* name;
        double clock;
        double offset;
    } rows[] = {
        {"behind the start", hostStart - 5, 0},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 0},
        {"one hour in", hostStart + 3725, 3725},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        now = row.clock;
        // A held save never reaches the disk, so the rows can share one library without adding
        // moments to it; the offset is read from the composer's marker instead.
        catalog->notes.holding = true;
        auto composer = makeComposer();
        composer->setText("x");
        ASSERT_TRUE(composer->marker());
        EXPECT_DOUBLE_EQ(composer->marker()->offset, row.offset);
    }
}

TEST_F(RecordingNoteComposerTest, TextTypedWhileThisMeetingIsNotCapturingIsRemoved) {
    // Editable stays true, so the refusal comes from canBegin alone.
    capturing = false;
    auto composer = makeComposer();
    EXPECT_FALSE(composer->isEditable());
    composer->setText("Budget");
    EXPECT_EQ(composer->text(), "");
    EXPECT_FALSE(composer->marker());
    EXPECT_TRUE(catalog->noteSaves.empty());
}

TEST_F(RecordingNoteComposerTest, TheLimitCountsCharactersNotBytesAndKeepsTheDraft) {
    auto composer = makeComposer();
    // 10,000 user-perceived characters, each a multi-byte flag emoji.
    const std::string full = repeated("🇩🇪", 10'000);
    // A flag is two code points of four UTF-8 bytes each, so this text has 20,000 code points and
    // 80,000 bytes. A limit that counted either of them would refuse it.
    composer->setText(full);
    ASSERT_TRUE(settled(*composer));
    EXPECT_FALSE(composer->problem());
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].note, full);
    // Kept for the end of the test, to show that neither the draft over the limit nor the return
    // to the saved text asked for another save.
    const std::size_t saves = catalog->noteSaves.size();

    // Character 10,001 parts the draft from the note: text() keeps all of it, while the marker
    // stays at the last text within the limit. Changes are therefore unsaved although no save is
    // running.
    composer->setText(full + "a");
    EXPECT_EQ(composer->problem(), "Use up to 10,000 characters. This draft has unsaved changes.");
    EXPECT_EQ(composer->text(), full + "a") << "the text is never cut";
    EXPECT_EQ(composer->marker()->note, full);
    EXPECT_TRUE(composer->hasUnsavedChanges());
    EXPECT_FALSE(composer->isSaving());

    composer->setText(full);
    EXPECT_FALSE(composer->problem());
    EXPECT_FALSE(composer->isSaving()) << "the text equals the saved note again";
    EXPECT_EQ(catalog->noteSaves.size(), saves);
}

// The first text goes out at once. The two that follow meet a running save, so they only change
// the draft, and the intermediate text is never sent.
TEST_F(RecordingNoteComposerTest, TypingDuringASaveIsCaughtUpByTheSameChain) {
    catalog->notes.holding = true;
    auto composer = makeComposer();
    composer->setText("B");
    composer->setText("Bu");
    composer->setText("Bud");
    ASSERT_EQ(catalog->noteSaves.size(), 1u) << "one save in flight, not one per keystroke";
    EXPECT_TRUE(catalog->noteSaves[0].second) << "the first save appends";

    catalog->notes.waiting[0].set_value();
    // Answering the promise is not enough, since the composer moves on while events are processed.
    // The wait is also needed because waiting[1] does not exist until the second save has been
    // asked for.
    ASSERT_TRUE(RecorderFixture::processEventsUntil([&] { return catalog->noteSaves.size() == 2; }));
    EXPECT_EQ(catalog->noteSaves[1].first.note, "Bud") << "the chain sends the newest text next";
    // The held first save wrote nothing to disk. The composer goes by the answer it got, takes the
    // note as stored and stops asking for an append.
    EXPECT_FALSE(catalog->noteSaves[1].second) << "later saves replace the stored note";
    EXPECT_EQ(composer->persisted()->note, "B") << "what was sent is what counts as saved";
    EXPECT_TRUE(composer->isSaving());

    catalog->notes.waiting[1].set_value();
    ASSERT_TRUE(settled(*composer));
    EXPECT_EQ(catalog->noteSaves.size(), 2u);
    EXPECT_EQ(pendingCalls, (std::vector<std::int64_t>{1, -1})) << "one pair for the whole chain";
    // Two saves were answered, an append and a replacement, but changed ran only once.
    EXPECT_EQ(changedCalls, 1);
    EXPECT_FALSE(composer->hasUnsavedChanges());
}

TEST_F(RecordingNoteComposerTest, WhenSettledWaitsForTheWholeChainAndSeesItsOutcome) {
    auto composer = makeComposer();
    int calls = 0;
    composer->whenSettled([&] { ++calls; });
    EXPECT_EQ(calls, 1) << "nothing runs: at once";

    catalog->notes.holding = true;
    composer->setText("B");
    composer->setText("Bu");
    // Empty until the waiter runs, so a waiter that never ran cannot be taken for one that saw
    // everything saved.
    std::optional<bool> unsavedWhenSettled;
    composer->whenSettled([&] {
        ++calls;
        unsavedWhenSettled = composer->hasUnsavedChanges() || composer->problem().has_value();
    });
    catalog->notes.waiting[0].set_value();
    ASSERT_TRUE(RecorderFixture::processEventsUntil([&] { return catalog->noteSaves.size() == 2; }));
    EXPECT_EQ(calls, 1) << "the chain goes on with the newer text";
    // A failure ends the chain even though the newer text is still unsaved, so the waiter runs
    // now. Its count goes from 1 to 2, not up by one for each of the two saves.
    catalog->notes.waiting[1].set_exception(std::make_exception_ptr(CatalogError::invalid("The disk is full.")));
    ASSERT_TRUE(settled(*composer));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(unsavedWhenSettled, true) << "the failed save is known when the waiter runs";
}

TEST_F(RecordingNoteComposerTest, ARetryAfterAFailedFirstSaveAppendsTheNoteOnlyOnce) {
    catalog->notes.holding = true;
    auto composer = makeComposer();
    composer->setText("Budget");
    catalog->notes.waiting[0].set_exception(std::make_exception_ptr(CatalogError::invalid("The disk is full.")));
    ASSERT_TRUE(settled(*composer));
    EXPECT_EQ(composer->problem(), "Note could not be saved: The disk is full. Your draft is still here.");
    EXPECT_EQ(composer->text(), "Budget");
    EXPECT_TRUE(composer->hasUnsavedChanges());

    // The real service handles the retry; a stored marker with the same id
    // (a first save that wrote and then reported failure) is replaced, never
    // appended a second time.
    catalog->notes.holding = false;
    // Written straight into the meeting's folder without telling the composer. The disk now has
    // the id, while the composer still counts the note as never saved.
    MomentArtifacts::save({*composer->marker()}, folder, entry->id());
    // Called directly with the draft as it stands: the retry needs no change to the text.
    composer->textChanged();
    ASSERT_TRUE(settled(*composer));
    EXPECT_TRUE(catalog->noteSaves.back().second) << "still the first save of this note";
    EXPECT_FALSE(composer->problem());
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].note, "Budget");
}

TEST_F(RecordingNoteComposerTest, ARemovedMomentFailsTheNextSaveAndKeepsTheDraft) {
    auto composer = makeComposer();
    composer->setText("Budget");
    ASSERT_TRUE(settled(*composer));
    // Storing an empty list removes the moment behind the composer's back. The composer still
    // counts its note as saved, so it next asks for a replacement; finding nothing to replace is
    // an error and not a reason to append, and the removed moment does not come back.
    MomentArtifacts::save({}, folder, entry->id());

    composer->setText("Budget review");
    ASSERT_TRUE(settled(*composer));
    EXPECT_EQ(composer->problem(), "Note could not be saved: This note was removed. Copy your draft before "
                                   "reloading. Your draft is still here.");
    EXPECT_EQ(composer->text(), "Budget review");
    EXPECT_TRUE(stored().empty());
}

TEST_F(RecordingNoteComposerTest, ATitleGivenInTheMomentsListSurvivesLaterNoteSaves) {
    auto composer = makeComposer();
    composer->setText("Budget");
    ASSERT_TRUE(settled(*composer));
    MomentMarker titled = stored()[0];
    // Copied before the title is set, so the update gets the marker both as it was read and as it
    // was changed.
    const MomentMarker base = titled;
    titled.title = "Decision";
    // Waiting here puts the title on disk before the next note save starts.
    catalog->updateMoment(titled, *entry, base).get();

    // The composer began its marker with an empty title. A save that wrote that marker as a whole
    // would blank the title, so the stored title has to be kept and only the note replaced.
    composer->setText("Budget approved");
    ASSERT_TRUE(settled(*composer));
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].title, "Decision");
    EXPECT_EQ(stored()[0].note, "Budget approved");
}

// Columns: how the composer is brought into a state; whether startNewNote
// then clears it.
TEST_F(RecordingNoteComposerTest, StartNewNoteOnlyAfterACleanSave) {
    const struct {
        const char* name;
        // The rows capture nothing and get the fixture as an argument. A failed ASSERT inside one
        // leaves only that function, so the loop below still goes on to the checks.
        std::function<void(RecordingNoteComposerTest&, RecordingNoteComposer&)> arrange;
        bool starts;
    } rows[] = {
        {"saved",
         [](RecordingNoteComposerTest& test, RecordingNoteComposer& composer) {
             composer.setText("Saved");
             ASSERT_TRUE(test.settled(composer));
         },
         true},
        {"saving",
         [](RecordingNoteComposerTest& test, RecordingNoteComposer& composer) {
             test.catalog->notes.holding = true;
             composer.setText("Saving");
         },
         false},
        {"over the limit",
         [](RecordingNoteComposerTest& test, RecordingNoteComposer& composer) {
             composer.setText("Saved");
             ASSERT_TRUE(test.settled(composer));
             // One character over the limit, after a good save: the marker and the saved note
             // agree, and only the draft stands in the way of a new note.
             composer.setText(repeated("a", 10'001));
         },
         false},
        {"failed",
         [](RecordingNoteComposerTest& test, RecordingNoteComposer& composer) {
             composer.setText("Saved");
             ASSERT_TRUE(test.settled(composer));
             // Removes the moments of the earlier rows as well, since all rows share one folder.
             // The next save then has nothing to replace and fails.
             MomentArtifacts::save({}, test.folder, test.entry->id());
             composer.setText("Lost");
             ASSERT_TRUE(test.settled(composer));
         },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The saving row leaves holding on. Without this reset the first save of the next row
        // would get no answer and could not settle.
        catalog->notes.holding = false;
        auto composer = makeComposer();
        row.arrange(*this, *composer);
        // Taken before the call, so a refusal has to leave this very marker in place and not just
        // some marker.
        const auto before = composer->marker();
        composer->startNewNote();
        if (row.starts) {
            EXPECT_FALSE(composer->marker());
            EXPECT_FALSE(composer->persisted());
            EXPECT_EQ(composer->text(), "");
        } else {
            EXPECT_EQ(composer->marker(), before);
        }
    }
}

TEST_F(RecordingNoteComposerTest, DiscardPutsBackTheLastSavedTextOrEmptiesTheComposer) {
    catalog->notes.holding = true;
    auto composer = makeComposer();
    composer->setText("First");
    catalog->notes.waiting[0].set_exception(std::make_exception_ptr(CatalogError::invalid("No space.")));
    ASSERT_TRUE(settled(*composer));
    // Nothing of this note was ever saved, so there is no text to go back to: the marker goes too,
    // and the next text begins a new note.
    composer->discardChanges();
    EXPECT_FALSE(composer->marker());
    EXPECT_EQ(composer->text(), "");
    EXPECT_FALSE(composer->problem());

    catalog->notes.holding = false;
    composer->setText("Kept");
    ASSERT_TRUE(settled(*composer));
    MomentArtifacts::save({}, folder, entry->id());
    composer->setText("Kept and more");
    ASSERT_TRUE(settled(*composer));
    ASSERT_TRUE(composer->problem());
    // Discard goes by what the composer last saved, not by the disk: the moment list is empty by
    // now, yet the text returns to the saved note.
    composer->discardChanges();
    EXPECT_EQ(composer->text(), "Kept");
    EXPECT_EQ(composer->marker(), composer->persisted());
    EXPECT_FALSE(composer->problem());
}

TEST_F(RecordingNoteComposerTest, WhileQuittingTypingIsUndoneButARunningSaveCompletes) {
    catalog->notes.holding = true;
    auto composer = makeComposer();
    composer->setText("Budget");
    editable = false;
    // No save has been answered yet, so the text put back is the last accepted draft and not a
    // saved note.
    composer->setText("Budget and more");
    EXPECT_EQ(composer->text(), "Budget");
    EXPECT_FALSE(composer->isEditable());

    catalog->notes.waiting[0].set_value();
    ASSERT_TRUE(settled(*composer));
    EXPECT_EQ(composer->persisted()->note, "Budget");
    EXPECT_EQ(pending, 0);
}

TEST_F(RecordingNoteComposerTest, AssigningTheSameTextSavesAPendingDraft) {
    catalog->notes.holding = true;
    auto composer = makeComposer();
    composer->setText("Budget");
    catalog->notes.waiting[0].set_exception(std::make_exception_ptr(CatalogError::invalid("Busy.")));
    ASSERT_TRUE(settled(*composer));
    catalog->notes.holding = false;

    // A setter that returned early on equal text would leave this draft unsaved, because the text
    // has not changed since the failure.
    composer->setText("Budget");
    ASSERT_TRUE(settled(*composer));
    EXPECT_FALSE(composer->hasUnsavedChanges());
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(RecordingNoteComposerTest, ReleasingTheComposerDoesNotCancelItsSave) {
    catalog->notes.holding = true;
    auto composer = makeComposer();
    composer->setText("Budget");
    std::weak_ptr<RecordingNoteComposer> weak = composer;
    // Drops the test's only strong reference while the save is still held.
    composer.reset();
    EXPECT_FALSE(weak.expired()) << "the chain holds the composer";
    catalog->notes.waiting[0].set_value();
    // There is no composer left to ask whether it is saving, so the test waits for its release.
    // This also shows that the chain lets go of it once the save is answered.
    ASSERT_TRUE(RecorderFixture::processEventsUntil([&] { return weak.expired(); }));
    EXPECT_EQ(pending, 0);
}

} // namespace
} // namespace mirvak::test
