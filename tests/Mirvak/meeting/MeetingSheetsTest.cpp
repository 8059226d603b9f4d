// The rename sheet and the new-collection popover: their models' rules,
// their save outcomes with scripted actions, pictures of both, and both
// through a real recorder and catalog on a temporary library.
#include "Mirvak/meeting/MeetingCollectionCreationModel.h"
#include "Mirvak/meeting/MeetingRenameView.h"
#include "Mirvak/meeting/NewMeetingCollectionView.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/search/ArchiveCollections.h"
#include "tests/Mirvak/meeting/RecorderFixture.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace mirvak {
namespace {

// The widget in light and in dark, for a person to look at.
void savePictures(QWidget& widget, const std::string& name) {
    // Kept so that the widget leaves with the palette it came with; tests go on checking and
    // picturing the same widget afterwards.
    const QPalette light = widget.palette();
    QApplication::processEvents(); // the layout follows the last change
    widget.grab().save(QString::fromStdString(test::testArtifact(name + "-light.png").string()));
    // Roles not set here keep the default colours, so a widget that paints with another role needs
    // it added to look right in the dark picture.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0));
    dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::ButtonText, QColor(0xf0, 0xf0, 0xf0));
    dark.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
    // No events are run for this one: grab() paints at once, and only colours have changed since
    // the light picture.
    widget.setPalette(dark);
    widget.grab().save(QString::fromStdString(test::testArtifact(name + "-dark.png").string()));
    widget.setPalette(light);
}

// A save action that keeps its answer until the test gives it.
struct ScriptedRename {
    std::vector<std::string> titles;
    // Called with a warning and an error, each of them optional: neither means success, a warning
    // means renamed with a reservation, an error means not renamed. Only the latest callback is
    // kept, so a test answers one save before it starts the next.
    MeetingRenameModel::Done pending;
    MeetingRenameModel::SaveTitle action() {
        // Refers to this object, so the script has to be declared before the models and sheets
        // that use it.
        return [this](const std::string& title, MeetingRenameModel::Done done) {
            titles.push_back(title);
            pending = std::move(done);
        };
    }
};

// Columns: name, the title typed over "Weekly sync", whether Rename is
// enabled, whether the validation message shows.
struct RenameCase {
    // Also becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    std::string typed;
    // False without a message is a state of its own: the title is valid but, apart from spaces
    // around it, the one the meeting already has.
    bool canSave;
    bool message;
};

const std::string validationMessage =
    "Use a meeting title of 1–300 characters (at most 1,000 bytes), without line breaks or control characters.";

std::vector<RenameCase> renameCases() {
    // Built to reach the byte limit while staying well within the character limit: 250 characters
    // of four bytes are exactly 1,000 bytes. One more "a" makes 1,001 bytes but only 251
    // characters, so it is the byte rule that refuses it.
    std::string multiByte;
    for (int i = 0; i < 250; ++i) {
        multiByte += "\xF0\x9F\x98\x80"; // one character, four bytes
    }
    return {
        {"OpeningTitle", "Weekly sync", false, false},
        {"Cleared", "", false, true},
        {"SpacesAroundTheSameTitle", "  Weekly sync ", false, false},
        {"LetterCaseChanged", "Weekly Sync", true, false},
        {"NewTitle", "Planning", true, false},
        {"ThreeHundredCharacters", std::string(300, 'a'), true, false},
        {"ThreeHundredAndOneCharacters", std::string(301, 'a'), false, true},
        {"OneThousandBytes", multiByte, true, false},
        {"OneThousandAndOneBytes", multiByte + "a", false, true},
        {"EmbeddedLineBreak", "Weekly\nsync", false, true},
        {"ControlCharacter", "Weekly\x07sync", false, true},
    };
}

class RenameCanSaveTest : public testing::TestWithParam<RenameCase> {};

// Works on the model alone, without a sheet. Nothing is saved, so the scripted action is never
// called.
TEST_P(RenameCanSaveTest, ValidationAsTheUserTypes) {
    const RenameCase& c = GetParam();
    ScriptedRename script;
    MeetingRenameModel model("Weekly sync", script.action());
    model.setTitle(c.typed);
    EXPECT_EQ(model.canSave(), c.canSave);
    EXPECT_EQ(model.message().has_value(), c.message);
    if (c.message) {
        EXPECT_EQ(*model.message(), validationMessage);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RenameCanSaveTest, testing::ValuesIn(renameCases()),
                         [](const testing::TestParamInfo<RenameCase>& info) { return std::string(info.param.name); });

// Provides a running recorder whose library already holds one finalized meeting, "Weekly sync".
class MeetingSheetsTest : public test::RecorderFixture {
protected:
    void SetUp() override {
        // The base set-up runs twice. The first run provides the folder in which the meeting is
        // created; the recorder is then dropped and a second one started, which finds the meeting
        // when it loads the library.
        test::RecorderFixture::SetUp();
        Meeting meeting("Weekly sync", 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.state = SessionState::finalized;
        meetingFolder = Archive(folder.path() / "Library").create(meeting);
        store.reset();
        test::RecorderFixture::SetUp();
        // The library is loaded in the background. Waiting for an entry as well is what allows
        // entry() to take the front of the list without a check.
        ASSERT_TRUE(test::processEventsUntil([&] { return store->archiveLoaded() && !store->entries().empty(); },
                                             std::chrono::seconds(20)));
    }
    // Returns a copy, so a row taken by a test keeps its old title when the store reloads.
    ArchiveEntry entry() const { return store->entries().front(); }
    // Lets tests read and change the meeting on disk without going through the store.
    std::filesystem::path meetingFolder;
};

// Goes through the outcomes one sheet at a time. The scripted action answers only when told to, so
// the state during a save can be checked before the answer is given.
TEST_F(MeetingSheetsTest, RenameSaveOutcomes) {
    ScriptedRename script;
    QWidget parent;
    // Success without a warning closes the sheet.
    {
        MeetingRenameView sheet("Weekly sync", script.action(), &parent);
        sheet.show();
        sheet.titleField()->setText("Planning");
        // setText() doesn't emit textEdited, which Qt keeps for changes made by the user, so the
        // signal is sent by hand to pass the text on as if it had been typed.
        emit sheet.titleField()->textEdited("Planning");
        QTest::keyClick(sheet.titleField(), Qt::Key_Return);
        ASSERT_EQ(script.titles, std::vector<std::string>{"Planning"});
        EXPECT_TRUE(sheet.model().isSaving());
        EXPECT_FALSE(sheet.titleField()->isEnabled());
        EXPECT_TRUE(sheet.progressRow()->isVisibleTo(&sheet));
        // reject() is what a dialog calls for Escape. While a save is pending it must not close
        // the sheet, which still has to show the outcome.
        sheet.reject();
        EXPECT_TRUE(sheet.isVisible()) << "Escape while saving does nothing";
        script.pending(std::nullopt, nullptr);
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    }
    // With a warning it stays: the field disabled, Done, no Rename.
    {
        MeetingRenameView sheet("Weekly sync", script.action(), &parent);
        sheet.show();
        // The spaces are there on purpose: after the save the model's title is expected without
        // them.
        sheet.model().setTitle(" Planning ");
        sheet.renameButton()->click();
        script.pending(std::string("Meeting renamed. Search indexing needs attention: disk full"), nullptr);
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_EQ(sheet.model().title(), "Planning");
        EXPECT_FALSE(sheet.titleField()->isEnabled());
        // The title is saved by now, so there is nothing left to cancel or to rename; the same
        // button serves to close the sheet.
        EXPECT_EQ(sheet.cancelButton()->text(), "Done");
        // Asks whether the button is hidden within the sheet, whatever the state of the window
        // around it.
        EXPECT_FALSE(sheet.renameButton()->isVisibleTo(&sheet));
        EXPECT_TRUE(sheet.warningLabel()->isVisibleTo(&sheet));
        EXPECT_EQ(sheet.warningLabel()->text().toStdString(),
                  "Meeting renamed. Search indexing needs attention: disk full");
        savePictures(sheet, "MeetingRenameView-warning");
        sheet.cancelButton()->click();
        EXPECT_FALSE(sheet.isVisible());
    }
    // A failure keeps the typed title and shows the reason; a
    // cancellation shows nothing.
    {
        MeetingRenameView sheet("Weekly sync", script.action(), &parent);
        sheet.show();
        sheet.model().setTitle("Planning");
        sheet.renameButton()->click();
        script.pending(std::nullopt, std::make_exception_ptr(Error("The meeting title has changed.")));
        EXPECT_EQ(sheet.messageLabel()->text().toStdString(),
                  "Could not rename meeting: The meeting title has changed.");
        EXPECT_EQ(sheet.titleField()->text(), "Planning");
        EXPECT_TRUE(sheet.titleField()->isEnabled());
        EXPECT_TRUE(sheet.renameButton()->isEnabled());
        savePictures(sheet, "MeetingRenameView-failure");
        // Pressed again without retyping, which works because the failure has left both the title
        // and the button usable.
        sheet.renameButton()->click();
        EXPECT_FALSE(sheet.model().problem()) << "a new attempt clears the message";
        savePictures(sheet, "MeetingRenameView-saving");
        // A cancellation comes in as an exception like a failure, but must end the saving state
        // without a message and leave the sheet open.
        script.pending(std::nullopt, std::make_exception_ptr(CancellationError()));
        EXPECT_FALSE(sheet.model().problem());
        EXPECT_FALSE(sheet.model().isSaving());
        EXPECT_TRUE(sheet.isVisible());
    }
    // A fresh sheet with the title untouched: nothing can be saved, yet nothing is wrong either,
    // so no message shows until the title is cleared below.
    MeetingRenameView opening("Weekly sync", script.action(), &parent);
    opening.show();
    EXPECT_FALSE(opening.renameButton()->isEnabled());
    EXPECT_FALSE(opening.messageLabel()->isVisibleTo(&opening));
    savePictures(opening, "MeetingRenameView-opening");
    opening.model().setTitle("");
    EXPECT_EQ(opening.messageLabel()->text().toStdString(), validationMessage);
    savePictures(opening, "MeetingRenameView-validation");
}

// Through the real recorder and catalog: a title changed on disk in
// between is refused, the recorder refuses a second rename while one
// runs, and a rename lands in the manifest.
TEST_F(MeetingSheetsTest, RenameThroughTheRecorder) {
    // Taken before the title changes on disk, so this row carries the old title that the recorder
    // is to compare.
    const ArchiveEntry seen = entry();
    // Makes a save action bound to one row. The row is copied into it, so each model keeps the
    // state of the meeting it was opened with.
    auto save = [&](const ArchiveEntry& row) {
        return [this, row](const std::string& title, MeetingRenameModel::Done done) {
            store->rename(row, title, std::move(done));
        };
    };
    // Writes the manifest directly, so the recorder's own list doesn't know of the change yet.
    Archive::save(Archive::read(meetingFolder).withTitle("Changed elsewhere"), meetingFolder);
    MeetingRenameModel stale(seen.meeting.title(), save(seen));
    stale.setTitle("Planning");
    stale.save();
    ASSERT_TRUE(test::processEventsUntil([&] { return !stale.isSaving(); }, std::chrono::seconds(20)));
    EXPECT_EQ(stale.problem(),
              std::string("Could not rename meeting: The meeting title has changed. Reload it before renaming."));
    // The refusal has to leave the other change in place, not merely report a problem.
    EXPECT_EQ(Archive::read(meetingFolder).title(), "Changed elsewhere");

    store->reloadArchive(false);
    // Waits for the new title to reach the list; a row taken earlier would be refused as stale and
    // hide the case tested next.
    ASSERT_TRUE(test::processEventsUntil([&] { return entry().meeting.title() == "Changed elsewhere"; },
                                         std::chrono::seconds(20)));
    MeetingRenameModel first("Changed elsewhere", save(entry()));
    MeetingRenameModel second("Changed elsewhere", save(entry()));
    first.setTitle("Planning");
    second.setTitle("Other");
    // Both saves start without the event loop running in between, so the second comes while the
    // first is still under way. Both rows are up to date, which leaves the running rename as the
    // reason for the refusal.
    first.save();
    second.save();
    ASSERT_TRUE(test::processEventsUntil([&] { return !first.isSaving() && !second.isSaving(); },
                                         std::chrono::seconds(20)));
    EXPECT_TRUE(first.didSave());
    EXPECT_EQ(second.problem(), std::string("Could not rename meeting: Finish recording and other archive changes "
                                            "before renaming this meeting."));
    EXPECT_EQ(Archive::read(meetingFolder).title(), "Planning");
}

// A catalog that cannot be written (its database path is a folder): the
// title still reaches the manifest, and the sheet stays with the warning.
TEST_F(MeetingSheetsTest, RenameWithAFailingCatalogWarns) {
    // The first recorder may have made the catalog already: a new one over
    // a folder in its place.
    store.reset();
    // SQLite's write-ahead log and shared memory files go along with the database, so nothing of
    // the old catalog is left. remove_all() accepts a file that doesn't exist.
    for (const char* name : {"catalog.sqlite", "catalog.sqlite-wal", "catalog.sqlite-shm"}) {
        std::filesystem::remove_all(folder.path() / name);
    }
    std::filesystem::create_directories(folder.path() / "catalog.sqlite");
    // Calls the base set-up and not the fixture's own, which would create a second meeting in the
    // library.
    test::RecorderFixture::SetUp();
    ASSERT_TRUE(test::processEventsUntil([&] { return store->archiveLoaded() && !store->entries().empty(); },
                                         std::chrono::seconds(20)));
    const ArchiveEntry row = entry();
    MeetingRenameView sheet(row.meeting.title(), [this, row](const std::string& title, MeetingRenameModel::Done done) {
        store->rename(row, title, std::move(done));
    });
    sheet.show();
    sheet.model().setTitle("Planning");
    sheet.renameButton()->click();
    ASSERT_TRUE(test::processEventsUntil([&] { return !sheet.model().isSaving(); }, std::chrono::seconds(20)));
    // Prints the problem if there is no warning, since a rename that failed outright would end up
    // there.
    ASSERT_TRUE(sheet.model().indexWarning()) << sheet.model().problem().value_or("");
    // Looks for the text at position 0 only, so this is a test for a prefix. The rest is the
    // reason for the failure, which is not fixed here.
    EXPECT_EQ(sheet.model().indexWarning()->rfind("Meeting renamed. Search indexing needs attention: ", 0), 0u)
        << *sheet.model().indexWarning();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.cancelButton()->text(), "Done");
    // The rename counts as done in spite of the warning: the manifest is what holds the title, and
    // the catalog only indexes it.
    EXPECT_EQ(Archive::read(meetingFolder).title(), "Planning");
}

// Columns: name, the existing collections' names, the name typed, whether
// the meeting may be organised; then whether the button is enabled and,
// after a press, the failure shown (none: created).
struct CollectionCase {
    const char* name;
    std::vector<std::string> existing;
    std::string typed;
    // False stands for a meeting that can't be organised at the moment; the button is then
    // disabled even for a good name.
    bool allowed;
    bool canSave;
    // Also nullopt where the button is disabled, but then the test returns before it looks at
    // this.
    std::optional<std::string> failure;
};

std::vector<CollectionCase> collectionCases() {
    // Unlike a rename, a name that is too long or already taken leaves the button enabled and is
    // refused only on saving. The fourth row types "Équipe" beside an existing "equipe", which
    // differs in case and accent alone.
    return {
        {"Blank", {}, "   ", true, false, std::nullopt},
        {"TrimmedName", {}, "  Q3 planning ", true, true, std::nullopt},
        {"EightyOneCharacters",
         {},
         std::string(81, 'q'),
         true,
         true,
         "Could not create collection: Use a collection name of 1–80 characters without line breaks"},
        {"SameNameApartFromCaseAndAccents",
         {"equipe"},
         "\xC3\x89quipe",
         true,
         true,
         "Could not create collection: A collection with that name already exists"},
        {"NotAllowed", {}, "Q3 planning", false, false, std::nullopt},
    };
}

class CollectionCreationTest : public MeetingSheetsTest, public testing::WithParamInterface<CollectionCase> {};

TEST_P(CollectionCreationTest, CreatesThroughTheRecorder) {
    const CollectionCase& c = GetParam();
    const std::filesystem::path library = folder.path() / "Library";
    for (const std::string& name : c.existing) {
        // Loaded and saved for each name, so that several names in a row would add up in the file.
        ArchiveCollections collections = ArchiveCollections::load(library);
        collections.create(name);
        collections.save(library);
    }
    // Reads the raw file, so that even a rewrite with the same meaning but other bytes would be
    // noticed. A file that doesn't exist reads as an empty string.
    auto read = [&] {
        std::ifstream stream(library / "collections.json");
        return std::string(std::istreambuf_iterator<char>(stream), {});
    };
    const std::string before = read();
    const ArchiveEntry row = entry();
    bool allowed = c.allowed;
    auto* model = new MeetingCollectionCreationModel(
        [&] { return allowed && store->canOrganize(row); },
        [&](const std::string& name, MeetingCollectionCreationModel::Done done) {
            store->createCollection(name, row, std::move(done));
        });
    NewMeetingCollectionView view(MeetingCollectionCreationModel::meetingTitle(row.meeting.title()), model);
    view.show();
    view.nameField()->setText(QString::fromStdString(c.typed));
    emit view.nameField()->textEdited(QString::fromStdString(c.typed));
    EXPECT_EQ(view.createButton()->isEnabled(), c.canSave);
    // With the button disabled there is no outcome to check.
    if (!c.canSave) {
        return;
    }
    QTest::keyClick(view.nameField(), Qt::Key_Return);
    ASSERT_TRUE(test::processEventsUntil([&] { return !model->isSaving(); }, std::chrono::seconds(20)));
    EXPECT_EQ(model->problem(), c.failure);
    if (c.failure) {
        EXPECT_EQ(read(), before) << "a failure leaves the file as it was";
        EXPECT_FALSE(view.isHidden());
        EXPECT_EQ(view.problemLabel()->text().toStdString(), *c.failure);
        // The text stays exactly as typed, so the user can correct it and try again.
        EXPECT_EQ(view.nameField()->text().toStdString(), c.typed);
        savePictures(view, std::string("NewMeetingCollectionView-") + c.name);
        return;
    }
    EXPECT_TRUE(view.isHidden()) << "created, it closes";
    const ArchiveCollections saved = ArchiveCollections::load(library);
    // The row that succeeds starts without collections, so exactly one is expected, and the index
    // below is valid.
    ASSERT_EQ(saved.collections.size(), 1u);
    EXPECT_EQ(saved.collections[0].name, "Q3 planning");
    // Creating the collection also puts the meeting into it; no second step is needed.
    EXPECT_EQ(saved.collections[0].meetingIDs, std::set<std::string>{row.meeting.id()});
}

INSTANTIATE_TEST_SUITE_P(Cases, CollectionCreationTest, testing::ValuesIn(collectionCases()),
                         [](const testing::TestParamInfo<CollectionCase>& info) { return std::string(info.param.name); });

TEST(NewMeetingCollectionViewTest, BlankTitleAndPictures) {
    EXPECT_EQ(MeetingCollectionCreationModel::meetingTitle("  \n"), "Untitled meeting");
    EXPECT_EQ(MeetingCollectionCreationModel::meetingTitle(" Weekly sync "), "Weekly sync");
    // The create action is left empty, as the name stays blank here and nothing is pressed.
    auto* model = new MeetingCollectionCreationModel([] { return true; }, {});
    NewMeetingCollectionView view("Weekly sync with a rather long title that needs more than one line to show", model);
    view.show();
    EXPECT_FALSE(view.createButton()->isEnabled());
    // The long title has to wrap: the width stays fixed however much text there is.
    EXPECT_EQ(view.width(), NewMeetingCollectionView::sheetWidth);
    savePictures(view, "NewMeetingCollectionView-empty");
}

} // namespace
} // namespace mirvak
