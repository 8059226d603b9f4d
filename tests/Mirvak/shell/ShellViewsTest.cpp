/*
 * Drives the main window, its start-up screen and single widgets through their states and checks
 * both what they report and what they draw. A test fills the fixture's temporary library, opens a
 * recorder on it, builds a view over that recorder and then changes the recorder, since the view
 * follows it. Checks on drawing grab the view into an image and read pixels at positions worked
 * out from widget geometry, so events must be processed before a picture is taken. The application
 * palette and the installed wallpaper setting are shared by the whole process; gated preparations
 * and held loads keep passing states still while they are examined.
 */
#include "Mirvak/archive/ArchiveSidebarView.h"
#include "Mirvak/recorder/MirvakUpdater.h"
#include "Mirvak/archive/ArchiveProblemsView.h"
#include "Mirvak/shell/ContentView.h"
#include "Mirvak/explore-views/ExploreView.h"

#include <QPointer>
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MainWindowSlots.h"
#include "Mirvak/shell/RecordingLibraryError.h"
#include "Mirvak/shell/RecordingLibraryStartup.h"
#include "Mirvak/shell/RecordingLibraryStartupView.h"
#include "Mirvak/ui/RetainedSizeLayout.h"
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/ui/DelayedLoadingPresence.h"
#include "Mirvak/ui/IndeterminateLoadingBar.h"
#include "Mirvak/ui/SidebarUpdateButton.h"
#include "Mirvak/ui/SelectedWallpaperView.h"
#include "Mirvak/ui/WallpaperSetting.h"
#include "Mirvak/archive/ArchiveViewMode.h"
#include "tests/Mirvak/shell/ShellFixture.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/Contrast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QEventLoop>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <optional>
#include <string>

namespace mirvak {
namespace {

// Draws a widget as the user would see it and keeps the picture for a
// person to look at.
void saveArtifact(QWidget& widget, const std::string& name) {
    // Showing the widget and serving its events lets pending layout and paint work finish before
    // the picture. The widget stays shown afterwards, and later steps of some tests rely on that.
    // A failed ASSERT here leaves this helper only; the calling test goes on.
    widget.show();
    QApplication::processEvents();
    const QPixmap picture = widget.grab();
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(picture.save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
}

// Gives an empty string when no label has that object name, so a missing label fails the caller's
// comparison instead of being dereferenced.
QString labelText(QWidget& root, const char* name) {
    auto* label = root.findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

// Only the scheme varies; the selection and the last argument stay fixed, so two themes from here
// differ in nothing but light or dark.
Theme themeFor(Theme::Scheme scheme) { return Theme{Theme::Selection::defaultTheme, scheme, false}; }

// The palette set by useTheme belongs to the application, not to one test or widget. It stays in
// force until the next call, so a test whose result depends on colours sets it before building its
// view, and calling it again under an open view plays a change of the desktop's scheme.
class ShellViewsTest : public test::ShellFixture {
protected:
    void useTheme(Theme theme) { QApplication::setPalette(theme.windowPalette()); }
};

// The least contrast a user can read: text 4.5 : 1; symbols and the
// outlines and states of controls 3 : 1.
constexpr double textContrast = 4.5;
constexpr double markContrast = 3.0;

// Maps the top left corner and keeps the size, which is enough because child widgets are moved,
// not scaled, within their parents. `widget` must be `root` itself or lie below it, as mapTo
// requires.
QRect areaIn(QWidget& root, QWidget* widget, QRect rect) { return QRect(widget->mapTo(&root, rect.topLeft()), rect.size()); }

// Measures what `root` shows: the titles and symbols of the sidebar's
// rows, every label's text, the boxes of the check boxes and the chosen
// segment of the view-mode picker against the others.
void expectReadable(QWidget& root, const std::string& where) {
    // Names the screen and scheme in each failure below, since the same checks run for many
    // screens.
    SCOPED_TRACE(where);
    QApplication::processEvents();
    // One picture serves all the measurements. The geometry read below has to match it, so nothing
    // here may process events or resize after this point.
    const QImage shot = root.grab().toImage();
    // Uses EXPECT, so one unreadable spot is reported and the others are still measured. The
    // message gives the two colours found, which is usually enough to find the wrong palette role.
    auto expectAtLeast = [&](double least, QRect area, const QString& what) {
        const test::AreaContrast seen = test::areaContrast(shot, area);
        EXPECT_GE(seen.ratio, least) << what.toStdString() << ": " << seen.ink.name().toStdString() << " on "
                                     << seen.background.name().toStdString();
    };
    // Pages without the sidebar pass through: a list that is absent or hidden is no failure here.
    if (auto* list = root.findChild<QListView*>("sidebar"); list && list->isVisibleTo(&root)) {
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            const QRect rect = list->visualRect(index);
            // A row that is scrolled out, even in part, is not wholly in the picture; measuring
            // its rectangle would read pixels of something else.
            if (rect.isEmpty() || !list->viewport()->rect().contains(rect)) {
                continue;
            }
            const QString title = index.data().toString();
            // Headings are told from ordinary rows by their flags: a heading cannot be selected.
            // It has no symbol to measure, so its whole inner area is taken as text.
            const bool header = (index.flags() & Qt::ItemIsSelectable) == 0;
            // Row: padding 8, then 8 more, the 16-point symbol, 8, the title.
            const QRect inner = areaIn(root, list->viewport(), rect.adjusted(8, 1, -8, -1));
            if (header) {
                expectAtLeast(textContrast, inner, "sidebar heading " + title);
                continue;
            }
            // For a row at 0,0 of 200 by 32 in a viewport at the root's origin, `inner` starts at
            // 8,1 and is 184 by 30 with its centre at y 15. The symbol's square then starts at
            // 16,8 and is 16 by 16.
            expectAtLeast(markContrast, QRect(inner.left() + 8, inner.center().y() - 7, 16, 16),
                          "sidebar symbol of " + title);
            // The offset 32 is the 8 of padding, the 16 of the symbol and the 8 between symbol and
            // title. Only the first 60 pixels are read, so whatever stands at the row's far end
            // stays out of the measurement. These offsets must follow the row's layout if it
            // changes.
            expectAtLeast(textContrast, QRect(inner.left() + 32, inner.top(), 60, inner.height()),
                          "sidebar title " + title);
        }
    }
    for (QLabel* label : root.findChildren<QLabel*>()) {
        // Left out are labels that show no text to read: hidden, blank, disabled, narrower than 8
        // pixels, or with a text colour less than half opaque.
        if (!label->isVisibleTo(&root) || label->text().trimmed().isEmpty() || !label->isEnabled() ||
            label->width() < 8 || label->palette().color(label->foregroundRole()).alphaF() < 0.5) {
            continue;
        }
        // Only what is on screen: a scrolled page clips the rest.
        const QRect shown = label->visibleRegion().boundingRect().intersected(label->contentsRect());
        // A label cut to less than one line of text would be measured on fragments of letters. The
        // visible region is empty for a widget that is not on screen, so callers must show `root`
        // first or no label is measured at all.
        if (shown.height() < label->fontMetrics().height()) {
            continue;
        }
        expectAtLeast(textContrast, areaIn(root, label, shown), "label " + label->text().left(40));
    }
    for (QCheckBox* box : root.findChildren<QCheckBox*>()) {
        if (!box->isVisibleTo(&root) || !box->isEnabled()) {
            continue;
        }
        // The style decides where the indicator sits, so it is asked rather than assumed. The area
        // is then widened by 2 pixels on each side to take in the background that the outline has
        // to stand out from.
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        expectAtLeast(markContrast, areaIn(root, box, indicator.adjusted(-2, -2, 2, 2)),
                      "check box " + box->text() + box->accessibleName());
    }
    // The symbols of the organisation toggles, in the button's padding
    // before the title.
    for (const char* name : {"favoritesToggle", "reviewLaterToggle"}) {
        // Only some pages have these toggles, so a missing one is skipped.
        auto* toggle = root.findChild<QToolButton*>(name);
        if (!toggle || !toggle->isVisibleTo(&root)) {
            continue;
        }
        const QSize side = toggle->iconSize();
        // Centred in height, then moved 8 pixels right past the padding and widened by one. With a
        // button 28 high and a 16 by 16 icon, the symbol starts at 8,6 and the measured area at
        // 7,5 with a size of 18 by 18.
        const QRect symbol(QPoint(0, (toggle->height() - side.height()) / 2), side);
        expectAtLeast(markContrast, areaIn(root, toggle, symbol.translated(8, 0).adjusted(-1, -1, 1, 1)),
                      QString("symbol of ") + name);
    }
    if (auto* picker = root.findChild<QWidget*>("archiveViewPicker"); picker && picker->isVisibleTo(&root)) {
        std::optional<QColor> chosen;
        std::vector<QColor> others;
        // Sorts the segments' fills into the checked one and the rest. Widget positions are used
        // directly as pixel positions of the picture, which agree at a device pixel ratio of 1.
        for (auto* segment : picker->findChildren<QAbstractButton*>()) {
            // The fill beside the title, off the text.
            const QColor fill = shot.pixelColor(segment->mapTo(&root, QPoint(segment->width() - 3, segment->height() / 2)));
            if (segment->isChecked()) {
                chosen = fill;
            } else {
                others.push_back(fill);
            }
        }
        // A picker with no checked segment fails here, before the empty optional would be read in
        // the loop below.
        ASSERT_TRUE(chosen);
        for (const QColor& other : others) {
            // The chosen fill is compared with each other fill, not with the background: what
            // matters is that the choice can be told from its neighbours.
            EXPECT_GE(test::contrastRatio(*chosen, other), markContrast)
                << "chosen view mode " << chosen->name().toStdString() << " beside " << other.name().toStdString();
        }
    }
}

// Walks one view from idle through preparing to a problem. The gated preparation answers only when
// told to, so each state lasts as long as its checks and picture need.
TEST_F(ShellViewsTest, StartUpScreenInItsThreeStates) {
    useTheme(themeFor(Theme::Scheme::light));
    auto preparation = std::make_shared<test::GatedPreparation>(libraryRoot());
    RecordingLibraryStartup startup(preparation);
    std::vector<std::filesystem::path> opened;
    RecordingLibraryStartupView view(startup, themeFor(Theme::Scheme::light), nullptr,
                                     [&](const std::filesystem::path& folder) { opened.push_back(folder); });
    view.resize(1180, 780);

    // Idle: not shown yet, so nothing started.
    EXPECT_EQ(labelText(view, "startupTitle"), "Preparing your recording library");
    EXPECT_FALSE(view.findChild<QPushButton*>("openLibrary")->isHidden());
    view.setAttribute(Qt::WA_DontShowOnScreen); // keep the idle state: showing starts the preparation
    // Grabbed directly instead of through saveArtifact, which would show the view and so start the
    // preparation.
    QPixmap idle = view.grab();
    ASSERT_TRUE(idle.save(QString::fromStdString(test::testArtifact("startup-idle.png").string()), "PNG"));

    // This takes the future of the gated preparation. Its promise gives out a future only once, so
    // one GatedPreparation serves one run; a test of a retry would need another.
    startup.prepare();
    EXPECT_TRUE(view.findChild<QPushButton*>("openLibrary")->isHidden());
    EXPECT_EQ(labelText(view, "startupBody"),
              "Recordings are saved in Videos \u2192 Mirvak. Existing recordings are copied and checked before the "
              "library opens.");
    saveArtifact(view, "startup-preparing.png");

    // The error travels through the future as an exception and reaches the screen as the startup's
    // problem text, which is why the test waits in the event loop before reading the labels.
    preparation->fail(std::make_exception_ptr(RecordingLibraryError(RecordingLibraryError::Kind::otherRecorderRunning)));
    ASSERT_TRUE(processEventsUntil([&] { return startup.problem().has_value(); }));
    EXPECT_EQ(labelText(view, "startupTitle"), "Your library needs attention");
    EXPECT_EQ(labelText(view, "startupBody").toStdString(), *startup.problem());
    EXPECT_FALSE(view.findChild<QPushButton*>("tryAgain")->isHidden());
    saveArtifact(view, "startup-problem.png");

    // These buttons are found by their text, so a changed caption leaves `opened` short and fails
    // the comparison below. The folders are compared in order too: the one for the videos must be
    // found and clicked first.
    for (QPushButton* button : view.findChildren<QPushButton*>()) {
        if (button->text() == "Open Videos" || button->text() == "Open Previous Location") {
            button->click();
        }
    }
    EXPECT_EQ(opened, (std::vector<std::filesystem::path>{Archive::defaultRoot().parent_path(),
                                                          Archive::applicationSupportRoot()}));
}

// The main window in each of its modes and both schemes.
TEST_F(ShellViewsTest, MainWindowModesInLightAndDark) {
    // Gives the review mode a meeting to open; its title is also the window title expected in that
    // mode.
    addMeeting("Weekly planning with the design team");
    auto store = makeStore();
    ASSERT_TRUE(processEventsUntil([&] { return !store->entries().empty(); }));
    // Read from a first store and used with the later ones. They list the same library folder, so
    // the identifier still names the same meeting there.
    const std::string meetingID = store->entries().front().meeting.id();

    struct Mode {
        const char* name;
        std::function<void(RecorderStore&)> apply;
        const char* title;
    };
    // Each mode is reached by calls on the recorder alone; the view is never told directly, so a
    // title that lags behind the recorder fails. The lambda for the review refers to `meetingID`,
    // which outlives the list.
    const std::vector<Mode> modes = {
        {"archive", [](RecorderStore& s) { s.showArchive(); }, "Meetings"},
        {"review", [&](RecorderStore& s) { s.setSelection(meetingID); }, "Weekly planning with the design team"},
        {"new-recording",
         [](RecorderStore& s) {
             s.setSelection(std::nullopt);
             s.setArchivePresented(false);
         },
         "New Recording"},
        {"recording", [](RecorderStore& s) { s.reserveStart(); }, "Recording"},
    };
    for (Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        const char* schemeName = scheme == Theme::Scheme::dark ? "dark" : "light";
        useTheme(themeFor(scheme));
        for (const Mode& mode : modes) {
            SCOPED_TRACE(std::string(schemeName) + " " + mode.name);
            // A fresh store for each mode keeps the state of one, such as a reserved start or a
            // selection, from reaching the next. It is declared before the view that refers to it
            // and so is destroyed after it.
            auto modeStore = makeStore();
            ASSERT_TRUE(processEventsUntil([&] { return !modeStore->entries().empty(); }));
            RecordingLibraryStartup startup(std::make_shared<test::GatedPreparation>(libraryRoot()));
            ContentView view(*modeStore, {});
            view.resize(1180, 780);
            mode.apply(*modeStore);
            QApplication::processEvents();
            // The first check reads the title the view has worked out, the second the one its
            // label shows; a mode that changes without refreshing the label fails only the second.
            EXPECT_EQ(view.mode().title, mode.title);
            EXPECT_EQ(labelText(view, "windowTitle").toStdString(), mode.title);
            saveArtifact(view, std::string("main-") + mode.name + "-" + schemeName + ".png");
        }
    }
}

// Texts, symbols and controls read in both schemes, at start and after the
// desktop changed its scheme under the open window.
TEST_F(ShellViewsTest, ScreensReadInBothSchemesAndAfterTheSchemeChanges) {
    // The archive and dashboard screens need some content, and the loop below waits for an entry
    // before it builds a view.
    addMeeting("Weekly planning with the design team");
    struct Screen {
        const char* name;
        std::function<void(RecorderStore&)> show;
    };
    const std::vector<Screen> screens = {
        {"archive", [](RecorderStore& s) { s.showArchive(); }},
        {"new-recording",
         [](RecorderStore& s) {
             s.setSelection(std::nullopt);
             s.setArchivePresented(false);
         }},
        {"dashboard",
         [](RecorderStore& s) {
             s.showArchive();
             s.setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::dashboard));
         }},
        {"trash",
         [](RecorderStore& s) {
             s.showArchive();
             s.setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::trash));
         }},
    };
    // Both directions are tried, light to dark and dark to light. With four screens that makes
    // eight views, each measured before and after the change.
    for (Theme::Scheme start : {Theme::Scheme::light, Theme::Scheme::dark}) {
        const Theme::Scheme other = start == Theme::Scheme::dark ? Theme::Scheme::light : Theme::Scheme::dark;
        const std::string startName = start == Theme::Scheme::dark ? "dark" : "light";
        const std::string otherName = start == Theme::Scheme::dark ? "light" : "dark";
        for (const Screen& screen : screens) {
            // Set before the view is built, as the round before left the application in the other
            // scheme.
            useTheme(themeFor(start));
            auto store = makeStore();
            ASSERT_TRUE(processEventsUntil([&] { return !store->entries().empty(); }));
            ContentView view(*store, MainWindowSlots{}.completed());
            // The main window fills behind its content.
            view.setAutoFillBackground(true);
            view.resize(1180, 780);
            screen.show(*store);
            view.show();
            ASSERT_TRUE(processEventsUntil([&] { return true; }));
            expectReadable(view, std::string(screen.name) + " in " + startName);
            saveArtifact(view, std::string("readable-") + screen.name + "-" + startName + ".png");
            // The same view stays open across the change. A colour that was fixed when the view
            // was built, instead of taken from the current palette, shows up in the second
            // measurement.
            useTheme(themeFor(other));
            expectReadable(view, std::string(screen.name) + " " + startName + " then " + otherName);
            saveArtifact(view, std::string("readable-") + screen.name + "-" + startName + "-then-" + otherName + ".png");
        }
    }
}

// With a wallpaper chosen, it shows behind every page of the main window:
// the archive browser in its timeline and table, the Trash list, the
// dashboard and New Recording. Read from an empty stretch of each page
// against what the wallpaper alone draws there.
TEST_F(ShellViewsTest, TheWallpaperShowsBehindEveryPage) {
    // Two meetings, so that moving one to the Trash still leaves one in the library.
    addMeeting("Weekly planning with the design team");
    addMeeting("Quarterly review", -86400);
    const Theme theme = themeFor(Theme::Scheme::light);
    useTheme(theme);
    WallpaperSetting setting(defaults);
    setting.setAppearance(theme, false);
    setting.setWallpaper(AppWallpaper::Choice::lagoon);
    // Installed by address, so the local setting must stay alive for as long as it is installed.
    // The call with null at the end of the test takes it out again before it is destroyed.
    WallpaperSetting::install(&setting);
    struct Page {
        const char* name;
        std::function<void(RecorderStore&)> show;
        // An empty stretch of the page, from the content area's bottom
        // right corner.
        QPoint fromCorner;
    };
    const std::vector<Page> pages = {
        {"timeline",
         [](RecorderStore& s) {
             // The archive's view mode is written for the timeline and the table alike, so neither
             // page depends on the default or on what an earlier page left in the settings.
             ArchiveViewModeSetting::write(s.defaults(), ArchiveViewMode::timeline);
             s.showArchive();
         },
         {60, 40}},
        {"table",
         [](RecorderStore& s) {
             ArchiveViewModeSetting::write(s.defaults(), ArchiveViewMode::table);
             s.showArchive();
         },
         {60, 40}},
        {"dashboard",
         [](RecorderStore& s) {
             s.showArchive();
             s.setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::dashboard));
         },
         {40, 6}},
        {"new-recording",
         [](RecorderStore& s) {
             s.setSelection(std::nullopt);
             s.setArchivePresented(false);
         },
         {40, 140}},
        {"trash",
         [](RecorderStore& s) {
             s.showArchive();
             // This page stands last because it alters the library that the pages share, while
             // each round starts by waiting for two entries.
             s.moveToTrash(s.entries().back(), nullptr);
             s.setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::trash));
         },
         {60, 40}},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        auto store = makeStore();
        ASSERT_TRUE(processEventsUntil([&] { return store->entries().size() == 2; }));
        ContentView view(*store, MainWindowSlots{}.completed());
        view.setAutoFillBackground(true); // as the main window fills behind it
        view.resize(1180, 780);
        page.show(*store);
        view.show();
        if (std::string(page.name) == "trash") {
            // The move to the Trash is not taken as done when the call returns; the picture has to
            // wait until the meeting is listed there.
            ASSERT_TRUE(processEventsUntil([&] { return store->organization().trash.size() == 1; }));
        }
        ASSERT_TRUE(processEventsUntil([&] { return true; }));
        auto* wallpaper = view.findChild<SelectedWallpaperView*>();
        ASSERT_NE(wallpaper, nullptr);
        const QImage shown = view.grab().toImage();
        // Grabbing the wallpaper widget by itself draws it without the page in front. It is the
        // reference for the same spot in the whole view.
        const QImage alone = wallpaper->grab().toImage();
        QWidget* detail = view.findChild<QWidget*>("detail");
        ASSERT_NE(detail, nullptr);
        // The point just past the last pixel of the content area, in the view's coordinates. If
        // that area ends at the corner of the 1180 by 780 view, this is 1180,780, and the
        // timeline's offset of 60,40 leads to 1120,740.
        const QPoint corner = detail->mapTo(&view, QPoint(detail->width(), detail->height()));
        const QPoint point = corner - page.fromCorner;
        const QColor seen = shown.pixelColor(point);
        // The two pictures have different origins, so the point is mapped from the view into the
        // wallpaper before it is read.
        const QColor drawn = alone.pixelColor(wallpaper->mapFrom(&view, point));
        // The differences of the three channels are added up, so small rounding in the blending
        // passes: 3, 3 and 3 make 9 and are accepted, 4, 3 and 3 make 10 and are not. A page that
        // paints its own fill over the wallpaper would normally lie well beyond that.
        EXPECT_LE(std::abs(seen.red() - drawn.red()) + std::abs(seen.green() - drawn.green()) +
                      std::abs(seen.blue() - drawn.blue()),
                  9)
            << "at " << point.x() << "," << point.y() << ": " << seen.name().toStdString() << ", the wallpaper "
            << drawn.name().toStdString() << ", the window " << view.palette().color(QPalette::Window).name().toStdString();
        saveArtifact(view, std::string("wallpaper-behind-") + page.name + ".png");
    }
    WallpaperSetting::install(nullptr);
}

// Going from page to page at the default window size moves nothing of the
// sidebar: neither its edge nor its rows.
TEST_F(ShellViewsTest, TheSidebarStaysPutFromPageToPage) {
    addMeeting("Weekly planning with the design team");
    auto preparation = std::make_shared<test::GatedPreparation>(libraryRoot());
    // MainWindow is built over a startup rather than a store, so the store has to come this way:
    // the released library root goes to this function, which opens the recorder on it.
    RecordingLibraryStartup startup(preparation, [this](const std::filesystem::path& root) { return makeStore(root); });
    startup.prepare();
    preparation->release();
    ASSERT_TRUE(processEventsUntil([&] { return startup.store() != nullptr; }));
    RecorderStore* store = startup.store();
    ASSERT_TRUE(processEventsUntil([&] { return !store->entries().empty(); }));
    MainWindow window(startup, MainWindowSlots{}, themeFor(Theme::Scheme::light));
    // The window lives on the stack; letting Qt delete it on closing would destroy it twice.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.resize(1180, 780);
    store->showArchive();
    window.show();
    ASSERT_TRUE(processEventsUntil([&] { return window.content() != nullptr; }));
    QListView* list = window.content()->sidebar()->list();
    // Serves events several times because handling one layout request can post another. Both
    // rectangles are in window coordinates, so the second also notices a list that stays in place
    // while its rows move inside it.
    const auto where = [&] {
        for (int round = 0; round < 3; ++round) {
            QApplication::processEvents();
        }
        const QRect firstRow = list->visualRect(list->model()->index(0, 0));
        return std::pair(QRect(list->mapTo(&window, QPoint(0, 0)), list->size()),
                         QRect(list->viewport()->mapTo(&window, firstRow.topLeft()), firstRow.size()));
    };
    // The archive page sets the positions that the pages below are compared with. The list of
    // pages ends with the archive again, so the way back is checked as well.
    const auto archive = where();
    const std::vector<std::pair<const char*, std::function<void()>>> pages = {
        {"new-recording",
         [&] {
             store->setSelection(std::nullopt);
             store->setArchivePresented(false);
         }},
        {"dashboard",
         [&] {
             store->showArchive();
             store->setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::dashboard));
         }},
        {"review", [&] { store->setSelection(store->entries().front().meeting.id()); }},
        {"archive",
         [&] {
             store->showArchive();
             store->setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::meetings));
         }},
    };
    // The pages are shown one after another in the same window, so a shift can come from any step
    // between them and the trace names the page where it was seen.
    for (const auto& [name, show] : pages) {
        SCOPED_TRACE(name);
        show();
        const auto now = where();
        EXPECT_EQ(now.first, archive.first) << "the sidebar's frame, from " << archive.first.top() << " to "
                                            << now.first.top();
        EXPECT_EQ(now.second, archive.second) << "its first row";
        saveArtifact(window, std::string("sidebar-on-") + name + ".png");
    }
}

// Each page's heading is shown once: pages that head themselves hide the
// window's title row.
TEST_F(ShellViewsTest, ThePageHeadingIsShownOnce) {
    auto store = makeStore();
    ContentView view(*store, {});
    view.resize(1180, 780);
    view.show();
    store->showArchive();
    store->setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::collections));
    // Counts visible labels whose text is exactly the heading, wherever they are in the view. Text
    // painted by an item view is not a label and does not count.
    auto headings = [&] {
        int shown = 0;
        for (QLabel* label : view.findChildren<QLabel*>()) {
            shown += label->isVisibleTo(&view) && label->text() == "Collections" ? 1 : 0;
        }
        return shown;
    };
    // Waits for the page's own title first; counting earlier could see the window before the page
    // has taken over its heading.
    ASSERT_TRUE(processEventsUntil([&] {
        auto* title = view.findChild<QLabel*>("collectionsTitle");
        return title && title->isVisibleTo(&view);
    }));
    EXPECT_EQ(headings(), 1);
    saveArtifact(view, "main-collections.png");
}

// Every Explore page is one Explore screen: switching pages keeps it (and
// its snapshot), and it heads its pages itself, so the window's title row
// is hidden over it.
TEST_F(ShellViewsTest, ExplorePagesShareOneScreenThatHeadsItself) {
    auto store = makeStore();
    ContentView view(*store, MainWindowSlots{}.completed());
    view.resize(1180, 780);
    view.show();
    store->showArchive();
    store->setArchiveSection(ArchiveSection::explore(ExploreFeature::people));
    // Filled in by the waiting condition below and used by the checks after it, so it holds the
    // screen that was found visible.
    ExploreView* screen = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        screen = view.findChild<ExploreView*>();
        return screen && screen->isVisibleTo(&view);
    }));
    // Leaves out labels inside the Explore screen, so the count is the number of headings the
    // window adds on its own; zero is expected on each Explore page.
    auto headingsOutside = [&](const QString& title) {
        int shown = 0;
        for (QLabel* label : view.findChildren<QLabel*>()) {
            shown += label->isVisibleTo(&view) && label->text() == title && !screen->isAncestorOf(label) ? 1 : 0;
        }
        return shown;
    };
    EXPECT_EQ(headingsOutside("People"), 0);
    EXPECT_EQ(screen->titleLabel()->text(), "People");
    saveArtifact(view, "main-explore-people.png");

    // Becomes null when the screen is deleted. This tells a screen that was kept from a new one
    // that happens to get the same address, which comparing plain pointers alone could not.
    QPointer<ExploreView> kept(screen);
    store->setArchiveSection(ArchiveSection::explore(ExploreFeature::quotes));
    ASSERT_TRUE(processEventsUntil([&] { return kept && kept->feature() == ExploreFeature::quotes; }));
    EXPECT_EQ(view.findChild<ExploreView*>(), screen);
    EXPECT_EQ(headingsOutside("Quotes"), 0);
    EXPECT_EQ(screen->titleLabel()->text(), "Quotes");

    // Leaving Explore brings the window's own heading back.
    store->setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::dashboard));
    // Waits for the screen to be destroyed, not just hidden: sharing it lasts only while the
    // section is an Explore page.
    ASSERT_TRUE(processEventsUntil([&] { return !kept; }));
}

// Tells two changes of the list's current row apart: one that comes with focus and selects
// nothing, and one that also selects. Only the second may close the open review.
TEST_F(ShellViewsTest, TheKeyboardEnteringTheSidebarLeavesTheReviewOpen) {
    addMeeting("Standup");
    auto store = makeStore();
    ASSERT_TRUE(processEventsUntil([&] { return !store->entries().empty(); }));
    ContentView view(*store, {});
    view.resize(1180, 780);
    view.show();
    const std::string meeting = store->entries().front().meeting.id();
    store->setSelection(meeting);
    QApplication::processEvents();
    // Focus arriving in the list makes a row current without choosing it.
    QListView* list = view.sidebar()->list();
    list->setFocus(Qt::TabFocusReason);
    // NoUpdate moves the current index and leaves the selection as it was. A sidebar that reacted
    // to the current index instead of the selection would drop the meeting here.
    list->selectionModel()->setCurrentIndex(list->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    QApplication::processEvents();
    EXPECT_EQ(store->selection(), meeting);
    // A row the user moves to with the keyboard still moves the window.
    list->selectionModel()->setCurrentIndex(list->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    QApplication::processEvents();
    // Choosing a row clears the meeting's selection and presents the archive, so both are checked;
    // the first alone would also hold on the New Recording screen.
    EXPECT_FALSE(store->selection());
    EXPECT_TRUE(store->archivePresented());
}

// Follows one archive pane through a review and back, then through a teardown. The pointer shows
// whether the pane is the same object, and the build count whether it was made again.
TEST_F(ShellViewsTest, TheArchivePaneSurvivesReviewAndKeepsItsSizeWhileHidden) {
    addMeeting("Standup");
    auto store = makeStore();
    ASSERT_TRUE(processEventsUntil([&] { return !store->entries().empty(); }));
    ContentView view(*store, {});
    view.resize(1180, 780);
    view.show();
    QApplication::processEvents();
    ASSERT_NE(view.archivePane(), nullptr);
    QWidget* pane = view.archivePane();
    QApplication::processEvents(); // settle the first layout
    // The width before the review; the hidden pane must keep it, and the pane must exceed it once
    // it is shown again in the wider window.
    const QSize shown = pane->size();

    store->setSelection(store->entries().front().meeting.id());
    QApplication::processEvents();
    EXPECT_EQ(view.archivePane(), pane);
    EXPECT_FALSE(pane->isVisible());
    EXPECT_NE(view.meetingLayer(), nullptr);
    const QSize hidden = pane->size();
    // The window grows from 1180 by 780 to 1400 by 900 while the pane is hidden. The pane must not
    // follow, as each resize would lay out content that nobody sees.
    view.resize(1400, 900);
    QApplication::processEvents();
    EXPECT_EQ(pane->size(), hidden);
    EXPECT_EQ(hidden.width(), shown.width());

    store->showArchive();
    QApplication::processEvents();
    EXPECT_EQ(view.archivePane(), pane);
    // Still one build after the review, so coming back reused the pane. Its width has now caught
    // up with the larger window.
    EXPECT_EQ(view.archivePaneBuilds(), 1);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_GT(pane->width(), shown.width());
    EXPECT_EQ(view.meetingLayer(), nullptr);

    // The recording screens tear it down.
    store->setArchivePresented(false);
    QApplication::processEvents();
    EXPECT_EQ(view.archivePane(), nullptr);
    store->showArchive();
    QApplication::processEvents();
    // The second build shows that the pane was really discarded when the archive was no longer
    // presented. Its old pointer must not be used past that point.
    EXPECT_EQ(view.archivePaneBuilds(), 2);
}

// Moves the list and reads the result first from the recorder, then from the view's mode: a choice
// in the sidebar becomes the recorder's section, and the view takes its title from there.
TEST_F(ShellViewsTest, SidebarMovesTheWindowOnlyThroughTheRecorder) {
    auto store = makeStore();
    ContentView view(*store, {});
    QListView* list = view.sidebar()->list();
    // The row is looked up by section, so the test does not depend on the order of the sidebar or
    // on its headings.
    const int trash = view.sidebar()->rowOf(ArchiveSection::of(ArchiveSection::Kind::trash));
    list->setCurrentIndex(list->model()->index(trash, 0)); // as the arrow keys move it
    QApplication::processEvents();
    EXPECT_EQ(store->archiveSection().kind, ArchiveSection::Kind::trash);
    EXPECT_EQ(view.mode().title, "Trash");
    EXPECT_FALSE(view.mode().searchField);
    const int people = view.sidebar()->rowOf(ArchiveSection::explore(ExploreFeature::people));
    list->setCurrentIndex(list->model()->index(people, 0));
    QApplication::processEvents();
    EXPECT_EQ(view.mode().title, "People");
}

// An engine that finds version 0.2.0 when asked.
class FindingEngine : public UpdateEngine {
public:
    // Keeps a plain pointer without owning the listener. It must be set before an information
    // check, which uses it without testing for null.
    void setListener(Listener* listener) override { this->listener = listener; }
    void start() override {}
    bool canCheckNow() const override { return true; }
    // Only counts and reports nothing back, so a user's check stays running until the test itself
    // tells the listener that the cycle is finished.
    void checkUserInitiated() override { ++userChecks; }
    void checkInBackground() override {}
    // Reports the whole cycle before returning, first the find and then the end without an error.
    // The test can therefore look at the button right after the call, with no waiting.
    void checkInformationOnly() override {
        listener->foundUpdate({"0.2.0"});
        listener->cycleFinished(std::nullopt);
    }
    void setAutomaticChecks(bool) override {}
    void setAutomaticDownloads(bool) override {}
    Listener* listener = nullptr;
    int userChecks = 0;
};

// Follows the button through nothing found, an update found, a check running, the check finished
// and the update withdrawn. The engine's reports are made by hand, so each state can be examined
// on its own.
TEST_F(ShellViewsTest, TheSidebarShowsTheUpdateButtonWhileAnUpdateIsAvailable) {
    useTheme(themeFor(Theme::Scheme::light));
    auto engine = std::make_shared<FindingEngine>();
    RecorderEnvironment env = environment();
    // Hands the store an updater built on the test's engine. It refers to locals of the test,
    // which are declared before the store and so outlive it.
    env.makeUpdater = [&] { return std::make_shared<MirvakUpdater>(defaults, std::nullopt, engine); };
    std::filesystem::create_directories(libraryRoot());
    // Built here and not by makeStore, which would use the fixture's standard environment without
    // this updater.
    RecorderStore store(Archive(libraryRoot()), env);
    ContentView view(store, {});
    view.resize(900, 600);
    view.show();
    SidebarUpdateButton* button = view.updateButton();
    EXPECT_FALSE(button->isVisible()) << "nothing available";
    store.updates().start();
    // Not a user's check: the count of those is expected to be 1 only after the click below.
    store.updates().checkForUpdates(false);
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(button->isEnabled());
    button->click();
    EXPECT_EQ(engine->userChecks, 1) << "the button asks for a user-initiated check";
    EXPECT_FALSE(button->isEnabled()) << "no check may start while one runs";
    // Plays the end of the check that the click began. The update remains available, so the button
    // is usable again and not hidden.
    engine->listener->cycleFinished(std::nullopt);
    EXPECT_TRUE(button->isEnabled());
    saveArtifact(view, "sidebar-with-update-button.png");
    engine->listener->foundNoUpdate();
    EXPECT_FALSE(button->isVisible());
}

// Compares a single problem, shown collapsed, with thirty shown expanded, where the list must
// scroll instead of growing with its rows.
TEST_F(ShellViewsTest, ProblemsViewCollapsedAndWithThirtyRows) {
    useTheme(themeFor(Theme::Scheme::light));
    ArchiveProblemsView view;
    view.resize(700, 60);
    view.setProblems({"Archive could not be read: permission denied. Previously loaded meetings have been kept."});
    EXPECT_EQ(view.findChild<QToolButton*>()->text(), "Archive needs attention (1)");
    EXPECT_FALSE(view.isExpanded());
    saveArtifact(view, "problems-collapsed.png");

    std::vector<std::string> problems;
    for (int i = 1; i <= 30; ++i) {
        // Long messages and many of them, so that the rows surely need more height than the list
        // may take.
        problems.push_back("Recovery could not finish at /home/user/Videos/Mirvak/2024/03/" + std::to_string(i) +
                           ": the manifest is unreadable. The saved meeting and original media remain available.");
    }
    view.setProblems(problems);
    view.setExpanded(true);
    view.resize(700, 200);
    EXPECT_EQ(view.findChild<QToolButton*>()->text(), "Archive needs attention (30)");
    auto* scroll = view.findChild<QScrollArea*>();
    // The limit holds for the scroll area, not its content, so a long list of problems cannot push
    // the rest of the window away.
    EXPECT_LE(scroll->maximumHeight(), 120);
    saveArtifact(view, "problems-thirty.png");
    // Checked after the picture was saved because that showed the view and served its events; the
    // scroll bar gets its range from that layout.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

// The catalog service whose loads of the collections and the Trash wait
// until the test answers them.
class HeldOrganization : public CatalogService {
public:
    using CatalogService::CatalogService;
    // Each load gets a promise of its own that stays open until the test sets it. The vector may
    // move its promises as it grows; the futures already given out stay valid, since they refer to
    // the shared state.
    std::future<ArchiveOrganizationSnapshot> loadTrashAndCollections() override {
        waiting.emplace_back();
        return waiting.back().get_future();
    }
    std::vector<std::promise<ArchiveOrganizationSnapshot>> waiting;
};

// Holds the organisation's load open, so the sign for updating can be seen to appear after its
// delay and to go once the load lands.
TEST_F(ShellViewsTest, TheArchivePaneSaysItIsUpdatingWhileTheOrganisationLoads) {
    RecorderEnvironment environment = this->environment();
    std::shared_ptr<HeldOrganization> catalog;
    // Keeps hold of the service the store creates, so that the test can answer its loads. The
    // pointer is null until the store has called this.
    environment.makeCatalogService = [&catalog](const Archive& archive) {
        catalog = std::make_shared<HeldOrganization>(archive);
        return catalog;
    };
    std::filesystem::create_directories(libraryRoot());
    auto store = std::make_unique<RecorderStore>(Archive(libraryRoot()), environment);
    // Waits for the state under test: the meetings are listed while the collections and the Trash
    // are still loading. After this the service exists and has a load waiting.
    ASSERT_TRUE(processEventsUntil([&] { return store->archiveLoaded() && store->organizationLoading(); }));
    ContentView view(*store, {});
    view.resize(1180, 780);
    view.show();
    auto* updating = view.archivePane()->findChild<DelayedLoadingPresence*>();
    ASSERT_TRUE(updating);
    auto* bar = qobject_cast<IndeterminateLoadingBar*>(updating->content());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->accessibleName(), "Updating archive");
    // Shown once the load has lasted its delay; gone when it lands.
    ASSERT_TRUE(processEventsUntil([&] { return updating->isShown(); }));
    {
        // The picture once the bar has faded in.
        QEventLoop fade;
        // A nested event loop keeps the fade running for these 250 milliseconds; sleeping would
        // block the thread that draws it.
        QTimer::singleShot(std::chrono::milliseconds(250), &fade, &QEventLoop::quit);
        fade.exec();
    }
    saveArtifact(view, "main-updating-archive.png");
    // Answers each load that is waiting, since there may be more than one, and with an empty
    // snapshot, as only the landing matters. A promise takes one value only, so the answered ones
    // are cleared away afterwards.
    for (auto& load : catalog->waiting) {
        load.set_value(ArchiveOrganizationSnapshot{});
    }
    catalog->waiting.clear();
    // The answer reaches the store through the event loop, so the sign is checked only after the
    // store says that it is no longer loading.
    ASSERT_TRUE(processEventsUntil([&] { return !store->organizationLoading(); }));
    EXPECT_FALSE(updating->isShown());
}

} // namespace
} // namespace mirvak
