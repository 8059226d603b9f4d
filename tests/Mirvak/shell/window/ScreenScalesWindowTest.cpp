// Every window and sheet of the application opened at large interface
// scales and fonts, on screens of real sizes: the window manager's frame
// (title bar included) lies inside the screen's work area, every control
// and label can be brought whole into view (scrolled to where it scrolls,
// by a scroll bar the user sees), and no label is cut.
//
// The scale is set before the application is made, so each screen runs
// the application in a program of its own: this program again, running
// its disabled case on an X server of that size with a window manager, with
// the scale and font settings in its environment.
#include "Mirvak/ui/Announcement.h"
#include "Mirvak/meeting/MeetingExportView.h"
#include "Mirvak/onboarding-views/OnboardingWindowController.h"
#include "Mirvak/platform/X11Display.h"
#include "Mirvak/recording/WindowPickerModel.h"
#include "Mirvak/recording/WindowPickerTile.h"
#include "Mirvak/recording/WindowPickerView.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/review/transcript/TranscriptPassageList.h"
#include "Mirvak/shell/AppDelegate.h"
#include "Mirvak/shell/DeepLinkNoticeBanner.h"
#include "Mirvak/shell/DeepLinkRouter.h"
#include "Mirvak/shell/SettingsWindow.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/Mirvak/shell/window/LibraryWindowFixture.h"
#include "tests/support/CompletedSetup.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/app/TestWindow.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// The environment variable that names the screen a child program runs on
// (for its pictures' names).
constexpr const char* screenVariable = "MIRVAK_TEST_SCREEN";

std::string text(const QRect& rect) {
    std::ostringstream out;
    out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
    return out.str();
}

// An X property of `window` as 32-bit values; empty when it is not set.
std::vector<std::uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window, const char* name) {
    std::vector<std::uint32_t> values;
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (atom && atom->atom != XCB_ATOM_NONE) {
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 64), nullptr);
        if (property && property->format == 32) {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(property));
            values.assign(data, data + xcb_get_property_value_length(property) / 4);
        }
        std::free(property);
    }
    std::free(atom);
    return values;
}

// Where the window manager shows a top-level window, in the X server's
// pixels: its frame (the client's rectangle grown by _NET_FRAME_EXTENTS)
// and the work area of the desktop (_NET_WORKAREA).
struct Placement {
    std::optional<QRect> frame;
    std::optional<QRect> workArea;
};

Placement placementOf(const QWidget& window) {
    Placement placement;
    const X11Display::Connection opened = X11Display::open();
    xcb_connection_t* connection = opened.get();
    if (xcb_connection_has_error(connection)) {
        return placement;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::vector<std::uint32_t> area = cardinals(connection, root, "_NET_WORKAREA");
    if (area.size() >= 4) {
        placement.workArea = QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
    }
    const auto client = static_cast<xcb_window_t>(window.winId());
    const std::vector<std::uint32_t> extents = cardinals(connection, client, "_NET_FRAME_EXTENTS");
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, client), nullptr);
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, client, root, 0, 0), nullptr);
    if (extents.size() == 4 && geometry && origin) {
        // left, right, top, bottom
        placement.frame = QRect(origin->dst_x - int(extents[0]), origin->dst_y - int(extents[2]),
                                geometry->width + int(extents[0] + extents[1]),
                                geometry->height + int(extents[2] + extents[3]));
    }
    std::free(geometry);
    std::free(origin);
    return placement;
}

// What a user reads a widget as, for messages.
std::string nameOf(const QWidget* widget) {
    QString name = widget->accessibleName();
    if (name.isEmpty()) {
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            name = button->text();
        } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            name = label->text().left(40);
        }
    }
    return std::string(widget->metaObject()->className()) + " \"" + name.toStdString() + "\" (" +
           widget->objectName().toStdString() + ")";
}

// The part of `widget` (in its own coordinates) that its ancestors up to
// its window leave showing.
QRect showingPart(const QWidget* widget) {
    QRect part = widget->rect();
    QPoint offset(0, 0);
    for (const QWidget* at = widget; at && !at->isWindow(); at = at->parentWidget()) {
        offset += at->pos();
        const QWidget* parent = at->parentWidget();
        part = part.intersected(parent->rect().translated(-offset));
    }
    return part;
}

// Scrolls every scroll area round `widget` to it as its scroll bars can;
// false, with `why`, where it lies beyond an area that shows no bar to
// reach it.
bool scrollTo(QWidget* widget, std::string& why) {
    for (QWidget* at = widget->parentWidget(); at && !at->isWindow(); at = at->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(at);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget)) {
            continue;
        }
        area->ensureWidgetVisible(widget, 0, 0);
        QApplication::processEvents();
        for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
            if (bar->value() != bar->minimum() && !bar->isVisible()) {
                why = std::string("it lies beyond the ") + area->objectName().toStdString() + " area's " +
                      (bar->orientation() == Qt::Horizontal ? "width" : "height") + ", which shows no scroll bar";
                return false;
            }
        }
    }
    return true;
}

// Whether `widget` lies in the viewport of a scrolled view other than a
// scroll area (a list that holds widgets over its rows), beyond what it
// shows but within what its shown scroll bars reach.
bool scrolledOutOfAView(const QWidget* widget) {
    for (const QWidget* at = widget->parentWidget(); at && !at->isWindow(); at = at->parentWidget()) {
        const auto* view = qobject_cast<const QAbstractScrollArea*>(at);
        if (!view || qobject_cast<const QScrollArea*>(view) || !view->viewport()->isAncestorOf(widget)) {
            continue;
        }
        const QRect inViewport(widget->mapTo(view->viewport(), QPoint(0, 0)), widget->size());
        const QRect shown = view->viewport()->rect();
        const bool below = inViewport.bottom() > shown.bottom() || inViewport.top() < shown.top();
        const bool beside = inViewport.right() > shown.right() || inViewport.left() < shown.left();
        if ((below && view->verticalScrollBar()->isVisible()) || (beside && view->horizontalScrollBar()->isVisible())) {
            return true;
        }
    }
    return false;
}

// The most of `widget` (in its own coordinates) the scroll areas round it
// can show at once: all of it, unless it is wider or taller than an area
// that scrolls that way with a bar the user sees, which shows a viewport's
// worth of it at a time.
QRect largestShowable(const QWidget* widget) {
    QRect largest = widget->rect();
    for (const QWidget* at = widget->parentWidget(); at && !at->isWindow(); at = at->parentWidget()) {
        const auto* area = qobject_cast<const QScrollArea*>(at);
        if (!area || !area->viewport()->isAncestorOf(widget)) {
            continue;
        }
        const QRect viewport(widget->mapFrom(area->viewport(), QPoint(0, 0)), area->viewport()->size());
        if (widget->width() > viewport.width() && area->horizontalScrollBar()->isVisible()) {
            largest.setLeft(std::max(largest.left(), viewport.left()));
            largest.setRight(std::min(largest.right(), viewport.right()));
        }
        if (widget->height() > viewport.height() && area->verticalScrollBar()->isVisible()) {
            largest.setTop(std::max(largest.top(), viewport.top()));
            largest.setBottom(std::min(largest.bottom(), viewport.bottom()));
        }
    }
    return largest;
}

// What keeps a control or label `window` shows from lying whole inside
// it once scrolled to, or a label's text from showing whole; empty when
// nothing does.
std::vector<std::string> unreachable(QWidget& window) {
    std::vector<std::string> faults;
    std::vector<QWidget*> shown;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->window() != &window || !widget->isVisible() || widget->width() <= 0 || widget->height() <= 0) {
            continue;
        }
        // A notice's words for screen readers lie over the widget that
        // draws them and draw nothing themselves.
        QWidget* holder = widget->parentWidget();
        if (holder && Announcement::node(holder->parentWidget()) == holder) {
            continue;
        }
        const auto* label = qobject_cast<QLabel*>(widget);
        if ((label && !label->text().isEmpty()) || qobject_cast<QAbstractButton*>(widget) ||
            qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QAbstractSpinBox*>(widget)) {
            shown.push_back(widget);
        }
    }
    if (shown.empty()) {
        faults.push_back("the window shows no control or label");
    }
    for (QWidget* widget : shown) {
        // A control the last scroll hid (a page of a stack that changed).
        if (!widget->isVisible()) {
            continue;
        }
        std::string why;
        if (!scrollTo(widget, why)) {
            faults.push_back(nameOf(widget) + " cannot be reached: " + why);
            continue;
        }
        if (scrolledOutOfAView(widget)) {
            continue;
        }
        const QRect part = showingPart(widget);
        if (part != widget->rect().intersected(largestShowable(widget))) {
            faults.push_back(nameOf(widget) + " shows only " + text(part) + " of " + text(widget->rect()) + " at " +
                             text(QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size())) + " in a window of " +
                             std::to_string(window.width()) + "x" + std::to_string(window.height()));
        }
        if (const auto* label = qobject_cast<QLabel*>(widget); label && label->pixmap().isNull()) {
            if (label->maximumHeight() < QWIDGETSIZE_MAX) {
                // Held to a number of lines on purpose.
            } else if (label->wordWrap()) {
                if (label->heightForWidth(label->width()) > label->height()) {
                    faults.push_back(nameOf(widget) + " wraps to more lines than it shows");
                }
            } else if (label->sizeHint().width() > label->width()) {
                faults.push_back(nameOf(widget) + " is cut");
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget);
                   button && !button->text().isEmpty() && !qobject_cast<QLineEdit*>(button->parentWidget())) {
            // (A line edit's own clear button is drawn at the size the
            // field gives it.)
            if (button->minimumSizeHint().width() > button->width()) {
                faults.push_back(nameOf(widget) + " is cut");
            }
        }
    }
    return faults;
}

// Every control and label `window` shows lies whole inside it once
// scrolled to, and no label's text is cut, once the window has settled:
// sections that arrive after the window shows (the speakers a review
// reads beside its transcript) are laid out in later turns of the event
// loop, so what is measured before then is asked again, within a bound.
void expectEverythingReachable(QWidget& window, const std::string& where) {
    SCOPED_TRACE(where);
    std::vector<std::string> faults;
    serveUntil([&] {
        faults = unreachable(window);
        return faults.empty();
    },
               std::chrono::seconds(20));
    for (const std::string& fault : faults) {
        ADD_FAILURE() << fault;
    }
}

// The window manager has framed `window` inside the desktop's work area.
void expectInsideTheWorkArea(const QWidget& window, const std::string& where) {
    SCOPED_TRACE(where);
    Placement placement;
    const bool inside = serveUntil(
        [&] {
            placement = placementOf(window);
            return placement.frame && placement.workArea && placement.workArea->contains(*placement.frame);
        },
        std::chrono::seconds(20));
    EXPECT_TRUE(inside) << "the frame " << (placement.frame ? text(*placement.frame) : "(none yet)")
                        << " in the work area " << (placement.workArea ? text(*placement.workArea) : "(none)");
}

std::string screenName() {
    const char* name = std::getenv(screenVariable);
    return name ? name : "screen";
}

void expectFits(QWidget& window, const std::string& what) {
    const std::string where = screenName() + "-" + what;
    ASSERT_TRUE(serveUntil([&] { return window.isVisible() && window.isActiveWindow(); })) << what << " shows";
    expectInsideTheWorkArea(window, where);
    // Once in place, what the window shows is laid out for its final size.
    QApplication::processEvents();
    screenshot("screen-fit-" + where + ".png");
    expectEverythingReachable(window, where);
}

class ScreenScalesOneScreen : public LibraryWindowFixture {};

// Run by the case below, on a screen of its own.
TEST_F(ScreenScalesOneScreen, DISABLED_EveryWindowOnThisScreen) {
    const Written meeting = addTranscribedMeeting(
        "Community garden project", Date{fixedStart},
        {"We start with the garden beds this week.", "The soil arrives on Thursday.", "Let us plan the watering."});
    // A meeting beside it, so that the review offers the next and the
    // previous meeting too.
    addTranscribedMeeting("Weekly planning", Date{fixedStart + 86'400}, {"The budget is settled."});
    // A meeting as a new recording leaves it: finalized, no transcript yet.
    Meeting untranscribed("Budget review", 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
    untranscribed.startedAt = Date{fixedStart + 2 * 86'400};
    untranscribed.state = SessionState::finalized;
    const std::string untranscribedID = Archive::read(Archive(library).create(untranscribed)).id();
    seedCompletedSetup(defaultsFile);
    defaults = std::make_shared<UserDefaults>(defaultsFile);
    app = std::make_unique<MirvakApp>(libraryApplicationOptions(folder, library, defaults, loginItem));
    app->launch();
    ASSERT_TRUE(serveUntil([&] {
        for (MainWindow* candidate : app->mainWindows()) {
            if (candidate->isVisible()) {
                window = candidate;
            }
        }
        return window && app->startup().store() && app->startup().store()->entries().size() == 3;
    })) << "the main window lists the meetings";
    store = app->startup().store();
    std::cout << "screen " << screenName() << ": " << text(QGuiApplication::primaryScreen()->availableGeometry())
              << " at " << QGuiApplication::primaryScreen()->devicePixelRatio() << std::endl;
    ASSERT_NO_FATAL_FAILURE(expectFits(*window, "main"));

    // A notice (the one a meeting moved to Trash gives) lies clear of the
    // list's heading and of the controls beside it.
    app->delegate().deepLinks().showNotice("\u201CWeekly planning\u201D was moved to Trash.");
    DeepLinkNoticeBanner* banner = window->noticeBanner();
    ASSERT_TRUE(banner);
    ASSERT_TRUE(serveUntil([&] { return banner->isVisible(); }));
    QApplication::processEvents();
    screenshot("screen-fit-" + screenName() + "-notice.png");
    const QRect bannerFrame(banner->mapTo(window, QPoint(0, 0)), banner->size());
    for (QWidget* covered : window->findChildren<QWidget*>()) {
        if (covered == banner || banner->isAncestorOf(covered) || !covered->isVisible() ||
            !(qobject_cast<QLabel*>(covered) || qobject_cast<QAbstractButton*>(covered) ||
              qobject_cast<QLineEdit*>(covered))) {
            continue;
        }
        const QRect frame(covered->mapTo(window, QPoint(0, 0)), covered->size());
        const QRect showing = showingPart(covered).translated(frame.topLeft());
        EXPECT_FALSE(showing.intersects(bannerFrame)) << "the notice lies over " << nameOf(covered);
    }
    banner->dismissButton()->click();

    // Opened from the list, as a row's click does: the review offers the
    // meetings before and after it.
    const std::vector<ArchiveEntry> listed = store->entries();
    const auto opened = std::find_if(listed.begin(), listed.end(),
                                     [&](const ArchiveEntry& entry) { return entry.id() == meeting.id; });
    ASSERT_NE(opened, listed.end());
    store->openReview(*opened, listed);
    ReviewView* review = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        review = window->findChild<ReviewView*>();
        if (!review || !review->isVisible()) {
            return false;
        }
        auto* passages = review->findChild<TranscriptPassageList*>();
        return passages && passages->isVisible() && passages->model() && passages->model()->rowCount() > 0;
    })) << "the review shows its transcript";
    ASSERT_NO_FATAL_FAILURE(expectFits(*window, "review"));

    // The review of the meeting without a transcript, which offers to
    // transcribe it where the transcript would be.
    const auto bare = std::find_if(listed.begin(), listed.end(),
                                   [&](const ArchiveEntry& entry) { return entry.id() == untranscribedID; });
    ASSERT_NE(bare, listed.end());
    store->openReview(*bare, listed);
    ReviewView* bareReview = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        bareReview = window->findChild<ReviewView*>();
        return bareReview && bareReview->isVisible() && bareReview->inputs().entry.id() == untranscribedID;
    })) << "the review of the meeting without a transcript shows";
    ASSERT_NO_FATAL_FAILURE(expectFits(*window, "review-untranscribed"));
    store->openReview(*opened, listed);
    ASSERT_TRUE(serveUntil([&] {
        review = window->findChild<ReviewView*>();
        return review && review->isVisible() && review->inputs().entry.id() == meeting.id;
    }));

    review->setShowsExport(true);
    ASSERT_TRUE(serveUntil([&] { return review->exportSheet() && review->exportSheet()->isVisible(); }));
    QPointer<QDialog> sheet = review->exportSheet();
    ASSERT_TRUE(serveUntil([&] { return sheet->findChild<QWidget*>("meetingExportTitle")->isVisible(); }))
        << "the export sheet has read the meeting";
    ASSERT_NO_FATAL_FAILURE(expectFits(*sheet, "export"));
    sheet->reject();
    ASSERT_TRUE(serveUntil([&] { return !sheet; }));

    // The chooser lists this display's windows: the application's own.
    auto* picker = new WindowPickerView(
        std::make_unique<WindowPickerModel>(), true, "Meeting window",
        [](const WindowChoice&) {}, window);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowModality(Qt::WindowModal);
    QPointer<WindowPickerView> chooser = picker;
    picker->open();
    ASSERT_TRUE(serveUntil([&] { return chooser->contentState() != "loading"; })) << "the windows are listed";
    if (!chooser->tiles().empty()) {
        chooser->tiles().front()->click();
    }
    ASSERT_NO_FATAL_FAILURE(expectFits(*chooser, "chooser"));
    chooser->reject();
    ASSERT_TRUE(serveUntil([&] { return !chooser; }));

    SettingsWindow* settings = app->openSettingsWindow();
    ASSERT_TRUE(settings);
    ASSERT_NO_FATAL_FAILURE(expectFits(*settings, "settings"));
    settings->close();

    store->setAllowsSetupPresentation(true);
    store->onboarding().present();
    OnboardingWindowController* setup = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        setup = app->delegate().onboardingWindow();
        return setup && setup->isVisible();
    })) << "setup shows";
    ASSERT_NO_FATAL_FAILURE(expectFits(*setup, "setup"));
}

// Columns: the screen's name (in the pictures' names), its size in the
// X server's pixels, the interface scale, the font's dots per inch (none:
// the server's own).
TEST(ScreenScalesWindowTest, EveryWindowAndSheetLiesInsideTheScreen) {
    const struct {
        const char* name;
        QSize screen;
        const char* scale;
        const char* fontDPI;
    } rows[] = {
        {"200-on-1920x1080", {1920, 1080}, "2", nullptr},
        {"150-on-1280x720", {1280, 720}, "1.5", nullptr},
        {"175-on-1600x900", {1600, 900}, "1.75", nullptr},
        {"200-with-120-dpi-font", {1920, 1080}, "2", "120"},
        {"250-on-2560x1440", {2560, 1440}, "2.5", nullptr},
        {"100-on-1280x720", {1280, 720}, "1", nullptr},
        {"144-dpi-font-on-1920x1080", {1920, 1080}, "1", "144"},
        {"192-dpi-font-on-1920x1080", {1920, 1080}, "1", "192"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ChildProcess::Options serverOptions;
        serverOptions.executable = "Xvfb";
        serverOptions.arguments = {"-displayfd", "1", "-screen", "0",
                                   std::to_string(row.screen.width()) + "x" + std::to_string(row.screen.height()) + "x24",
                                   "+extension", "Composite", "-nolisten", "tcp", "-noreset"};
        serverOptions.standardError = ChildProcess::Stream::null;
        ChildProcess server(std::move(serverOptions));
        const auto number = server.readLine();
        ASSERT_TRUE(number) << "Xvfb did not start";
        const std::string display = ":" + *number;
        std::map<std::string, std::string> environment = ChildProcess::currentEnvironment();
        environment["DISPLAY"] = display;
        {
            ScopedEnvironment onThatDisplay;
            onThatDisplay.set("DISPLAY", display);
            TestProcess manager({"openbox", "--sm-disable"});
            // The manager has started once it keeps the work area.
            ASSERT_TRUE(serveUntil([] {
                const X11Display::Connection opened = X11Display::open();
                if (xcb_connection_has_error(opened.get())) {
                    return false;
                }
                const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(opened.get())).data->root;
                return cardinals(opened.get(), root, "_NET_WORKAREA").size() >= 4;
            })) << "openbox did not start";

            environment["QT_SCALE_FACTOR"] = row.scale;
            environment.erase("QT_FONT_DPI");
            if (row.fontDPI) {
                environment["QT_FONT_DPI"] = row.fontDPI;
            }
            environment[screenVariable] = row.name;
            const fs::path log = testArtifact(std::string("screen-fit-") + row.name + ".log");
            fs::remove(log);
            ChildProcess::Options options;
            options.executable = fs::read_symlink("/proc/self/exe");
            options.arguments = {"--gtest_also_run_disabled_tests",
                                 "--gtest_filter=ScreenScalesOneScreen.DISABLED_EveryWindowOnThisScreen"};
            options.environment = environment;
            options.standardErrorFile = log;
            options.standardOutputToErrorFile = true;
            ChildProcess child(std::move(options));
            const auto status = child.wait();
            EXPECT_TRUE(status.succeeded()) << "on " << row.name << ":\n"
                                            << readFile(log);
            manager.end();
        }
        server.terminate();
        server.wait();
    }
}

} // namespace
} // namespace mirvak::test
