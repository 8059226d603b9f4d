// The archive's Action Items section in the real window: a library of
// three transcribed meetings, one never scanned. The banner's "Find Action
// Items" scans it; a ticked box, an inline edit and an owner set through
// the More menu reach `action-items.json`; "Save Markdown…" writes the
// checklist through the save dialog. A screenshot of each state is kept.
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/meeting/ActionItemEditorPopover.h"
#include "Mirvak/meeting/ActionItemRow.h"
#include "Mirvak/meeting/ActionItemTextEditorModel.h"
#include "Mirvak/meeting/ActionItemsArchiveView.h"
#include "Mirvak/meeting/ActionItemsReviewView.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "tests/Mirvak/shell/window/LibraryWindowFixture.h"
#include "tests/support/FileContents.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/TestArtifacts.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <future>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

class ActionItemsWindowTest : public LibraryWindowFixture {
protected:
    void SetUp() override {
        planning = addMeeting("Budget planning", 0, {"I will send the budget report tomorrow.", "Dana will book the room for the offsite."});
        review = addMeeting("Design review", -86400, {"Robin will update the mockups by Friday."});
        retro = addMeeting("Team retro", -2 * 86400, {"I will write up the retro notes."});
        // Two meetings scanned before the start; the planning never was.
        CatalogService service{Archive(library)};
        for (const fs::path& folder : {review, retro}) {
            service.rescanActionItems(ArchiveEntry(folder, Archive::read(folder))).get();
        }

        ASSERT_NO_FATAL_FAILURE(launch(3));
    }

    fs::path addMeeting(const std::string& title, double offset, const std::vector<std::string>& said) {
        return addTranscribedMeeting(title, Date{fixedStart + offset}, said).folder;
    }

    fs::path planning;
    fs::path review;
    fs::path retro;
};

TEST_F(ActionItemsWindowTest, ScanTickEditAssignAndSave) {
    window->resize(1400, 900);
    store->setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::actionItems));
    store->showArchive();
    ActionItemsArchiveView* view = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        view = window->findChild<ActionItemsArchiveView*>();
        return view && view->isVisible() && view->model().hasLoaded() && !view->model().isLoading();
    }));

    // 1. The banner offers the one meeting never scanned.
    ASSERT_TRUE(view->banner()->isVisible());
    EXPECT_EQ(view->bannerLabel()->text(), "1 transcribed meeting hasn\u2019t been scanned for action items.");
    const std::size_t before = view->rows().size();
    screenshot("real-action-items-banner.png");
    ASSERT_TRUE(clickOn(view->findButton()));
    ASSERT_TRUE(serveUntil([&] { return !view->banner()->isVisible() && view->rows().size() > before; }));
    ASSERT_TRUE(serveUntil([&] { return !view->model().isScanning() && !view->model().isLoading(); }));
    EXPECT_TRUE(fs::exists(planning / "action-items.json"));
    screenshot("real-action-items-scanned.png");

    // 2. Tick the first item of the planning meeting.
    const std::string planningID = Archive::read(planning).id();
    ASSERT_FALSE(view->model().groups().empty());
    ASSERT_EQ(view->model().groups().front().meetingID, planningID);
    const ActionItem first = view->model().groups().front().items.front();
    ActionItemRow* row = view->row(planningID, first.id);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(clickOn(row->doneBox()));
    ASSERT_TRUE(serveUntil([&] { return readFile(planning / "action-items.json").find("\"isDone\" : true") !=
                                        std::string::npos; }))
        << readFile(planning / "action-items.json");
    // The open filter lets the done item go; "All" shows it ticked.
    ASSERT_TRUE(serveUntil([&] { return !view->model().isChanging() && view->row(planningID, first.id) == nullptr; }));
    ASSERT_TRUE(clickOn(view->filterButtons()->button(int(ActionItemFilter::all))));
    ASSERT_TRUE(serveUntil([&] {
        ActionItemRow* shown = view->row(planningID, first.id);
        return shown && shown->isVisible() && shown->doneBox()->isChecked();
    }));
    EXPECT_EQ(defaults->string(ActionItemsArchiveView::filterKey), "all");
    screenshot("real-action-items-ticked.png");

    // 3. Edit the design review's item inline.
    const std::string reviewID = Archive::read(review).id();
    ASSERT_EQ(view->model().groups().size(), 3u);
    ASSERT_EQ(view->model().groups()[1].meetingID, reviewID);
    const ActionItem second = view->model().groups()[1].items.front();
    row = view->row(reviewID, second.id);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(clickOn(row->textLabel()));
    ASSERT_TRUE(serveUntil([&] { return row->textField() && row->textField()->isVisible() && row->textField()->hasFocus(); }));
    ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", "ctrl+a"}));
    ASSERT_TRUE(runXdotool({"type", "--delay", "10", "Book the big room"}));
    screenshot("real-action-items-editing.png");
    ASSERT_TRUE(pressKeys("Return"));
    ASSERT_TRUE(serveUntil([&] {
        return readFile(review / "action-items.json").find("Book the big room") != std::string::npos &&
               !row->textEditor().isEditing();
    }));

    // ... and set its owner through More → "Assign Owner…".
    ASSERT_TRUE(serveUntil([&] { return !view->model().isChanging() && row->moreButton()->isEnabled(); }));
    QAction* assign = nullptr;
    for (QAction* action : row->moreMenu()->actions()) {
        if (action->text() == "Assign Owner\u2026") {
            assign = action;
        }
    }
    ASSERT_NE(assign, nullptr);
    // The menu runs its own loop while open: the entry is chosen from it.
    QTimer::singleShot(300, row->moreMenu(), [&] {
        row->moreMenu()->setActiveAction(assign);
        pressKeys("Return");
    });
    ASSERT_TRUE(clickOn(row->moreButton()));
    ASSERT_TRUE(serveUntil([&] { return row->popover() && row->popover()->isVisible(); }));
    ASSERT_TRUE(serveUntil(
        [&] { return row->popover()->nameField()->hasFocus() && popupHoldsTheKeyboard(row->popover()); }));
    ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", "ctrl+a"}));
    ASSERT_TRUE(runXdotool({"type", "--delay", "10", "Priya"}));
    screenshot("real-action-items-owner.png");
    ASSERT_TRUE(pressKeys("Return"));
    ASSERT_TRUE(serveUntil([&] {
        return readFile(review / "action-items.json").find("\"assignedOwner\" : \"Priya\"") != std::string::npos &&
               !row->popover();
    }));

    // 4. Export → "Save Markdown…" through the save dialog.
    // The scan and the edits above make the store list the library again,
    // and each listing reloads the overview, which begins a fresh status
    // line. On a busy machine one of them can land after the save: this
    // waits for a listing asked for now, which lands after all of them,
    // and for the overview it reloads.
    bool listed = false;
    store->reloadArchive(false, [&] { listed = true; });
    ASSERT_TRUE(serveUntil([&] { return listed; }));
    ASSERT_TRUE(serveUntil([&] {
        return !view->model().isLoading() && !view->model().isChanging() && view->exportButton()->isEnabled();
    }));
    const fs::path destination = folder.path() / "checklist.md";
    QMenu* exportMenu = view->exportButton()->menu();
    QTimer::singleShot(300, exportMenu, [&] {
        exportMenu->setActiveAction(exportMenu->actions().at(1));
        pressKeys("Return");
    });
    ASSERT_TRUE(clickOn(view->exportButton()));
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        dialog = window->findChild<QFileDialog*>();
        return dialog && dialog->isVisible();
    }));
    screenshot("real-action-items-save-dialog.png");
    // Typed into the dialog's name field as a user would.
    ASSERT_TRUE(serveUntil([&] { return dialog->isActiveWindow(); }));
    ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", "ctrl+a"}));
    ASSERT_TRUE(runXdotool({"type", "--delay", "5", destination.string()}));
    ASSERT_TRUE(pressKeys("Return"));
    ASSERT_TRUE(serveUntil([&] { return fs::exists(destination) && !view->model().isExporting(); }));
    const std::string written = readFile(destination);
    EXPECT_EQ(written.rfind("# Mirvak action items", 0), 0u) << written;
    EXPECT_NE(written.find("Book the big room"), std::string::npos) << written;
    EXPECT_EQ(view->model().exportStatus(), std::string("Saved checklist.md"));
    screenshot("real-action-items-saved.png");
}

TEST_F(ActionItemsWindowTest, CopyChecklistPutsTheMarkdownOnTheClipboard) {
    store->setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::actionItems));
    store->showArchive();
    ActionItemsArchiveView* view = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        view = window->findChild<ActionItemsArchiveView*>();
        return view && view->isVisible() && view->model().hasLoaded() && !view->model().isLoading() &&
               view->exportButton()->isEnabled();
    }));
    const std::string expected = CatalogService{Archive(library)}.actionItemChecklist(view->model().groups()).get();
    QMenu* exportMenu = view->exportButton()->menu();
    QTimer::singleShot(300, exportMenu, [&] {
        exportMenu->setActiveAction(exportMenu->actions().at(0));
        pressKeys("Return");
    });
    ASSERT_TRUE(clickOn(view->exportButton()));
    ASSERT_TRUE(serveUntil([&] { return view->model().exportStatus().has_value(); }));
    EXPECT_EQ(view->model().exportStatus(), std::string("Checklist copied"));

    // Another program reads the clipboard while this one serves it.
    auto read = std::async(std::launch::async, [] {
        ChildProcess::Options options;
        options.executable = "xclip";
        options.arguments = {"-o", "-selection", "clipboard"};
        return ChildProcess::run(options).standardOutput;
    });
    ASSERT_TRUE(serveUntil([&] { return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(read.get(), expected);
}

TEST_F(ActionItemsWindowTest, ReviewSectionFindsTicksAndAdds) {
    window->resize(1400, 900);
    const ArchiveEntry* entry = nullptr;
    for (const ArchiveEntry& listed : store->entries()) {
        if (listed.directory == planning) {
            entry = &listed;
        }
    }
    ASSERT_NE(entry, nullptr);
    store->openReview(*entry);
    ActionItemsReviewView* section = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        section = window->findChild<ActionItemsReviewView*>();
        return section && section->isVisible() && section->model().state().has_value() &&
               !section->model().isLoading();
    }));
    // Never scanned: the offer.
    ASSERT_TRUE(section->findButton()->isVisible());
    screenshot("real-review-action-items-offer.png");
    // The click, its effect (the scan starts at once) and the scan's end are
    // waited for one by one, so that a failure says which did not happen.
    bool clicked = false;
    QObject::connect(section->findButton(), &QAbstractButton::clicked, section, [&] { clicked = true; });
    ASSERT_TRUE(clickOn(section->findButton())) << "the click never reached Find Action Items";
    ASSERT_TRUE(serveUntil([&] { return clicked; })) << "Find Action Items was pressed but never clicked";
    ASSERT_TRUE(serveUntil([&] { return section->model().isWorking() || section->model().hasExtraction(); }))
        << "Find Action Items was clicked but no scan started";
    // The scan runs behind whatever the catalog service had queued at the
    // start, which a loaded machine can make long.
    ASSERT_TRUE(serveUntil([&] { return section->model().hasExtraction() && !section->model().isWorking(); },
                           std::chrono::seconds(300)))
        << "the scan started but had not ended; working: " << section->model().isWorking()
        << ", problem: " << section->model().problem().value_or("none");
    const auto items = section->model().state()->document->visibleItems();
    ASSERT_FALSE(items.empty());

    // Tick the first item.
    ActionItemRow* row = section->row(items.front().id);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(serveUntil([&] { return row->isVisible(); }));
    ASSERT_TRUE(clickOn(row->doneBox()));
    ASSERT_TRUE(serveUntil([&] {
        return readFile(planning / "action-items.json").find("\"isDone\" : true") != std::string::npos &&
               row->doneBox()->isChecked();
    }));

    // Add one of the user's own.
    ASSERT_TRUE(clickOn(section->addButton()));
    ASSERT_TRUE(serveUntil([&] { return section->composerField()->isVisible() && section->composerField()->hasFocus(); }));
    ASSERT_TRUE(runXdotool({"type", "--delay", "10", "Book the room"}));
    ASSERT_TRUE(pressKeys("Return"));
    ASSERT_TRUE(serveUntil([&] {
        return !section->draft() && readFile(planning / "action-items.json").find("\"origin\" : \"manual\"") !=
                                        std::string::npos;
    }));
    screenshot("real-review-action-items.png");
}

} // namespace
} // namespace mirvak::test
