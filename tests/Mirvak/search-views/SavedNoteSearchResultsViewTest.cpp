// The saved-note results panel offscreen: its states from the inputs, the
// line limits and the list's height cap measured on the widgets, a click
// anywhere in a row, and pictures of each state in light and dark.
#include "Mirvak/search-views/SavedNoteSearchResultRow.h"
#include "Mirvak/search-views/SavedNoteSearchResultsRules.h"
#include "Mirvak/search-views/SavedNoteSearchResultsView.h"
#include "Mirvak/ui/LineLimitedLabel.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/Theme.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Rules = SavedNoteSearchResultsRules;
using test::testArtifact;

// Everything that tells hits apart comes from the index: hit 0 is meeting M0 with note N0 at 65
// seconds, which reads 1:05. An empty snippet is replaced by the default sentence, so this helper
// cannot make a hit without one.
SavedNoteSearchHit hit(int index, std::string title = "", std::string snippet = "") {
    SavedNoteSearchHit made;
    made.meetingID = "M" + std::to_string(index);
    made.meetingTitle = "Offsite planning " + std::to_string(index);
    made.directory = "/library/2025/12/06/meeting-" + std::to_string(index);
    made.marker = MomentMarker{"N" + std::to_string(index), 65.0 + index, std::move(title), "Lisbon hotel"};
    made.snippet = snippet.empty() ? "…we booked the Lisbon hotel for the whole team, flights on Monday…" : snippet;
    return made;
}

std::vector<SavedNoteSearchHit> hits(int count) {
    std::vector<SavedNoteSearchHit> made;
    for (int index = 0; index < count; ++index) {
        // Hits 0, 3, 6 and so on have no title, so a longer list mixes captions with a note title
        // and captions with the time fallback.
        made.push_back(hit(index, index % 3 == 0 ? "" : "Hotel"));
    }
    return made;
}

TEST(SavedNoteSearchResultsRules, Texts) {
    EXPECT_EQ(Rules::header(0), "Saved notes (0)");
    EXPECT_EQ(Rules::header(200), "Saved notes (200)");
    // The spaces around the title must not reach the caption or the spoken label.
    const SavedNoteSearchHit titled = hit(0, "  Hotel  ");
    EXPECT_EQ(Rules::caption(titled), "1:05 · Hotel");
    // The index cancels the 65 seconds that hit() adds: 3635 + 65 is 3700 seconds, or 1:01:40.
    // This is the case where the hour appears, and it appears both before the dot and in the
    // fallback title.
    const SavedNoteSearchHit untitled = hit(3700 - 65);
    EXPECT_EQ(Rules::caption(untitled), "1:01:40 · Moment at 1:01:40");
    EXPECT_EQ(Rules::accessibleLabel(titled),
              "Offsite planning 0, Hotel, at 1:05. …we booked the Lisbon hotel for the whole team, flights on "
              "Monday…");
    // The footer follows the truncation flag, not the number of hits: the same 200 hits give no
    // footer once the flag is cleared below.
    SavedNoteSearchResults cut{hits(200), {}, true};
    EXPECT_EQ(Rules::footer(cut), "Showing the first 200 matches. Refine your search to see more.");
    cut.isTruncated = false;
    EXPECT_FALSE(Rules::footer(cut));
    EXPECT_EQ(Rules::problemText({{}, {"A: one", "B: two"}, false}), "A: one\nB: two");
    EXPECT_FALSE(Rules::problemText({hits(1), {}, false}));
}

// Columns: the case's name, the results and the searching flag, then the
// body expected.
struct BodyCase {
    const char* name;
    SavedNoteSearchResults results;
    bool isSearching;
    Rules::Body body;
};

// Hits or problems lead to the list whatever the searching flag says. The flag matters only when
// both are empty, where it keeps "no matches" from being claimed before the search has ended.
TEST(SavedNoteSearchResultsRules, Body) {
    const std::vector<BodyCase> cases = {
        {"NothingFoundNotSearching", {}, false, Rules::Body::noMatches},
        {"NothingFoundYetSearching", {}, true, Rules::Body::nothing},
        {"ProblemsOnly", {{}, {"A: broken"}, false}, false, Rules::Body::list},
        {"HitsWhileSearching", {hits(2), {}, false}, true, Rules::Body::list},
    };
    for (const BodyCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Rules::body(row.results, row.isSearching), row.body);
    }
}

// Each test drives one panel through show(). The panel's callback appends to the opened list, so a
// test can check both which hit was opened and how many times.
class SavedNoteSearchResultsViewTest : public testing::Test {
protected:
    void show(const SavedNoteSearchResults& results, bool isSearching, Theme theme = Theme{}, int width = 460) {
        // The application palette is process-wide state, so it is set before the view is built and
        // put back in TearDown.
        QApplication::setPalette(theme.windowPalette());
        // Assigning a new view destroys the one before it, so row and label pointers taken before
        // a second show() are no longer valid.
        view = std::make_unique<SavedNoteSearchResultsView>(
            [this](const SavedNoteSearchHit& opened) { this->opened.push_back(opened); });
        view->setPalette(theme.windowPalette());
        view->setAutoFillBackground(true);
        view->setResults(results, isSearching);
        // QWidget's heightForWidth() gives -1 when the height does not depend on the width. The
        // fallback of 10 keeps the first size positive.
        view->resize(width, view->heightForWidth(width) > 0 ? view->heightForWidth(width) : 10);
        view->show();
        QApplication::processEvents();
        // The final height is read only after the event pass, because showing the view posts
        // layout work that can change its size hint.
        view->resize(width, view->sizeHint().height());
        QApplication::processEvents();
    }
    void picture(const std::string& name) {
        QApplication::processEvents();
        view->grab().save(QString::fromStdString(testArtifact(name).string()));
    }
    // Without this the dark palette of one test would carry over into the next test in the same
    // process.
    void TearDown() override { QApplication::setPalette(Theme{}.windowPalette()); }

    std::unique_ptr<SavedNoteSearchResultsView> view;
    std::vector<SavedNoteSearchHit> opened;
};

TEST_F(SavedNoteSearchResultsViewTest, NothingFoundSaysSo) {
    show({}, false);
    EXPECT_EQ(view->headerLabel()->text(), "Saved notes (0)");
    EXPECT_TRUE(view->noMatchesLabel()->isVisible());
    EXPECT_EQ(view->noMatchesLabel()->text(), "No saved notes match.");
    EXPECT_FALSE(view->list()->isVisible());
    EXPECT_FALSE(view->footerLabel()->isVisible());
    EXPECT_FALSE(view->spinnerGroup()->isVisible());
    EXPECT_EQ(view->objectName(), "saved-note-search-results");
    picture("saved-notes-none.png");
}

// With no hits, no problems and a search still running, the body is empty: the spinner is the only
// sign of activity, and neither the list nor the no-matches text may show.
TEST_F(SavedNoteSearchResultsViewTest, SearchingShowsTheSpinnerAndNoBodyText) {
    show({}, true);
    EXPECT_TRUE(view->spinnerGroup()->isVisible());
    EXPECT_FALSE(view->noMatchesLabel()->isVisible());
    EXPECT_FALSE(view->list()->isVisible());
    picture("saved-notes-searching.png");
}

TEST_F(SavedNoteSearchResultsViewTest, ProblemsAloneFillTheList) {
    // There are no hits here, only two problems, so the list must appear without any rows in it.
    show({{},
          {"Quarterly review: Saved notes could not be searched: A meeting manifest or notes file is not a regular "
           "file or is a symbolic link.",
           "Untitled meeting: Saved notes could not be searched: The meeting at this location has changed. Reload "
           "the archive."},
          false},
         false);
    EXPECT_TRUE(view->list()->isVisible());
    EXPECT_TRUE(view->rows().empty());
    EXPECT_TRUE(view->problems()->isVisible());
    // The two problems are joined by a single line break, so one break means both are there and
    // none trails.
    EXPECT_EQ(view->problems()->text().count('\n'), 1);
    EXPECT_FALSE(view->noMatchesLabel()->isVisible());
    picture("saved-notes-problems.png");
}

TEST_F(SavedNoteSearchResultsViewTest, TwoHundredHitsScrollInsideACappedListWithTheFooter) {
    // Rows, a problem, the footer and a running search all compete for space here, which is the
    // hardest case for the height cap.
    show({hits(200), {"Old meeting: Saved notes could not be searched: Permission denied"}, true}, true);
    EXPECT_EQ(view->headerLabel()->text(), "Saved notes (200)");
    EXPECT_TRUE(view->footerLabel()->isVisible());
    EXPECT_EQ(view->footerLabel()->text(), "Showing the first 200 matches. Refine your search to see more.");
    EXPECT_LE(view->list()->height(), Rules::listHeightCap);
    // The cap alone would also hold for a list that had collapsed to nothing, so the height must
    // pass half of it too.
    EXPECT_GT(view->list()->height(), Rules::listHeightCap / 2);
    // Rows are made as the list scrolls; the first batch covers the view.
    EXPECT_LT(view->rows().size(), 200u);
    EXPECT_GE(view->rows().size(), 2u);
    picture("saved-notes-truncated.png");

    QScrollBar* bar = view->list()->verticalScrollBar();
    // Reaching the bottom makes more rows, which moves the bottom further down, so the scroll is
    // repeated. The limit of 40 turns ends the loop if rows stop coming, and the count below then
    // fails instead of the test hanging.
    for (int turn = 0; turn < 40 && view->rows().size() < 200; ++turn) {
        // The maximum is read afresh on each turn, since the rows added in the last event pass
        // have raised it.
        bar->setValue(bar->maximum());
        QApplication::processEvents();
    }
    EXPECT_EQ(view->rows().size(), 200u);
    EXPECT_LE(view->list()->height(), Rules::listHeightCap);
    // Hits are numbered from 0, so M199 at the end shows that loading in batches kept the order.
    EXPECT_EQ(view->rows().back()->hit().meetingID, "M199");
    // The problems close the list, after the last row.
    EXPECT_GT(view->problems()->mapTo(view->list()->widget(), QPoint()).y(),
              view->rows().back()->mapTo(view->list()->widget(), QPoint()).y());
}

TEST_F(SavedNoteSearchResultsViewTest, FewRowsMakeAShortList) {
    show({hits(1), {}, false}, false);
    ASSERT_EQ(view->rows().size(), 1u);
    EXPECT_LT(view->list()->height(), Rules::listHeightCap);
    // A short list still has to be tall enough to show its one row whole.
    EXPECT_GE(view->list()->height(), view->rows().front()->height());
}

TEST_F(SavedNoteSearchResultsViewTest, AnUntitledNoteShowsTheTimeFallback) {
    // A title of one space is treated like an empty one: after trimming nothing is left, so the
    // time stands in for it in the caption and in the spoken label.
    show({{hit(0, " ")}, {}, false}, false);
    ASSERT_EQ(view->rows().size(), 1u);
    SavedNoteSearchResultRow* row = view->rows().front();
    EXPECT_EQ(row->captionLine()->text(), "1:05 · Moment at 1:05");
    EXPECT_EQ(row->accessibleName().toStdString(),
              "Offsite planning 0, Moment at 1:05, at 1:05. …we booked the Lisbon hotel for the whole team, flights "
              "on Monday…");
    EXPECT_EQ(row->accessibleDescription().toStdString(), Rules::rowHint);
}

TEST_F(SavedNoteSearchResultsViewTest, LongTextsStopAtTheirLineLimits) {
    // Two hundred letters without a space leave no word boundary to wrap at, so the caption
    // reaches its second line only by breaking inside the word.
    SavedNoteSearchHit long_ = hit(0, std::string(200, 'T'));
    long_.meetingTitle = "A very long meeting title that keeps going about the offsite, the budget, the hotel and "
                         "the flights, well past what two lines can hold in this narrow panel";
    long_.snippet = "…we booked the Lisbon hotel for everyone, and the flights leave early on Monday morning so bring "
                    "coffee, patience and a good book for the layover in Madrid; the return is on Friday evening "
                    "and the taxi is booked…";
    // The panel is 320 wide instead of the usual 460, so that the title and the snippet overrun
    // their limits. The second hit is an ordinary one, to compare in the picture.
    show({{long_, hit(1, "Hotel")}, {}, false}, false, Theme{}, 320);
    SavedNoteSearchResultRow* row = view->rows().front();
    EXPECT_EQ(row->titleLine()->shownLines().size(), 2);
    EXPECT_TRUE(row->titleLine()->shownLines().back().endsWith(QStringLiteral("…")));
    EXPECT_EQ(row->snippetLine()->shownLines().size(), 3);
    EXPECT_TRUE(row->snippetLine()->shownLines().back().endsWith(QStringLiteral("…")));
    EXPECT_EQ(row->captionLine()->shownLines().size(), 2);
    // Each line takes the height of what it shows.
    const QFontMetrics snippet(row->snippetLine()->font());
    // The height must fit three lines, less a pixel for rounding, and stay under four. With a line
    // spacing of 16 that allows 47 to 63 pixels.
    EXPECT_GE(row->snippetLine()->height(), 3 * snippet.lineSpacing() - 1);
    EXPECT_LT(row->snippetLine()->height(), 4 * snippet.lineSpacing());
    picture("saved-notes-long-texts.png");
}

TEST_F(SavedNoteSearchResultsViewTest, AClickAnywhereInARowOpensItsHit) {
    show({hits(3), {}, false}, false);
    ASSERT_EQ(view->rows().size(), 3u);
    SavedNoteSearchResultRow* second = view->rows()[1];
    // The trailing end of the caption line, past its short text.
    const QPoint trailing(second->width() - 3, second->height() - 3);
    // The click goes to the row widget itself, three pixels in from its right and bottom edges, so
    // the row has to handle a press where no text is drawn.
    QTest::mouseClick(second, Qt::LeftButton, {}, trailing);
    // The exact count matters: a click that reported its hit twice would fail here.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front().meetingID, "M1");
    QTest::mouseClick(view->rows()[0], Qt::LeftButton, {}, view->rows()[0]->snippetLine()->geometry().center());
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened.back().meetingID, "M0");
}

TEST_F(SavedNoteSearchResultsViewTest, NewResultsReplaceTheRowsAndTheFlagKeepsThem) {
    show({hits(3), {}, false}, true);
    SavedNoteSearchResultRow* first = view->rows().front();
    view->setResults({hits(3), {}, false}, false);
    // hits(3) builds new but equal values, so the panel has to compare contents to see that only
    // the flag changed. Keeping the same row widget means the list is not rebuilt when a search
    // ends. The pointer is compared only before the next setResults() replaces the rows.
    EXPECT_EQ(view->rows().front(), first);
    EXPECT_FALSE(view->spinnerGroup()->isVisible());
    view->setResults({{hit(7, "Hotel")}, {}, false}, false);
    QApplication::processEvents();
    ASSERT_EQ(view->rows().size(), 1u);
    EXPECT_EQ(view->rows().front()->hit().meetingID, "M7");
    EXPECT_EQ(view->headerLabel()->text(), "Saved notes (1)");
    // Rows made while the panel is on screen are measured at once.
    EXPECT_GE(view->list()->height(), view->rows().front()->heightForWidth(view->list()->viewport()->width()));
    // This floor gives the check above some weight: if the row reported a tiny or negative height
    // for its width, that comparison would pass even for a collapsed list.
    EXPECT_GT(view->list()->height(), 30);
}

// Only pictures come out of this test. Each show() sets the palette again and builds a new view,
// so the last call, which passes no theme, gives the light one.
TEST_F(SavedNoteSearchResultsViewTest, DarkAppearance) {
    const Theme dark{Theme::Selection::ocean, Theme::Scheme::dark, false};
    show({hits(6), {"Old meeting: Saved notes could not be searched: Permission denied"}, false}, true, dark);
    picture("saved-notes-list-dark.png");
    show({}, false, dark);
    picture("saved-notes-none-dark.png");
    show({hits(6), {}, false}, false);
    picture("saved-notes-list-light.png");
}

} // namespace
} // namespace mirvak
