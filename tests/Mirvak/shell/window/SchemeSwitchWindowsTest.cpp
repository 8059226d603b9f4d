// Every window of the application while the desktop switches its scheme:
// a library of two transcribed meetings (one with action items, chapters
// and speakers), the desktop's appearance served by a settings portal on
// a private bus, one upcoming meeting in the desktop's calendar. The main
// window walks through its screens (the archive, the review of a meeting,
// the dashboard, the action items, the weekly digest, every Explore page
// with Decisions listing a decision ...) with the Settings window beside it
// on one pane after another, the Meeting Brief window open on its chosen
// meeting and setup open on its permissions step with the screen's access
// verified. At each screen the portal turns the desktop dark and then light
// again; after each switch every window, grabbed as drawn, is the picture
// of the same window opened fresh in the new scheme (what moves by itself,
// a spinner or a video, is left out), and every text it shows (its labels,
// its buttons' titles, the rows its lists draw, the wallpapers' names)
// reads at 4.5 : 1 or more against what lies behind it, in the switched
// window and in the one made fresh alike. Both pictures of a window that
// differs are kept, and a screenshot of each switch.
#include "Mirvak/calendar-views/MeetingBriefWindow.h"
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/explore-views/ExploreDecisionsView.h"
#include "Mirvak/explore-views/ExploreView.h"
#include "Mirvak/onboarding-views/OnboardingPermissionsView.h"
#include "Mirvak/onboarding-views/OnboardingView.h"
#include "Mirvak/onboarding-views/OnboardingWindowController.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/ArchiveSection.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/settings/AppearanceSettingsView.h"
#include "Mirvak/shell/AppDelegate.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "Mirvak/shell/SettingsWindow.h"
#include "Mirvak/ui/Announcement.h"
#include "Mirvak/ui/CircularProgressIndicator.h"
#include "Mirvak/ui/IndeterminateLoadingBar.h"
#include "Mirvak/ui/LoadingSpinner.h"
#include "Mirvak/ui/SkeletonShimmer.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/calendar/CalendarSource.h"
#include "tests/Mirvak/shell/window/LibraryWindowFixture.h"
#include "tests/support/ChapterScripts.h"
#include "tests/support/app/AppearancePortal.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/InertCalendarAccounts.h"
#include "tests/support/app/MemoryCloudBackup.h"
#include "tests/support/app/ScriptedSetupPermissions.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/Contrast.h"
#include "tests/support/qt/PrivateBus.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QWindow>
#include <QLabel>
#include <QListView>
#include <QToolButton>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace mirvak::test {
namespace {

// A window as drawn: its picture, with what moves by itself painted over
// in one colour so that two pictures compare on everything else.
struct Drawn {
    QImage picture;
    std::vector<QRect> moving;
};

// The widgets that change their picture by themselves: busy bars (of no
// range) and loading marks, shimmering placeholders, video surfaces.
bool movesByItself(const QWidget* widget) {
    const auto* bar = qobject_cast<const QProgressBar*>(widget);
    return qobject_cast<const QOpenGLWidget*>(widget) || dynamic_cast<const LoadingSpinner*>(widget) ||
           (bar && bar->maximum() == 0) || dynamic_cast<const IndeterminateLoadingBar*>(widget) ||
           dynamic_cast<const SkeletonShimmer*>(widget) || dynamic_cast<const CircularProgressIndicator*>(widget);
}

Drawn draw(QWidget* window) {
    Drawn drawn;
    drawn.picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->isVisible() && movesByItself(widget)) {
            drawn.moving.push_back(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()));
        }
    }
    return drawn;
}

// Where a widget sits in its window's tree: at each ancestor, its class
// and its place among the parent's shown child widgets, which two windows
// showing the same screen share. Hidden children are not counted: a window
// that showed other screens first keeps their pages, hidden, before the
// one it shows.
QString pathOf(const QWidget* widget, const QWidget* window) {
    QString path;
    for (const QWidget* at = widget; at && at != window; at = at->parentWidget()) {
        int place = 0;
        if (const QWidget* parent = at->parentWidget()) {
            for (const QObject* child : parent->children()) {
                const auto* sibling = qobject_cast<const QWidget*>(child);
                if (sibling == at) {
                    break;
                }
                if (sibling && !sibling->isWindow() && sibling->isVisible()) {
                    ++place;
                }
            }
        }
        path.prepend(QString::fromLatin1(at->metaObject()->className()) + ":" + QString::number(place) + "/");
    }
    return path;
}

// The texts a window shows, by where they sit in it, with the area each
// takes: each label's, and the accessible name of each other widget, which
// names what a widget that draws its own text shows (a figure's tile
// whose value is drawn, not a label).
using Texts = std::map<QString, std::pair<QString, QRect>>;

Texts textsOf(QWidget* window) {
    Texts shown;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible()) {
            continue;
        }
        const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            shown[pathOf(label, window)] = {label->text(), area};
        } else if (!widget->accessibleName().isEmpty()) {
            shown[pathOf(widget, window) + "name"] = {widget->accessibleName(), area};
        }
    }
    return shown;
}

// The texts that differ between two windows showing the same screen: what
// moves by itself (a clock, the free disk space), left out of both where
// either shows it.
std::vector<QRect> changingTexts(const Texts& shown, QWidget* second) {
    std::vector<QRect> changing;
    for (const auto& [path, text] : textsOf(second)) {
        const auto found = shown.find(path);
        if (found != shown.end() && found->second.first != text.first && !found->second.first.isEmpty() &&
            !text.first.isEmpty()) {
            changing.push_back(found->second.second);
            changing.push_back(text.second);
        }
    }
    return changing;
}

// The panes of a fresh window divided as in the switched one: a divider's
// place is the user's, not the scheme's.
void divideAs(QWidget* switched, QWidget* fresh) {
    const QList<QSplitter*> from = switched->findChildren<QSplitter*>();
    const QList<QSplitter*> to = fresh->findChildren<QSplitter*>();
    for (qsizetype index = 0; index < std::min(from.size(), to.size()); ++index) {
        if (from[index]->count() == to[index]->count() && to[index]->sizes() != from[index]->sizes()) {
            to[index]->setSizes(from[index]->sizes());
        }
    }
}

QImage masked(const Drawn& drawn, const std::vector<QRect>& alsoMoving) {
    QImage picture = drawn.picture;
    QPainter painter(&picture);
    for (const std::vector<QRect>* rects : {&drawn.moving, &alsoMoving}) {
        for (const QRect& rect : *rects) {
            painter.fillRect(rect, Qt::magenta);
        }
    }
    return picture;
}

// One text label of a window that reads below 4.5 : 1 as drawn.
struct FaintText {
    std::string text;
    AreaContrast seen;
};

// Every label and every button title of the window that is enabled and
// shows (disabled controls need not read), every row a list draws itself
// (a heading too, which no one can pick) and the title under each
// wallpaper's preview: its strongest ink against the colour most of its
// area has. `measured` counts the texts read.
std::vector<FaintText> faintTexts(QWidget* window, const QImage& picture, int* measured = nullptr) {
    std::vector<FaintText> faint;
    const auto read = [&](QWidget* widget, const QString& text, const QRect& area, const QString& name = {}) {
        if (!widget->isVisible() || !widget->isEnabled() || text.trimmed().isEmpty()) {
            return;
        }
        // Only what shows of it: a text scrolled out of its pane reads
        // nothing.
        const QRect shown = widget->visibleRegion().boundingRect().intersected(area);
        if (shown.width() < 4 || shown.height() < 4) {
            return;
        }
        if (measured) {
            ++*measured;
        }
        const AreaContrast seen = areaContrast(picture, QRect(widget->mapTo(window, shown.topLeft()), shown.size()));
        if (seen.ratio < 4.5) {
            const QString shownName = name.isEmpty() ? widget->objectName() : name;
            faint.push_back({shownName.toStdString() + " \"" + text.left(40).toStdString() + "\"", seen});
        }
    };
    for (QLabel* label : window->findChildren<QLabel*>()) {
        // A notice's words for screen readers, over the widget that draws
        // them, draw nothing themselves.
        QWidget* holder = label->parentWidget();
        if (holder && Announcement::node(holder->parentWidget()) == holder) {
            continue;
        }
        if (label->pixmap().isNull()) {
            read(label, label->text(), label->contentsRect());
        }
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        // A button that draws its icon alone (a search field's clear
        // button, named for screen readers) shows no text to read.
        if (auto* tool = qobject_cast<QToolButton*>(button);
            tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()) {
            continue;
        }
        // A wallpaper's swatch is mostly its preview; its title lies below.
        if (qobject_cast<WallpaperSwatch*>(button)) {
            read(button, button->text(),
                 button->rect().adjusted(0, WallpaperSwatch::previewHeight + WallpaperSwatch::titleSpacing, 0, 0));
            continue;
        }
        read(button, button->text(), button->rect());
    }
    // The rows a list's delegate draws, each in its own rectangle; a row
    // that shows a widget of its own is read through that widget's labels.
    for (QAbstractItemView* list : window->findChildren<QAbstractItemView*>()) {
        QAbstractItemModel* model = list->model();
        // A table's header shows its sections' titles, not its rows.
        if (!model || !list->isVisible() || qobject_cast<QHeaderView*>(list)) {
            continue;
        }
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
            for (int column = 0; column < model->columnCount(list->rootIndex()); ++column) {
                const QModelIndex index = model->index(row, column, list->rootIndex());
                const QRect area = list->visualRect(index).intersected(list->viewport()->rect());
                if (area.isEmpty() || list->indexWidget(index)) {
                    continue;
                }
                read(list->viewport(), index.data(Qt::DisplayRole).toString(), area, list->objectName());
            }
        }
    }
    return faint;
}

// The desktop's calendar with one calendar, "Work", holding one meeting
// two days after the test starts: "Design sync" with Ana Lima.
class UpcomingCalendar : public CalendarSource {
public:
    CalendarProvider provider() const override { return CalendarProvider::apple; }
    CalendarAuthorization authorizationState() override { return CalendarAuthorization::authorized; }
    CalendarAuthorization requestAccess() override { return CalendarAuthorization::authorized; }
    std::vector<CalendarSelection> calendars() override { return {{"work", "Work"}}; }
    std::vector<CalendarEvent> events(Date, Date, const std::set<std::string>&) override { return {meeting_}; }

private:
    const Date start_{Date::now().secondsSince1970 + 2 * 86400};
    const CalendarEvent meeting_ = CalendarEvent::make(
        "design-sync", CalendarProvider::apple, "work", "Design sync", start_, Date{start_.secondsSince1970 + 1800},
        {{"Ana Lima", "ana@acme.com", false}, {"Me", "me@acme.com", true}}, std::nullopt, std::nullopt,
        std::nullopt, true, false, false);
};

// One screen of the main window: how it is reached, when it is ready,
// the Settings pane beside it, and what a window showing it does before
// it is drawn (none, or the review scrolled down to its lower sections).
struct Screen {
    std::string name;
    std::function<void(RecorderStore&)> show;
    std::function<bool(MainWindow&)> ready;
    const char* settingsPane;
    std::function<void(MainWindow&)> arrange = {};
};

class SchemeSwitchWindowsTest : public LibraryWindowFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(portal.isServing());
        // The budget-then-hiring talk, two voices taking turns, with two
        // commitments in it.
        std::vector<Said> talk;
        const std::vector<std::string> lines = chapterScriptLines(englishChapterScript);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            talk.push_back({lines[i], std::string(i % 2 == 0 ? "Maria" : "Sam"), 10.0 * double(i)});
        }
        talk.push_back({"I will send the budget report tomorrow.", std::string("Maria"), 10.0 * double(lines.size())});
        talk.push_back({"Robin will update the mockups by Friday.", std::string("Sam"), 10.0 * double(lines.size() + 1)});
        // A decision, for Decisions to list under its month.
        talk.push_back({"We decided to move the travel budget to the open invoices.", std::string("Maria"),
                        10.0 * double(lines.size() + 2)});
        planning = addTranscribedMeeting("Budget and hiring", Date{fixedStart}, talk);
        addTranscribedMeeting("Design review", Date{fixedStart - 86400},
                              std::vector<std::string>{"The mockups are ready for review.",
                                                       "Robin will book the room for Thursday."});
        CatalogService service{Archive(library)};
        service.rescanActionItems(ArchiveEntry(planning.folder, Archive::read(planning.folder))).get();
        ASSERT_NO_FATAL_FAILURE(launch(2, [this](MirvakApp::Options& options) {
            options.scheme.reset();
            options.increasedContrast.reset();
            options.desktopBus = bus.connect("application");
            options.makeStore = [this](const std::filesystem::path& root) { return makeStore(root); };
        }));
        // The calendar's meeting listed: the brief shows it as its chosen
        // row.
        const std::shared_future<void> listed = store->calendars().refresh();
        ASSERT_TRUE(serveUntil([&] { return listed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        ASSERT_EQ(store->calendars().events().size(), 1U);
        window->resize(1400, 900);
        window->move(0, 0);
        settings = app->openSettingsWindow();
        ASSERT_TRUE(settings);
        ASSERT_TRUE(serveUntil([&] { return settings->tabs() != nullptr; }));
        settings->move(1410, 0);
        brief = app->openMeetingBriefWindow();
        ASSERT_TRUE(brief);
        brief->move(1410, 700);
        ASSERT_NO_FATAL_FAILURE(expectBriefChoosesTheMeeting());
        ASSERT_NO_FATAL_FAILURE(presentSetup());
        bool checked = false;
        store->onboarding().checkAccess(true, [&] { checked = true; });
        ASSERT_TRUE(serveUntil([&] { return checked; }));
        ASSERT_NO_FATAL_FAILURE(expectSetupVerified(*setup));
        // The pointer away from every window: no hover in any picture.
        runXdotool({"mousemove", "--sync", "5", "1190"});
    }

    // The application first, while the portal still answers.
    void TearDown() override { app.reset(); }

    // The recorder as the library's application makes it, with the
    // desktop's calendar holding `calendar` and setup's permissions
    // scripted: the screen may be recorded, one meeting window listed.
    std::unique_ptr<RecorderStore> makeStore(const std::filesystem::path& root) {
        RecorderEnvironment environment = libraryRecorderEnvironment(folder, defaults);
        environment.makePermissions = [] {
            auto permissions = std::make_shared<ScriptedSetupPermissions>();
            permissions->windows = {{0x400001, "Weekly sync", "Meetings App"}};
            permissions->desktop = [] {
                DesktopAccess desktop;
                desktop.screenCapture = true;
                desktop.soundServer = true;
                return desktop;
            };
            return permissions;
        };
        environment.makeCalendars = [this](const std::filesystem::path& supportRoot) {
            auto coordinator = std::make_shared<CalendarCoordinator>(
                supportRoot, std::make_shared<UserDefaults>(folder.path() / "calendar.json"), calendar,
                test::withInertAccounts());
            coordinator->setAppleEnabled(true);
            coordinator->setAppleCalendarIDs({"work"});
            return coordinator;
        };
        return std::make_unique<RecorderStore>(Archive(root), environment, nullptr, loginItem);
    }

    // The brief's list holds the one meeting, chosen: its row drawn over
    // the list's selection.
    void expectBriefChoosesTheMeeting() const {
        ASSERT_TRUE(serveUntil([&] {
            QListView* list = brief->list();
            return list->model()->rowCount() == 1 && list->selectionModel()->isSelected(list->model()->index(0, 0));
        })) << "the brief's chosen meeting";
    }

    // Setup opened again, as its menu item does, on its permissions step
    // (showing the archive puts it away).
    void presentSetup() {
        store->setAllowsSetupPresentation(true);
        store->onboarding().present();
        ASSERT_TRUE(serveUntil([&] {
            OnboardingWindowController* shown = app->delegate().onboardingWindow();
            return shown && shown->isVisible();
        }));
        setup = app->delegate().onboardingWindow();
        setup->move(1240, 380);
    }

    // The screen's card of setup's permissions step, none elsewhere.
    static OnboardingPermissionRow* screenCard(OnboardingWindowController& shown) {
        if (shown.view().shownStep() != OnboardingStep::permissions || shown.view().transitioning()) {
            return nullptr;
        }
        // A page made again leaves its old cards hidden until they go.
        for (auto* card : shown.findChildren<OnboardingPermissionRow*>("onboarding-permission-screen")) {
            if (card->isVisible()) {
                return card;
            }
        }
        return nullptr;
    }

    static void expectSetupVerified(OnboardingWindowController& shown) {
        ASSERT_TRUE(serveUntil([&] {
            OnboardingPermissionRow* card = screenCard(shown);
            return card && card->statusText() == "Access verified";
        })) << "setup's permissions step with the screen's access verified: "
            << (screenCard(shown) ? screenCard(shown)->statusText().toStdString() : std::string("no screen card"));
    }

    // Serves the event loop until `window` draws the same picture twice in
    // a row (a switch spreads over several turns; a page may still be
    // laying out), at most for a generous while.
    static Drawn settled(QWidget* window) {
        clearFocus();
        Drawn last = draw(window);
        serveUntil(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                QApplication::processEvents();
                clearFocus();
                Drawn next = draw(window);
                const bool same = masked(next, last.moving) == masked(last, next.moving);
                last = std::move(next);
                return same;
            },
            std::chrono::seconds(20));
        return last;
    }

    // Gives a window just shown the size and place of the one it is
    // compared with. Asked before the window manager has mapped it, the
    // resize can be undone by the manager's answer to the mapping (the
    // size the window was shown at) on a loaded display; asked once it is
    // exposed, it holds.
    static void placeAs(QWidget* window, QSize size, QPoint place) {
        ASSERT_TRUE(serveUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }))
            << "the window was never shown";
        window->resize(size);
        window->move(place);
        ASSERT_TRUE(serveUntil([&] { return window->size() == size; }))
            << window->width() << "x" << window->height() << " instead of " << size.width() << "x" << size.height();
    }

    // No widget of any window has the keyboard focus, so that no focus
    // ring or caret sets a fresh window apart.
    static void clearFocus() {
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
    }

    // Checks the switched window against the same window made fresh (drawn
    // again until it has loaded what the switched one shows, at most for a
    // generous while), keeping both pictures where they differ. The
    // switched window is given where it is still open, to be drawn again
    // while the two differ.
    void expectAsMadeFresh(const std::string& name, const Texts& switchedTexts, QWidget* switchedWindow, Drawn switched,
                           QWidget* fresh, const std::function<void()>& arrange = {}) {
        QImage left;
        QImage right;
        QImage madePicture;
        serveUntil(
            [&] {
                if (arrange) {
                    arrange();
                }
                clearFocus();
                const Drawn made = settled(fresh);
                madePicture = made.picture;
                // A switched window that is still open is drawn again too:
                // on a loaded machine a late layout pass (a scroll range, a
                // wrapped label) can come after it first looked settled.
                if (switchedWindow != nullptr && left != right && !left.isNull()) {
                    switched = settled(switchedWindow);
                }
                std::vector<QRect> moving = changingTexts(switchedTexts, fresh);
                moving.insert(moving.end(), made.moving.begin(), made.moving.end());
                moving.insert(moving.end(), switched.moving.begin(), switched.moving.end());
                left = masked(switched, moving);
                right = masked(made, moving);
                return left == right;
            },
            std::chrono::seconds(20));
        expectReadable(name + " made fresh", fresh, madePicture);
        if (left != right) {
            left.save(QString::fromStdString(testArtifact(name + "-switched.png").string()), "PNG");
            right.save(QString::fromStdString(testArtifact(name + "-made.png").string()), "PNG");
            if (left.size() != right.size()) {
                ADD_FAILURE() << name << ": " << left.width() << "x" << left.height() << " switched, "
                              << right.width() << "x" << right.height() << " made fresh";
                return;
            }
            int differing = 0;
            std::optional<QPoint> first;
            for (int y = 0; y < left.height(); ++y) {
                for (int x = 0; x < left.width(); ++x) {
                    if (left.pixel(x, y) != right.pixel(x, y)) {
                        first = first.value_or(QPoint(x, y));
                        ++differing;
                    }
                }
            }
            ADD_FAILURE() << name << ": " << differing << " pixels differ; at (" << first->x() << ", "
                          << first->y() << ") the switched window shows "
                          << QColor(left.pixel(*first)).name().toStdString() << " where one made fresh shows "
                          << QColor(right.pixel(*first)).name().toStdString();
        }
    }

    void expectReadable(const std::string& name, QWidget* shown, const QImage& picture) {
        int measured = 0;
        for (const FaintText& faint : faintTexts(shown, picture, &measured)) {
            ADD_FAILURE() << name << ": " << faint.text << " reads at " << faint.seen.ratio << " : 1, "
                          << faint.seen.ink.name().toStdString() << " on "
                          << faint.seen.background.name().toStdString();
        }
        EXPECT_GT(measured, 0) << name << ": no text measured";
    }

    // The main window switched, then a second main window opened on the
    // same screen in the new scheme.
    void compareMainWindow(const std::string& name, const Screen& screen) {
        clearFocus();
        const Drawn switched = settled(window);
        const Texts before = textsOf(window);
        expectReadable(name, window, switched.picture);
        MainWindow* fresh = app->openMainWindow();
        ASSERT_TRUE(fresh);
        ASSERT_NO_FATAL_FAILURE(placeAs(fresh, window->size(), window->pos()));
        ASSERT_TRUE(serveUntil([&] { return screen.ready(*fresh); })) << name << ": the fresh window's screen";
        divideAs(window, fresh);
        expectAsMadeFresh(name, before, window, switched, fresh, [&] {
            if (screen.arrange) {
                screen.arrange(*fresh);
            }
        });
        fresh->close();
        serveUntil([&] { return app->mainWindows().size() == 1; });
        window->activateWindow();
    }

    // The Settings window switched on `pane`, then made anew on it.
    void compareSettings(const std::string& name, const std::string& pane) {
        clearFocus();
        const Drawn switched = settled(settings);
        expectReadable(name, settings, switched.picture);
        const QSize size = settings->size();
        const QPoint place = settings->pos();
        const Texts before = textsOf(settings);
        QPointer<SettingsWindow> old = settings.data();
        old->close();
        delete old.data();
        settings = app->openSettingsWindow();
        ASSERT_TRUE(settings);
        ASSERT_TRUE(serveUntil([&] { return settings->tabs() != nullptr; }));
        ASSERT_NO_FATAL_FAILURE(placeAs(settings, size, place));
        ASSERT_TRUE(settings->showTab(pane));
        expectAsMadeFresh(name, before, nullptr, switched, settings);
    }

    void compareBrief(const std::string& name) {
        clearFocus();
        const Drawn switched = settled(brief);
        expectReadable(name, brief, switched.picture);
        const QSize size = brief->size();
        const QPoint place = brief->pos();
        const Texts before = textsOf(brief);
        QPointer<MeetingBriefWindow> old = brief.data();
        old->close();
        delete old.data();
        brief = app->openMeetingBriefWindow();
        ASSERT_TRUE(brief);
        ASSERT_NO_FATAL_FAILURE(placeAs(brief, size, place));
        ASSERT_NO_FATAL_FAILURE(expectBriefChoosesTheMeeting());
        expectAsMadeFresh(name, before, nullptr, switched, brief);
    }

    // Setup as switched, then a setup window made anew in the new scheme
    // beside it (the application keeps one, never deleted): each reads.
    void compareSetup(const std::string& name) {
        clearFocus();
        ASSERT_NO_FATAL_FAILURE(expectSetupVerified(*setup));
        const Drawn switched = settled(setup);
        expectReadable(name, setup, switched.picture);
        auto fresh = std::make_unique<OnboardingWindowController>(*store, false, std::function<void()>{},
                                                                  app->theme(), true);
        fresh->resize(setup->size());
        fresh->move(setup->pos());
        fresh->show();
        ASSERT_NO_FATAL_FAILURE(expectSetupVerified(*fresh));
        const Drawn made = settled(fresh.get());
        expectReadable(name + " made fresh", fresh.get(), made.picture);
        // Both as the user sees them, the one made fresh on top.
        screenshot(name + ".png");
        fresh->hide();
    }

    PrivateBus bus;
    AppearancePortal portal{bus};
    std::shared_ptr<UpcomingCalendar> calendar = std::make_shared<UpcomingCalendar>();
    QPointer<OnboardingWindowController> setup;
    Written planning;
    QPointer<SettingsWindow> settings;
    QPointer<MeetingBriefWindow> brief;
};

ArchiveEntry entryOf(RecorderStore& store, const std::string& title) {
    for (const ArchiveEntry& entry : store.entries()) {
        if (entry.meeting.title() == title) {
            return entry;
        }
    }
    return store.entries().front();
}

bool shows(MainWindow& window, const char* objectName) {
    for (QWidget* widget : window.findChildren<QWidget*>(objectName)) {
        if (widget->isVisible()) {
            return true;
        }
    }
    return false;
}

template <class View>
bool showsA(MainWindow& window) {
    for (View* view : window.findChildren<View*>()) {
        if (view->isVisible()) {
            return true;
        }
    }
    return false;
}

TEST_F(SchemeSwitchWindowsTest, EveryWindowSwitchedOnScreenLooksAsOneMadeInTheNewScheme) {
    const auto section = [](ArchiveSection chosen) {
        return [chosen](RecorderStore& store) {
            store.showArchive();
            store.setArchiveSection(chosen);
        };
    };
    const auto explore = [&](ExploreFeature feature) {
        return section(ArchiveSection::explore(feature));
    };
    const auto exploreReady = [](MainWindow& shown) {
        auto* explore = shown.findChild<ExploreView*>();
        return explore && explore->isVisible() && explore->page() && explore->page()->isVisible() &&
               !shows(shown, "exploreLoading");
    };
    std::vector<Screen> screens = {
        {"archive", section(ArchiveSection::of(ArchiveSection::Kind::meetings)),
         [](MainWindow& shown) { return shows(shown, "timelineFooter"); }, "General"},
        {"review",
         [](RecorderStore& store) { store.openReview(entryOf(store, "Budget and hiring")); },
         [](MainWindow& shown) {
             ReviewView* review = shown.findChild<ReviewView*>();
             return review && review->isVisible() && review->hasArrived() && !review->loadsRunning();
         },
         "Calendars"},
        {"review-lower",
         [](RecorderStore& store) { store.openReview(entryOf(store, "Budget and hiring")); },
         [](MainWindow& shown) {
             ReviewView* review = shown.findChild<ReviewView*>();
             return review && review->isVisible() && review->hasArrived() && !review->loadsRunning();
         },
         "Detection",
         [](MainWindow& shown) {
             // The action items with their due dates, the speakers' chips.
             if (ReviewView* review = shown.findChild<ReviewView*>()) {
                 QScrollBar* bar = review->column()->verticalScrollBar();
                 bar->setValue(bar->maximum());
             }
         }},
        {"dashboard", section(ArchiveSection::of(ArchiveSection::Kind::dashboard)),
         [](MainWindow& shown) { return shows(shown, "recordingDashboard"); }, "Appearance"},
        {"action-items", section(ArchiveSection::of(ArchiveSection::Kind::actionItems)),
         [](MainWindow&) { return true; }, "Recording"},
        {"weekly-digest", section(ArchiveSection::of(ArchiveSection::Kind::weeklyDigest)),
         [](MainWindow&) { return true; }, "Audio"},
        {"trash", section(ArchiveSection::of(ArchiveSection::Kind::trash)), [](MainWindow&) { return true; },
         "Detection"},
        {"collections", section(ArchiveSection::of(ArchiveSection::Kind::collections)),
         [](MainWindow&) { return true; }, "AI"},
        {"new-recording",
         [](RecorderStore& store) {
             store.setSelection(std::nullopt);
             store.setArchivePresented(false);
         },
         [](MainWindow&) { return true; }, "Integrations"},
    };
    const char* panes[] = {"General", "Calendars", "Appearance", "Recording", "Audio", "Detection", "AI",
                           "Integrations"};
    std::size_t pane = 0;
    // Decisions lists the meeting's decision under its month's heading.
    const auto decisionsListed = [exploreReady](MainWindow& shown) {
        auto* decisions = shown.findChild<ExploreDecisionsView*>();
        if (!exploreReady(shown) || !decisions || !decisions->isVisible()) {
            return false;
        }
        for (QAbstractItemView* list : decisions->findChildren<QAbstractItemView*>()) {
            QAbstractItemModel* model = list->model();
            if (list->isVisible() && model && model->rowCount() >= 2 &&
                !model->flags(model->index(0, 0)).testFlag(Qt::ItemIsSelectable) &&
                !model->index(0, 0).data().toString().isEmpty()) {
                return true;
            }
        }
        return false;
    };
    for (const ExploreFeature feature : allExploreFeatures) {
        const std::function<bool(MainWindow&)> ready = feature == ExploreFeature::decisions
                                                           ? std::function<bool(MainWindow&)>(decisionsListed)
                                                           : std::function<bool(MainWindow&)>(exploreReady);
        screens.push_back({"explore-" + std::string(toString(feature)), explore(feature), ready,
                           panes[pane++ % std::size(panes)]});
    }
    for (const Screen& screen : screens) {
        const std::string& name = screen.name;
        SCOPED_TRACE(name);
        screen.show(*store);
        ASSERT_TRUE(serveUntil([&] { return screen.ready(*window); })) << name << ": the screen";
        if (screen.arrange) {
            screen.arrange(*window);
            QApplication::processEvents();
        }
        ASSERT_TRUE(settings->showTab(screen.settingsPane)) << screen.settingsPane;
        ASSERT_NO_FATAL_FAILURE(presentSetup());
        // Columns: the portal's value, the scheme the windows turn to.
        const std::pair<uint, Theme::Scheme> steps[] = {{1, Theme::Scheme::dark}, {2, Theme::Scheme::light}};
        for (const auto& [value, scheme] : steps) {
            const std::string to = scheme == Theme::Scheme::dark ? "dark" : "light";
            SCOPED_TRACE("to " + to);
            ASSERT_TRUE(portal.announce("color-scheme", value));
            ASSERT_TRUE(serveUntil([&] { return paletteScheme(window->palette()) == scheme; }))
                << "the window follows the desktop";
            screenshot("scheme-switch-" + name + "-" + to + ".png");
            const std::string prefix = "scheme-switch-" + name + "-" + to;
            ASSERT_NO_FATAL_FAILURE(compareMainWindow(prefix + "-main", screen));
            ASSERT_NO_FATAL_FAILURE(
                compareSettings(prefix + "-settings-" + screen.settingsPane, screen.settingsPane));
            ASSERT_NO_FATAL_FAILURE(compareBrief(prefix + "-brief"));
            ASSERT_NO_FATAL_FAILURE(compareSetup(prefix + "-setup"));
        }
    }
}

} // namespace
} // namespace mirvak::test
