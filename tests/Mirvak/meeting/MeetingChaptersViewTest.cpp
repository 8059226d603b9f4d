// The review's chapters section over a real library: loads held at a gate
// so that a load can be overtaken, renames and rebuilds through the real
// catalog service into `chapters.json`, and the section's texts and
// controls for each state.
#include "Mirvak/meeting/MeetingChaptersView.h"

#include "Mirvak/ui/ProblemLabel.h"
#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/artifacts/ChapterArtifacts.h"
#include "tests/Mirvak/meeting/ChaptersFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened comes back as an empty string, not as an error. Tests that compare
// the text before and after an action therefore rely on the file having been written first.
std::string fileText(const fs::path& file) {
    std::ifstream stream(file);
    return std::string((std::istreambuf_iterator<char>(stream)), {});
}

// Folds the enabled state into the name, so that one vector comparison covers which entries exist,
// their order and whether they can be used. A disabled entry named chapterRename becomes
// "chapterRename (disabled)".
std::vector<std::string> menuNames(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> names;
    for (const MenuEntry& entry : entries) {
        names.push_back(entry.name + (entry.enabled ? "" : " (disabled)"));
    }
    return names;
}

// The promise is destroyed on return, but the future keeps the shared state and its value, so the
// caller gets a result that is ready at once, with no thread involved.
template <class T>
std::future<T> ready(T value) {
    std::promise<T> promise;
    promise.set_value(std::move(value));
    return promise.get_future();
}

// T appears only in the return type and cannot be deduced, so callers must spell it out. The error
// is stored in the future and is thrown as a CatalogError when the result is fetched.
template <class T>
std::future<T> failing(const std::string& message) {
    std::promise<T> promise;
    promise.set_exception(std::make_exception_ptr(CatalogError::invalid(message)));
    return promise.get_future();
}

class MeetingChaptersViewTest : public ChaptersFixture {
protected:
    // Neither a load nor a save is in flight. Because it covers both, the same condition can be
    // awaited after the first load, a rename or a rebuild, whether the operation succeeded or
    // failed.
    bool settled(const MeetingChaptersView& view) const { return !view.isLoading() && !view.isSaving(); }
    // Returns a copy of the first chapter as it is now. A copy taken earlier keeps its old title
    // after a rename, so tests call this again to see the current one. The list must not be empty,
    // since front() on an empty vector is undefined.
    MeetingChapter first(const MeetingChaptersView& view) const { return view.snapshot().chapters.front(); }
};

TEST_F(MeetingChaptersViewTest, AnEmptyListSaysSoWithoutOfferingARebuild) {
    // Starts from the real service and replaces only the load, which then succeeds with no
    // chapters and no problem. That is what separates this case from a failed load, where a
    // rebuild is offered.
    MeetingChaptersView::Service calls = MeetingChaptersView::Service::of(service);
    calls.chapters = [](const ArchiveEntry&, std::vector<TranscriptDocument>, std::stop_token) {
        return ready(MeetingChapterSnapshot{});
    };
    auto view = panel({speakScript()}, calls);
    view->show();
    ASSERT_TRUE(processEventsUntil([&] { return !view->isLoading(); }));
    EXPECT_TRUE(view->emptyLabel()->isVisible());
    EXPECT_EQ(view->emptyLabel()->text().toStdString(), MeetingChaptersView::emptyText);
    EXPECT_FALSE(view->problemLabel()->isVisible());
    EXPECT_FALSE(view->rebuildButton()->isVisible());
    // The outer list has one element and that element is empty: the owner was told once, and told
    // of no chapters. Had nothing been reported, the outer list itself would be empty.
    EXPECT_EQ(loaded, std::vector<std::vector<MeetingChapter>>{{}});
}

TEST_F(MeetingChaptersViewTest, NoTranscriptsMakeNoServiceCall) {
    auto view = panel({});
    view->show();
    // There is no service result to wait for, so one pass over the event queue is enough before
    // looking at the state.
    QApplication::processEvents();
    EXPECT_EQ(chapterCalls, 0);
    EXPECT_EQ(loaded, std::vector<std::vector<MeetingChapter>>{{}}) << "the owner hears of the empty list";
    EXPECT_TRUE(view->emptyLabel()->isVisible());
    EXPECT_FALSE(view->loadingLabel()->isVisible());
}

TEST_F(MeetingChaptersViewTest, ANewRevisionMidLoadDropsTheOldResultAndClosesTheEditor) {
    const TranscriptDocument machine = speakScript();
    auto view = panel({machine});
    view->show();
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
    // Guards the calls to first() below, which need a chapter to be there.
    ASSERT_GE(view->snapshot().chapters.size(), 2u);
    view->beginRename(first(*view));
    ASSERT_TRUE(view->titleField());

    std::vector<std::string> lines = chapterScriptLines(englishChapterScript);
    // Only the third line of the script changes, so the second revision is the same talk with one
    // correction.
    lines[2] = englishChapterScript.correctedLine;
    const TranscriptDocument corrected = speak("R2", lines, machine.id, 1.74e9 + 60);
    // The gate has to close before the inputs change. Otherwise the load could finish, and the
    // state between the old rows and the new result could not be observed.
    gate.closed = true;
    view->setInputs(entry(), {machine, corrected}, true);
    // No events have run since setInputs, so the editor must close within that call and not when
    // the new chapters arrive.
    EXPECT_EQ(view->editingID(), std::nullopt);
    EXPECT_EQ(view->titleField(), nullptr);
    EXPECT_TRUE(view->row(first(*view).id)) << "the old rows stay while the new load runs";
    EXPECT_FALSE(view->loadingLabel()->isVisible());

    // A third revision overtakes the second before either answers.
    view->setInputs(entry(), {machine}, true);
    // Both loads are now waiting, the overtaken one at index 0 and the current one at index 1.
    ASSERT_EQ(gate.held(), 2u);
    const std::size_t before = loaded.size();
    gate.release(0);
    // That something does not happen cannot be awaited with a condition, so a fixed number of
    // event passes gives the overtaken result its chance to arrive before the count is compared.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
    }
    EXPECT_EQ(loaded.size(), before) << "the overtaken result is dropped";
    EXPECT_TRUE(view->isLoading());
    // With the older load gone, the current one has moved up to index 0. Its result is the one
    // that ends loading and adds a single report to the owner's list.
    gate.release(0);
    ASSERT_TRUE(processEventsUntil([&] { return !view->isLoading(); }));
    EXPECT_EQ(loaded.size(), before + 1);
    // The last inputs held the machine transcript alone, so the file must name R1. Finding R2 here
    // would mean that the overtaken load had the last word on disk.
    EXPECT_EQ(ChapterArtifacts::load(folder, id)->transcriptRevisions,
              (std::map<std::string, std::string>{{"mic/main", "R1"}}));
}

TEST_F(MeetingChaptersViewTest, RenamingInPlace) {
    auto view = panel({speakScript()});
    view->show();
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
    ASSERT_GE(view->snapshot().chapters.size(), 2u);
    // Kept as a copy from before any rename, so that its generated title can be compared with
    // later states of the same chapter.
    const MeetingChapter chapter = first(*view);
    // The entry for the suggested title is absent because the chapter has not been renamed yet. It
    // appears further down, once a custom title exists.
    EXPECT_EQ(menuNames(view->rowMenu(chapter)), (std::vector<std::string>{"chapterPlay", "chapterRename"}));

    // The pencil opens the field with the title, and Return saves it.
    QTest::mouseClick(view->renameButton(chapter.id), Qt::LeftButton);
    QLineEdit* field = view->titleField();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text().toStdString(), chapter.title());
    // The placeholder shows what an emptied field falls back to, since saving a blank title
    // restores the generated one.
    EXPECT_EQ(field->placeholderText().toStdString(), chapter.generatedTitle);
    // The field opens with the current title in it. Selecting it all makes the typed text replace
    // that title instead of being added to it.
    field->selectAll();
    QTest::keyClicks(field, "Money matters");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
    EXPECT_EQ(view->editingID(), std::nullopt);
    EXPECT_EQ(first(*view).title(), "Money matters");
    // Reads the file again, so the rename is proved on disk and not just in the view's own
    // snapshot.
    EXPECT_EQ(ChapterArtifacts::load(folder, id)->chapters.front().customTitle, "Money matters");
    EXPECT_EQ(loaded.back(), view->snapshot().chapters) << "the strip hears of the rename";
    EXPECT_EQ(menuNames(view->rowMenu(first(*view))),
              (std::vector<std::string>{"chapterPlay", "chapterRename", "chapterUseSuggested"}));

    // Back to the generated title, or to blanks: the suggestion is gone.
    for (const std::string& title : {chapter.generatedTitle, std::string(" \n\t ")}) {
        SCOPED_TRACE(title);
        // Each pass first gives the chapter a custom title. Without that, the second pass would
        // start from a chapter already back on its generated title and would prove nothing about
        // blanks.
        view->beginRename(first(*view));
        view->setDraftTitle("Money matters");
        view->saveRename(first(*view));
        ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
        view->beginRename(first(*view));
        view->setDraftTitle(title);
        view->saveRename(first(*view));
        ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
        EXPECT_FALSE(first(*view).isRenamed());
        EXPECT_EQ(first(*view).title(), chapter.generatedTitle);
        EXPECT_EQ(menuNames(view->rowMenu(first(*view))), (std::vector<std::string>{"chapterPlay", "chapterRename"}));
    }

    // "Use Suggested Title" from the menu.
    view->beginRename(first(*view));
    view->setDraftTitle("Money matters");
    view->saveRename(first(*view));
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
    // The suggested title's entry is the last one in a renamed chapter's menu, as the comparison
    // above showed, so back() picks it. Its action is run directly, without opening a menu.
    view->rowMenu(first(*view)).back().action();
    // Must be checked before any events are processed, while the save is still in flight. The menu
    // compared next is the one for that moment.
    EXPECT_TRUE(view->isSaving());
    EXPECT_EQ(menuNames(view->rowMenu(first(*view))),
              (std::vector<std::string>{"chapterPlay", "chapterRename (disabled)", "chapterUseSuggested (disabled)"}))
        << "only playing while a rename runs";
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
    EXPECT_FALSE(first(*view).isRenamed());
}

TEST_F(MeetingChaptersViewTest, ATooLongTitleKeepsTheEditorAndItsDraft) {
    auto view = panel({speakScript()});
    view->show();
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
    const std::string before = fileText(folder / "chapters.json");
    view->beginRename(first(*view));
    // One character more than the 200 that the message names as the limit, so this is the shortest
    // draft that is refused.
    const std::string draft(201, 'x');
    view->setDraftTitle(draft);
    view->saveRename(first(*view));
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
    EXPECT_EQ(view->actionProblem(),
              "The chapter could not be renamed: Chapter titles can have up to 200 characters.");
    EXPECT_TRUE(view->actionProblemLabel()->isVisible());
    // An assertion and not an expectation, because the next line dereferences the field. The
    // refused save has ended by now, yet the editor stays open with the 201 characters still in
    // it.
    ASSERT_TRUE(view->titleField());
    EXPECT_EQ(view->titleField()->text().toStdString(), draft);
    EXPECT_EQ(fileText(folder / "chapters.json"), before);

    // Starting again clears the problem.
    view->cancelRename();
    view->beginRename(first(*view));
    EXPECT_EQ(view->actionProblem(), std::nullopt);
}

TEST_F(MeetingChaptersViewTest, EscapeKeepsNothingAndReopeningShowsTheCurrentTitle) {
    auto view = panel({speakScript()});
    view->show();
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
    // Taken after the first load has settled, so a difference found later could only come from the
    // abandoned edit.
    const std::string before = fileText(folder / "chapters.json");
    const MeetingChapter chapter = first(*view);
    view->beginRename(chapter);
    QTest::keyClicks(view->titleField(), " abandoned");
    // Escape ends the editing at once and starts no save, so there is nothing to wait for before
    // the checks.
    QTest::keyClick(view->titleField(), Qt::Key_Escape);
    EXPECT_EQ(view->editingID(), std::nullopt);
    EXPECT_EQ(fileText(folder / "chapters.json"), before);
    view->beginRename(chapter);
    EXPECT_EQ(view->titleField()->text().toStdString(), chapter.title());
}

TEST_F(MeetingChaptersViewTest, UnreadableSavedTitlesWaitForARebuild) {
    const TranscriptDocument transcript = speakScript();
    {
        // The temporary stream is closed at the end of this statement, so the unfinished JSON is
        // on disk before the panel loads. A lone opening brace cannot be parsed.
        std::ofstream(folder / "chapters.json") << "{";
    }
    auto view = panel({transcript});
    view->show();
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
    // The load itself succeeded: the problem travels inside the snapshot, next to chapters that
    // can still be played. A load that fails outright is reported through loadProblem() instead.
    ASSERT_TRUE(view->snapshot().problem);
    EXPECT_TRUE(view->problemLabel()->text().startsWith("Saved chapter titles could not be read: "));
    EXPECT_TRUE(view->rebuildButton()->isVisible());
    ASSERT_FALSE(view->snapshot().chapters.empty()) << "freshly detected chapters still play";
    const MeetingChapter chapter = first(*view);
    EXPECT_FALSE(view->renameButton(chapter.id)->isEnabled());
    EXPECT_EQ(menuNames(view->rowMenu(chapter)),
              (std::vector<std::string>{"chapterPlay", "chapterRename (disabled)"}));
    // Calls the view directly, past the disabled button and menu entry, to show that the view
    // itself refuses to rename until the file is rebuilt.
    view->beginRename(chapter);
    EXPECT_EQ(view->editingID(), std::nullopt);

    QTest::mouseClick(view->rebuildButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
    EXPECT_EQ(view->snapshot().problem, std::nullopt);
    EXPECT_FALSE(view->problemLabel()->isVisible());
    EXPECT_FALSE(view->rebuildButton()->isVisible());
    EXPECT_TRUE(view->renameButton(first(*view).id)->isEnabled());
    EXPECT_TRUE(ChapterArtifacts::load(folder, id).has_value()) << "the rebuild replaced the file";
}

TEST_F(MeetingChaptersViewTest, ARebuildFailureAfterALoadFailureShowsBoth) {
    // Built from nothing and not from the real service, so that loading and rebuilding can both be
    // made to fail, each with its own message.
    MeetingChaptersView::Service calls;
    calls.chapters = [](const ArchiveEntry&, std::vector<TranscriptDocument>, std::stop_token) {
        return failing<MeetingChapterSnapshot>("Chapters are available after the recording finishes.");
    };
    calls.rebuild = [](const ArchiveEntry&, std::vector<TranscriptDocument>) {
        return failing<std::vector<MeetingChapter>>("The disk is full.");
    };
    auto view = panel({speakScript()}, calls);
    view->show();
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
    EXPECT_EQ(view->loadProblem(),
              "Chapters could not be prepared: Chapters are available after the recording finishes.");
    EXPECT_TRUE(view->rebuildButton()->isVisible());
    EXPECT_FALSE(view->emptyLabel()->isVisible()) << "the failure speaks instead";
    view->rebuild();
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
    // The rebuild's failure goes to a label of its own and does not replace the load's failure, so
    // the user can read both reasons.
    EXPECT_EQ(view->problemLabel()->text().toStdString(),
              "Chapters could not be prepared: Chapters are available after the recording finishes.");
    EXPECT_EQ(view->actionProblemLabel()->text().toStdString(), "Chapters could not be rebuilt: The disk is full.");
    EXPECT_TRUE(view->problemLabel()->isVisible());
    EXPECT_TRUE(view->actionProblemLabel()->isVisible());
    EXPECT_TRUE(view->snapshot().chapters.empty());
}

TEST_F(MeetingChaptersViewTest, RowsPlayAndThePlayingChapterIsHighlighted) {
    auto view = panel({speakScript()});
    view->show();
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
    const std::vector<MeetingChapter> chapters = view->snapshot().chapters;
    ASSERT_GE(chapters.size(), 2u);
    QTest::mouseClick(view->playButton(chapters[1].id), Qt::LeftButton);
    EXPECT_EQ(played, std::vector<std::string>{chapters[1].id});
    EXPECT_EQ(view->playButton(chapters[1].id)->accessibleName().toStdString(),
              chapters[1].title() + ", starts at " + chapters[1].timestamp());

    // One past the start puts the position inside the second chapter and not on the boundary it
    // shares with the first.
    player.time = chapters[1].start + 1;
    // A tick function is there only once the view has started its clock. The test then calls it by
    // hand, so the highlight follows the new position without waiting for real time to pass.
    ASSERT_TRUE(ticks->tick);
    ticks->tick();
    QApplication::processEvents();
    EXPECT_EQ(view->tracker().currentChapterID(), chapters[1].id);
    EXPECT_EQ(view->playButton(chapters[1].id)->accessibleDescription().toStdString(), "Current chapter");
    EXPECT_TRUE(view->playButton(chapters[0].id)->accessibleDescription().isEmpty());

    // Playback gone: nothing is highlighted, the clock stops.
    view->setInputs(entry(), {TranscriptArtifacts::loadAll(folder)}, false);
    EXPECT_FALSE(ticks->active);
    EXPECT_EQ(view->tracker().currentChapterID(), std::nullopt);
}

// The row's own menu is the only way to "Play from Here": opening it with a
// right click shows the row's commands.
TEST_F(MeetingChaptersViewTest, RightClickingARowOpensItsMenu) {
    auto view = panel({speakScript()});
    view->show();
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
    const MeetingChapter chapter = first(*view);
    QWidget* row = view->row(chapter.id);
    ASSERT_NE(row, nullptr);

    std::vector<std::string> shown;
    // Has to be queued before the signal is emitted. No events are processed between the emit and
    // the assertion below, so this runs inside the event loop of the open menu, while the emit has
    // not yet returned.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // If no menu opened, the list stays empty and the assertion after the emit reports it,
        // instead of a null pointer being followed here.
        if (menu == nullptr) {
            return;
        }
        for (QAction* action : menu->actions()) {
            shown.push_back(action->text().toStdString());
        }
        // Closing the menu ends its event loop and lets the emit return. Left open, it would block
        // the test.
        menu->close();
    });
    emit row->customContextMenuRequested(QPoint(4, 4));

    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "Play from Here");
}

// The budget-then-hiring meeting through the section: its chapters, a
// renamed one that keeps its title across a corrected revision, and a
// rebuild that drops it.
TEST_F(MeetingChaptersViewTest, EndToEndOverTheFixtureMeeting) {
    const TranscriptDocument machine = speakScript();
    auto view = panel({machine});
    view->show();
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
    ASSERT_GE(view->snapshot().chapters.size(), 2u);
    view->beginRename(first(*view));
    view->setDraftTitle("Money matters");
    view->saveRename(first(*view));
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));

    std::vector<std::string> lines = chapterScriptLines(englishChapterScript);
    lines[2] = englishChapterScript.correctedLine;
    // The returned document is not needed, because the view is given what loadAll() finds in the
    // folder, the new revision included.
    speak("R2", lines, machine.id, 1.74e9 + 60);
    view->setInputs(entry(), TranscriptArtifacts::loadAll(folder), true);
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
    EXPECT_EQ(first(*view).title(), "Money matters");
    EXPECT_EQ(ChapterArtifacts::load(folder, id)->transcriptRevisions,
              (std::map<std::string, std::string>{{"mic/main", "R2"}}));

    // Unlike the reload for the corrected revision, which kept the custom title, a rebuild starts
    // over from detected chapters.
    view->rebuild();
    ASSERT_TRUE(processEventsUntil([&] { return settled(*view); }));
    for (const MeetingChapter& chapter : view->snapshot().chapters) {
        EXPECT_FALSE(chapter.isRenamed()) << chapter.id;
    }
    // Searches the raw text for the key, so even an entry with an empty value would be noticed.
    EXPECT_EQ(fileText(folder / "chapters.json").find("customTitle"), std::string::npos);
}

} // namespace
} // namespace mirvak::test
