// The list and detail columns: the split's bounds under a dragged divider,
// the search field bound both ways to a page's text, the detail's
// placeholder, and a picture of a page built of them.

#include "Mirvak/explore-views/ExploreDetail.h"
#include "Mirvak/explore-views/ExploreEmptyState.h"
#include "Mirvak/explore-views/ExploreListColumn.h"
#include "Mirvak/explore-views/ExploreMatches.h"
#include "Mirvak/explore-views/ExploreSplit.h"
#include "Mirvak/ui/Theme.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitterHandle>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

// Drives the search field, the divider and the detail column with simulated keys and mouse events
// or direct calls, then checks the resulting text, widths and positions. Page stands in for a
// page's state: the field's callback writes into it, and update() carries its text back to the
// field, which closes the loop that the search test follows. The split and detail tests read
// geometry only after the widget has been shown off screen and processEvents() has run. The last
// test joins the parts into a page and saves pictures through save(), which compares nothing.
void save(QWidget& widget, const std::string& name) {
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
    QApplication::processEvents();
    ASSERT_TRUE(widget.grab().save(QString::fromStdString(testArtifact(name).string()), "PNG"));
}

// A page's state as the Explore pages keep it: the search text, and the
// terms its list shows for it.
struct Page {
    std::string search;
    std::vector<std::string> terms{"ACME", "Roadmap", "Q3 budget", "Onboarding", "Acmé Labs"};
    // Filters the terms anew on each call and keeps their order, so the result follows the search
    // text without any list to keep up to date.
    std::vector<std::string> shown() const {
        std::vector<std::string> rows;
        for (const std::string& term : terms) {
            if (exploreMatches(search, {term})) {
                rows.push_back(term);
            }
        }
        return rows;
    }
};

TEST(ExploreSearchFieldTest, ThePagesTextFollowsEveryEditAndTheFieldFollowsThePage) {
    Page page;
    std::vector<std::string> writes;
    // The callback holds page and writes by reference, so both are declared before the field and
    // outlive it.
    ExploreSearchField field("Search terms", [&](const std::string& text) {
        page.search = text;
        writes.push_back(text);
    });
    EXPECT_EQ(field.placeholderText(), "Search terms");
    EXPECT_EQ(field.accessibleName(), "Search terms");
    EXPECT_TRUE(field.isClearButtonEnabled());

    for (const char* key : {"a", "c", "m"}) {
        QTest::keyClicks(&field, key);
        EXPECT_EQ(page.search, field.text().toStdString()) << "after " << key;
        field.update(page.search, "Search terms"); // the page's update
    }
    // Capitals make no difference to the match: \"acm\" finds both \"ACME\" and \"Acmé Labs\".
    EXPECT_EQ(page.shown(), (std::vector<std::string>{"ACME", "Acmé Labs"}));
    // An edit in the middle: the update finds field and page equal and
    // leaves the cursor where it is.
    field.setCursorPosition(1);
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(page.search, "cm");
    field.update(page.search, "Search terms");
    // Backspace at position 1 removes the \"a\" and leaves the cursor at 0. Setting the text
    // again, even to the same \"cm\", would have moved it to the end, at 2.
    EXPECT_EQ(field.cursorPosition(), 0);
    // Four edits made four entries, so none of the update() calls in between came back through the
    // callback. If they did, page and field would answer each other.
    EXPECT_EQ(writes, (std::vector<std::string>{"a", "ac", "acm", "cm"}));

    // The page clears its text: the field empties at the next update,
    // without writing back.
    page.search.clear();
    field.update(page.search, "Search glossary");
    EXPECT_EQ(field.text(), "");
    EXPECT_EQ(field.placeholderText(), "Search glossary");
    EXPECT_EQ(field.accessibleName(), "Search terms") << "the label keeps the first prompt";
    EXPECT_EQ(writes.size(), 4U);

    // The clear button is an edit of the user's.
    QTest::keyClicks(&field, "road");
    ASSERT_EQ(page.search, "road");
    // QLineEdit offers no access to its clear button, so the test looks for the tool button among
    // the field's children.
    QToolButton* clear = nullptr;
    for (QToolButton* button : field.findChildren<QToolButton*>()) {
        clear = button;
    }
    ASSERT_NE(clear, nullptr);
    field.resize(240, field.sizeHint().height());
    field.setAttribute(Qt::WA_DontShowOnScreen);
    field.show();
    QApplication::processEvents();
    clear->click();
    EXPECT_EQ(field.text(), "");
    EXPECT_EQ(page.search, "");
}

TEST(ExploreSplitTest, KeepsTheListBetween260And480AndTheDetailAtLeast420) {
    // The split takes over both widgets, so they are made with new; the plain pointers stay good
    // for the checks while the split lives.
    auto* list = new QWidget;
    auto* detail = new QWidget;
    ExploreSplit split(list, detail);
    split.resize(1200, 600);
    split.setAttribute(Qt::WA_DontShowOnScreen);
    split.show();
    QApplication::processEvents();
    EXPECT_EQ(list->width(), 340) << "at first";
    EXPECT_FALSE(split.childrenCollapsible());

    // Handle 1 is the divider between the two columns. QSplitter also has a handle 0, but that one
    // lies before the first widget and stays hidden.
    QSplitterHandle* handle = split.handle(1);
    ASSERT_NE(handle, nullptr);
    // Takes the handle at its centre and moves in two steps, half the way and then all of it,
    // before letting go. A negative dx makes the list narrower.
    const auto drag = [&](int dx) {
        const QPoint grip(handle->width() / 2, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip + QPoint(dx / 2, 0));
        QTest::mouseMove(handle, grip + QPoint(dx, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(dx, 0));
        QApplication::processEvents();
    };
    drag(-400);
    // From 340, a pull of 400 to the left would end at -60, and the list stops at 260.
    EXPECT_EQ(list->width(), 260);
    drag(600);
    // From 260, a pull of 600 to the right would end at 860, and the list stops at 480.
    EXPECT_EQ(list->width(), 480);
    EXPECT_GE(detail->width(), 420);

    // A narrow window: the detail keeps its 420 and the list gives way.
    split.resize(760, 600);
    QApplication::processEvents();
    drag(300);
    // In 760 points a detail of 420 leaves the list at most 340, so here the detail's bound stops
    // the divider well before 480. Both least widths still fit, as 260 + 420 = 680.
    EXPECT_GE(detail->width(), 420);
    EXPECT_GE(list->width(), 260);
    EXPECT_LE(list->width(), 480);
}

TEST(ExploreDetailTest, ThePlaceholderShowsAloneWhileNothingIsSelected) {
    auto* content = new QLabel("Definition");
    // A QPointer turns null when its object is deleted. It shows that an empty detail destroys the
    // content it is given, so a caller must not use those widgets afterwards.
    QPointer<QLabel> watched(content);
    ExploreDetail empty(true, "Select a term", "character.book.closed", {content});
    ASSERT_NE(empty.placeholder(), nullptr);
    EXPECT_EQ(empty.placeholder()->title()->text(), "Select a term");
    // isVisibleTo() tells whether the label would be seen if its parent were shown, so this works
    // on a detail that never is. With no description given, the label is hidden.
    EXPECT_FALSE(empty.placeholder()->description()->isVisibleTo(&empty));
    EXPECT_EQ(empty.scroll(), nullptr);
    EXPECT_TRUE(watched.isNull()) << "the content is not shown at all";

    auto* first = new QLabel("ACME");
    auto* second = new QLabel("A company we work with.");
    ExploreDetail detail(false, "Select a term", "character.book.closed", {first, second});
    EXPECT_EQ(detail.placeholder(), nullptr);
    ASSERT_NE(detail.scroll(), nullptr);
    // A bar that is always there keeps the width for the content the same, whether or not it needs
    // scrolling.
    EXPECT_EQ(detail.scroll()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    detail.resize(1400, 700);
    detail.setAttribute(Qt::WA_DontShowOnScreen);
    detail.show();
    QApplication::processEvents();
    // Little content sits in the top leading corner, in a column of at
    // most 900 points.
    EXPECT_EQ(first->mapTo(&detail, QPoint(0, 0)), QPoint(24, 24));
    // The first label begins 24 points down, and 18 points lie between it and the second.
    EXPECT_EQ(second->mapTo(&detail, QPoint(0, 0)).y(), 24 + first->height() + 18);
    // The detail is 1,400 points wide, yet the column stops at 900 and stays at the left edge
    // instead of moving to the middle.
    EXPECT_EQ(detail.column()->width(), 900);
    EXPECT_EQ(detail.column()->x(), 0);
}

TEST(ExploreColumnsTest, PictureOfAPage) {
    const Theme theme;
    QApplication::setPalette(theme.windowPalette());
    Page page;
    auto* rows = new QListWidget;
    rows->setFrameShape(QFrame::NoFrame);
    for (const std::string& term : page.shown()) {
        rows->addItem(QString::fromStdString(term));
    }
    auto* filter = new QComboBox;
    filter->addItems({"All kinds", "Organizations", "Acronyms"});
    // The callback refers to page, which is declared earlier and so outlives the split that owns
    // this column.
    auto* list = new ExploreListColumn(
        "Search terms", [&](const std::string& text) { page.search = text; }, filter,
        rows);
    auto* title = new QLabel("ACME");
    title->setFont(QFont(title->font().family(), 18, QFont::DemiBold));
    auto* detail = new ExploreDetail(false, "Select a term", "character.book.closed",
                                     {title, new QLabel("An organization named in 4 meetings.")});
    ExploreSplit split(list, detail);
    split.resize(1000, 520);
    save(split, "explore-list-and-detail.png");

    // A list column can do without a callback and without a filter as long as nobody types in it;
    // this picture needs only its looks.
    ExploreSplit empty(new ExploreListColumn("Search terms", {}, nullptr, new QListWidget),
                       new ExploreDetail(true, "Select a term", "character.book.closed", {}));
    empty.resize(1000, 520);
    save(empty, "explore-detail-placeholder.png");

    ExploreEmptyState state("No Glossary Yet", "character.book.closed",
                            "Terms appear once meetings are transcribed and analysed.");
    state.resize(700, 420);
    // The state was given a description but no action, so the one label counts as visible and the
    // action stays hidden, even before the widget is shown.
    EXPECT_TRUE(state.description()->isVisibleTo(&state));
    EXPECT_FALSE(state.action()->isVisibleTo(&state));
    save(state, "explore-empty-state.png");
}

} // namespace
} // namespace mirvak::test
