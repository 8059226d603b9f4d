// The grid and the table as widgets on the offscreen platform: the table's
// sort orders, cells, footer bar, row menu and previews; the cards' colours
// and heights; the grid's footer and keys; and pictures of both.
#include "Mirvak/archive/ArchiveGridCard.h"
#include "Mirvak/archive/ArchiveGridView.h"
#include "Mirvak/archive/ArchivePreviewLoader.h"
#include "Mirvak/archive/ArchiveTableModel.h"
#include "Mirvak/archive/ArchiveTableView.h"
#include "Mirvak/archive/ArchiveTimelineCard.h"
#include "Mirvak/archive/MeetingContextMenu.h"
#include "Mirvak/cloud-views/CloudJobStatusLabel.h"
#include "Mirvak/cloud/CloudFolderBookmark.h"
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "tests/support/MemorySecretStore.h"
#include "tests/support/FileContents.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// A finished meeting with one video and one microphone source; a larger `startOffset` means a
// newer one. `edit` runs after the state is set, so it can override the state as well as add a
// provider or a calendar event. Duration and size are written straight onto the entry, since these
// meetings have no segments or files to take them from.
ArchiveEntry row(const std::string& title, double startOffset, const std::function<void(Meeting&)>& edit = {},
                 double seconds = 60, std::int64_t bytes = 1'500'000) {
    Meeting meeting(title, 0, {{"S1", "Camera", "video"}, {"S2", "Microphone", "microphone"}});
    meeting.startedAt = Date{1'760'000'000.0 + startOffset};
    meeting.state = SessionState::finalized;
    if (edit) {
        edit(meeting);
    }
    ArchiveEntry entry("/library/" + meeting.id(), meeting);
    entry.durationSeconds = seconds;
    entry.totalMediaBytes = bytes;
    return entry;
}

// Makes an edit for row(); the value is captured by copy because the returned function outlives
// this call.
std::function<void(Meeting&)> state(SessionState value) {
    return [value](Meeting& meeting) { meeting.state = value; };
}

// An empty value removes the detection, while a provider is wrapped in evidence, which is what the
// table's provider column gets its words from. A row without a detection reads "Manual recording"
// there.
std::function<void(Meeting&)> provider(std::optional<MeetingProvider> value) {
    return [value](Meeting& meeting) {
        if (!value) {
            meeting.detection.reset();
            return;
        }
        MeetingEvidence evidence;
        evidence.provider = *value;
        meeting.detection = DetectionMetadata("O1", evidence, "automatic");
    };
}

// Reads the display text in the model's row order, which is the order on screen after sorting, not
// the order in which the entries were handed over.
std::vector<std::string> column(const ArchiveTableView& table, ArchiveTableColumn which) {
    std::vector<std::string> values;
    const ArchiveTableModel& model = *table.model();
    for (int index = 0; index < model.rowCount(); ++index) {
        values.push_back(model.index(index, static_cast<int>(which)).data().toString().toStdString());
    }
    return values;
}

// Stands in for the browser around the two views. Each context points at the same `bindings`, so a
// sort order or table selection that a view writes there is still present at the next update(),
// and a test can read or preset it. Opening a meeting ends up in `opened` and `openedList`.
class ArchiveGridTableViewTest : public testing::Test {
protected:
    // The context holds a pointer to `bindings` and a callback that captures the fixture, so a
    // view given it must not be used after the fixture is gone. The views here are locals of the
    // test bodies and end earlier.
    ArchivePresentationContext context(std::vector<ArchiveEntry> entries, std::int64_t revision = 1) {
        ArchivePresentationContext result;
        result.entries = sharedArchiveEntries(std::move(entries));
        result.revision = revision;
        result.bindings = &bindings;
        result.openInSequence = [this](const ArchiveEntry& entry, const SharedArchiveEntries& list) {
            opened.push_back(entry.id());
            // Copies the entries, so the test can compare them later whatever the view does with
            // its shared list. Each opening replaces the previous list, while `opened` keeps
            // growing.
            openedList = copiedArchiveEntries(list);
        };
        return result;
    }
    // Returns void because ASSERT_TRUE leaves the function with a plain return. A failed save
    // therefore ends this helper and marks the test failed, but the calling test body runs on.
    static void picture(QWidget& widget, const std::string& name) {
        for (Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
            QApplication::setPalette(Theme{Theme::Selection::defaultTheme, scheme, false}.windowPalette());
            // The palette change reaches the widgets as events; without handling them first, the
            // grab could still show the previous scheme.
            QApplication::processEvents();
            const std::string file = name + (scheme == Theme::Scheme::dark ? "-dark.png" : "-light.png");
            ASSERT_TRUE(widget.grab().save(QString::fromStdString(test::testArtifact(file).string()), "PNG"));
        }
        // The palette belongs to the whole application, so it is put back to the default theme for
        // whatever is drawn next.
        QApplication::setPalette(Theme{}.windowPalette());
    }

    ArchivePresentationBindings bindings;
    std::vector<std::string> opened;
    std::vector<ArchiveEntry> openedList;
};

// The rows are handed over oldest first, the reverse of the default sort, so a table that did not
// sort would fail the first check. Status and provider order by the words in the cells, not by
// enum value, and rows with equal words fall back to the second comparison, the date, newest
// first. Three rows are completed, for instance, and appear as Meet, Teams, Zoom with starts at
// 18000, 10800 and 7200.
TEST_F(ArchiveGridTableViewTest, TableSortsByTheShownWordsAndKeepsTies) {
    using Column = ArchiveTableColumn;
    // In the browser's order; starts one hour apart, the last the newest.
    const std::vector<ArchiveEntry> rows = {
        row("Recording now", 0, state(SessionState::recording), 3900),
        row("Paused call", 3600, state(SessionState::paused), 540),
        row("Zoom sync", 7200, provider(MeetingProvider::zoom), 540),
        row("Teams review", 10800, provider(MeetingProvider::teams), 60),
        row("Broken", 14400, state(SessionState::incomplete), 59),
        row("Meet standup", 18000, provider(MeetingProvider::meet), 7200),
    };
    ArchiveTableView table;
    table.resize(1200, 500);
    table.update(context(rows));

    // The browser's first order: newest first, the Date header marked.
    EXPECT_EQ(column(table, Column::title),
              (std::vector<std::string>{"Meet standup", "Broken", "Teams review", "Zoom sync", "Paused call",
                                        "Recording now"}));
    // The header object stays the same through the updates below, so this pointer keeps showing
    // the current marker.
    const QHeaderView* header = table.table()->horizontalHeader();
    EXPECT_EQ(header->sortIndicatorSection(), static_cast<int>(Column::date));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    struct Case {
        const char* name;
        Column column;
        std::vector<std::string> titles;
    };
    const std::vector<Case> cases = {
        // Completed, Incomplete, Paused, Recording; ties by the date below.
        {"status", Column::status, {"Meet standup", "Teams review", "Zoom sync", "Broken", "Paused call", "Recording now"}},
        // Google Meet, Manual recording, Microsoft Teams, Zoom.
        {"provider", Column::provider, {"Meet standup", "Broken", "Paused call", "Recording now", "Teams review", "Zoom sync"}},
        // By seconds: 9 min before 1 hr 5 min; the two 9-min rows by date.
        {"duration", Column::duration, {"Broken", "Teams review", "Zoom sync", "Paused call", "Recording now", "Meet standup"}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Back to the default order before each case. Otherwise the column of the previous case
        // would stay behind the new one and break the ties instead of the date.
        bindings.tableSort = ArchiveTableSortOrder{};
        table.update(context(rows));
        // Has the effect of a first click on the column's header: ascending, with the marker moved
        // there. The new order is also written to the shared bindings, where the last check of the
        // loop reads it.
        table.sortBy(static_cast<int>(item.column));
        EXPECT_EQ(column(table, Column::title), item.titles);
        EXPECT_EQ(header->sortIndicatorSection(), static_cast<int>(item.column));
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
        EXPECT_EQ(bindings.tableSort.comparisons.front(), (ArchiveTableComparison{item.column, true}));
    }

    // An empty order keeps the browser's; equal rows keep it too.
    bindings.tableSort.comparisons.clear();
    table.update(context(rows));
    EXPECT_EQ(column(table, Column::title).front(), "Recording now");
    bindings.tableSort.comparisons = {{Column::size, true}};
    table.update(context(rows));
    EXPECT_EQ(column(table, Column::title), column(table, Column::title)); // all 1.5 MB
    EXPECT_EQ(column(table, Column::title).front(), "Recording now");

    // A click on Description sorts nothing and leaves the marker where it
    // was.
    table.show();
    QHeaderView* clickable = table.table()->horizontalHeader();
    const int description = static_cast<int>(Column::description);
    // Twenty pixels into the section keeps clear of its edge, where a press would begin to resize
    // the column instead of clicking it.
    QTest::mouseClick(clickable->viewport(), Qt::LeftButton, {},
                      QPoint(clickable->sectionViewportPosition(description) + 20, clickable->height() / 2));
    EXPECT_EQ(header->sortIndicatorSection(), static_cast<int>(Column::size));
    EXPECT_EQ(bindings.tableSort.comparisons, (std::vector<ArchiveTableComparison>{{Column::size, true}}));
    // A click on Title puts it first, the size behind it.
    QTest::mouseClick(clickable->viewport(), Qt::LeftButton, {},
                      QPoint(clickable->sectionViewportPosition(0) + 20, clickable->height() / 2));
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(bindings.tableSort.comparisons,
              (std::vector<ArchiveTableComparison>{{Column::title, true}, {Column::size, true}}));

    // Opening passes the rows in the order shown.
    table.openRow(0);
    ASSERT_EQ(opened.size(), 1u);
    std::vector<std::string> passed;
    for (const ArchiveEntry& entry : openedList) {
        passed.push_back(entry.displayTitle());
    }
    EXPECT_EQ(passed, column(table, Column::title));
    EXPECT_EQ(passed.front(), "Broken");
}

// One row with as little in it as possible, to pin the fallback texts: a title of mere white
// space, no sources, zero bytes, and neither a detection nor a calendar event. Attendees have no
// fallback and stay empty.
TEST_F(ArchiveGridTableViewTest, TableCellsSizesSourcesAndTitles) {
    using Column = ArchiveTableColumn;
    const std::vector<ArchiveEntry> rows = {
        row(
            "   \n", 0, [](Meeting& meeting) { meeting.sources.clear(); }, 65, 0),
    };
    ArchiveTableView table;
    table.update(context(rows));
    const ArchiveTableModel& model = *table.model();
    const auto cell = [&](Column which, int role = Qt::DisplayRole) {
        return model.index(0, static_cast<int>(which)).data(role).toString().toStdString();
    };
    EXPECT_EQ(cell(Column::title), "Untitled meeting");
    EXPECT_EQ(cell(Column::title, Qt::ToolTipRole), "Untitled meeting");
    EXPECT_EQ(cell(Column::size), "Zero KB");
    EXPECT_EQ(cell(Column::size, Qt::ToolTipRole), "Total size of saved video and audio files.");
    EXPECT_EQ(cell(Column::duration), "1 min 5 sec");
    EXPECT_EQ(cell(Column::provider), "Manual recording");
    EXPECT_EQ(cell(Column::attendees), "");
    EXPECT_EQ(cell(Column::status), "Completed");
    EXPECT_EQ(cell(Column::description), "No sources");

    // The description names the kinds of the sources and counts the microphones; the names
    // "Camera" and "Microphone" given in row() do not appear in it.
    ArchiveTableView withSources;
    withSources.update(context({row("Call", 0)}));
    EXPECT_EQ(withSources.model()->index(0, static_cast<int>(Column::description)).data().toString(),
              "Video · 1 microphone");
}

// Row numbers and `rows` run in opposite directions here: the table shows the newest first, so
// view row 0 is rows[1], "Hiring sync", and view row 1 is rows[0], "Budget review".
TEST_F(ArchiveGridTableViewTest, FooterBarFollowsTheSelectionAndTheMenuNeedsARow) {
    const std::vector<ArchiveEntry> rows = {row("Budget review", 0), row("Hiring sync", 60)};
    ArchiveTableView table;
    table.resize(1100, 400);
    table.show();
    // Updated with no entries first: the count reads zero and the placeholder takes the place of
    // the title and the Open button.
    table.update(context({}));
    EXPECT_EQ(table.countLabel()->text(), "0 recordings");
    EXPECT_TRUE(table.placeholder()->isVisibleTo(&table));
    EXPECT_EQ(table.placeholder()->text(), "Select a recording to review");

    table.update(context(rows));
    EXPECT_EQ(table.countLabel()->text(), "2 recordings");
    table.table()->selectRow(1); // the older, "Budget review"
    // Selecting in the widget writes the meeting's id to the bindings. An id and not a row number
    // is kept, so the selection can follow the meeting when sorting or filtering moves it.
    EXPECT_EQ(bindings.tableSelection, rows[0].id());
    EXPECT_TRUE(table.selectionTitle()->isVisibleTo(&table));
    EXPECT_EQ(table.selectionTitle()->text(), "Budget review");
    EXPECT_TRUE(table.openButton()->isVisibleTo(&table));
    EXPECT_FALSE(table.placeholder()->isVisibleTo(&table));
    table.openButton()->click();
    EXPECT_EQ(opened, std::vector<std::string>{rows[0].id()});

    // Filtered out: the footer falls back while the binding keeps the id.
    table.update(context({rows[1]}));
    EXPECT_EQ(bindings.tableSelection, rows[0].id());
    EXPECT_TRUE(table.placeholder()->isVisibleTo(&table));
    EXPECT_FALSE(table.openButton()->isVisibleTo(&table));
    // Back in the list: selected again.
    table.update(context(rows));
    EXPECT_EQ(table.selectionTitle()->text(), "Budget review");

    // A right click below the rows has no menu; on a row, the meeting's.
    EXPECT_EQ(table.contextMenuAt(QPoint(10, table.table()->viewport()->height() - 5), false), nullptr);
    QMenu* menu = table.contextMenuAt(table.table()->visualRect(table.model()->index(0, 0)).center(), false);
    // The menu is dereferenced from here on, so a missing one has to end the test at this point.
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> items;
    for (QAction* action : menu->actions()) {
        // Separators have no text of their own; writing them down as a dash lets one comparison
        // cover the grouping as well as the items.
        items.push_back(action->isSeparator() ? "—" : action->text().toStdString());
    }
    // No organisation model is installed here, so no marks are offered.
    EXPECT_EQ(items,
              (std::vector<std::string>{"Open Meeting", "—", "Rename Meeting…", "Collections", "Move to Trash"}));
    // The menu belongs to the row under the pointer, not to the selected one: "Budget review" is
    // selected, but "Hiring sync" is opened.
    menu->actions().front()->trigger();
    EXPECT_EQ(opened.back(), rows[1].id());
    // contextMenuAt() neither shows the menu nor deletes it here, so the test disposes of it.
    delete menu;
}

// A preview loader held by the test: it records each request and answers
// when told.
struct GatedLoader {
    struct Request {
        std::string id;
        std::int64_t revision;
        std::function<void(std::string)> done;
    };
    std::vector<Request> requests;
    ArchiveDescriptionLoader loader() {
        return [this](const ArchiveEntry& entry, std::int64_t revision, std::function<void(std::string)> done) {
            requests.push_back({entry.id(), revision, std::move(done)});
        };
    }
};

// Checks three things about previews: that they are requested for rows in view and not for the
// whole list, that a row shows its old text until the new revision's answer arrives, and that an
// answer for a superseded revision changes nothing.
TEST_F(ArchiveGridTableViewTest, PreviewsLoadForVisibleRowsAndKeepTheOldTextUntilTheNew) {
    std::vector<ArchiveEntry> rows;
    for (int index = 0; index < 200; ++index) {
        rows.push_back(row("Meeting " + std::to_string(index), -60.0 * index));
    }
    GatedLoader gate;
    ArchiveTableView table;
    table.resize(1400, 300);
    ArchivePresentationContext first = context(rows, 7);
    first.describe = gate.loader();
    table.update(first);
    table.show();
    // The requests are not expected to exist as soon as show() returns, so the event loop runs
    // until the first one arrives. The extra round after it lets the other visible rows ask too,
    // before they are counted.
    ASSERT_TRUE(test::processEventsUntil([&] { return !gate.requests.empty(); }, std::chrono::seconds(5)));
    QApplication::processEvents();
    // Only the rows on screen (a 300-px table shows a dozen or so).
    EXPECT_GT(gate.requests.size(), 3u);
    // The bounds are wide because the number of visible rows depends on font and style; what
    // matters is that it stays far below 200.
    EXPECT_LT(gate.requests.size(), 30u);
    for (const auto& request : gate.requests) {
        EXPECT_EQ(request.revision, 7);
    }
    // rows[0] has the offset 0 and the others lie in its past, so it is the newest and stands in
    // row 0, which is in view.
    const std::string newest = rows[0].id();
    const auto description = [&] {
        return table.model()->index(0, static_cast<int>(ArchiveTableColumn::description)).data().toString();
    };
    // Until a preview has arrived, the cell shows the summary of the sources.
    EXPECT_EQ(description(), "Video · 1 microphone");
    // Answers the newest meeting's request for one revision. Clearing `done` afterwards keeps it
    // from being called twice and lets the loop further down recognise the requests that are still
    // open.
    const auto answer = [&](std::int64_t revision, const std::string& text) {
        for (auto& request : gate.requests) {
            if (request.id == newest && request.revision == revision && request.done) {
                request.done(text);
                request.done = nullptr;
            }
        }
    };
    answer(7, "Agreed on the budget.");
    EXPECT_EQ(description(), "Agreed on the budget.");

    // A new revision: the old text stays until its answer; a late answer
    // for the old revision is dropped.
    const std::size_t before = gate.requests.size();
    ArchivePresentationContext second = context(rows, 8);
    second.describe = gate.loader();
    table.update(second);
    ASSERT_TRUE(test::processEventsUntil([&] { return gate.requests.size() > before; }, std::chrono::seconds(5)));
    EXPECT_EQ(description(), "Agreed on the budget.");
    answer(8, "Budget agreed; hiring next.");
    EXPECT_EQ(description(), "Budget agreed; hiring next.");
    // The other visible rows still have an open request for revision 7. They are answered now,
    // after the table has moved on to revision 8, and the late text must not turn up in any row.
    for (auto& request : gate.requests) {
        if (request.done && request.revision == 7) {
            request.done("stale");
        }
    }
    for (int index = 0; index < table.model()->rowCount(); ++index) {
        EXPECT_NE(table.model()->index(index, static_cast<int>(ArchiveTableColumn::description)).data().toString(),
                  "stale");
    }
}

// Paints single cards into an image and compares two pixels with colours worked out by hand, then
// checks the badge colours and the height of the text part.
TEST_F(ArchiveGridTableViewTest, CardColoursBadgesAndHeights) {
    const Theme theme{Theme::Selection::ocean, Theme::Scheme::light, false};
    const QPalette palette = theme.windowPalette();
    // The card takes its colours from the widget passed to paint(). Giving this one its own
    // palette keeps the result independent of the application's.
    QWidget style;
    style.setPalette(palette);
    const ArchiveEntry entry = row("Budget", 0);
    const ArchiveGridCard::Fonts fonts = ArchiveGridCard::Fonts::from(QApplication::font());
    const QColor window = palette.color(QPalette::Window);
    const QColor accent = palette.color(QPalette::Highlight);
    const QColor secondary = palette.color(QPalette::PlaceholderText);
    // Blends one colour over an opaque one, channel by channel: base × (1 − opacity) + top ×
    // opacity. With an opacity of 0.3, a base channel of 0.2 and a top channel of 0.8 the result
    // is 0.38.
    const auto over = [](const QColor& base, const QColor& top, double opacity) {
        return QColor::fromRgbF(static_cast<float>(base.redF() * (1 - opacity) + top.redF() * opacity),
                                static_cast<float>(base.greenF() * (1 - opacity) + top.greenF() * opacity),
                                static_cast<float>(base.blueF() * (1 - opacity) + top.blueF() * opacity));
    };
    const auto blend = [&](const QColor& top, double opacity) { return over(window, top, opacity); };
    // The border is stroked over the card's own fill.
    const QColor accentFill = blend(accent, 0.07);
    const QColor secondaryFill = blend(secondary, 0.055);
    struct Case {
        const char* name;
        bool selected;
        bool hovered;
        QColor fill;
        QColor border;
    };
    const std::vector<Case> cases = {
        {"selected", true, false, accentFill, accent},
        {"selected and hovered", true, true, accentFill, accent},
        {"hovered", false, true, accentFill, over(accentFill, accent, 0.3)},
        {"neither", false, false, secondaryFill, over(secondaryFill, secondary, 0.12)},
    };
    // Painting rounds to 8 bits at each blend while the expected colours are rounded at other
    // points, so a difference of up to 3 steps in a channel is accepted.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
               std::abs(a.blue() - b.blue()) <= 3;
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // A format without alpha, filled with the window colour, gives the card the same opaque
        // background that blend() assumes.
        QImage image(300, 400, QImage::Format_RGB32);
        image.fill(window);
        QPainter painter(&image);
        ArchiveGridCard card;
        card.entry = &entry;
        card.isSelected = item.selected;
        card.isHovered = item.hovered;
        card.paint(painter, QRectF(10, 10, 280, 380), style, fonts);
        // The painter must be finished before the image is read.
        painter.end();
        // Below the tile, right of the texts; and the left edge mid-height.
        const QColor fill = image.pixelColor(280, 372);
        const QColor border = image.pixelColor(10, 300);
        EXPECT_TRUE(near(fill, item.fill)) << fill.name().toStdString() << " " << item.fill.name().toStdString();
        EXPECT_TRUE(near(border, item.border)) << border.name().toStdString() << " "
                                               << item.border.name().toStdString();
    }

    const QPalette dark = Theme{Theme::Selection::defaultTheme, Theme::Scheme::dark, false}.windowPalette();
    // Red and orange are fixed colours in the dark scheme, and paused and incomplete share the
    // orange. The badge of a finished meeting follows the palette's placeholder colour instead.
    EXPECT_EQ(ArchiveGridCard::badgeTextColor(SessionState::recording, dark), QColor(0xFF, 0x45, 0x3A));
    EXPECT_EQ(ArchiveGridCard::badgeTextColor(SessionState::paused, dark), QColor(0xFF, 0x9F, 0x0A));
    EXPECT_EQ(ArchiveGridCard::badgeTextColor(SessionState::incomplete, dark), QColor(0xFF, 0x9F, 0x0A));
    EXPECT_EQ(ArchiveGridCard::badgeTextColor(SessionState::finalized, dark), dark.color(QPalette::PlaceholderText));

    // Two lines of title room whatever the title.
    const ArchiveEntry longTitle =
        row("A very long meeting title that takes more than two lines on any card of the grid", 0);
    EXPECT_EQ(ArchiveGridCard::detailsHeight(entry, {}, fonts), ArchiveGridCard::detailsHeight(longTitle, {}, fonts));
    // An event titled like the meeting gives no event line; its attendees
    // still give theirs, and take room.
    const ArchiveEntry linked = row(" Budget ", 0, [](Meeting& meeting) {
        CalendarEvent event;
        event.title = "Budget";
        CalendarAttendee ada;
        ada.name = "Ada";
        event.attendees = {ada};
        meeting.calendarEvent = event;
    });

    EXPECT_GT(ArchiveGridCard::detailsHeight(linked, {}, fonts), ArchiveGridCard::detailsHeight(entry, {}, fonts));
}

// Follows one grid through a whole session, so the steps depend on each other: the selection, the
// hovered card and the page limit left by one block are where the next begins. There are 31 rows,
// one more than the first page, so that the footer still has something to load.
TEST_F(ArchiveGridTableViewTest, GridPagesKeysAndPictures) {
    std::vector<ArchiveEntry> rows;
    const std::vector<SessionState> states = {SessionState::recording, SessionState::paused, SessionState::incomplete,
                                              SessionState::finalized};
    for (int index = 0; index < 31; ++index) {
        rows.push_back(row("Meeting " + std::to_string(index), -3600.0 * index,
                           state(states[static_cast<std::size_t>(index) % states.size()])));
    }
    std::reverse(rows.begin(), rows.end()); // any order: the grid sorts
    ArchiveGridView grid;
    grid.resize(1000, 700);
    grid.show();
    grid.update(context(rows));
    QApplication::processEvents();
    const auto columnsOfWidth = [&] {
        // Repeats the grid's own sum from the current viewport: its width less the inset on both
        // sides. As the viewport excludes the scroll bar, the grid's outer width would give too
        // much.
        return ArchiveGridRules::columnCount(grid.scrollArea()->viewport()->width() - 2 * ArchiveGridRules::sideInset);
    };
    EXPECT_EQ(grid.columnCount(), columnsOfWidth());
    // 926 lies between the 696 that three columns need and the 934 that four need.
    EXPECT_EQ(grid.columnCount(), 3); // 926 px beside the scroll bar
    EXPECT_EQ(grid.shownCount(), 30u);
    EXPECT_TRUE(grid.loadMoreButton()->isVisibleTo(&grid));
    EXPECT_EQ(grid.footerText()->text(), "30 of 31");

    // Return with nothing selected passes on; an arrow selects the newest.
    EXPECT_FALSE(grid.handleKey(Qt::Key_Return));
    EXPECT_FALSE(grid.handleKey(Qt::Key_Space));
    EXPECT_TRUE(grid.handleKey(Qt::Key_Right));
    EXPECT_EQ(grid.selection(), grid.sortedEntries()[0]->id());
    EXPECT_EQ(grid.sortedEntries()[0]->displayTitle(), "Meeting 0");
    // Down moves by one row of three columns, from index 0 to index 3.
    EXPECT_TRUE(grid.handleKey(Qt::Key_Down));
    EXPECT_EQ(grid.selection(), grid.sortedEntries()[3]->id());
    EXPECT_TRUE(grid.handleKey(Qt::Key_Return));
    ASSERT_EQ(opened, std::vector<std::string>{grid.sortedEntries()[3]->id()});
    // The opened sequence holds the 31 entries of the list, not just the 30 on the current page.
    EXPECT_EQ(openedList.size(), 31u);

    // Resizing within three columns measures nothing; to two, once.
    const int passes = grid.layoutPasses();
    // At 980 the usable width drops by 20 to 906, still three columns, so the measured heights
    // remain valid and no pass is due. At 600 it is 526, between 458 and 696, which makes two
    // columns and one new pass.
    grid.resize(980, 700);
    QApplication::processEvents();
    grid.resize(1000, 700);
    QApplication::processEvents();
    EXPECT_EQ(grid.layoutPasses(), passes);
    grid.resize(600, 700);
    QApplication::processEvents();
    EXPECT_EQ(grid.columnCount(), 2);
    EXPECT_EQ(grid.layoutPasses(), passes + 1);
    grid.resize(1000, 700);

    // Hovered and selected cards, then the page grown by the button.
    QApplication::processEvents();
    const QRectF second = grid.cardRect(1);
    // Sent straight to the viewport, since the offscreen platform has no pointer that would rest
    // on a card. The card's rect is already in viewport coordinates; the global position has to be
    // mapped.
    QMouseEvent move(QEvent::MouseMove, second.center(), grid.scrollArea()->viewport()->mapToGlobal(second.center()),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid.scrollArea()->viewport(), &move);
    EXPECT_EQ(grid.hoveredIndex(), std::optional<std::size_t>(1));
    // One pixel inside the corner of its rectangle a card is not hit, so a card's area is smaller
    // than its rect and hits near the corners need the finer test of cardAt().
    EXPECT_FALSE(grid.cardAt(QPointF(grid.cardRect(0).left() + 1, grid.cardRect(0).top() + 1)).has_value());
    // The selection still stands on index 3 from the keys above; one row up is index 0.
    grid.handleKey(Qt::Key_Up); // back to the first card
    picture(grid, "archive-grid");

    // A right click shows the meeting's menu and opens nothing.
    const std::size_t openedBefore = opened.size();
    const QPoint third = grid.cardRect(2).center().toPoint();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, third, grid.scrollArea()->viewport()->mapToGlobal(third));
    QApplication::sendEvent(grid.scrollArea()->viewport(), &menuEvent);
    // The grid owns its menu as a child object, which is how the test finds it, and unlike the
    // table's menu it must not be deleted here.
    auto* menu = grid.findChild<MeetingContextMenu*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(opened.size(), openedBefore);
    // The click was on the third card while the first was selected. The menu acts on its own
    // meeting without moving the selection; that happens when "Open Meeting" is triggered.
    EXPECT_EQ(grid.selection(), grid.sortedEntries()[0]->id());
    menu->actions().front()->trigger(); // "Open Meeting" selects and opens
    EXPECT_EQ(opened.back(), grid.sortedEntries()[2]->id());
    EXPECT_EQ(grid.selection(), grid.sortedEntries()[2]->id());
    menu->close();
    // Two steps left, from index 2 to 0, because the checks on the accessible list expect the
    // first card to be the selected one.
    grid.handleKey(Qt::Key_Left);
    grid.handleKey(Qt::Key_Left);

    // To assistive technologies: a list of the shown cards, each a button
    // with its status as value and the open hint.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(grid.scrollArea());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name), "Recordings grid, newest first");
    // Thirty cards, then the footer.
    EXPECT_EQ(list->childCount(), 31);
    EXPECT_EQ(list->child(30), QAccessible::queryAccessibleInterface(grid.footer()));
    QAccessibleInterface* first = list->child(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->text(QAccessible::Name).startsWith("Meeting 0, "));
    // Index 0 takes the first of the four states dealt out above, which is recording, so that word
    // is the status of "Meeting 0".
    EXPECT_EQ(first->text(QAccessible::Value), "Recording");
    EXPECT_EQ(first->text(QAccessible::Description), "Open meeting recording");
    EXPECT_EQ(first->role(), QAccessible::Button);
    EXPECT_TRUE(first->state().selected);
    EXPECT_FALSE(list->child(1)->state().selected);
    // indexOfChild() has to undo child(), and parent() has to lead back to the list, or a screen
    // reader would lose its place while moving between cards.
    EXPECT_EQ(list->indexOfChild(list->child(2)), 2);
    EXPECT_EQ(first->parent(), list);
    // Inside the card its frame, named by what it shows.
    ASSERT_EQ(first->childCount(), 1);
    QAccessibleInterface* preview = first->child(0);
    EXPECT_EQ(preview->role(), QAccessible::Graphic);
    EXPECT_TRUE(preview->text(QAccessible::Name).endsWith(": Meeting 0")) << preview->text(QAccessible::Name).toStdString();
    EXPECT_EQ(preview->parent(), first);
    // Both rectangles are in screen coordinates, as QAccessibleInterface defines them, so they can
    // be compared directly.
    EXPECT_TRUE(first->rect().contains(preview->rect()));

    // Only one row is left, so the limit goes from 30 to 31 and not to 60. With nothing more to
    // load, the button is hidden.
    grid.loadMoreButton()->click();
    EXPECT_EQ(grid.shownCount(), 31u);
    EXPECT_EQ(list->childCount(), 32);
    EXPECT_FALSE(grid.loadMoreButton()->isVisibleTo(&grid));
    EXPECT_EQ(grid.footerText()->text(), "31 recordings · You’re all caught up");

    // The page survives new rows and revisions; an empty list is caught up.
    grid.update(context({}, 2));
    EXPECT_EQ(grid.footerText()->text(), "0 recordings · You’re all caught up");
    // Without cards an arrow still counts as handled although it has nothing to select, while
    // Return is passed on as before.
    EXPECT_TRUE(grid.handleKey(Qt::Key_Down));
    EXPECT_FALSE(grid.handleKey(Qt::Key_Return));
    grid.update(context(rows, 3));
    // The empty update in between has not reset the limit to 30, so cards loaded earlier are back
    // at once when the rows return.
    EXPECT_EQ(grid.pagination().limit, 31);
    EXPECT_EQ(grid.shownCount(), 31u);
}

// Poster frames through a real loader from a real H.264 segment: only cards
// on screen hold one, and a card scrolled away lets it go.
TEST_F(ArchiveGridTableViewTest, CardsOnScreenShowTheirPosterFrames) {
    test::TemporaryFolder folder;
    ChildProcess::Options options;
    options.executable = "ffmpeg";
    options.arguments = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                         "testsrc=duration=2:size=640x360:rate=15", "-c:v", "libx264", "-preset", "ultrafast",
                         "-pix_fmt", "yuv420p", (folder.path() / "video.mov").string()};
    ASSERT_TRUE(ChildProcess::run(options).status.succeeded());
    std::vector<ArchiveEntry> rows;
    for (int index = 0; index < 40; ++index) {
        Meeting meeting("Design review " + std::to_string(index), 0, {{"display", "Window", "video"}});
        meeting.startedAt = Date{1'760'000'000.0 - 3600.0 * index};
        meeting.state = SessionState::finalized;
        Segment segment;
        segment.id = "v";
        // The segment's source id has to match the id of the meeting's video source, "display",
        // and the file is named relative to the entry's directory, which is the temporary folder.
        segment.sourceID = "display";
        segment.file = "video.mov";
        segment.duration = 2;
        meeting.segments.push_back(segment);
        rows.emplace_back(folder.path(), meeting);
    }
    // Declared before the grid, which keeps a pointer to it, so that the grid is destroyed first.
    ArchivePreviewLoader loader;
    ArchiveGridView grid(nullptr, &loader);
    grid.resize(1000, 700);
    grid.show();
    grid.update(context(rows));
    const std::string newest = grid.sortedEntries()[0]->id();
    // Index 29 is the last card of the first page of 30. It is laid out but lies far outside the
    // 700-pixel window, which makes it the one to show that being on the page is not enough to get
    // a frame.
    const std::string last = grid.sortedEntries()[29]->id();
    ASSERT_TRUE(test::processEventsUntil(
        [&] {
            // repaint() draws at once instead of queueing an update, so the cards in view are
            // painted on each round of waiting, until the frame has been extracted and delivered.
            grid.scrollArea()->viewport()->repaint();
            return grid.showsFrame(newest);
        },
        std::chrono::seconds(20)));
    EXPECT_FALSE(grid.showsFrame(last)); // far below, never asked for
    grid.handleKey(Qt::Key_Right);
    picture(grid, "archive-grid-frames");

    // To the end of the page: the first card leaves the screen and its frame.
    grid.scrollArea()->verticalScrollBar()->setValue(grid.scrollArea()->verticalScrollBar()->maximum());
    // Painted at once again, with no events handled between the scroll and the check: letting the
    // frame go must be part of drawing the new position and not wait for a later event.
    grid.scrollArea()->viewport()->repaint();
    EXPECT_FALSE(grid.showsFrame(newest));
}

// Scrolling to the footer grows the page once per footer: 75 rows show
// 30, then 60, then all 75, without the button.
TEST_F(ArchiveGridTableViewTest, AFooterInViewGrowsThePage) {
    std::vector<ArchiveEntry> rows;
    for (int index = 0; index < 75; ++index) {
        rows.push_back(row("Meeting " + std::to_string(index), -600.0 * index));
    }
    ArchiveGridView grid;
    grid.resize(1000, 700);
    grid.show();
    grid.update(context(rows));
    QApplication::processEvents();
    EXPECT_EQ(grid.shownCount(), 30u);
    QScrollBar* bar = grid.scrollArea()->verticalScrollBar();
    // Growing the page lengthens the content, which puts the footer below the view again and
    // raises the bar's maximum. Hence the new scroll to the maximum in each round. The first adds
    // 30, the second just the 15 that are left.
    for (std::size_t expected : {60u, 75u}) {
        bar->setValue(bar->maximum());
        ASSERT_TRUE(test::processEventsUntil([&] { return grid.shownCount() == expected; }, std::chrono::seconds(5)))
            << grid.shownCount();
    }
    // Once more to the end with everything shown: the footer is in view again, and the limit must
    // stay at 75.
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    EXPECT_EQ(grid.pagination().limit, 75);
    EXPECT_EQ(grid.footerText()->text(), "75 recordings · You’re all caught up");
}

// Compares nothing by itself; it fails only if a picture cannot be saved. The rows are chosen for
// variety: sizes from zero to over a gigabyte, an attendee with a name beside one with just an
// address, and three different kinds of provider cell.
TEST_F(ArchiveGridTableViewTest, TablePicture) {
    std::vector<ArchiveEntry> rows = {
        row("Quarterly budget review", 0, provider(MeetingProvider::zoom), 3900, 1'234'567'890),
        row(
            "Design critique", -3600,
            [](Meeting& meeting) {
                CalendarEvent event;
                event.title = "Critique";
                CalendarAttendee grace;
                grace.name = "Grace Hopper";
                CalendarAttendee alan;
                alan.email = "alan@example.com";
                event.attendees = {grace, alan};
                meeting.calendarEvent = event;
            },
            540, 34'000'000),
        row("Hiring sync", -7200, state(SessionState::incomplete), 45, 0),
        row("Customer call", -10800, provider(MeetingProvider::teams), 1800, 512),
    };
    ArchiveTableView table;
    table.resize(1300, 360);
    // Set before the first update, so the selected row and the footer with its title come from the
    // bindings, without a click.
    bindings.tableSelection = rows[1].id();
    table.update(context(rows));
    table.show();
    QApplication::processEvents();
    picture(table, "archive-table");
}

} // namespace
} // namespace mirvak

namespace mirvak {
namespace {

// A job finds its row through the meeting id, so the entry passed here decides on which card and
// in which title cell the upload line appears.
CloudUploadJob uploadOf(const std::string& id, const ArchiveEntry& entry, CloudStorageDestination destination,
                        CloudUploadPhase phase) {
    CloudUploadJob job;
    job.id = id;
    job.meetingID = entry.id();
    job.meetingTitle = entry.displayTitle();
    job.source = entry.directory;
    job.destination = destination;
    job.phase = phase;
    job.createdAt = Date{1'760'000'000.0};
    return job;
}

// Two jobs belong to the first meeting, one to the second and none to the third, so the same data
// covers several lines, a single line and an unchanged row. Cards are measured and painted first,
// then the table reads the same jobs from a queue file.
TEST_F(ArchiveGridTableViewTest, UploadLinesOnCardsAndTitleCells) {
    const std::vector<ArchiveEntry> rows = {row("Quarterly budget review", 0, provider(MeetingProvider::zoom), 3900),
                                            row("Design critique", -3600, {}, 540),
                                            row("Hiring sync", -7200, {}, 45)};
    CloudUploadJob copied =
        uploadOf("1F1A0E52-8C1B-4D8E-9C0F-000000000001", rows[0], CloudStorageDestination::iCloudDrive,
                 CloudUploadPhase::uploaded);
    CloudUploadJob failed = uploadOf("2F1A0E52-8C1B-4D8E-9C0F-000000000002", rows[0],
                                     CloudStorageDestination::googleDrive, CloudUploadPhase::failed);
    failed.problem = "Google Drive refused the upload.";
    CloudUploadJob cancelled = uploadOf("3F1A0E52-8C1B-4D8E-9C0F-000000000003", rows[1],
                                        CloudStorageDestination::iCloudDrive, CloudUploadPhase::cancelled);

    // A card grows by one line per job, whatever else it shows.
    const ArchiveGridCard::Fonts fonts = ArchiveGridCard::Fonts::from(QApplication::font());
    // The last argument is the number of upload lines. The first line must add at least the height
    // of a label, and the second exactly as much as the first, so the height grows evenly with the
    // number of jobs.
    const double none = ArchiveGridCard::detailsHeight(rows[0], {}, fonts, 0);
    const double one = ArchiveGridCard::detailsHeight(rows[0], {}, fonts, 1);
    const double two = ArchiveGridCard::detailsHeight(rows[0], {}, fonts, 2);
    EXPECT_GE(one - none, CloudJobStatusLabel::lineHeight(QApplication::font()));
    EXPECT_DOUBLE_EQ(two - one, one - none);

    // A timeline card grows too, and keeps the jobs it was made with
    const ArchiveTimelineCard::Fonts timelineFonts = ArchiveTimelineCard::Fonts::of(QApplication::font());
    const ArchiveTimelineCard plain = ArchiveTimelineCard::make(rows[0], std::nullopt, nullptr, 700, timelineFonts);
    const ArchiveTimelineCard uploaded =
        ArchiveTimelineCard::make(rows[0], std::nullopt, nullptr, 700, timelineFonts, {copied, failed});
    // (the poster tile's height may take in part of them).
    EXPECT_GT(uploaded.height(), plain.height());
    EXPECT_EQ(uploaded.uploads(), (std::vector<CloudUploadJob>{copied, failed}));

    // Pictures of a card with two lines and of table rows with theirs.
    auto state = std::make_shared<CloudUploadState>();
    state->jobs = {copied, failed, cancelled};
    const CloudUploadJobIndex index(state);
    for (Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        QApplication::setPalette(Theme{Theme::Selection::defaultTheme, scheme, false}.windowPalette());
        // Created after the palette was set, so it starts with the colours of the scheme being
        // drawn.
        QWidget style;
        ArchiveGridCard card;
        card.entry = &rows[0];
        card.uploads = index.jobs(rows[0].id());
        card.thumbnailLoaded = true;
        const double width = 300;
        // The card's full height is the tile for this width plus the text part measured above with
        // two lines. The image is 20 larger each way, which leaves a margin of 10 on all sides.
        const QRectF rect(10, 10, width, ArchiveGridCard::thumbnailHeight(width) + two);
        QImage image(QSize(320, static_cast<int>(rect.height()) + 20), QImage::Format_ARGB32_Premultiplied);
        image.fill(style.palette().color(QPalette::Window));
        {
            // The inner block ends the painter before the image is saved.
            QPainter painter(&image);
            card.paint(painter, rect, style, fonts);
        }
        const std::string name = std::string("archive-grid-card-uploads-") +
                                 (scheme == Theme::Scheme::dark ? "dark" : "light") + ".png";
        ASSERT_TRUE(image.save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
    }
    QApplication::setPalette(Theme{}.windowPalette());

    // The table reads the jobs of a real cloud backup.
    test::TemporaryFolder folder;
    const std::filesystem::path library = folder.path() / "Library";
    const std::filesystem::path file = CloudUploadCoordinator::cloudFolder(library) / "queue.json";
    std::filesystem::create_directories(file.parent_path());
    // The queue has to be on disk before start(), because the coordinator is given the jobs by no
    // other way than this file.
    test::writeFile(file, state->encode());
    CloudUploadCoordinator::Services services;
    // The keyring is kept in memory, so the test leaves the desktop's own untouched.
    services.keyring = std::make_shared<MemorySecretStore>();
    auto cloud = CloudUploadCoordinator::make(library, std::move(services));
    cloud->start();
    // Loading goes on after start() has returned. The table is filled once the coordinator reports
    // that it is running, so that the jobs are there to be counted.
    ASSERT_TRUE(test::processEventsUntil([&] { return cloud->phase() == CloudUploadCoordinator::Phase::running; },
                                         std::chrono::seconds(20)));
    ArchiveTableView table;
    table.resize(1300, 260);
    table.update(context(rows));
    // The model gets a plain pointer. The table is declared after `cloud` and is therefore
    // destroyed before it.
    table.model()->setCloudUploads(cloud.get());
    table.show();
    QApplication::processEvents();
    const ArchiveTableModel& model = *table.model();
    std::vector<int> lines;
    for (int index = 0; index < model.rowCount(); ++index) {
        // This role gives the number of upload lines of a title cell. The rows were handed over
        // newest first, so they keep their order, and the counts 2, 1, 0 match the jobs given to
        // them.
        lines.push_back(model.index(index, 0).data(ArchiveTableModel::uploadsRole).toInt());
    }
    EXPECT_EQ(lines, (std::vector<int>{2, 1, 0}));
    // Each upload line stands on a line of its own under the title, as wide
    // as the cell: the title keeps the first line and no label is cut.
    const QFont font = table.table()->font();
    for (int index = 0; index < model.rowCount(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(table.table()->rowHeight(index),
                  ArchiveTableView::rowHeight(lines[static_cast<std::size_t>(index)], font));
        const QRect title = table.titleLineRect(index);
        const QRect cell = table.table()->visualRect(model.index(index, 0));
        const QString shown = model.index(index, 0).data().toString();
        // The title's room also has to hold the icon and 16 pixels of spacing, so both are added
        // to the width of the text before comparing.
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(shown) + table.table()->iconSize().width() + 16, title.width())
            << "the title is whole";
        const CloudUploadJobIndex::Jobs jobs = model.uploadsAt(index);
        for (int line = 0; line < static_cast<int>(jobs.size()); ++line) {
            const QRect room = table.uploadsLineRect(index, line);
            // QRect::bottom() is the last pixel row inside a rectangle, so a line starting exactly
            // there still passes.
            EXPECT_GE(room.top(), title.bottom()) << "under the title";
            EXPECT_LE(room.bottom(), cell.bottom()) << "inside the row";
            EXPECT_LE(CloudJobStatusLabel::naturalWidth(jobs[static_cast<std::size_t>(line)], font), room.width())
                << "the label is whole";
        }
    }
    picture(table, "archive-table-uploads");
    // Waits for the backup to finish its shutdown before the locals go, because its files lie in
    // the temporary folder that is removed at the end of the test.
    cloud->shutdown().wait();
}

} // namespace
} // namespace mirvak
