/*
 * Sends key events to the palette's search field and checks which closures it calls and what
 * happens to its text and caret. Keys for moving through results, submitting and cancelling go to
 * the owner, while caret keys stay with the field. Recorded collects the calls, so a test can
 * compare them after the events. Text also flows the other way, from the owner through
 * setBoundText, and that path must not report an edit.
 */
#include "Mirvak/search-views/PaletteSearchField.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// The field with its closures recording what they were asked.
struct Recorded {
    // Signed steps in the order asked, negative for upwards.
    std::vector<int> moves;
    int submits = 0;
    int cancels = 0;
    std::vector<std::string> edits;
};

// The window is the Qt parent and deletes the field, so tests must not. The closures refer to the
// caller's Recorded, which therefore has to exist for as long as they may be called.
PaletteSearchField* makeField(Recorded& recorded, QWidget& window) {
    auto* field = new PaletteSearchField("Type here", &window);
    field->move = [&](int step) { recorded.moves.push_back(step); };
    field->submit = [&] { ++recorded.submits; };
    field->cancel = [&] { ++recorded.cancels; };
    field->edited = [&](const std::string& text) { recorded.edits.push_back(text); };
    return field;
}

// Columns: name, key; the move asked (0: none), submits, cancels, whether
// the caret may move (the key stays the field's).
struct KeyCase {
    const char* name;
    Qt::Key key;
    int move;
    int submits;
    int cancels;
    bool fieldKeeps;
};

// Arrow keys ask for one step and page keys for eight. Return and Enter are separate Qt keys, so
// each has its own case.
const KeyCase keyCases[] = {
    {"Up", Qt::Key_Up, -1, 0, 0, false},
    {"Down", Qt::Key_Down, 1, 0, 0, false},
    {"PageUp", Qt::Key_PageUp, -8, 0, 0, false},
    {"PageDown", Qt::Key_PageDown, 8, 0, 0, false},
    {"Return", Qt::Key_Return, 0, 1, 0, false},
    {"Enter", Qt::Key_Enter, 0, 1, 0, false},
    {"Escape", Qt::Key_Escape, 0, 0, 1, false},
    {"Left", Qt::Key_Left, 0, 0, 0, true},
    {"Right", Qt::Key_Right, 0, 0, 0, true},
    {"Home", Qt::Key_Home, 0, 0, 0, true},
    {"End", Qt::Key_End, 0, 0, 0, true},
};

class PaletteSearchFieldKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(PaletteSearchFieldKeyTest, TurnsNavigationKeysIntoCommands) {
    const KeyCase& c = GetParam();
    QWidget window;
    Recorded recorded;
    PaletteSearchField* field = makeField(recorded, window);
    field->setText("weekly");
    // The middle of the six letters, so that each caret key has somewhere to go: Left to 2, Right
    // to 4, Home to 0 and End to 6. From the end, Right and End would change nothing and the last
    // check would fail.
    field->setCursorPosition(3);
    QTest::keyClick(field, c.key);
    // Zero can stand for no call because no case expects a step of zero.
    EXPECT_EQ(recorded.moves.empty() ? 0 : recorded.moves.front(), c.move);
    EXPECT_EQ(recorded.submits, c.submits);
    EXPECT_EQ(recorded.cancels, c.cancels);
    EXPECT_EQ(field->text(), "weekly") << "no key here edits the text";
    if (!c.fieldKeeps) {
        EXPECT_EQ(field->cursorPosition(), 3) << "the caret stays";
    } else {
        EXPECT_NE(field->cursorPosition(), 3) << "the field moved its caret";
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, PaletteSearchFieldKeyTest, testing::ValuesIn(keyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(PaletteSearchFieldTest, ReportsEditsAndSubmitsAnEmptyField) {
    QWidget window;
    Recorded recorded;
    PaletteSearchField* field = makeField(recorded, window);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(recorded.submits, 1) << "Return on an empty field still submits";
    QTest::keyClicks(field, "ab");
    // Each keystroke reports the whole text so far, not just the character added.
    EXPECT_EQ(recorded.edits, (std::vector<std::string>{"a", "ab"}));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(recorded.cancels, 1);
    EXPECT_EQ(field->text(), "ab") << "Escape does not clear the text first";
}

TEST(PaletteSearchFieldTest, WritesTheBoundTextOnlyWhenItDiffers) {
    QWidget window;
    Recorded recorded;
    PaletteSearchField* field = makeField(recorded, window);
    field->setText("weekly sync");
    // setText leaves the caret at the end, position 11, so moving it to 4 makes a needless rewrite
    // visible.
    field->setCursorPosition(4);
    field->setBoundText("weekly sync");
    EXPECT_EQ(field->cursorPosition(), 4) << "an equal text is not rewritten";
    field->setBoundText("standup");
    EXPECT_EQ(field->text(), "standup");
    EXPECT_TRUE(recorded.edits.empty()) << "the owner's writes are not reported back";
}

TEST(PaletteSearchFieldTest, TakesTheFocusOneTurnAfterShowingAndKeepsItsAccessibleName) {
    QWidget window;
    Recorded recorded;
    auto* other = new QLineEdit(&window);
    PaletteSearchField* field = makeField(recorded, window);
    // Another widget holds the focus first, so the field can only get it by asking for it itself.
    other->setFocus();
    window.show();
    // A widget has the keyboard focus only while its window is active, which showing the window
    // does not ensure on each platform.
    QApplication::setActiveWindow(&window);
    // The focus arrives on a later turn of the event loop, so events are processed until it does,
    // for at most five seconds.
    EXPECT_TRUE(test::processEventsUntil([&] { return field->hasFocus(); }, std::chrono::seconds(5)));
    EXPECT_EQ(field->accessibleName(), "Search meetings and commands");
    EXPECT_EQ(field->placeholderText(), "Type here");
    EXPECT_EQ(field->font().pointSizeF(), 20);
    EXPECT_FALSE(field->hasFrame());
}

} // namespace
} // namespace mirvak
