/*
 * Checks the command palette first through its static text and size rules, then as real widgets
 * over a store filled with dated meetings. Each widget test calls open, which builds the overlay
 * on a plain content widget and waits for the model to load, then drives it with keys, clicks or
 * model calls. Ranking finishes later than the keystroke that starts it, so tests wait for it
 * before they read labels, geometry or pixels. Many also save a picture of the content as a test
 * artifact.
 */
#include "Mirvak/search-views/CommandPaletteModel.h"
#include "Mirvak/search-views/CommandPaletteOverlay.h"
#include "Mirvak/search-views/CommandPaletteView.h"
#include "Mirvak/search-views/PaletteListModel.h"
#include "Mirvak/search-views/PaletteSearchField.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/archive/library/manifest/DetectionMetadata.h"
#include "tests/Mirvak/search-views/PaletteStoreFixture.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/Contrast.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace mirvak::test {
namespace {

// The recording hint wins over a date label: the first call passes both and gets only the
// recording text. The date label comes next, and the examples show when neither applies.
TEST(CommandPaletteViewRules, FooterHintsInTheirOrder) {
    EXPECT_EQ(CommandPaletteView::footerHint(true, "Mon, Mar 4"),
              (CommandPaletteView::Hint{"Meetings open after the current recording ends.", false}));
    EXPECT_EQ(CommandPaletteView::footerHint(false, "Mon, Mar 4"),
              (CommandPaletteView::Hint{"Meetings from Mon, Mar 4", true}));
    EXPECT_EQ(CommandPaletteView::footerHint(false, std::nullopt),
              (CommandPaletteView::Hint{"Try “yesterday”, “last week”, “sep 12” or “ontem”", false}));
}

// Either flag alone suppresses the text, even with a query typed. The height is clamped to 60
// through 440: 20 is raised to 60, 300 passes unchanged and 2000 is cut to 440.
TEST(CommandPaletteViewRules, EmptyStates) {
    EXPECT_EQ(CommandPaletteView::emptyText(false, false, ""), "Nothing to show yet");
    EXPECT_EQ(CommandPaletteView::emptyText(false, false, "zzz"), "No matches for “zzz”");
    EXPECT_EQ(CommandPaletteView::emptyText(false, true, "zzz"), std::nullopt) << "nothing while preparing";
    EXPECT_EQ(CommandPaletteView::emptyText(true, false, "zzz"), std::nullopt);
    EXPECT_EQ(CommandPaletteView::listHeight(20), 60);
    EXPECT_EQ(CommandPaletteView::listHeight(300), 300);
    EXPECT_EQ(CommandPaletteView::listHeight(2000), 440);
}

// The palette over a plain window content, with meetings dated from now.
class CommandPaletteViewTest : public PaletteStoreFixture {
protected:
    // The start is counted back from the current time, so 26 hours gives now minus 93600 seconds
    // and the meetings stay recent whenever the test runs. Without a provider the detection stays
    // as addMeeting left it.
    void addRecent(const std::string& title, double hoursAgo, std::optional<MeetingProvider> provider = {}) {
        addMeeting(title, 0, [&](Meeting& meeting) {
            meeting.startedAt = Date{Date::now().secondsSince1970 - hoursAgo * 3600};
            if (provider) {
                MeetingEvidence evidence;
                evidence.provider = *provider;
                meeting.detection = DetectionMetadata("occurrence", evidence, "automatic");
            }
        });
    }
    // Ends only when the model has loaded. By default that means the first section holds meetings;
    // a caller that expects another section on top passes false, and then any section will do once
    // preparation is over.
    void open(Theme theme = Theme{}, bool meetingsListed = true) {
        QApplication::setPalette(theme.windowPalette());
        content = std::make_unique<QWidget>();
        content->setPalette(theme.windowPalette());
        content->setAutoFillBackground(true);
        content->resize(900, 720);
        CommandPalettePresenter::Request request;
        overlay = new CommandPaletteOverlay(
            *store, request, [this] { ++dismissals; }, {}, content.get());
        content->show();
        // Loaded: the meetings are listed.
        ASSERT_TRUE(serveUntil([&] {
            if (!meetingsListed) {
                return !model().isPreparing() && !model().sections().empty();
            }
            return !model().sections().empty() && model().sections().front().kind == PaletteSection::Kind::meetings;
        }));
        QApplication::processEvents();
    }
    CommandPaletteModel& model() { return overlay->model(); }
    CommandPaletteView& panel() { return *overlay->panel(); }
    // Types as a user would, key by key into the focused field, and returns only after ranking has
    // ended and pending events have run, so that the caller reads a settled list.
    void type(const std::string& text) {
        panel().searchField()->setFocus();
        QTest::keyClicks(panel().searchField(), QString::fromStdString(text));
        ASSERT_TRUE(serveUntil([&] { return !model().isRanking(); }));
        QApplication::processEvents();
    }
    void picture(const std::string& name) {
        QApplication::processEvents();
        content->grab().save(QString::fromStdString(testArtifact(name).string()));
    }

    // Declared before content, so the overlay inside content, which was given a reference to the
    // store, is destroyed first.
    std::unique_ptr<RecorderStore> storeOwner;
    RecorderStore* store = nullptr;
    std::unique_ptr<QWidget> content;
    // Lives in the widget tree of content and is deleted with it, so the pointer is valid only
    // from open until content is reset or replaced.
    CommandPaletteOverlay* overlay = nullptr;
    int dismissals = 0;

    // The meetings are added before the store is made; a test that adds more afterwards has to
    // call reload, as the long list test does.
    void SetUp() override {
        addRecent("Weekly sync with design", 2, MeetingProvider::zoom);
        addRecent("Customer onboarding call", 26, MeetingProvider::meet);
        addRecent("Quarterly budget review", 30);
        addRecent("Hiring loop debrief", 80, MeetingProvider::teams);
        addRecent("Roadmap planning", 200);
        addRecent("Design critique", 400);
        storeOwner = makeStore();
        store = storeOwner.get();
    }
};

TEST_F(CommandPaletteViewTest, TheEmptyQueryShowsRecentMeetingsAndCommands) {
    open();
    EXPECT_FALSE(panel().emptyLabel()->isVisible());
    const auto& lines = panel().listModel()->lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().header, "Recent meetings");
    EXPECT_EQ(panel().hintText().toStdString(), "Try “yesterday”, “last week”, “sep 12” or “ontem”");
    // The selected meeting row reads as one labelled, selected item.
    const QModelIndex first = panel().listModel()->index(1);
    EXPECT_TRUE(first.data(PaletteListModel::SelectedRole).toBool());
    EXPECT_TRUE(panel().list()->selectionModel()->isSelected(first));
    const std::string label = first.data(Qt::AccessibleTextRole).toString().toStdString();
    // A result of 0 from rfind with start 0 means that the label begins with the title. The rest
    // holds a time that changes with the clock, so only fixed pieces are compared.
    EXPECT_EQ(label.rfind("Weekly sync with design, ", 0), 0u) << label;
    EXPECT_NE(label.find(" · Zoom, "), std::string::npos) << label;
    EXPECT_EQ(panel().list()->height(), CommandPaletteView::listHeight(panel().contentHeight()));
    picture("command-palette-empty-query-light.png");
}

TEST_F(CommandPaletteViewTest, ADateQueryNamesItsDayInTheFooter) {
    open();
    type("yesterday");
    // Must hold before the label is dereferenced on the next line.
    ASSERT_TRUE(model().dateRangeLabel());
    EXPECT_EQ(panel().hintText().toStdString(), "Meetings from " + *model().dateRangeLabel());
    picture("command-palette-date-query.png");
}

TEST_F(CommandPaletteViewTest, NoMatchesAndAShortList) {
    open();
    type("zzzq");
    EXPECT_TRUE(panel().emptyLabel()->isVisible());
    EXPECT_EQ(panel().emptyLabel()->text().toStdString(), "No matches for “zzzq”");
    picture("command-palette-no-matches.png");

    QTest::keyClicks(panel().searchField(), QString(), Qt::NoModifier);
    panel().searchField()->clear();
    // This query goes straight to the model instead of through type, so the wait for ranking has
    // to be repeated here.
    model().setQuery("about mirvak");
    ASSERT_TRUE(serveUntil([&] { return !model().isRanking(); }));
    QApplication::processEvents();
    EXPECT_FALSE(panel().emptyLabel()->isVisible());
    // One short section: the list is as high as its content.
    EXPECT_EQ(panel().list()->height(), CommandPaletteView::listHeight(panel().contentHeight()));
    // Far below the 440 limit, which shows that the height follows the content and does not just
    // sit at the maximum.
    EXPECT_LT(panel().list()->height(), 140);
}

TEST_F(CommandPaletteViewTest, ALongListScrollsAndFollowsTheSelection) {
    for (int i = 0; i < 40; ++i) {
        // Dated 500 to 539 hours back, so they are all older than the meetings from SetUp, the
        // oldest of which is at 400.
        addRecent("Standup " + std::to_string(i), 500 + i);
    }
    // The store was made in SetUp, before these meetings existed.
    reload(*store);
    open();
    type("standup");
    EXPECT_EQ(panel().list()->height(), CommandPaletteView::maximumListHeight);
    QScrollBar* bar = panel().list()->verticalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    // Twenty steps carry the selection past the bottom of the visible part, while the 40 matches
    // leave more rows below it.
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(panel().searchField(), Qt::Key_Down);
    }
    QApplication::processEvents();
    // Lines count the headers too, so the selected id is mapped to its line instead of using the
    // number of key presses.
    const int line = panel().listModel()->lineOf(*model().selectedID());
    const QRect row = panel().list()->visualRect(panel().listModel()->index(line));
    EXPECT_GT(bar->value(), 0);
    // visualRect is relative to the viewport: a negative top would mean that the row is cut off
    // above.
    EXPECT_GE(row.top(), 0) << "the selected row is in view";
    EXPECT_LE(row.bottom(), panel().list()->viewport()->height());
    // The least scrolling: the row sits at the bottom edge.
    EXPECT_GE(row.bottom(), panel().list()->viewport()->height() - row.height() - 4);
    picture("command-palette-long-list.png");
}

TEST_F(CommandPaletteViewTest, ClicksOnTheBackdropDismissAndOnThePanelDoNot) {
    open();
    // Four pixels inside the bottom right corner: still on the panel, but near its edge.
    QTest::mouseClick(&panel(), Qt::LeftButton, {}, QPoint(panel().width() - 4, panel().height() - 4));
    EXPECT_EQ(dismissals, 0);
    // Above and to the left of the panel, which starts at y 56 and, in the frames below, no
    // further left than x 24.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(dismissals, 1);
    // A wide window centres a panel of 640: (900 - 640) / 2 gives x 130. At 500 wide that no
    // longer fits, so a margin of 24 stays on each side and the width is 500 - 48 = 452.
    EXPECT_EQ(CommandPaletteOverlay::panelFrame(QSize(900, 700), 300), QRect(130, 56, 640, 300));
    EXPECT_EQ(CommandPaletteOverlay::panelFrame(QSize(500, 700), 300), QRect(24, 56, 452, 300));
}

TEST_F(CommandPaletteViewTest, RecordingPutsCommandsFirstWithItsHint) {
    // A start reservation is enough to bring up the recording hint; it is made before open so that
    // the palette is built with it in place.
    store->setStartReservation(store->reserveStart());
    // Commands come first here, so waiting for meetings in the first section would run into the
    // timeout.
    open(Theme{}, false);
    type("se"); // matches meetings and Settings
    ASSERT_FALSE(panel().listModel()->lines().empty());
    EXPECT_EQ(panel().listModel()->lines().front().header, "Commands");
    EXPECT_EQ(panel().hintText().toStdString(), "Meetings open after the current recording ends.");
    picture("command-palette-recording.png");
}

TEST_F(CommandPaletteViewTest, DarkAppearance) {
    open(Theme{Theme::Selection::ocean, Theme::Scheme::dark, false});
    type("design");
    picture("command-palette-design-dark.png");
    // The application palette is shared by the whole process, so the default is put back for the
    // tests that follow.
    QApplication::setPalette(Theme{}.windowPalette());
}

// The panel is opaque, as a popup is: a loud page behind it does not show
// through. Its hints read at 4.5 : 1 in either scheme, at start and after
// the desktop changed its scheme under the open palette.
TEST_F(CommandPaletteViewTest, AnOpaquePanelWhoseHintsReadInBothSchemes) {
    const auto themeOf = [](Theme::Scheme scheme) { return Theme{Theme::Selection::defaultTheme, scheme, false}; };
    for (const Theme::Scheme start : {Theme::Scheme::light, Theme::Scheme::dark}) {
        const Theme::Scheme other = start == Theme::Scheme::dark ? Theme::Scheme::light : Theme::Scheme::dark;
        const std::string startName = start == Theme::Scheme::dark ? "dark" : "light";
        const std::string otherName = start == Theme::Scheme::dark ? "light" : "dark";
        open(themeOf(start));
        auto* page = new QWidget(content.get());
        QPalette loud = page->palette();
        loud.setColor(QPalette::Window, Qt::red);
        page->setPalette(loud);
        // A plain child widget does not paint its background by itself; without this the red would
        // never be drawn and the opacity check would prove nothing.
        page->setAutoFillBackground(true);
        page->setGeometry(content->rect());
        page->show();
        // Created after the overlay, the page would be stacked above it and cover the panel.
        page->lower();
        // An ASSERT in here leaves only the lambda, so the loop goes on to the next appearance
        // after such a failure. The name goes into the trace and the picture's file name, which
        // keeps the four pictures apart, such as light and light-then-dark.
        const auto expectReadable = [&](const std::string& where) {
            SCOPED_TRACE(where);
            QApplication::processEvents();
            const QImage shot = content->grab().toImage();
            for (const char* name : {"paletteHint", "paletteKeys"}) {
                auto* label = panel().findChild<QLabel*>(name);
                ASSERT_TRUE(label) << name;
                // The shot is of content, so the label's rectangle is mapped from its own
                // coordinates to those of content.
                const QRect area(label->mapTo(content.get(), QPoint(0, 0)), label->size());
                const AreaContrast seen = areaContrast(shot, area);
                EXPECT_GE(seen.ratio, 4.5) << name << ": " << seen.ink.name().toStdString() << " on "
                                           << seen.background.name().toStdString();
            }
            // Beside the hint, off any text: the panel's own colour alone.
            const QLabel* hint = panel().hintLabel();
            // Eight pixels past the hint's right edge at half its height. If the panel let the
            // page through, the red would tint this pixel and it would differ from the palette
            // colour.
            const QPoint beside = hint->mapTo(content.get(), QPoint(hint->width() + 8, hint->height() / 2));
            EXPECT_EQ(shot.pixelColor(beside).name().toStdString(),
                      panel().palette().color(QPalette::Window).name().toStdString());
            ASSERT_TRUE(shot.save(QString::fromStdString(testArtifact("command-palette-hints-" + where + ".png").string())));
        };
        expectReadable(startName);
        QApplication::setPalette(themeOf(other).windowPalette());
        // open gave content a palette of its own, which a change of the application palette does
        // not replace, so both have to be set.
        content->setPalette(themeOf(other).windowPalette());
        expectReadable(startName + "-then-" + otherName);
        // Deletes the overlay and the red page together, so the next round starts from a new tree.
        content.reset();
    }
    QApplication::setPalette(Theme{}.windowPalette());
}

} // namespace
} // namespace mirvak::test
