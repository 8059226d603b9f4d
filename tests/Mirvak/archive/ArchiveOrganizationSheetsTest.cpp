// The tag editor, the saved searches and the recovery block on a real
// archive root, with another process rewriting the organisation file.
#include "Mirvak/archive/ArchiveSaveSearchView.h"
#include "Mirvak/archive/ArchiveSavedSearchesView.h"
#include "Mirvak/archive/ArchiveTagEditor.h"
#include "Mirvak/archive/ArchiveWorkspaceModel.h"
#include "Mirvak/archive/ArchiveWorkspaceRecoveryView.h"
#include "Mirvak/archive/ArchiveWorkspaceRegistry.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace mirvak {
namespace {

// The model and the sheets finish their work through callbacks, so a test has to keep Qt events
// running while it waits. The result is false when the condition was not met within the limit of
// 20 seconds, which is why callers check it.
bool serve(const std::function<bool()>& done) { return test::processEventsUntil(done, std::chrono::seconds(20)); }

// Binary mode keeps line endings as they are on disk, so two results can be compared byte for
// byte. A file that cannot be opened gives an empty string, which json::parse in stored() rejects
// with an exception.
std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test gets its own folder, registry and loaded model. Tests put data in place with change()
// or saveSearch(), drive the widgets, call settle() for the save a click may have started, then
// look at the file with stored() rather than trusting the model alone.
class ArchiveOrganizationSheetsTest : public testing::Test {
protected:
    ArchiveOrganizationSheetsTest() { load(); }
    // The callback writes to a local by reference, so the wait must end before this returns. It is
    // expected after a refused read too: the symbolic link test calls this on a file that the
    // model will not read.
    void load() {
        bool loaded = false;
        model.load([&] { loaded = true; });
        EXPECT_TRUE(serve([&] { return loaded; }));
    }
    // Returns at once when nothing is running, for example after a click that validation stopped.
    // A failed ASSERT here leaves only this helper, not the calling test.
    void settle() {
        ASSERT_TRUE(serve([&] { return !model.isSaving() && !model.isLoading(); }));
    }
    // The optional separates "no answer yet" from "answered false": the first ASSERT waits for an
    // answer, the second requires success and prints the model's problem otherwise.
    void change(ArchiveWorkspaceChange change) {
        std::optional<bool> saved;
        model.apply(std::move(change), [&](bool ok) { saved = ok; });
        ASSERT_TRUE(serve([&] { return saved.has_value(); }));
        ASSERT_TRUE(*saved) << model.problem().value_or("");
    }
    std::filesystem::path file() const { return root.path() / "archive-workspace.json"; }
    nlohmann::json stored() const { return json::parse(read(file())); }
    std::vector<std::string> storedTags() const {
        const auto document = stored();
        // Subscripting a const JSON object with a missing key is undefined, so presence is checked
        // first. A meeting without a record counts as one without tags.
        if (!document["meetings"].contains(entry.id())) {
            return {};
        }
        return document["meetings"][entry.id()]["tags"].get<std::vector<std::string>>();
    }
    // Another process writes `edit` (one change as JSON) to the file.
    void fromAnotherProcess(const nlohmann::json& edit) {
        // The run is finished before this helper returns, so the file has already changed on disk
        // while the model here still holds what it loaded earlier. That gap is what makes the next
        // save conflict.
        ChildProcess::Options client;
        client.executable = std::filesystem::path(MIRVAK_BINARY_DIR) / "tests/workspace-client";
        client.arguments = {root.path().string(), edit.dump()};
        client.standardInput = ChildProcess::Stream::null;
        const auto written = ChildProcess::run(client);
        ASSERT_TRUE(written.status.succeeded()) << written.standardOutput << written.standardError;
    }
    // Replaces the whole text without key events. A line break can therefore reach the field as
    // text, whereas pressing Return would save.
    static void type(ArchiveTagEditor& editor, const std::string& text) {
        editor.field()->setPlainText(QString::fromStdString(text));
    }
    // The new id on each call makes every result a separate search, so reusing a name is a clash
    // between two searches and not an update of one.
    static ArchiveSavedSearch search(const std::string& query) {
        ArchiveSavedSearch made;
        made.id = Uuid::random().text();
        made.query = query;
        return made;
    }
    void saveSearch(const std::string& name) {
        ArchiveSavedSearch named = search("q");
        named.name = name;
        change(ArchiveWorkspaceChange::saveSearch(named));
    }
    // Saves one image for each scheme, with the suffix -light or -dark. It shows the widget
    // itself, so callers need not. The palette belongs to the whole application and stays dark
    // after the loop.
    static void picture(QWidget& widget, const std::string& name) {
        for (Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
            const Theme theme{Theme::Selection::defaultTheme, scheme, false};
            QApplication::setPalette(theme.windowPalette());
            widget.show();
            // Lets the new palette and layout take effect before the widget is grabbed.
            QApplication::processEvents();
            const std::string file = name + (scheme == Theme::Scheme::dark ? "-dark.png" : "-light.png");
            ASSERT_TRUE(widget.grab().save(QString::fromStdString(test::testArtifact(file).string()), "PNG"));
        }
    }

    // The order of these members matters: the model's initializer uses the folder and the
    // registry, and destruction in reverse keeps the folder until both are gone.
    test::TemporaryFolder root;
    ArchiveWorkspaceRegistry registry;
    ArchiveWorkspaceModel model{registry.repository(root.path())};
    const ArchiveEntry entry{"/library/m",
                             Meeting("Quarterly budget review", 10, {{"microphone", "Microphone", "microphone"}},
                                     "microphone")};
};

TEST_F(ArchiveOrganizationSheetsTest, TagTextBecomesTheStoredTags) {
    change(ArchiveWorkspaceChange::reviewLater("OTHER", true)); // the file exists from here on
    // A row has one of three outcomes: a refusal that must leave the file alone, an exact list to
    // find in the file, or neither, where only the count of 20 is checked.
    struct Case {
        std::string text;
        std::optional<std::vector<std::string>> stored; // none: refused
        std::string refusal;
    };
    // The text ends in a comma, "t1,...,t20,". The empty piece after it does not count, so this is
    // exactly 20 tags, and adding "t21" makes 21.
    std::string twenty;
    for (int i = 1; i <= 20; ++i) {
        twenty += "t" + std::to_string(i) + ",";
    }
    const std::string bad = "Use tags of 1–40 characters, without commas or line breaks.";
    // The first row shows that duplicates are found without regard to case or accents and that the
    // first spelling stays. "tag10, tag2" shows numbers ordered by value, 2 before 10. Lengths 40
    // and 41 sit on either side of the limit. The row with only commas must stay last, because the
    // check after the loop needs the tags cleared.
    const Case cases[] = {
        {"Work, work, WÖRK", std::vector<std::string>{"Work"}, ""},
        {"a,,b, ", std::vector<std::string>{"a", "b"}, ""},
        {"tag10, tag2", std::vector<std::string>{"tag2", "tag10"}, ""},
        {twenty, std::nullopt, ""}, // checked below
        {twenty + "t21", std::nullopt, "Use up to 20 tags per meeting."},
        {std::string(40, 'x'), std::vector<std::string>{std::string(40, 'x')}, ""},
        {std::string(41, 'x'), std::nullopt, bad},
        {"one, tw\no", std::nullopt, bad},
        {", , ,", std::vector<std::string>{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new editor for each row, but the same model and file, so each one opens on whatever
        // the rows before it stored.
        ArchiveTagEditor editor(model, entry);
        type(editor, c.text);
        // Taken after typing and before the click, so any difference later comes from the save.
        const std::string before = read(file());
        bool closed = false;
        QObject::connect(&editor, &QDialog::accepted, [&] { closed = true; });
        editor.saveButton()->click();
        settle();
        if (!c.refusal.empty()) {
            EXPECT_EQ(editor.validationProblem(), c.refusal);
            EXPECT_EQ(editor.validationLine()->text().toStdString(), c.refusal);
            EXPECT_EQ(read(file()), before); // byte for byte
            EXPECT_EQ(editor.field()->toPlainText().toStdString(), c.text);
            EXPECT_FALSE(closed);
        } else if (c.stored) {
            EXPECT_TRUE(closed);
            EXPECT_FALSE(editor.validationProblem());
            EXPECT_EQ(storedTags(), *c.stored);
        } else {
            EXPECT_TRUE(closed);
            EXPECT_EQ(storedTags().size(), 20u);
        }
    }
    // No tags and no other mark: the meeting's record is gone.
    EXPECT_FALSE(stored()["meetings"].contains(entry.id()));
    // Clearing the tags drops just the one meeting's record; the record written at the start of
    // the test remains.
    EXPECT_TRUE(stored()["meetings"].contains("OTHER"));
}

TEST_F(ArchiveOrganizationSheetsTest, TheFieldOpensWithTheStoredTagsAndAppendsExistingOnes) {
    change(ArchiveWorkspaceChange::tags(entry.id(), {"b", "a"}));
    ArchiveTagEditor editor(model, entry);
    // Stored as b, a but shown in sorted order, joined with a comma and a space.
    EXPECT_EQ(editor.field()->toPlainText(), "a, b");
    EXPECT_EQ(editor.field()->objectName(), "archive-meeting-tags");
    EXPECT_EQ(editor.field()->accessibleName(), "archive-meeting-tags");

    struct Case {
        std::string text;
        std::string appended;
    };
    // A separator is added when the text holds more than white space, even if it already ends in
    // one: "a, " becomes "a, , urgent". Text of only white space is kept and gets no comma.
    for (const Case& c : {Case{"", "urgent"}, Case{"a", "a, urgent"}, Case{"a, ", "a, , urgent"},
                          Case{" \t", " \turgent"}}) {
        EXPECT_EQ(ArchiveTagEditor::appending(c.text, "urgent"), c.appended) << c.text;
    }
    // The doubled comma does no harm, since parsing drops the empty piece between the two.
    EXPECT_EQ(ArchiveTagEditor::parse("a, , urgent"), (std::vector<std::string>{"a", "urgent"}));

    // The menu lists the tags in use and appends the chosen one.
    editor.show();
    ASSERT_TRUE(editor.addExistingTag()->isVisible());
    type(editor, "a, ");
    QMenu* menu = editor.addExistingTag()->menu();
    // Emitting the signal by hand has the menu fill itself without opening a popup.
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 2);
    // The entries are a and b, so index 1 is b.
    menu->actions()[1]->trigger();
    EXPECT_EQ(editor.field()->toPlainText(), "a, , b");

    ArchiveTagEditor untagged(model, ArchiveEntry("/library/n", Meeting("", 1, {}, "")));
    EXPECT_EQ(untagged.field()->toPlainText(), "");
}

TEST_F(ArchiveOrganizationSheetsTest, TheMenuIsAbsentWithoutTagsAndTheBlockWithoutAProblem) {
    ArchiveTagEditor editor(model, entry);
    editor.show();
    EXPECT_FALSE(editor.addExistingTag()->isVisible());
    EXPECT_FALSE(editor.recovery()->isVisible());
    // isVisible() is also false when a parent is hidden; isVisibleTo() asks whether the block
    // itself would show along with the editor.
    EXPECT_FALSE(editor.recovery()->isVisibleTo(&editor));
}

// Steps: type tags; another process rewrites that meeting's record; the
// save is refused; the reload keeps the text, and saving then works.
TEST_F(ArchiveOrganizationSheetsTest, ARefusedSaveIsRecoveredByAReloadThatKeepsTheDraft) {
    // Gives the meeting a record that the model knows, so the other process changes something
    // already loaded.
    change(ArchiveWorkspaceChange::tags(entry.id(), {"draft"}));
    ArchiveTagEditor editor(model, entry);
    editor.show();
    type(editor, "budget, q3");
    // The nested braces become {"tags": {"meetingID": ..., "tags": ["finance"]}}: lists of pairs
    // with a string first turn into objects, the single string into an array.
    fromAnotherProcess({{"tags", {{"meetingID", entry.id()}, {"tags", {"finance"}}}}});

    editor.saveButton()->click();
    settle();
    ASSERT_TRUE(editor.isVisible());
    ASSERT_TRUE(editor.recovery()->isVisible());
    const std::string refused = "Archive organization could not be saved: Archive organization changed or was removed "
                                "since it was loaded. Reload it before saving.";
    EXPECT_EQ(editor.recovery()->problemLine()->text().toStdString(), refused);
    EXPECT_FALSE(editor.saveButton()->isEnabled()); // not loaded until the reload
    picture(editor, "archive-tag-editor-recovery");

    editor.recovery()->reloadButton()->click();
    // Checked before any events run, because the loading state ends once the reload is served.
    ASSERT_TRUE(model.isLoading());
    EXPECT_TRUE(editor.recovery()->busyIndicator()->isVisibleTo(editor.recovery()));
    EXPECT_FALSE(editor.recovery()->reloadButton()->isEnabled());
    settle();
    EXPECT_FALSE(editor.recovery()->isVisible());
    // The reload brought in "finance" from the file, yet the draft in the field is not replaced by
    // it.
    EXPECT_EQ(editor.field()->toPlainText(), "budget, q3");
    bool closed = false;
    QObject::connect(&editor, &QDialog::accepted, [&] { closed = true; });
    editor.saveButton()->click();
    settle();
    EXPECT_TRUE(closed);
    // Saving writes the field as the whole list, so "finance" is gone and not merged in.
    EXPECT_EQ(storedTags(), (std::vector<std::string>{"budget", "q3"}));
}

TEST_F(ArchiveOrganizationSheetsTest, ASymbolicLinkIsRefusedOnReloadAndTheProblemOutlivesTheSheet) {
    change(ArchiveWorkspaceChange::tags(entry.id(), {"a"}));
    const std::filesystem::path elsewhere = root.path() / "elsewhere.json";
    // The content stays valid and reachable through the link, so the refusal is due to the kind of
    // file and not to what it holds.
    std::filesystem::rename(file(), elsewhere);
    std::filesystem::create_symlink(elsewhere, file());
    {
        // The scope destroys this editor before the next sheet opens, so the problem that sheet
        // shows must come from the model they share.
        ArchiveTagEditor editor(model, entry);
        editor.show();
        type(editor, "b");
        load(); // as "Reload Organization" does
        ASSERT_TRUE(editor.recovery()->isVisible());
        EXPECT_EQ(editor.recovery()->problemLine()->text().toStdString(),
                  "Archive organization could not be read: Archive organization must be a regular file smaller than "
                  "4 MB.");
        EXPECT_FALSE(editor.saveButton()->isEnabled());
        // A click on a disabled button does nothing, so no save starts and the draft remains.
        editor.saveButton()->click();
        settle();
        EXPECT_EQ(editor.field()->toPlainText(), "b");
        editor.cancelButton()->click();
        EXPECT_FALSE(editor.isVisible());
    }
    ArchiveSaveSearchView next(model, search("budget"));
    next.show();
    EXPECT_TRUE(next.recovery()->isVisible());
    // rfind with position 0 finds the text only at the very start, so a result of 0 means the line
    // begins with it.
    EXPECT_EQ(next.recovery()->problemLine()->text().toStdString().rfind("Archive organization could not be read: ", 0),
              0u);
}

TEST_F(ArchiveOrganizationSheetsTest, ReturnSavesEscapeCancelsAndNeitherActsDuringASave) {
    ArchiveTagEditor editor(model, entry);
    editor.show();
    type(editor, "alpha");
    bool closed = false;
    // finished is emitted for accepting and for rejecting, so it would also catch a close by
    // Escape.
    QObject::connect(&editor, &QDialog::finished, [&] { closed = true; });
    QTest::keyClick(editor.field(), Qt::Key_Return);
    // The key press starts the save directly. No events are served until settle(), so the save is
    // still open when Escape and close() are tried below.
    ASSERT_TRUE(model.isSaving());
    QTest::keyClick(&editor, Qt::Key_Escape);
    editor.close();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_FALSE(editor.field()->isEnabled());
    EXPECT_FALSE(editor.cancelButton()->isEnabled());
    settle();
    EXPECT_TRUE(closed);
    EXPECT_EQ(storedTags(), std::vector<std::string>{"alpha"});

    // With no save running, Escape does reject the sheet, and the file keeps the tags of the first
    // one.
    ArchiveTagEditor second(model, entry);
    second.show();
    bool rejected = false;
    QObject::connect(&second, &QDialog::rejected, [&] { rejected = true; });
    QTest::keyClick(second.field(), Qt::Key_Escape);
    EXPECT_TRUE(rejected);
    EXPECT_EQ(storedTags(), std::vector<std::string>{"alpha"});
}

TEST_F(ArchiveOrganizationSheetsTest, SavedSearchNamesAreTrimmedAndUnique) {
    ArchiveSaveSearchView first(model, search("standup"));
    first.show();
    EXPECT_FALSE(first.saveButton()->isEnabled());
    first.nameField()->setText("   ");
    EXPECT_FALSE(first.saveButton()->isEnabled());
    // The button looks at the trimmed name: three spaces leave it disabled, " Standup " enables it
    // and is stored without its outer spaces.
    first.nameField()->setText(" Standup ");
    ASSERT_TRUE(first.saveButton()->isEnabled());
    first.saveButton()->click();
    settle();
    EXPECT_FALSE(first.isVisible());
    ASSERT_EQ(stored()["savedSearches"].size(), 1u);
    EXPECT_EQ(stored()["savedSearches"][0]["name"], "Standup");
    EXPECT_EQ(stored()["savedSearches"][0]["query"], "standup");
    // Saved with the date filter off: neither day is stored.
    EXPECT_FALSE(stored()["savedSearches"][0].contains("fromDay"));
    EXPECT_FALSE(stored()["savedSearches"][0].contains("throughDay"));

    ArchiveSaveSearchView weekly(model, search("w"));
    weekly.nameField()->setText("Weekly");
    weekly.saveButton()->click();
    settle();
    ArchiveSaveSearchView again(model, search("w2"));
    again.show();
    // Differs from "Weekly" only in case and still counts as taken. The button stays enabled for
    // such a name; the refusal comes from the save and appears in the recovery block, with the
    // sheet and its text kept.
    again.nameField()->setText("weekly");
    again.saveButton()->click();
    settle();
    EXPECT_TRUE(again.isVisible());
    EXPECT_EQ(again.recovery()->problemLine()->text().toStdString(),
              "Archive organization could not be saved: Choose a unique saved search name of 1–80 characters.");
    EXPECT_EQ(again.nameField()->text(), "weekly");
    EXPECT_TRUE(again.recovery()->reloadButton()->isEnabled());
    EXPECT_EQ(stored()["savedSearches"].size(), 2u);
    picture(again, "archive-save-search-sheet");
}

TEST_F(ArchiveOrganizationSheetsTest, TheListAppliesDeletesAndComesBackEmpty) {
    std::vector<std::string> applied;
    ArchiveSavedSearchesView list(model, [&](const ArchiveSavedSearch& s) { applied.push_back(s.name); });
    list.show();
    EXPECT_TRUE(list.emptyNote()->isVisible());
    EXPECT_FALSE(list.list()->isVisible());

    saveSearch("Budget");
    saveSearch("Hiring");
    // Rows are built as the list is drawn, and openButton() gives null for a row that has not been
    // built.
    QApplication::processEvents();
    ASSERT_FALSE(list.emptyNote()->isVisible());
    ASSERT_NE(list.openButton(1), nullptr);
    EXPECT_EQ(list.openButton(1)->toolTip(), "Open Hiring");
    EXPECT_EQ(list.deleteButton(1)->accessibleName(), "Delete Hiring");

    // While a save runs, nothing can be deleted or saved, but a row applies.
    model.apply(ArchiveWorkspaceChange::favorite("M", true));
    ASSERT_TRUE(model.isSaving());
    EXPECT_FALSE(list.deleteButton(0)->isEnabled());
    EXPECT_FALSE(list.saveCurrentButton()->isEnabled());
    list.openButton(1)->click();
    EXPECT_EQ(applied, std::vector<std::string>{"Hiring"});
    settle();
    EXPECT_TRUE(list.deleteButton(0)->isEnabled());

    list.saveCurrentButton()->click();
    // The button only raises a flag on the model; nothing is saved by this click.
    EXPECT_TRUE(model.showsSaveSearch());

    list.deleteButton(0)->click();
    settle();
    QApplication::processEvents();
    ASSERT_EQ(stored()["savedSearches"].size(), 1u);
    // With "Budget" deleted, "Hiring" moves up from row 1 to row 0, so the next delete uses index
    // 0 again.
    ASSERT_NE(list.openButton(0), nullptr);
    EXPECT_EQ(list.openButton(0)->text(), "Hiring");
    list.deleteButton(0)->click();
    settle();
    EXPECT_TRUE(list.emptyNote()->isVisible());
    EXPECT_EQ(list.emptyNote()->text(), "Save a useful query or a combination of filters to revisit it later.");
}

TEST_F(ArchiveOrganizationSheetsTest, ThirtySearchesScrollAndRowsAreBuiltAsTheyShow) {
    for (int i = 1; i <= 30; ++i) {
        saveSearch("Search " + std::to_string(i));
    }
    // No row is opened in this test, so the callback can be empty.
    ArchiveSavedSearchesView list(model, {});
    list.show();
    QApplication::processEvents();
    EXPECT_LE(list.list()->height(), ArchiveSavedSearchesView::maximumListHeight);
    EXPECT_NE(list.openButton(0), nullptr);
    EXPECT_EQ(list.openButton(29), nullptr); // not in view, not built
    // Scrolling alone is not enough: the last row gets its button when the events after it are
    // processed.
    list.list()->verticalScrollBar()->setValue(list.list()->verticalScrollBar()->maximum());
    QApplication::processEvents();
    ASSERT_NE(list.openButton(29), nullptr);
    // Plain text order would put "Search 9" last, so this also pins the order of the rows.
    EXPECT_EQ(list.openButton(29)->text(), "Search 30");
    picture(list, "archive-saved-searches-30");
}

TEST_F(ArchiveOrganizationSheetsTest, PictureOfTheTagEditorWithAValidationProblem) {
    change(ArchiveWorkspaceChange::tags(entry.id(), {"budget", "finance"}));
    ArchiveTagEditor editor(model, entry);
    // The last tag has 45 characters, 5 over the limit, while the two before it are valid.
    type(editor, "budget, finance, " + std::string(45, 'x'));
    editor.saveButton()->click();
    // No settle() is needed: validation runs within the click.
    ASSERT_TRUE(editor.validationProblem());
    picture(editor, "archive-tag-editor-validation");
}

} // namespace
} // namespace mirvak
