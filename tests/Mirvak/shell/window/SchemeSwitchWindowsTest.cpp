// Every window of the application while the desktop switches its scheme:
// a library of two transcribed meetings (one with action items, chapters
// and speakers), the desktop's appearance served by a settings portal on
// a private bus. The main window walks through its screens (the archive,
// the review of a meeting, the dashboard, the action items, the weekly
// digest, every Explore page ...) with the Settings window beside it on one
// pane after another and the Meeting Brief window open. At each screen the
// portal turns the desktop dark and then light again; after each switch
// every window, grabbed as drawn, is the picture of the same window opened
// fresh in the new scheme (what moves by itself, a spinner or a video, is
// left out), and every text label in it reads at 4.5 : 1 or more against
// what lies behind it. Both pictures of a window that differs are kept,
// and a screenshot of each switch.
#include "Mirvak/calendar-views/MeetingBriefWindow.h"
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/explore-views/ExploreView.h"
#include "Mirvak/recorder/ArchiveSection.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "Mirvak/shell/SettingsWindow.h"
#include "Mirvak/ui/CircularProgressIndicator.h"
#include "Mirvak/ui/IndeterminateLoadingBar.h"
#include "Mirvak/ui/LoadingSpinner.h"
#include "Mirvak/ui/SkeletonShimmer.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "tests/Mirvak/shell/window/LibraryWindowFixture.h"
#include "tests/support/ChapterScripts.h"
#include "tests/support/app/AppearancePortal.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/Contrast.h"
#include "tests/support/qt/PrivateBus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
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
#include <functional>
#include <map>
#include <optional>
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

// Where a widget sits in its window's tree: the index of each ancestor
// among its parent's children, which two windows made alike share.
QString pathOf(const QWidget* widget, const QWidget* window) {
    QString path;
    for (const QWidget* at = widget; at && at != window; at = at->parentWidget()) {
        const QObject* parent = at->parent();
        path.prepend(QString::number(parent ? parent->children().indexOf(const_cast<QWidget*>(at)) : 0) + "/");
    }
    return path;
}

// The texts a window shows, by where they sit in it, with the area each
// takes.
using Texts = std::map<QString, std::pair<QString, QRect>>;

Texts textsOf(QWidget* window) {
    Texts shown;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->isVisible()) {
            shown[pathOf(label, window)] = {label->text(), QRect(label->mapTo(window, QPoint(0, 0)), label->size())};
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
// shows (disabled controls need not read), its strongest ink against the
// colour most of its area has.
std::vector<FaintText> faintTexts(QWidget* window, const QImage& picture) {
    std::vector<FaintText> faint;
    const auto read = [&](QWidget* widget, const QString& text, const QRect& area) {
        if (!widget->isVisible() || !widget->isEnabled() || text.trimmed().isEmpty()) {
            return;
        }
        // Only what shows of it: a text scrolled out of its pane reads
        // nothing.
        const QRect shown = widget->visibleRegion().boundingRect().intersected(area);
        if (shown.width() < 4 || shown.height() < 4) {
            return;
        }
        const AreaContrast seen = areaContrast(picture, QRect(widget->mapTo(window, shown.topLeft()), shown.size()));
        if (seen.ratio < 4.5) {
            faint.push_back(
                {widget->objectName().toStdString() + " \"" + text.left(40).toStdString() + "\"", seen});
        }
    };
    for (QLabel* label : window->findChildren<QLabel*>()) {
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
        read(button, button->text(), button->rect());
    }
    return faint;
}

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
        }));
        window->resize(1400, 900);
        window->move(0, 0);
        settings = app->openSettingsWindow();
        ASSERT_TRUE(settings);
        ASSERT_TRUE(serveUntil([&] { return settings->tabs() != nullptr; }));
        settings->move(1410, 0);
        brief = app->openMeetingBriefWindow();
        ASSERT_TRUE(brief);
        brief->move(1410, 700);
        // The pointer away from every window: no hover in any picture.
        runXdotool({"mousemove", "--sync", "5", "1190"});
    }

    // The application first, while the portal still answers.
    void TearDown() override { app.reset(); }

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

    // No widget of any window has the keyboard focus, so that no focus
    // ring or caret sets a fresh window apart.
    static void clearFocus() {
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
    }

    // Checks the switched window against the same window made fresh (drawn
    // again until it has loaded what the switched one shows, at most for a
    // generous while), keeping both pictures where they differ.
    void expectAsMadeFresh(const std::string& name, const Texts& switchedTexts, const Drawn& switched,
                           QWidget* fresh, const std::function<void()>& arrange = {}) {
        QImage left;
        QImage right;
        serveUntil(
            [&] {
                if (arrange) {
                    arrange();
                }
                clearFocus();
                const Drawn made = settled(fresh);
                std::vector<QRect> moving = changingTexts(switchedTexts, fresh);
                moving.insert(moving.end(), made.moving.begin(), made.moving.end());
                moving.insert(moving.end(), switched.moving.begin(), switched.moving.end());
                left = masked(switched, moving);
                right = masked(made, moving);
                return left == right;
            },
            std::chrono::seconds(10));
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
        for (const FaintText& faint : faintTexts(shown, picture)) {
            ADD_FAILURE() << name << ": " << faint.text << " reads at " << faint.seen.ratio << " : 1, "
                          << faint.seen.ink.name().toStdString() << " on "
                          << faint.seen.background.name().toStdString();
        }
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
        fresh->resize(window->size());
        fresh->move(window->pos());
        ASSERT_TRUE(serveUntil([&] { return screen.ready(*fresh); })) << name << ": the fresh window's screen";
        divideAs(window, fresh);
        expectAsMadeFresh(name, before, switched, fresh, [&] {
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
        settings->resize(size);
        settings->move(place);
        ASSERT_TRUE(settings->showTab(pane));
        expectAsMadeFresh(name, before, switched, settings);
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
        brief->resize(size);
        brief->move(place);
        expectAsMadeFresh(name, before, switched, brief);
    }

    PrivateBus bus;
    AppearancePortal portal{bus};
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
    for (const ExploreFeature feature : allExploreFeatures) {
        screens.push_back({"explore-" + std::string(toString(feature)), explore(feature), exploreReady,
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
        }
    }
}

} // namespace
} // namespace mirvak::test
