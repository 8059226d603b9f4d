// The action-item row: its seek button, what `disabled` and editing turn
// off, the done box that only asks, the More menu's entries and changes,
// the owner, notes and due-date editors with a list that runs the core's
// rules, and the details line's rules.
#include "Mirvak/meeting/ActionItemDetails.h"
#include "Mirvak/meeting/ActionItemEditorPopover.h"
#include "Mirvak/meeting/ActionItemRow.h"
#include "Mirvak/meeting/ActionItemTextEditorModel.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "tests/Mirvak/meeting/ActionItemFixture.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/qt/Contrast.h"
#include "tests/support/qt/FocusedNodes.h"
#include "tests/support/app/KeyboardFocus.h"

#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

// Drives an action-item row through its real widgets and compares the changes it sends with the
// expected ones. The fixture puts one item in a recording list, builds a row on it and hands the
// row a context with a fixed clock. The list normally answers a change at once by its rules; while
// it holds, a test can look at the saving state and then give the answer itself. Menu entries are
// found by title, and the pop-up editors are reached through the row that opened them. The last
// tests check the details line without a row, both its rules and the contrast of its drawn pixels.
std::shared_ptr<ActionItemRowContext> context(Date now = Date{1'710'000'000}) {
    auto shared = std::make_shared<ActionItemRowContext>();
    shared->now = [now] { return now; };
    return shared;
}

// Searches depth first, comparing an entry before looking into its submenu, so "Normal" is found
// inside "Priority". Titles must match exactly, including the ellipsis character, and the result
// is null when nothing matches.
QAction* entry(QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions()) {
        if (action->text() == title) {
            return action;
        }
        if (action->menu()) {
            if (QAction* inner = entry(action->menu(), title)) {
                return inner;
            }
        }
    }
    return nullptr;
}

// Lists the top level only: a submenu appears as its own title, and a separator as "|", so the
// order and grouping can be compared in one go.
QStringList titles(QMenu* menu) {
    QStringList all;
    for (QAction* action : menu->actions()) {
        all << (action->isSeparator() ? QString("|") : action->text());
    }
    return all;
}

class ActionItemRowTest : public testing::Test {
protected:
    // Replaces both the list's document and the row, so a reference from an earlier call is dead
    // after the next one. The list's recorded changes are not cleared and add up over several
    // calls in one test.
    ActionItemRow& make(ActionItem item, bool disabled = false, bool seeks = true) {
        list.document.items = {item};
        ActionItemRow::Inputs inputs{item, disabled, {}, list.function()};
        // The seek callback starts out empty, which is how a row without a recording to seek in is
        // described.
        if (seeks) {
            inputs.seek = [this] { ++seeks_; };
        }
        row = std::make_unique<ActionItemRow>(std::move(inputs), shared);
        row->resize(560, 80);
        // Visibility checks need a shown row, because isVisible() is false for any child of a
        // hidden window.
        row->show();
        return *row;
    }

    // The list and the context are declared before the row, so the row, which calls into the list,
    // is destroyed first.
    RecordingApply list;
    std::shared_ptr<ActionItemRowContext> shared = context();
    std::unique_ptr<ActionItemRow> row;
    int seeks_ = 0;
};

TEST_F(ActionItemRowTest, SeekButtonFollowsOffsetAndSeek) {
    struct Case {
        const char* name;
        // Offsets are in seconds: 3725 is 1 hour, 2 minutes and 5 seconds, giving "1:02:05", while
        // 65 gives "1:05" with no hour part and no leading zero.
        std::optional<double> offset;
        bool seeks;
        std::optional<QString> title;
    };
    // Columns: name, offset, row given a seek, button title (none: hidden).
    const Case cases[] = {
        {"NoOffset", std::nullopt, true, std::nullopt},
        {"NoSeek", 3725, false, std::nullopt},
        {"Hours", 3725, true, QString("1:02:05")},
        {"Minutes", 65, true, QString("1:05")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionItem item = extractedItem("A", "Book the room", "You", c.offset);
        ActionItemRow& shown = make(item, false, c.seeks);
        // The button needs both an offset and a seek callback; lacking either one hides it.
        EXPECT_EQ(shown.seekButton()->isVisible(), c.title.has_value());
        if (c.title) {
            EXPECT_EQ(shown.seekButton()->text(), *c.title);
        }
    }
    ActionItemRow& hours = make(extractedItem("A", "Book the room", "You", 3725));
    EXPECT_EQ(hours.seekButton()->toolTip(), "Go to 1:02:05 in the recording");
    EXPECT_EQ(hours.seekButton()->accessibleName(), "Go to 1:02:05");
}

TEST_F(ActionItemRowTest, DisabledStartsNoEditButStillSeeks) {
    ActionItemRow& shown = make(extractedItem("A", "Book the room"), true);
    EXPECT_FALSE(shown.doneBox()->isEnabled());
    EXPECT_FALSE(shown.moreButton()->isEnabled());
    // The label is clicked even though the row is disabled, because a click on the text is the
    // usual way into editing and has to be refused as well.
    QTest::mouseClick(shown.textLabel(), Qt::LeftButton);
    EXPECT_FALSE(shown.textEditor().isEditing());
    // Calling the method directly shows that it checks the disabled state itself and does not rely
    // on the greyed-out menu button.
    shown.beginTextEditing(); // the menu's "Edit Text"
    EXPECT_FALSE(shown.textEditor().isEditing());
    EXPECT_TRUE(shown.seekButton()->isEnabled());
    QTest::mouseClick(shown.seekButton(), Qt::LeftButton);
    // Seeking changes no item, so it stays available, and the list must have recorded nothing at
    // the end.
    EXPECT_EQ(seeks_, 1);
    EXPECT_TRUE(list.changes.empty());
}

TEST_F(ActionItemRowTest, EditingDisablesBoxAndMenuButNotSeek) {
    ActionItemRow& shown = make(extractedItem("A", "Book the room"));
    QTest::mouseClick(shown.textLabel(), Qt::LeftButton);
    ASSERT_TRUE(shown.textEditor().isEditing());
    EXPECT_FALSE(shown.textLabel()->isVisible());
    EXPECT_TRUE(shown.textField()->isVisible());
    // This asks the row for its own focus child, which is known even when the window is not the
    // active one.
    EXPECT_EQ(shown.focusWidget(), shown.textField());
    EXPECT_FALSE(shown.doneBox()->isEnabled());
    EXPECT_FALSE(shown.moreButton()->isEnabled());
    EXPECT_TRUE(shown.seekButton()->isEnabled());

    // Return saves the typed text; the list's answer ends editing.
    list.hold = true;
    // Selecting everything first makes the typed words replace the old text instead of being added
    // to it.
    shown.textField()->selectAll();
    QTest::keyClicks(shown.textField(), "Book the big room");
    QTest::keyClick(shown.textField(), Qt::Key_Return);
    ASSERT_EQ(list.changes.size(), 1u);
    EXPECT_EQ(list.changes[0], ActionItemChange::editText("A", "Book the big room"));
    // Until the list answers, the field and its save button are locked, so the draft cannot drift
    // from the change already sent.
    EXPECT_FALSE(shown.textField()->isEnabled());
    EXPECT_FALSE(shown.saveTextButton()->isEnabled());
    EXPECT_TRUE(shown.savingIndicator()->isVisible());
    // A refusal unlocks nothing by itself in the item: editing goes on with the typed draft kept
    // and a problem shown, and it takes Escape to leave.
    list.answer(false);
    EXPECT_TRUE(shown.textProblemLabel()->isVisible());
    EXPECT_EQ(shown.textProblemLabel()->text(), ActionItemTextEditorModel::refusedProblem);
    EXPECT_EQ(shown.textField()->toPlainText(), "Book the big room");
    QTest::keyClick(shown.textField(), Qt::Key_Escape);
    EXPECT_FALSE(shown.textEditor().isEditing());
    EXPECT_TRUE(shown.textLabel()->isVisible());
}

TEST_F(ActionItemRowTest, DoneBoxAsksOnceAndShowsTheItemAsGiven) {
    list.hold = true;
    ActionItemRow& shown = make(extractedItem("A", "Book the room"));
    EXPECT_EQ(shown.doneBox()->accessibleName(), "Mark \u201CBook the room\u201D as done");
    QTest::mouseClick(shown.doneBox(), Qt::LeftButton);
    ASSERT_EQ(list.changes.size(), 1u);
    EXPECT_EQ(list.changes[0], ActionItemChange::setDone("A", true));
    // A click normally toggles a check box, but here the box must stay as the item says while the
    // request is pending, and also after it is refused.
    EXPECT_FALSE(shown.doneBox()->isChecked());
    list.answer(false);
    EXPECT_FALSE(shown.doneBox()->isChecked());

    // The saved item, handed over by the list, is what turns the box on.
    ActionItem done = shown.inputs().item;
    done.isDone = true;
    // The inputs are copied whole and only the item is exchanged, so the callbacks of the row stay
    // as they were.
    ActionItemRow::Inputs inputs = shown.inputs();
    inputs.item = done;
    shown.setInputs(inputs);
    EXPECT_TRUE(shown.doneBox()->isChecked());
    EXPECT_EQ(shown.doneBox()->accessibleName(), "Mark \u201CBook the room\u201D as not done");
    EXPECT_TRUE(shown.textLabel()->font().strikeOut());
}

// Each done box names its item, on one line and bounded. Columns: name;
// the item's text; whether it is done; the box's name.
TEST(ActionItemRowNames, TheDoneBoxNamesItsItem) {
    // The limit is 80 characters as a reader counts them. With 81, the first 79 are kept and the
    // ellipsis makes the 80th. In the last row, 78 letters, an accented letter with a combining
    // mark, an emoji and "z" also make 81, so the cut falls after the marked letter and its mark
    // stays with it.
    const std::string eighty(80, 'x');
    const struct Row {
        const char* name;
        std::string text;
        bool done;
        std::string accessibleName;
    } rows[] = {
        {"open", "Send the budget", false, "Mark \u201CSend the budget\u201D as done"},
        {"done", "Send the budget", true, "Mark \u201CSend the budget\u201D as not done"},
        {"lines and runs of spaces", "  Send the\n budget   to Ana ", false,
         "Mark \u201CSend the budget to Ana\u201D as done"},
        {"80 characters stay whole", eighty, false, "Mark \u201C" + eighty + "\u201D as done"},
        {"a longer one is cut", eighty + "y", false, "Mark \u201C" + std::string(79, 'x') + "\u2026\u201D as done"},
        {"cut between characters, not inside one", std::string(78, 'x') + "\u00E9\u0301\U0001F600z", false,
         "Mark \u201C" + std::string(78, 'x') + "\u00E9\u0301\u2026\u201D as done"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ActionItem item;
        item.text = row.text;
        item.isDone = row.done;
        EXPECT_EQ(ActionItemRow::doneAccessibleName(item), row.accessibleName);
    }
}

TEST_F(ActionItemRowTest, MenuEntriesFollowTheItem) {
    struct Case {
        const char* name;
        bool dueDate;
        bool notes;
        // The wording tells whether a value exists: "Add" and "Set" become "Edit" and "Change".
        // "Clear Due Date" is listed only when there is a date to clear, while the owner entry
        // reads the same in both cases.
        QStringList expected;
    };
    // Columns: name, item has a due date, item has notes, menu titles.
    const Case cases[] = {
        {"Bare",
         false,
         false,
         {"Edit Text", "Priority", "Assign Owner\u2026", "Add Notes\u2026", "Set Due Date\u2026", "|", "Remove Item"}},
        {"Planned",
         true,
         true,
         {"Edit Text", "Priority", "Assign Owner\u2026", "Edit Notes\u2026", "Change Due Date\u2026",
          "Clear Due Date", "|", "Remove Item"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionItem item = extractedItem("A", "Book the room");
        if (c.dueDate) {
            item.dueDate = Date{1'710'500'000};
        }
        if (c.notes) {
            item.notes = "Ask facilities";
        }
        // The menu is read from a newly made row in each case, so no entry is left over from the
        // previous item.
        EXPECT_EQ(titles(make(item).moreMenu()), c.expected);
    }
}

TEST_F(ActionItemRowTest, EachEntrySendsItsChange) {
    ActionItem item = extractedItem("A", "Book the room");
    item.dueDate = Date{1'710'500'000};
    item.priority = ActionItemPriority::high;
    ActionItemRow& shown = make(item);
    QMenu* menu = shown.moreMenu();

    // The current priority carries the check; "Normal" still sends.
    EXPECT_TRUE(entry(menu, "High")->isChecked());
    EXPECT_FALSE(entry(menu, "Normal")->isChecked());
    // The four triggers run against a list that answers at once, and the order of the calls here
    // is the order expected in the recorded changes.
    entry(menu, "Normal")->trigger();
    entry(menu, "Low")->trigger();
    entry(menu, "Clear Due Date")->trigger();
    entry(menu, "Remove Item")->trigger();
    // "Normal" is sent as a priority of its own, whereas clearing the date is sent as a due date
    // without a value. "Remove Item" goes out as a dismissal.
    const std::vector<ActionItemChange> expected = {
        ActionItemChange::setPriority("A", ActionItemPriority::normal),
        ActionItemChange::setPriority("A", ActionItemPriority::low),
        ActionItemChange::setDueDate("A", std::nullopt),
        ActionItemChange::dismiss("A"),
    };
    EXPECT_EQ(list.changes, expected);

    // "Edit Text" sends nothing; it opens the inline editor.
    ActionItemRow& fresh = make(extractedItem("B", "Send notes"));
    // This item was given no priority in the test, and "Normal" carries the check for it. The
    // earlier row and its menu no longer exist at this point.
    EXPECT_TRUE(entry(fresh.moreMenu(), "Normal")->isChecked());
    entry(fresh.moreMenu(), "Edit Text")->trigger();
    EXPECT_TRUE(fresh.textEditor().isEditing());
}

// The due date's pop-up read as a nameless filler to a screen reader.
TEST_F(ActionItemRowTest, EachEditorsPopUpIsANamedDialog) {
    // Columns: case, the menu entry that opens it, the pop-up's name.
    struct Case {
        const char* name;
        const char* entry;
        // The name is that of the dialog, not of the menu entry: "Add Notes…" opens one called
        // "Action item notes".
        const char* title;
    };
    const Case cases[] = {
        {"due date", "Set Due Date\u2026", "Set due date"},
        {"owner", "Assign Owner\u2026", "Assign owner"},
        {"notes", "Add Notes\u2026", "Action item notes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionItemRow& shown = make(extractedItem("A", "Book the room"));
        entry(shown.moreMenu(), c.entry)->trigger();
        ASSERT_NE(shown.popover(), nullptr);
        QAccessibleInterface* described = QAccessible::queryAccessibleInterface(shown.popover());
        // A null interface would crash the two checks that follow, so the test stops here instead.
        ASSERT_NE(described, nullptr);
        EXPECT_EQ(described->role(), QAccessible::Dialog);
        EXPECT_EQ(described->text(QAccessible::Name).toStdString(), c.title);
        // Closed before the next round replaces the row that opened it.
        shown.popover()->close();
    }
}

// The buttons and other nodes under `node` that a screen reader would
// read without a name, as "role N".
void collectUnnamed(QAccessibleInterface* node, std::vector<std::string>& unnamed) {
    // An invisible node ends the descent, so nothing below it is reported; a control that is not
    // shown is not read out either.
    if (!node || !node->isValid() || node->state().invisible) {
        return;
    }
    const QAccessible::Role role = node->role();
    // Only roles that a user operates are checked, so plain containers may stay nameless. A name
    // made of spaces counts as missing.
    if ((role == QAccessible::Button || role == QAccessible::PushButton || role == QAccessible::ButtonMenu ||
         role == QAccessible::ButtonDropDown || role == QAccessible::SpinBox || role == QAccessible::EditableText ||
         role == QAccessible::Table) &&
        node->text(QAccessible::Name).trimmed().isEmpty()) {
        // Some accessible nodes have no QObject behind them, so the object name is optional; it is
        // only there to help find the control in a failure message.
        QString object = node->object() ? node->object()->objectName() : QString();
        unnamed.push_back("role " + std::to_string(role) + " " + object.toStdString());
    }
    // The children are visited even when the node itself was reported, so one run lists every
    // unnamed control of the pop-up.
    for (int index = 0; index < node->childCount(); ++index) {
        collectUnnamed(node->child(index), unnamed);
    }
}

// Each pop-up, as the keyboard meets it: one node reports the focus (the
// control that has it), each control is named, and the control with the
// focus shows a ring (changed pixels of 3 : 1 or more round it).
TEST_F(ActionItemRowTest, EachEditorsPopUpHasOneFocusedNodeAndNamedControls) {
    // Columns: case, the menu entry that opens it, the focused node.
    struct Case {
        const char* name;
        const char* entry;
        // The expected node combines name and role, so focus on the wrong control fails even if
        // the names agree.
        std::string focused;
    };
    const Case cases[] = {
        // (the day grid, named with the day chosen: tomorrow)
        {"due date", "Set Due Date\u2026",
         focusedNode("Due date, " + QLocale().toString(QDate(2024, 3, 10), QLocale::LongFormat), QAccessible::Table)},
        {"owner", "Assign Owner\u2026", focusedNode("Name", QAccessible::EditableText)},
        {"notes", "Add Notes\u2026", focusedNode("Action item notes", QAccessible::EditableText)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionItemRow& shown = make(extractedItem("A", "Book the room"));
        entry(shown.moreMenu(), c.entry)->trigger();
        ActionItemEditorPopover* popover = shown.popover();
        ASSERT_NE(popover, nullptr);
        // Showing a window and moving the focus are finished by queued events, which have to be
        // delivered before the focus is read.
        QApplication::processEvents();
        QWidget* focused = QApplication::focusWidget();
        // Without this check, a focus left somewhere outside the pop-up would be measured below as
        // if it belonged to it.
        ASSERT_TRUE(focused && popover->isAncestorOf(focused));
        QAccessibleInterface* described = QAccessible::queryAccessibleInterface(popover);
        // The whole list is compared, so a second node that claims the focus fails the test just
        // as a missing one does.
        EXPECT_EQ(focusedNodes(described), std::vector<std::string>{c.focused});
        std::vector<std::string> unnamed;
        collectUnnamed(described, unnamed);
        EXPECT_TRUE(unnamed.empty()) << ::testing::PrintToString(unnamed);
        const FocusChange change = focusChangeOf(focused);
        EXPECT_TRUE(change.seen()) << describedControl(focused) << "'s focus cannot be seen: " << change;
        popover->close();
    }
}

TEST_F(ActionItemRowTest, OwnerEditorSavesThroughTheCore) {
    // The item has an empty owner and nobody assigned. The editor then has no "use original"
    // button at all, so its accessor returns null rather than a hidden widget.
    ActionItemRow& shown = make(extractedItem("A", "Book the room", ""));
    entry(shown.moreMenu(), "Assign Owner\u2026")->trigger();
    ActionItemEditorPopover* owner = shown.popover();
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(shown.editor(), ActionItemRow::Editor::owner);
    EXPECT_EQ(owner->nameField()->text(), "");
    EXPECT_EQ(owner->originalOwnerLabel()->text(), "Original owner: ");
    EXPECT_EQ(owner->useOriginalButton(), nullptr);

    // The button allows 1 to 240 characters that are not all blank; 240 and 241 test both sides of
    // the limit.
    struct Draft {
        const char* name;
        QString text;
        bool enabled;
    };
    // Columns: name, draft, "Save" enabled.
    const Draft drafts[] = {
        {"Blank", "   ", false},
        {"TooLong", QString(241, 'a'), false},
        {"Longest", QString(240, 'a'), true},
        {"Name", "Dana", true},
    };
    for (const Draft& d : drafts) {
        SCOPED_TRACE(d.name);
        owner->nameField()->setText(d.text);
        EXPECT_EQ(owner->saveButton()->isEnabled(), d.enabled);
    }

    // Return sends even a draft the button refuses; the core says no, and
    // the editor keeps the draft with its own text.
    owner->nameField()->setText(QString(241, 'a'));
    QTest::keyClick(owner->nameField(), Qt::Key_Return);
    ASSERT_EQ(list.changes.size(), 1u);
    // The name travels at its full 241 characters; nothing shortens it on the way to the list.
    EXPECT_EQ(list.changes[0], ActionItemChange::setOwner("A", std::string(241, 'a')));
    // Two texts are involved: the core's reason is recorded by the list, while the row shows its
    // own general problem text.
    EXPECT_EQ(list.refusals, std::vector<std::string>{"Enter an owner name of up to 240 characters."});
    EXPECT_EQ(shown.detailProblem(), std::string(ActionItemRow::detailProblemText));
    // Visibility is asked relative to the pop-up, so the answer does not depend on whether the
    // pop-up window itself is on screen.
    EXPECT_TRUE(owner->problemLabel()->isVisibleTo(owner));
    EXPECT_EQ(owner->nameField()->text(), QString(241, 'a'));
    // The area around the button is usable again after the refusal. The parent is checked because
    // the button itself stays off for as long as the draft is too long.
    EXPECT_TRUE(owner->saveButton()->parentWidget()->isEnabled());

    // Cancel closes it; opening again starts afresh.
    owner->cancelButton()->click();
    EXPECT_FALSE(shown.editor().has_value());
    entry(shown.moreMenu(), "Assign Owner\u2026")->trigger();
    // The pop-up is fetched again here because reopening the editor must not be judged through the
    // pointer to the cancelled one.
    ASSERT_NE(shown.popover(), nullptr);
    EXPECT_FALSE(shown.popover()->problemLabel()->isVisibleTo(shown.popover()));
    EXPECT_EQ(shown.popover()->nameField()->text(), "");
}

TEST_F(ActionItemRowTest, UseOriginalClearsTheAssignmentAndCloses) {
    ActionItem item = extractedItem("A", "Book the room", "Robin");
    item.assignedOwner = "Dana";
    ActionItemRow& shown = make(item);
    entry(shown.moreMenu(), "Assign Owner\u2026")->trigger();
    ActionItemEditorPopover* owner = shown.popover();
    ASSERT_NE(owner, nullptr);
    // The field starts with the assigned name, while the label keeps showing the extracted one.
    EXPECT_EQ(owner->nameField()->text(), "Dana");
    EXPECT_EQ(owner->originalOwnerLabel()->text(), "Original owner: Robin");
    ASSERT_NE(owner->useOriginalButton(), nullptr);
    // Holding the answer keeps the save running, so that the state in between can be looked at.
    list.hold = true;
    owner->useOriginalButton()->click();
    EXPECT_TRUE(shown.isSavingDetails());
    // Enabled is asked only up to the pop-up, so this shows that the controls inside it were
    // switched off, whatever the state of the pop-up itself.
    EXPECT_FALSE(owner->saveButton()->isEnabledTo(owner));
    // A second save while one runs is ignored.
    owner->submit();
    EXPECT_EQ(list.changes.size(), 1u);
    list.hold = false;
    // The held change is now run through the list's rules by hand, and its real result is passed
    // on as the answer.
    const bool saved = list.run(list.changes[0]);
    list.answer(saved);
    // Going back to the original owner is sent as an owner without a value; the name "Robin" is
    // not copied into the assignment.
    EXPECT_EQ(list.changes[0], ActionItemChange::setOwner("A", std::nullopt));
    EXPECT_FALSE(shown.editor().has_value());
    EXPECT_EQ(shown.popover(), nullptr);
    EXPECT_FALSE(shown.isSavingDetails());
}

TEST_F(ActionItemRowTest, NotesEditorCountsGraphemes) {
    ActionItemRow& shown = make(extractedItem("A", "Book the room"));
    entry(shown.moreMenu(), "Add Notes\u2026")->trigger();
    ActionItemEditorPopover* notes = shown.popover();
    ASSERT_NE(notes, nullptr);
    // The counter groups its digits by the system locale, so the expected text is formatted in the
    // same way instead of being written out.
    const QLocale locale = QLocale::system();
    EXPECT_EQ(notes->counterLabel()->text(), "0 / " + locale.toString(4000));
    // Empty notes can be saved, unlike a blank owner name.
    EXPECT_TRUE(notes->saveButton()->isEnabled());

    // A family emoji is one character however many code points it has.
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    // One character over the limit as a reader counts. Counting the string's storage units would
    // give a much larger number.
    notes->notesEditor()->setPlainText(family.repeated(4001));
    EXPECT_EQ(notes->counterLabel()->text(), locale.toString(4001) + " / " + locale.toString(4000));
    EXPECT_FALSE(notes->saveButton()->isEnabled());
    // Notes over the limit are stopped in the editor even when submit is called directly. The
    // owner editor differs: there an overlong name does reach the list.
    notes->submit();
    EXPECT_TRUE(list.changes.empty());

    notes->notesEditor()->setPlainText(family.repeated(4000));
    EXPECT_TRUE(notes->saveButton()->isEnabled());
    notes->saveButton()->click();
    ASSERT_EQ(list.changes.size(), 1u);
    EXPECT_EQ(list.changes[0], ActionItemChange::setNotes("A", family.repeated(4000).toStdString()));
    // No refusal at exactly 4000 shows that the core's limit and the editor's counter agree on
    // what one character is.
    EXPECT_TRUE(list.refusals.empty());
    EXPECT_FALSE(shown.editor().has_value());
}

TEST_F(ActionItemRowTest, DueEditorStartsTomorrowAndSavesNoon) {
    struct Case {
        const char* zone;
        Date now;
        QDate shownDay;
        Date tomorrow; // this moment tomorrow
        // The saved time is noon of the chosen day, not the seed. In São Paulo the seed is 13:00
        // local time, so the saved date lies 3600 seconds before it; in Lisbon the seed is 10:00,
        // and noon lies 7200 seconds after it.
        Date noon;     // 12:00 of that day in the zone
    };
    // Columns: zone, now, the calendar's selected day, the seed, the save.
    // Lisbon moves its clocks on 31 March 2024, so "tomorrow" is 23 hours on.
    const Case cases[] = {
        {"America/Sao_Paulo", Date{1'710'000'000} /* 2024-03-09 16:00Z, 13:00 local */, QDate(2024, 3, 10),
         Date{1'710'086'400}, Date{1'710'082'800} /* 2024-03-10 15:00Z */},
        {"Europe/Lisbon", Date{1'711'792'800} /* 2024-03-30 10:00Z and local */, QDate(2024, 3, 31),
         Date{1'711'875'600} /* 2024-03-31 09:00Z = 10:00 WEST */, Date{1'711'882'800} /* 11:00Z */},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        // The zone has to be set before the context is made, and the context before the row, so
        // that calendar, clock and row agree.
        ScopedTimeZone zone(c.zone);
        shared = context(c.now);
        const ActionItem item = extractedItem("A", "Book the room");
        // For Lisbon the seed is 82,800 seconds after now, not 86,400: the same clock time is kept
        // across the lost hour.
        EXPECT_EQ(ActionItemEditorPopover::dueDateSeed(item, *shared->calendar, c.now), c.tomorrow);
        ActionItemRow& shown = make(item);
        entry(shown.moreMenu(), "Set Due Date\u2026")->trigger();
        ASSERT_NE(shown.popover(), nullptr);
        EXPECT_EQ(shown.popover()->calendarWidget()->selectedDate(), c.shownDay);
        shown.popover()->saveButton()->click();
        ASSERT_FALSE(list.changes.empty());
        // Changes from the earlier zone are still in the list, so only the newest one is compared.
        EXPECT_EQ(list.changes.back(), ActionItemChange::setDueDate("A", c.noon));
    }
}

// --- The details line -------------------------------------------------------

TEST(ActionItemDetailsTest, Rules) {
    struct Case {
        const char* name;
        // Each case starts from a new item and alters only what it is about, so the other columns
        // show the defaults.
        std::function<void(ActionItem&)> edit;
        // The symbol follows the owner who is shown, and only the exact spelling "You" gets the
        // single person; "you" is treated like any other name.
        std::string symbol;
        std::string owner;
        std::optional<std::string> priority;
        std::optional<std::string> badge;
    };
    // Columns: name, change to an extracted item owned by "You", owner
    // symbol, owner title, priority title, badge.
    const Case cases[] = {
        {"You", [](ActionItem&) {}, "person.fill", "You", std::nullopt, std::nullopt},
        {"LowerCaseYou", [](ActionItem& i) { i.owner = "you"; }, "person.2", "you", std::nullopt, std::nullopt},
        {"Others", [](ActionItem& i) { i.owner = "Others"; }, "person.2", "Others", std::nullopt, std::nullopt},
        {"AssignedWins", [](ActionItem& i) { i.assignedOwner = "Dana"; }, "person.2", "Dana", std::nullopt,
         std::nullopt},
        {"AssignedYou",
         [](ActionItem& i) {
             // The reverse of the case above: an assigned "You" beats the extracted "Robin" for
             // both the title and the symbol.
             i.owner = "Robin";
             i.assignedOwner = "You";
         },
         "person.fill", "You", std::nullopt, std::nullopt},
        {"Normal", [](ActionItem& i) { i.priority = ActionItemPriority::normal; }, "person.fill", "You", std::nullopt,
         std::nullopt},
        {"High", [](ActionItem& i) { i.priority = ActionItemPriority::high; }, "person.fill", "You", "High",
         std::nullopt},
        {"Low", [](ActionItem& i) { i.priority = ActionItemPriority::low; }, "person.fill", "You", "Low",
         std::nullopt},
        {"Edited", [](ActionItem& i) { i.isUserEdited = true; }, "person.fill", "You", std::nullopt, "Edited"},
        {"ManualEdited",
         [](ActionItem& i) {
             // The item is both manual and edited, and the origin wins: the badge reads "Added by
             // you", not "Edited".
             i.origin = ActionItem::Origin::manual;
             i.isUserEdited = true;
         },
         "person.fill", "You", std::nullopt, "Added by you"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionItem item = extractedItem("A", "Book the room");
        c.edit(item);
        EXPECT_EQ(ActionItemDetails::ownerSymbol(item), c.symbol);
        EXPECT_EQ(ActionItemDetails::ownerTitle(item), c.owner);
        EXPECT_EQ(ActionItemDetails::priorityTitle(item), c.priority);
        EXPECT_EQ(ActionItemDetails::badge(item), c.badge);
    }
}

// The due date as drawn reads at 4.5 : 1 on its capsule (its colour at
// 15 %) in every tone, in both schemes and every theme: its strongest pixel
// against the capsule's commonest. Rows lie on the window, on fields and on
// cards (the window text at 4.5 % over the window in the review, at 6 % in
// light and 11 % in dark elsewhere).
TEST(ActionItemDetailsTest, TheDueDateReadsOnItsCapsule) {
    using Tone = ActionItemDetails::DueTone;
    ScopedTimeZone zone("Europe/Lisbon");
    const Date now{1'710'000'000}; // 2024-03-09 16:00 in Lisbon
    // Columns: the tone, the due date, whether the item is done.
    const struct {
        Tone tone;
        Date due;
        bool done;
    } tones[] = {
        {Tone::accent, Date{1'710'086'400}, false},
        {Tone::warning, Date{1'709'942'340}, false},
        {Tone::secondary, Date{1'709'942'340}, true},
    };
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        // For each theme there are 2 schemes, 2 raised states, 4 surfaces and 3 tones, which makes
        // 48 pictures.
        for (const bool raised : {false, true}) {
            for (const Theme::Selection selection : Theme::selections) {
                const Theme theme{selection, scheme, raised};
                const QPalette palette = theme.windowPalette();
                const QColor window = palette.color(QPalette::Window);
                // Mixes the text colour into the window colour at the given opacity and returns an
                // opaque result, so it can serve as a plain background.
                const auto card = [&](double opacity) {
                    QColor ink = palette.color(QPalette::WindowText);
                    ink.setAlphaF(static_cast<float>(opacity));
                    return test::composited(ink, window);
                };
                const double cardOpacity = scheme == Theme::Scheme::dark ? 0.11 : 0.06;
                for (const QColor& surface : {window, palette.color(QPalette::Base), card(0.045), card(cardOpacity)}) {
                    for (const auto& row : tones) {
                        SCOPED_TRACE(std::string(Theme::rawValue(selection)) + (raised ? " raised " : " ") +
                                     (scheme == Theme::Scheme::dark ? "dark" : "light") + ", tone " +
                                     std::to_string(int(row.tone)) + ", on " + surface.name().toStdString());
                        auto shared = std::make_shared<ActionItemRowContext>();
                        shared->theme = theme;
                        shared->now = [now] { return now; };
                        ActionItem item = extractedItem("A", "Book the room");
                        item.dueDate = row.due;
                        item.isDone = row.done;
                        // Confirms the tone first; otherwise a good contrast could be credited to
                        // a tone that was never drawn.
                        ASSERT_EQ(ActionItemDetails::dueTone(item, *shared->calendar, now), row.tone);
                        QWidget holder;
                        QPalette around = palette;
                        // The surface becomes the holder's window colour and is painted behind the
                        // details, because the capsule's translucent fill takes part of its colour
                        // from what lies below.
                        around.setColor(QPalette::Window, surface);
                        holder.setPalette(around);
                        holder.setAutoFillBackground(true);
                        auto* details = new ActionItemDetails(item, *shared, &holder);
                        // At least 400 by 30 pixels, so that the capsule is not squeezed by a
                        // narrow holder.
                        holder.resize(details->sizeHint().expandedTo(QSize(400, 30)));
                        details->resize(holder.size());
                        holder.ensurePolished();
                        const QImage picture = holder.grab().toImage();
                        QWidget* capsule = details->dueCapsule();
                        ASSERT_TRUE(capsule);
                        // The capsule's position is translated into the holder's coordinates,
                        // since the picture is of the holder. Half the height is then cut off at
                        // each end and 2 pixels at top and bottom: a capsule of 80 by 20 would be
                        // measured over 60 by 16.
                        const QRect area(capsule->mapTo(&holder, QPoint(0, 0)), capsule->size());
                        // Inside the rounded ends: the capsule's fill is the commonest colour.
                        const test::AreaContrast drawn =
                            test::areaContrast(picture, area.adjusted(area.height() / 2, 2, -area.height() / 2, -2));
                        EXPECT_GE(drawn.ratio, 4.5) << drawn.ink.name().toStdString() << " on "
                                                    << drawn.background.name().toStdString();
                    }
                }
            }
        }
    }
}

TEST(ActionItemDetailsTest, DueColours) {
    ScopedTimeZone zone("Europe/Lisbon");
    // Created after the zone is set, because it takes the zone that is current at that moment.
    const ZonedCalendar calendar = ZonedCalendar::current();
    const Date now{1'710'000'000}; // 2024-03-09 16:00 in Lisbon
    using Tone = ActionItemDetails::DueTone;
    struct Case {
        const char* name;
        // Overdue goes by calendar day, not by the hour: 10:00 today is six hours past and still
        // has the accent tone, while 23:59 yesterday gets the warning. A done item is secondary
        // however late it is.
        Date due;
        bool done;
        Tone tone;
    };
    // Columns: name, due date, item done, capsule tone.
    const Case cases[] = {
        {"TodayEarlier", Date{1'709'978'400} /* 10:00 */, false, Tone::accent},
        {"YesterdayLate", Date{1'709'942'340} /* 8 March 23:59 */, false, Tone::warning},
        {"DoneAndOverdue", Date{1'709'942'340}, true, Tone::secondary},
        {"Tomorrow", Date{1'710'086'400}, false, Tone::accent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionItem item = extractedItem("A", "Book the room");
        item.dueDate = c.due;
        item.isDone = c.done;
        EXPECT_EQ(ActionItemDetails::dueTone(item, calendar, now), c.tone);
    }

    // Two themes that differ only in their selection show which tones depend on it: the accent
    // changes with the theme, the warning does not.
    const Theme ocean{Theme::Selection::ocean, Theme::Scheme::light, false};
    const Theme forest{Theme::Selection::forest, Theme::Scheme::light, false};
    const QPalette palette;
    EXPECT_EQ(ActionItemDetails::toneColor(Tone::warning, ocean, palette),
              ActionItemDetails::toneColor(Tone::warning, forest, palette));
    EXPECT_NE(ActionItemDetails::toneColor(Tone::accent, ocean, palette),
              ActionItemDetails::toneColor(Tone::accent, forest, palette));
    // The warning colour depends on the scheme instead: a dark shade for the light scheme and a
    // pale one for the dark.
    EXPECT_EQ(ActionItemDetails::warningColor(ocean), QColor(0x79, 0x41, 0x00));
    EXPECT_EQ(ActionItemDetails::warningColor({Theme::Selection::ocean, Theme::Scheme::dark, false}),
              QColor(0xFF, 0xD0, 0x80));
}

} // namespace
} // namespace mirvak::test
