#include "Mirvak/archive/ArchiveSidebarView.h"
#include "Mirvak/recorder/MirvakUpdater.h"
#include "Mirvak/archive/ArchiveProblemsView.h"
#include "Mirvak/shell/ContentView.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/RecordingLibraryError.h"
#include "Mirvak/shell/RecordingLibraryStartup.h"
#include "Mirvak/shell/RecordingLibraryStartupView.h"
#include "Mirvak/ui/RetainedSizeLayout.h"
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/ui/DelayedLoadingPresence.h"
#include "Mirvak/ui/IndeterminateLoadingBar.h"
#include "Mirvak/ui/SidebarUpdateButton.h"
#include "tests/Mirvak/shell/ShellFixture.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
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

#include <future>
#include <string>

namespace mirvak {
namespace {

// Draws a widget as the user would see it and keeps the picture for a
// person to look at.
void saveArtifact(QWidget& widget, const std::string& name) {
    widget.show();
    QApplication::processEvents();
    const QPixmap picture = widget.grab();
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(picture.save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
}

QString labelText(QWidget& root, const char* name) {
    auto* label = root.findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

Theme themeFor(Theme::Scheme scheme) { return Theme{Theme::Selection::defaultTheme, scheme, false}; }

class ShellViewsTest : public test::ShellFixture {
protected:
    void useTheme(Theme theme) { QApplication::setPalette(theme.windowPalette()); }
};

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
    QPixmap idle = view.grab();
    ASSERT_TRUE(idle.save(QString::fromStdString(test::testArtifact("startup-idle.png").string()), "PNG"));

    startup.prepare();
    EXPECT_TRUE(view.findChild<QPushButton*>("openLibrary")->isHidden());
    EXPECT_EQ(labelText(view, "startupBody"),
              "Recordings are saved in Videos \u2192 Mirvak. Existing recordings are copied and checked before the "
              "library opens.");
    saveArtifact(view, "startup-preparing.png");

    preparation->fail(std::make_exception_ptr(RecordingLibraryError(RecordingLibraryError::Kind::otherRecorderRunning)));
    ASSERT_TRUE(processEventsUntil([&] { return startup.problem().has_value(); }));
    EXPECT_EQ(labelText(view, "startupTitle"), "Your library needs attention");
    EXPECT_EQ(labelText(view, "startupBody").toStdString(), *startup.problem());
    EXPECT_FALSE(view.findChild<QPushButton*>("tryAgain")->isHidden());
    saveArtifact(view, "startup-problem.png");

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
    addMeeting("Weekly planning with the design team");
    auto store = makeStore();
    ASSERT_TRUE(processEventsUntil([&] { return !store->entries().empty(); }));
    const std::string meetingID = store->entries().front().meeting.id();

    struct Mode {
        const char* name;
        std::function<void(RecorderStore&)> apply;
        const char* title;
    };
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
            auto modeStore = makeStore();
            ASSERT_TRUE(processEventsUntil([&] { return !modeStore->entries().empty(); }));
            RecordingLibraryStartup startup(std::make_shared<test::GatedPreparation>(libraryRoot()));
            ContentView view(*modeStore, {});
            view.resize(1180, 780);
            mode.apply(*modeStore);
            QApplication::processEvents();
            EXPECT_EQ(view.mode().title, mode.title);
            EXPECT_EQ(labelText(view, "windowTitle").toStdString(), mode.title);
            saveArtifact(view, std::string("main-") + mode.name + "-" + schemeName + ".png");
        }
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
    auto headings = [&] {
        int shown = 0;
        for (QLabel* label : view.findChildren<QLabel*>()) {
            shown += label->isVisibleTo(&view) && label->text() == "Collections" ? 1 : 0;
        }
        return shown;
    };
    ASSERT_TRUE(processEventsUntil([&] {
        auto* title = view.findChild<QLabel*>("collectionsTitle");
        return title && title->isVisibleTo(&view);
    }));
    EXPECT_EQ(headings(), 1);
    saveArtifact(view, "main-collections.png");
}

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
    list->selectionModel()->setCurrentIndex(list->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    QApplication::processEvents();
    EXPECT_EQ(store->selection(), meeting);
    // A row the user moves to with the keyboard still moves the window.
    list->selectionModel()->setCurrentIndex(list->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    QApplication::processEvents();
    EXPECT_FALSE(store->selection());
    EXPECT_TRUE(store->archivePresented());
}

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
    const QSize shown = pane->size();

    store->setSelection(store->entries().front().meeting.id());
    QApplication::processEvents();
    EXPECT_EQ(view.archivePane(), pane);
    EXPECT_FALSE(pane->isVisible());
    EXPECT_NE(view.meetingLayer(), nullptr);
    const QSize hidden = pane->size();
    view.resize(1400, 900);
    QApplication::processEvents();
    EXPECT_EQ(pane->size(), hidden);
    EXPECT_EQ(hidden.width(), shown.width());

    store->showArchive();
    QApplication::processEvents();
    EXPECT_EQ(view.archivePane(), pane);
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
    EXPECT_EQ(view.archivePaneBuilds(), 2);
}

TEST_F(ShellViewsTest, SidebarMovesTheWindowOnlyThroughTheRecorder) {
    auto store = makeStore();
    ContentView view(*store, {});
    QListView* list = view.sidebar()->list();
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
    void setListener(Listener* listener) override { this->listener = listener; }
    void start() override {}
    bool canCheckNow() const override { return true; }
    void checkUserInitiated() override { ++userChecks; }
    void checkInBackground() override {}
    void checkInformationOnly() override {
        listener->foundUpdate({"0.2.0"});
        listener->cycleFinished(std::nullopt);
    }
    void setAutomaticChecks(bool) override {}
    void setAutomaticDownloads(bool) override {}
    Listener* listener = nullptr;
    int userChecks = 0;
};

TEST_F(ShellViewsTest, TheSidebarShowsTheUpdateButtonWhileAnUpdateIsAvailable) {
    useTheme(themeFor(Theme::Scheme::light));
    auto engine = std::make_shared<FindingEngine>();
    RecorderEnvironment env = environment();
    env.makeUpdater = [&] { return std::make_shared<MirvakUpdater>(defaults, std::nullopt, engine); };
    std::filesystem::create_directories(libraryRoot());
    RecorderStore store(Archive(libraryRoot()), env);
    ContentView view(store, {});
    view.resize(900, 600);
    view.show();
    SidebarUpdateButton* button = view.updateButton();
    EXPECT_FALSE(button->isVisible()) << "nothing available";
    store.updates().start();
    store.updates().checkForUpdates(false);
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(button->isEnabled());
    button->click();
    EXPECT_EQ(engine->userChecks, 1) << "the button asks for a user-initiated check";
    EXPECT_FALSE(button->isEnabled()) << "no check may start while one runs";
    engine->listener->cycleFinished(std::nullopt);
    EXPECT_TRUE(button->isEnabled());
    saveArtifact(view, "sidebar-with-update-button.png");
    engine->listener->foundNoUpdate();
    EXPECT_FALSE(button->isVisible());
}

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
        problems.push_back("Recovery could not finish at /home/user/Videos/Mirvak/2024/03/" + std::to_string(i) +
                           ": the manifest is unreadable. The saved meeting and original media remain available.");
    }
    view.setProblems(problems);
    view.setExpanded(true);
    view.resize(700, 200);
    EXPECT_EQ(view.findChild<QToolButton*>()->text(), "Archive needs attention (30)");
    auto* scroll = view.findChild<QScrollArea*>();
    EXPECT_LE(scroll->maximumHeight(), 120);
    saveArtifact(view, "problems-thirty.png");
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

// The catalog service whose loads of the collections and the Trash wait
// until the test answers them.
class HeldOrganization : public CatalogService {
public:
    using CatalogService::CatalogService;
    std::future<ArchiveOrganizationSnapshot> loadTrashAndCollections() override {
        waiting.emplace_back();
        return waiting.back().get_future();
    }
    std::vector<std::promise<ArchiveOrganizationSnapshot>> waiting;
};

TEST_F(ShellViewsTest, TheArchivePaneSaysItIsUpdatingWhileTheOrganisationLoads) {
    RecorderEnvironment environment = this->environment();
    std::shared_ptr<HeldOrganization> catalog;
    environment.makeCatalogService = [&catalog](const Archive& archive) {
        catalog = std::make_shared<HeldOrganization>(archive);
        return catalog;
    };
    std::filesystem::create_directories(libraryRoot());
    auto store = std::make_unique<RecorderStore>(Archive(libraryRoot()), environment);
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
        QTimer::singleShot(std::chrono::milliseconds(250), &fade, &QEventLoop::quit);
        fade.exec();
    }
    saveArtifact(view, "main-updating-archive.png");
    for (auto& load : catalog->waiting) {
        load.set_value(ArchiveOrganizationSnapshot{});
    }
    catalog->waiting.clear();
    ASSERT_TRUE(processEventsUntil([&] { return !store->organizationLoading(); }));
    EXPECT_FALSE(updating->isShown());
}

} // namespace
} // namespace mirvak
