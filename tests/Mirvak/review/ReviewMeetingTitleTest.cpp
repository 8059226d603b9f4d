// The review's inline title editor, typed into with QTest, over a real
// recorder, library and catalog: the rename rewrites the manifest. One save
// fails for real (the manifest's title changed underneath), and a retry
// after putting it back succeeds.
#include "Mirvak/recorder/RecorderStore.h"
#include "tests/Mirvak/review/ScriptedPlayback.h"
#include "Mirvak/review/InlineMeetingTitleField.h"
#include "Mirvak/review/ReviewMeetingTitle.h"
#include "Mirvak/review/ReviewView.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/Mirvak/review/ReviewFixtures.h"
#include "tests/support/TemporaryFolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include <nlohmann/json.hpp>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// Runs the title editor against a meeting stored on disk in a temporary folder, and checks the
// outcome in the widget, the store and the manifest. The store's pending rename ties them
// together: opening the editor sets it, a pending rename opens the editor, and closing the editor
// clears it. Saving finishes later through the event loop, so tests serve events until the state
// changes and only then read the manifest. The widget works on the fixture's store and has to be
// destroyed before it.
constexpr const char* invalidTitle =
    "Use a meeting title of 1–300 characters (at most 1,000 bytes), without line breaks or control characters.";

// The condition is tested before the time limit, so one that already holds returns true without
// serving any event. After 20 seconds the result is false, which the caller has to check.
bool serveUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Reads the file anew on each call, so the result is what is on disk at that moment. Content that
// is not valid JSON throws and fails the test.
nlohmann::json readManifest(const fs::path& folder) {
    std::ifstream file(folder / "manifest.json");
    return nlohmann::json::parse(file);
}

void writeManifest(const fs::path& folder, const nlohmann::json& manifest) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // next reader sees the whole file.
    std::ofstream(folder / "manifest.json") << manifest.dump(2);
}

class ReviewMeetingTitleTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(library);
        Meeting meeting("Weekly planning", 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{1709633707};
        meeting.state = SessionState::finalized;
        meetingFolder = Archive(library).create(meeting);
        RecorderEnvironment environment;
        // Settings and support files also go into the temporary folder, which keeps the test away
        // from those of the user running it.
        environment.defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
        environment.applicationSupportRoot = folder.path() / "support";
        environment.captureAccessCheck = [] { return false; };
        environment.microphoneAuthorized = [] { return false; };
        store = std::make_unique<RecorderStore>(Archive(library), environment);
        // The store lists the library only after events are served. The wait is needed because
        // entry() takes the first element and must not be called on an empty list.
        ASSERT_TRUE(serveUntil([&] { return store->entries().size() == 1; }));
        title = std::make_unique<ReviewMeetingTitle>(entry(), store.get());
        title->resize(700, 300);
        // The widget has to be shown for focus and visibility to mean anything in the tests.
        title->show();
        QApplication::processEvents();
    }
    // The title holds a plain pointer to the store and clears its pending rename when it goes, so
    // it must be destroyed while the store still exists.
    void TearDown() override {
        title.reset();
        store.reset();
    }
    // Returns a copy, so an entry handed to a widget does not change when the store updates its
    // list after a rename.
    ArchiveEntry entry() const { return store->entries().front(); }
    // Waits for the focus as well as the editor, so that typing can begin at once. The check is
    // not a fatal one because those cannot be used in a function that returns a value; after a
    // timeout the result may be null.
    InlineMeetingTitleField* openEditor() {
        QTest::mouseClick(title->titleButton(), Qt::LeftButton);
        EXPECT_TRUE(serveUntil([&] { return title->editor() && title->editor()->hasFocus(); }));
        return title->editor();
    }
    void replaceText(const QString& text) {
        title->editor()->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(title->editor(), Qt::Key_Delete);
        } else {
            // Inserts the text in one piece, line breaks included. Typed as keys, a line break
            // would be a Return, which saves instead.
            title->editor()->insertPlainText(text);
        }
        QApplication::processEvents();
    }

    // Declared first because the library path is built from it, and so destroyed last, after the
    // store and the widget that work inside it.
    TemporaryFolder folder;
    fs::path library = folder.path() / "Library";
    fs::path meetingFolder;
    std::unique_ptr<RecorderStore> store;
    std::unique_ptr<ReviewMeetingTitle> title;
};

// Follows one rename from click to disk. The typed text replaces the old title only because all of
// it was selected.
TEST_F(ReviewMeetingTitleTest, ClickingOpensTheEditorWithTheWholeTitleSelectedAndReturnSavesIt) {
    ASSERT_TRUE(title->titleButton()->isEnabled());
    EXPECT_EQ(title->titleButton()->objectName(), "review-title-rename");
    EXPECT_EQ(title->titleButton()->accessibleName(), "Rename meeting: Weekly planning");
    InlineMeetingTitleField* editor = openEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->objectName(), "review-title-editor");
    EXPECT_EQ(editor->textCursor().selectedText(), "Weekly planning") << "the whole text is selected";
    EXPECT_TRUE(store->pendingRenameEntry());
    EXPECT_FALSE(title->titleButton()->isVisible());

    QTest::keyClicks(editor, "Roadmap review");
    EXPECT_EQ(editor->text(), "Roadmap review") << "typing replaced the old title";
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(editor->text(), "Roadmap review") << "Return inserts no line break";
    // No events have been served since Return, so the save is still under way here. The editor is
    // disabled, and Escape must not abandon a rename that is already being written.
    EXPECT_TRUE(title->isSaving());
    EXPECT_FALSE(editor->isEnabled());
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(title->isEditing()) << "Escape while saving is ignored";
    ASSERT_TRUE(serveUntil([&] { return !title->isEditing(); }));
    EXPECT_FALSE(store->pendingRenameEntry());
    const nlohmann::json manifest = readManifest(meetingFolder);
    EXPECT_EQ(manifest["title"], "Roadmap review");
    EXPECT_EQ(manifest["titleEditedByUser"], true);
}

TEST_F(ReviewMeetingTitleTest, AnInvalidTitleIsExplainedWhileTypedAndReturnDoesNothing) {
    openEditor();
    replaceText("");
    EXPECT_EQ(title->problem(), invalidTitle);
    EXPECT_FALSE(title->saveButton()->isEnabled());
    QTest::keyClick(title->editor(), Qt::Key_Return);
    EXPECT_FALSE(title->isSaving());
    EXPECT_TRUE(title->isEditing());

    // characters and bytes → accepted
    const struct {
        const char* name;
        QString text;
        bool accepted;
    } rows[] = {
        {"300 characters", QString(300, QChar('a')), true},
        {"301 characters", QString(301, QChar('a')), false},
        {"300 characters of 4 bytes each", QString::fromUtf8(std::string(300, 'x').c_str()).replace("x", "😀"), false},
        {"a line break", "Two\nlines", false},
    };
    // The rows run in one open editor and separate the two limits. 300 letters are 300 bytes and
    // pass, and 301 fail on the count. 300 characters of 4 bytes are 300 × 4 = 1,200 bytes, over
    // the 1,000 allowed although the count is within its limit.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        replaceText(row.text);
        EXPECT_EQ(title->canSave(), row.accepted);
        EXPECT_EQ(title->problem().has_value(), !row.accepted);
    }
}

// The text is trimmed before it is compared, so added spaces alone do not count as a change.
// Moving the focus to another control neither saves nor closes; only the Cancel button discards
// the draft, and the manifest keeps its title.
TEST_F(ReviewMeetingTitleTest, ReturnOnTheSameTitleClosesAndFocusLossChangesNothing) {
    openEditor();
    replaceText("  Weekly planning  ");
    QTest::keyClick(title->editor(), Qt::Key_Return);
    EXPECT_FALSE(title->isEditing()) << "unchanged once trimmed: closed without saving";
    EXPECT_FALSE(store->pendingRenameEntry());

    openEditor();
    replaceText("Draft");
    title->cancelButton()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(title->isEditing());
    EXPECT_EQ(title->editor()->text(), "Draft");
    QTest::mouseClick(title->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(title->isEditing());
    EXPECT_EQ(readManifest(meetingFolder)["title"], "Weekly planning");
}

TEST_F(ReviewMeetingTitleTest, AFailedSaveKeepsTheEditorAndItsTextAndARetrySucceeds) {
    openEditor();
    // The manifest's title changes underneath: the catalog refuses.
    nlohmann::json manifest = readManifest(meetingFolder);
    const nlohmann::json original = manifest;
    // Changed after the editor has opened, so the title the rename starts from no longer matches
    // the one on disk.
    manifest["title"] = "Changed elsewhere";
    writeManifest(meetingFolder, manifest);
    replaceText("Roadmap review");
    QTest::keyClick(title->editor(), Qt::Key_Return);
    ASSERT_TRUE(serveUntil([&] { return !title->isSaving(); }));
    EXPECT_TRUE(title->isEditing());
    ASSERT_TRUE(title->problem());
    // A search from the back that starts at position 0 can match only there, so a result of 0
    // means the message begins with the prefix. What follows the prefix is free to vary.
    EXPECT_EQ(title->problem()->rfind(ReviewMeetingTitle::saveFailurePrefix, 0), 0u) << *title->problem();
    EXPECT_EQ(title->editor()->text(), "Roadmap review");

    // With the old title back on disk, the text still in the editor can be saved without being
    // typed again.
    writeManifest(meetingFolder, original);
    QTest::mouseClick(title->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(serveUntil([&] { return !title->isEditing(); }));
    EXPECT_EQ(readManifest(meetingFolder)["title"], "Roadmap review");
}

// The first widget is removed before the rename begins, so the new one finds it pending when it is
// constructed and opens its editor without any event being served.
TEST_F(ReviewMeetingTitleTest, APendingRenameOpensTheEditorOnArrivalAndLeavingClearsIt) {
    title.reset();
    store->beginRename(entry());
    ASSERT_TRUE(store->pendingRenameEntry());
    title = std::make_unique<ReviewMeetingTitle>(entry(), store.get());
    EXPECT_TRUE(title->isEditing()) << "already pending when the review arrives";
    title.reset();
    EXPECT_FALSE(store->pendingRenameEntry()) << "leaving the review releases its rename";
}

TEST_F(ReviewMeetingTitleTest, ARenameStartedWhileTheColumnIsScrolledDownBringsTheTitleIntoView) {
    // The title at the top of a column scrolled to its end, as when "Rename…"
    // is chosen from the Meeting menu with the review's later sections in
    // view.
    title.reset();
    QScrollArea column;
    column.resize(700, 300);
    auto* content = new QWidget(&column);
    auto* rows = new QVBoxLayout(content);
    // The column takes ownership of its content and this title with it. Both go at the end of the
    // test body, before the store is torn down.
    auto* shown = new ReviewMeetingTitle(entry(), store.get(), content);
    rows->addWidget(shown);
    // 2,000 pixels of space in a column 300 high make sure that the title can be scrolled fully
    // out of view.
    rows->addSpacing(2000);
    column.setWidget(content);
    column.setWidgetResizable(true);
    column.show();
    // The layout has to run first, since the scroll bar's maximum is known only once the content
    // has its size.
    QApplication::processEvents();
    column.verticalScrollBar()->setValue(column.verticalScrollBar()->maximum());
    ASSERT_GT(column.verticalScrollBar()->value(), 0);

    store->beginRename(entry());
    ASSERT_TRUE(serveUntil([&] { return shown->isEditing(); }));
    ASSERT_TRUE(serveUntil([&] {
        // The title's rectangle in viewport coordinates. With the column scrolled down by 1,000
        // pixels its top lies near −1,000, so it does not meet the viewport, which starts at 0.
        const QRect inView(shown->mapTo(column.viewport(), QPoint(0, 0)), shown->size());
        return column.viewport()->rect().intersects(inView) && column.verticalScrollBar()->value() == 0;
    })) << "the editor opened out of sight";
    store->setPendingRenameEntry(std::nullopt);
}

// Saves one picture per colour scheme for a person to look at; the image itself is not compared
// with anything. The widget is rebuilt after each change of scheme, and the light scheme is put
// back at the end.
TEST_F(ReviewMeetingTitleTest, PictureOfTheEditorWithAProblem) {
    for (Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        useScheme(scheme);
        title.reset();
        title = std::make_unique<ReviewMeetingTitle>(entry(), store.get());
        title->resize(620, 260);
        title->show();
        openEditor();
        replaceText("");
        saveArtifact(*title, std::string("review-title-editor-") +
                                 (scheme == Theme::Scheme::light ? "light" : "dark") + ".png");
        title->endEditing();
    }
    useScheme(Theme::Scheme::light);
}

TEST_F(ReviewMeetingTitleTest, TheReviewScreenKeepsItsIdentityThroughARenameOfItsMeeting) {
    // Removes the fixture's own title, so that the one inside the review is the only title widget
    // left on this store.
    title.reset();
    store->openReview(entry());
    ReviewView* review = ReviewView::forStore(*store, entry(), std::make_unique<ScriptedPlayback>(), {}, nullptr);
    // Takes over the plain pointer from forStore(), so the review is destroyed at the end of the
    // test body, while the store still exists.
    std::unique_ptr<ReviewView> owned(review);
    review->resize(1200, 800);
    review->show();
    QTest::mouseClick(review->title()->titleButton(), Qt::LeftButton);
    ASSERT_TRUE(serveUntil([&] { return review->title()->editor() != nullptr; }));
    EXPECT_FALSE(review->inputs().commandsEnabled) << "a pending rename turns the commands off";
    review->title()->editor()->selectAll();
    review->title()->editor()->insertPlainText("Roadmap review");
    QTest::keyClick(review->title()->editor(), Qt::Key_Return);
    ASSERT_TRUE(serveUntil([&] { return !review->title()->isEditing(); }));
    // The review receives the renamed entry separately from the editor's closing, so this needs
    // its own wait. Its result is not checked, because the next line then reports the title
    // actually found.
    serveUntil([&] { return review->inputs().entry.meeting.title() == "Roadmap review"; });
    EXPECT_EQ(review->inputs().entry.meeting.title(), "Roadmap review");
    EXPECT_TRUE(review->inputs().commandsEnabled);
    EXPECT_EQ(review->title()->titleButton()->text(), "Roadmap review");
}

} // namespace
} // namespace mirvak::test
