// Text fields and spin boxes to assistive technologies: every kind of field
// the application shows answers a screen reader's question about the word
// at the end of its text (Qt's own description never answered it, and
// the GUI thread stayed in its loop for good), and reads as Qt's own
// description did otherwise.
#include "Mirvak/ui/LineEditAccessible.h"
#include "Mirvak/ui/SpinBoxAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

class LineEditAccessibleTest : public testing::Test {
public:
    LineEditAccessibleTest() {
        LineEditAccessible::install();
        SpinBoxAccessible::install();
        layout = new QVBoxLayout(&window);
        window.resize(400, 300);
    }

    template <class Widget>
    Widget* add(Widget* widget) {
        layout->addWidget(widget);
        added = widget;
        return widget;
    }

    void show() {
        window.show();
        QApplication::processEvents();
    }

    static QAccessibleTextInterface* textOf(QWidget* widget) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
        return node ? node->textInterface() : nullptr;
    }

    static std::string at(QAccessibleTextInterface* text, int offset, QAccessible::TextBoundaryType boundary,
                          int* start = nullptr, int* end = nullptr) {
        int startOffset = -9, endOffset = -9;
        const std::string found = text->textAtOffset(offset, boundary, &startOffset, &endOffset).toStdString();
        if (start) {
            *start = startOffset;
        }
        if (end) {
            *end = endOffset;
        }
        return found;
    }

    QWidget window;
    QVBoxLayout* layout;
    // The widget added last.
    QWidget* added = nullptr;
};

// A subclass is described as the field it is.
class NamedField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
};

TEST_F(LineEditAccessibleTest, EveryKindOfFieldTellsTheWordAtTheEndOfItsText) {
    // Columns: case, the widget whose node is read (made and shown), its
    // role, its text as a reader reads it, the start of the last word.
    struct Case {
        const char* name;
        std::function<QWidget*(LineEditAccessibleTest&)> make;
        QAccessible::Role role;
        std::string text;
        std::string lastWord;
    };
    const std::vector<Case> cases = {
        {"a text field",
         [](LineEditAccessibleTest& test) { return test.add(new QLineEdit("Budget review two")); },
         QAccessible::EditableText, "Budget review two", "two"},
        {"a field of the application's own type",
         [](LineEditAccessibleTest& test) { return test.add(new NamedField("Search the meetings")); },
         QAccessible::EditableText, "Search the meetings", "meetings"},
        {"a field of spaces only",
         [](LineEditAccessibleTest& test) { return test.add(new QLineEdit("   ")); }, QAccessible::EditableText, "   ",
         "   "},
        {"a spin box with a suffix",
         [](LineEditAccessibleTest& test) {
             auto* box = test.add(new QSpinBox);
             box->setRange(0, 600);
             box->setSuffix(" min");
             box->setValue(45);
             return box;
         },
         QAccessible::SpinBox, "45 min", "min"},
        {"a spin box of decimals",
         [](LineEditAccessibleTest& test) {
             auto* box = test.add(new QDoubleSpinBox);
             box->setValue(1.5);
             return box;
         },
         QAccessible::SpinBox, "1.50", "1.50"},
        {"a date picker",
         [](LineEditAccessibleTest& test) {
             auto* date = test.add(new QDateEdit(QDate(2026, 3, 14)));
             date->setDisplayFormat("d MMMM yyyy");
             return date;
         },
         QAccessible::SpinBox, "14 March 2026", "2026"},
        {"the field of an editable combo box",
         [](LineEditAccessibleTest& test) {
             auto* combo = test.add(new QComboBox);
             combo->setEditable(true);
             combo->setEditText("Weekly sync");
             return combo->lineEdit();
         },
         QAccessible::EditableText, "Weekly sync", "sync"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        QWidget* widget = row.make(*this);
        show();
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), row.role);
        QAccessibleTextInterface* text = node->textInterface();
        ASSERT_NE(text, nullptr);
        const int length = text->characterCount();
        EXPECT_EQ(text->text(0, length).toStdString(), row.text);
        // The caret stands at the end after the text was set or typed.
        if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            field->end(false);
        }
        text->setCursorPosition(length);
        int start = 0, end = 0;
        EXPECT_EQ(at(text, length, QAccessible::WordBoundary, &start, &end).find(row.lastWord), 0u);
        EXPECT_EQ(end, length);
        EXPECT_EQ(at(text, -1, QAccessible::WordBoundary).find(row.lastWord), 0u);
        EXPECT_EQ(at(text, -2, QAccessible::WordBoundary).find(row.lastWord), 0u);
        EXPECT_EQ(at(text, length, QAccessible::SentenceBoundary), row.text);
        EXPECT_EQ(at(text, length, QAccessible::LineBoundary), row.text);
        EXPECT_EQ(at(text, length, QAccessible::CharBoundary), "");
        int beforeStart = 0, beforeEnd = 0;
        text->textBeforeOffset(length, QAccessible::CharBoundary, &beforeStart, &beforeEnd);
        EXPECT_EQ(beforeEnd, length);
        delete added;
    }
}

// A spin box's own field is no node of its own, as in Qt: a reader meets
// the spin box alone.
TEST_F(LineEditAccessibleTest, ASpinBoxsFieldIsNoNodeOfItsOwn) {
    auto* box = add(new QSpinBox);
    show();
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->childCount(), 0);
    ASSERT_NE(node->valueInterface(), nullptr);
    box->setRange(5, 90);
    box->setSingleStep(5);
    node->valueInterface()->setCurrentValue(30);
    EXPECT_EQ(box->value(), 30);
    EXPECT_EQ(node->valueInterface()->maximumValue().toInt(), 90);
    EXPECT_EQ(node->valueInterface()->minimumValue().toInt(), 5);
    EXPECT_EQ(node->valueInterface()->minimumStepSize().toInt(), 5);
    EXPECT_EQ(node->text(QAccessible::Value).toStdString(), "30");
}

// What a field tells besides its words: its value, its placeholder while
// it has no tool tip, its states; a password field its length alone.
TEST_F(LineEditAccessibleTest, AFieldReadsAsQtDescribedIt) {
    auto* title = add(new QLineEdit);
    title->setPlaceholderText("Title (optional)");
    title->setAccessibleName("Recording title (optional)");
    auto* tipped = add(new QLineEdit);
    tipped->setPlaceholderText("Title (optional)");
    tipped->setToolTip("Leave empty to use the window’s title");
    auto* secret = add(new QLineEdit("hunter two"));
    secret->setEchoMode(QLineEdit::Password);
    auto* fixed = add(new QLineEdit("Read only"));
    fixed->setReadOnly(true);
    show();

    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(title);
    EXPECT_EQ(node->text(QAccessible::Name).toStdString(), "Recording title (optional)");
    EXPECT_EQ(node->text(QAccessible::Description).toStdString(), "Title (optional)");
    EXPECT_EQ(node->text(QAccessible::Value).toStdString(), "");
    EXPECT_TRUE(node->state().editable);
    EXPECT_FALSE(node->state().readOnly);
    EXPECT_EQ(at(node->textInterface(), 0, QAccessible::WordBoundary), "");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(tipped)->text(QAccessible::Description).toStdString(),
              "Leave empty to use the window’s title");

    QAccessibleInterface* password = QAccessible::queryAccessibleInterface(secret);
    EXPECT_TRUE(password->state().passwordEdit);
    EXPECT_EQ(password->text(QAccessible::Value).toStdString(), "**********");
    EXPECT_EQ(password->textInterface()->characterCount(), 10);
    EXPECT_EQ(password->textInterface()->text(0, 10).toStdString(), "");
    int start = 0, end = 0;
    EXPECT_EQ(at(password->textInterface(), 10, QAccessible::WordBoundary, &start, &end), "");
    EXPECT_EQ(start, -1);
    EXPECT_EQ(end, -1);

    EXPECT_TRUE(QAccessible::queryAccessibleInterface(fixed)->state().readOnly);

    // A reader may write into a field, and the caret and the selection are
    // the field's.
    QAccessibleInterface* typed = QAccessible::queryAccessibleInterface(title);
    typed->editableTextInterface()->insertText(0, "Budget review");
    EXPECT_EQ(title->text().toStdString(), "Budget review");
    typed->textInterface()->setSelection(0, 7, 13);
    EXPECT_EQ(title->selectedText().toStdString(), "review");
    int selectionStart = 0, selectionEnd = 0;
    typed->textInterface()->selection(0, &selectionStart, &selectionEnd);
    EXPECT_EQ(selectionStart, 7);
    EXPECT_EQ(selectionEnd, 13);
    typed->editableTextInterface()->replaceText(7, 13, "panel");
    EXPECT_EQ(title->text().toStdString(), "Budget panel");
}

// The box of each character lies inside the field, left to right, the
// character at the caret where the caret is drawn: a reader's magnifier
// and its review of the screen go by them.
TEST_F(LineEditAccessibleTest, EachCharactersBoxLiesInTheFieldInReadingOrder) {
    auto* field = add(new QLineEdit("Budget review two"));
    show();
    field->setCursorPosition(7);
    QAccessibleTextInterface* text = textOf(field);
    const QRect inField(field->mapToGlobal(QPoint(0, 0)), field->size());
    int previousRight = inField.left();
    for (int offset = 0; offset < text->characterCount(); ++offset) {
        SCOPED_TRACE(offset);
        const QRect box = text->characterRect(offset);
        EXPECT_TRUE(inField.contains(box)) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
        EXPECT_GE(box.left(), previousRight - 1);
        EXPECT_GT(box.width(), 0);
        previousRight = box.right();
        EXPECT_GE(text->offsetAtPoint(box.center()), offset);
    }
    EXPECT_EQ(text->offsetAtPoint(text->characterRect(7).topLeft() + QPoint(1, 1)), 7);
    EXPECT_TRUE(text->characterRect(text->characterCount()).isNull());
}

} // namespace
} // namespace mirvak
