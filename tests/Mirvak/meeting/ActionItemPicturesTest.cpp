// Pictures of action-item rows for a person to look at, light and dark:
// open, done, overdue with high priority and notes, editing with a problem,
// and each detail editor.
#include "Mirvak/meeting/ActionItemEditorPopover.h"
#include "Mirvak/meeting/ActionItemRow.h"
#include "Mirvak/meeting/ActionItemTextEditorModel.h"
#include "tests/Mirvak/meeting/ActionItemFixture.h"
#include "tests/Mirvak/meeting/MeetingFixture.h"
#include "tests/support/ScopedTimeZone.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

// Builds action-item rows and their pop-up editors with fixed data and saves them as images, once
// per colour scheme. The scheme is set before each test and put back to light afterwards, and the
// clock and time zone are pinned so that due dates read the same on every run. One test stacks
// five rows in different states on a page; the other opens the three editors in turn from a single
// row. Little is asserted, since the result is judged by eye.
class ActionItemPicturesTest : public testing::TestWithParam<Theme::Scheme> {
protected:
    void SetUp() override {
        useScheme(GetParam());
        shared->theme = Theme{Theme::Selection::defaultTheme, GetParam(), false};
        shared->now = [] { return Date{1'710'000'000}; }; // 2024-03-09 16:00 UTC
    }
    void TearDown() override { useScheme(Theme::Scheme::light); }
    std::string name(const std::string& what) const {
        // The scheme is part of the file name, so the dark run does not overwrite the light run's
        // pictures.
        return "action-item-" + what + "-" + (GetParam() == Theme::Scheme::light ? "light" : "dark") + ".png";
    }

    // Declared before the context, so the zone is already in force when the context is
    // constructed.
    ScopedTimeZone zone{"Europe/Lisbon"};
    std::shared_ptr<ActionItemRowContext> shared = std::make_shared<ActionItemRowContext>();
    RecordingApply list;
};

TEST_P(ActionItemPicturesTest, Rows) {
    QWidget page;
    page.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    ActionItem open = extractedItem("A", "Send the budget report to finance", "You", 3725);
    open.dueDate = Date{1'710'158'400}; // next Monday noon

    ActionItem done = extractedItem("B", "Book the room for the offsite", "Robin", 65);
    done.isDone = true;
    done.isUserEdited = true;

    ActionItem overdue = extractedItem("C", "Confirm the vendor contract before the legal review closes and tell "
                                            "procurement which clauses changed",
                                       "Dana", 412);
    overdue.priority = ActionItemPriority::high;
    // 52 hours before the pinned clock, so the row is drawn as overdue.
    overdue.dueDate = Date{1'709'812'800}; // last Thursday
    overdue.notes = "Legal wants the redlined copy, not the PDF. Ask Sam for the latest draft; the one in the shared "
                    "folder is two weeks old and misses the indemnity changes we agreed on.";

    ActionItem manual;
    manual.id = "D";
    manual.text = "Share the recording with the design team";
    manual.owner = "You";
    manual.assignedOwner = "Alex";
    manual.priority = ActionItemPriority::low;
    manual.createdAt = Date{1'709'000'000};

    ActionItem editing = extractedItem("E", "Draft the launch announcement", "You", 1800);

    std::vector<ActionItemRow*> rows;
    for (const ActionItem& item : {open, done, overdue, manual, editing}) {
        // The page owns the rows through the parent argument; the vector only borrows them.
        auto* row = new ActionItemRow({item, false, [] {}, list.function()}, shared, &page);
        column->addWidget(row);
        rows.push_back(row);
    }
    // The last row is the "editing" item. Saving a draft of three spaces leaves it in the editor
    // with its problem shown.
    rows.back()->beginTextEditing();
    rows.back()->textField()->setPlainText("   ");
    rows.back()->saveText();
    column->addStretch(1);
    page.resize(640, 520);
    page.show();
    // The height is read only after the page has been shown at its final width, because wrapped
    // text makes the height depend on the width.
    page.resize(640, page.sizeHint().height());
    saveArtifact(page, name("rows"));
}

TEST_P(ActionItemPicturesTest, Editors) {
    ActionItem item = extractedItem("A", "Send the budget report", "Robin", 3725);
    item.assignedOwner = "Dana";
    item.notes = "Include the Q3 numbers.";
    // The list needs the item in its document, since changes are looked up there by id.
    list.document.items = {item};
    ActionItemRow row({item, false, [] {}, list.function()}, shared);
    row.resize(560, 60);
    row.show();
    for (const auto& [editor, what] : {std::pair{ActionItemRow::Editor::dueDate, "due"},
                                       std::pair{ActionItemRow::Editor::owner, "owner"},
                                       std::pair{ActionItemRow::Editor::notes, "notes"}}) {
        SCOPED_TRACE(what);
        row.openEditor(editor);
        ASSERT_NE(row.popover(), nullptr);
        if (editor == ActionItemRow::Editor::owner) {
            // A refused save shows its problem inside the editor.
            list.hold = true;
            // With the list holding, the submitted change stays unanswered until the next line
            // refuses it by hand, although "Dana" is a valid name.
            row.popover()->submit();
            list.answer(false);
            list.hold = false;
        }
        saveArtifact(*row.popover(), name(std::string("editor-") + what));
        // Closed before the next round, so each picture comes from a newly opened editor.
        row.popover()->close();
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, ActionItemPicturesTest, testing::Values(Theme::Scheme::light, Theme::Scheme::dark),
                         [](const testing::TestParamInfo<Theme::Scheme>& info) {
                             // Test name suffixes may hold only letters, digits and underscores,
                             // hence plain words.
                             return std::string(info.param == Theme::Scheme::light ? "Light" : "Dark");
                         });

} // namespace
} // namespace mirvak::test
