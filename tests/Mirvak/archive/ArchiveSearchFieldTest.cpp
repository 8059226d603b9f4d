// The toolbar search field: the recent-search list and its setting, the
// suggestions and prompts, when the field offers its focus to Find, and
// the field itself over a real recorder.
#include "Mirvak/archive/ArchiveSearchField.h"
#include "Mirvak/ui/Theme.h"
#include "tests/Mirvak/archive/ArchiveFixture.h"
#include "tests/support/qt/Contrast.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

using Field = ArchiveSearchField;

// Columns: name, the stored text before, the submitted text, the stored
// text after (none: the setting is left as it was).
struct RememberCase {
    const char* name;
    std::string stored;
    std::string submitted;
    // None differs from an empty string: it means that nothing is to be written, whereas an empty
    // string would replace the stored list.
    std::optional<std::string> after;
};

// The stored text is one search per line, newest first, five at most. For "f" over e, d, c, b, a
// the new one goes in front and a falls off. In the composed and decomposed row, an e followed by
// a combining accent equals the single accented letter, and the form just submitted is the one
// kept. Blank lines in a stored list vanish at the next write.
const RememberCase rememberCases[] = {
    {"TrimmedOfBlanks", "", "  budget ", "budget"},
    {"TrimmedOfLineBreaks", "", "\nbudget\t\n", "budget"},
    {"AgainMovesToTheFrontWithoutACopy", "roadmap\nbudget\nhiring", "budget", "budget\nroadmap\nhiring"},
    {"LetterCaseIsASeparateEntry", "budget", "Budget", "Budget\nbudget"},
    {"ComposedAndDecomposedAreOne", "cafe\xCC\x81\nroadmap", "caf\xC3\xA9", "caf\xC3\xA9\nroadmap"},
    {"AccentsCount", "cafe", "caf\xC3\xA9", "caf\xC3\xA9\ncafe"},
    {"SixthSubmitDropsTheOldest", "e\nd\nc\nb\na", "f", "f\ne\nd\nc\nb"},
    {"LenientStoredFormIsRewritten", "a\n\nb\n", "c", "c\na\nb"},
    {"OverlongStoredListIsCut", "1\n2\n3\n4\n5\n6\n7", "0", "0\n1\n2\n3\n4"},
    {"EmptyLeavesTheSetting", "a", "", std::nullopt},
    {"BlanksLeaveTheSetting", "a", " \n\t ", std::nullopt},
};

class RememberSearchTest : public testing::TestWithParam<RememberCase> {};

TEST_P(RememberSearchTest, StoresTheCanonicalList) {
    const RememberCase& c = GetParam();
    EXPECT_EQ(Field::rememberedSearches(c.stored, c.submitted), c.after);
}

// GoogleTest puts these names into the test names, which allow letters, digits and underscores, so
// a row's name must have no blanks and must not repeat.
INSTANTIATE_TEST_SUITE_P(Cases, RememberSearchTest, testing::ValuesIn(rememberCases),
                         [](const testing::TestParamInfo<RememberCase>& info) { return std::string(info.param.name); });

TEST(RecentSearchListTest, ReadsLenientlyAndKeepsEveryPiece) {
    // Empty pieces are dropped wherever they stand, so a doubled or trailing line break adds no
    // blank entry.
    EXPECT_EQ(Field::recentSearchList("a\n\nb\n"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Field::recentSearchList(""), std::vector<std::string>{});
    EXPECT_EQ(Field::recentSearchList("\n\n"), std::vector<std::string>{});
    // Pieces are neither trimmed nor de-duplicated when read.
    EXPECT_EQ(Field::recentSearchList(" a \na\na"), (std::vector<std::string>{" a ", "a", "a"}));
}

TEST(RecentSearchListTest, SixSubmitsThroughTheSettingKeepFiveAndBlanksWriteNothing) {
    // The settings live in a temporary file, so the test neither reads nor changes the real ones.
    test::TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.json");
    Field::rememberSearch(defaults, "   ");
    // Checks that the key is absent, not that its value is empty: a blank submit must not even
    // create the setting.
    EXPECT_FALSE(defaults.contains(Field::recentSearchesKey)) << "a blank submit writes nothing";
    for (const char* text : {"one", "two", "three", "four", "five", "six"}) {
        Field::rememberSearch(defaults, text);
    }
    EXPECT_EQ(defaults.string(Field::recentSearchesKey), "six\nfive\nfour\nthree\ntwo");
    // A line break also separates the entries, so storing it untrimmed would damage the list; it
    // is trimmed to nothing and the setting stays as it was.
    Field::rememberSearch(defaults, "\n");
    EXPECT_EQ(defaults.string(Field::recentSearchesKey), "six\nfive\nfour\nthree\ntwo");
}

TEST(SearchSuggestionsTest, ShowOnlyWhileTheTextIsEmpty) {
    const std::vector<std::string> recent{"budget", "roadmap"};
    EXPECT_EQ(Field::suggestions("", recent), recent);
    EXPECT_TRUE(Field::suggestions(" ", recent).empty()) << "one blank is not empty";
    // The list does not complete what is typed: "b" begins "budget" and still brings up nothing.
    EXPECT_TRUE(Field::suggestions("b", recent).empty());
    EXPECT_TRUE(Field::suggestions("", {}).empty());
}

TEST(SearchSuggestionsTest, PromptFollowsTheMode) {
    EXPECT_EQ(Field::prompt(ArchiveSearchMode::exact), "Search titles, transcripts, or saved notes");
    EXPECT_EQ(Field::prompt(ArchiveSearchMode::meaning),
              "Describe what was discussed, like \u201C"
              "budget cuts\u201D");
}

// Every combination of a pending rename, a pending new collection and the
// browser's organisation editor (absent, closed, open).
TEST(SearchFocusPublicationTest, OnlyWithoutAnySheet) {
    // Twelve combinations, of which two may offer the focus: no rename, no new collection, and an
    // editor that is absent or closed. An absent editor counts as closed.
    for (bool rename : {false, true}) {
        for (bool collection : {false, true}) {
            for (std::optional<bool> editor : {std::optional<bool>(), std::optional(false), std::optional(true)}) {
                SCOPED_TRACE(testing::Message() << "rename " << rename << " collection " << collection << " editor "
                                                << (editor ? (*editor ? "open" : "closed") : "absent"));
                EXPECT_EQ(Field::canPublishSearchFocus(rename, collection, editor),
                          !rename && !collection && !editor.value_or(false));
            }
        }
    }
}

class ArchiveSearchFieldTest : public test::ArchiveFixture {};

// Typing writes the recorder's search per key; Return remembers it; the
// empty focused field lists the recent searches, and choosing one searches
// for it; the prompt follows the mode without touching the text.
TEST_F(ArchiveSearchFieldTest, TypingSubmittingAndChoosingASuggestion) {
    addMeeting("Budget review");
    auto store = makeStore();
    QWidget window;
    // The window owns the field and deletes it. It is declared after the store, so it is destroyed
    // first and the field does not outlive the store it refers to.
    auto* field = new Field(*store, &window);
    window.resize(400, 60);
    window.show();
    // Keyboard focus reaches a widget only in the active window, so without this the wait for
    // focus below could run out.
    QApplication::setActiveWindow(&window);
    field->setFocus();
    ASSERT_TRUE(processEventsUntil([&] { return field->hasFocus(); }));
    EXPECT_FALSE(field->suggestionsPopup()->isVisible()) << "no recent searches yet";

    QTest::keyClicks(field, "budget");
    EXPECT_EQ(store->search(), "budget");
    EXPECT_FALSE(defaults->contains(Field::recentSearchesKey)) << "typing alone remembers nothing";
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(defaults->string(Field::recentSearchesKey), "budget");

    field->clear();
    EXPECT_EQ(store->search(), "");
    ASSERT_TRUE(processEventsUntil([&] { return field->suggestionsPopup()->isVisible(); }));
    QListWidget* popup = field->suggestionsPopup();
    // Two rows: the heading and the one remembered search. The heading is disabled, so it cannot
    // be picked.
    ASSERT_EQ(popup->count(), 2);
    EXPECT_EQ(popup->item(0)->text(), "Recent Searches");
    EXPECT_FALSE(popup->item(0)->flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(popup->item(1)->text(), "budget");

    // Sends a real key press, so the text becomes a single blank. That is no longer empty, the
    // same rule that suggestions() follows.
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_FALSE(popup->isVisible()) << "a blank hides the suggestions";
    field->clear();
    ASSERT_TRUE(processEventsUntil([&] { return popup->isVisible(); }));
    // One press of Down lands on "budget", not on the disabled heading above it, and Return then
    // takes that row and closes the list.
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "budget");
    EXPECT_EQ(store->search(), "budget");
    EXPECT_FALSE(popup->isVisible());

    store->semanticSearch().setMode(ArchiveSearchMode::meaning);
    // The mode was changed in the store behind the field's back, so the field is told to read it
    // again. The typed text has to survive that.
    field->refresh();
    EXPECT_EQ(field->placeholderText().toStdString(), Field::prompt(ArchiveSearchMode::meaning));
    EXPECT_EQ(field->text(), "budget");
}

// The list's heading cannot be chosen but is read: in both schemes it
// reads at 4.5 : 1 on the list, where the disabled grey would not.
TEST_F(ArchiveSearchFieldTest, TheRecentSearchesHeadingReadsInBothSchemes) {
    // Stored before the field exists, so that focusing the empty field is enough to bring up the
    // list with its heading.
    defaults->setString(Field::recentSearchesKey, "budget");
    auto store = makeStore();
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        SCOPED_TRACE(scheme == Theme::Scheme::dark ? "dark" : "light");
        Theme theme;
        theme.scheme = scheme;
        QWidget window;
        // The palette is set before the field is created, so the field and its list take on the
        // scheme under test.
        window.setPalette(theme.windowPalette());
        auto* field = new Field(*store, &window);
        window.resize(400, 60);
        window.show();
        QApplication::setActiveWindow(&window);
        field->setFocus();
        ASSERT_TRUE(processEventsUntil([&] { return field->suggestionsPopup()->isVisible(); }));
        QListWidget* popup = field->suggestionsPopup();
        const QColor under = popup->palette().color(QPalette::Base);
        // The heading's colour may be translucent, so it is first laid over the list's background;
        // the ratio is then that of the colours as seen. 4.5 : 1 is the WCAG AA minimum for text
        // of normal size.
        const QColor ink = test::composited(popup->item(0)->foreground().color(), under);
        EXPECT_GE(test::contrastRatio(ink, under), 4.5) << ink.name().toStdString() << " on " << under.name().toStdString();
    }
}

} // namespace
} // namespace mirvak
