// The review's toolbar controls and commands in the real main window on the
// test X server, over meetings recorded by the application's own capture
// worker: the clip and export requests the toolbar raises, a clip saved
// through Qt's own save dialog and shown by a fake file manager on the
// test's session bus, the meeting folder handed to the desktop's folder
// handler, link copies read back from the X clipboard, and the note shortcut
// answered only by the review of the active window. Controls are clicked
// with xdotool where the X server has them; each state is kept as a
// screenshot.
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/review/ReviewCommandKeys.h"
#include "Mirvak/review/ReviewLinkMenu.h"
#include "Mirvak/review/ReviewNoteModel.h"
#include "Mirvak/review/ReviewPlaybackPort.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/shell/AppDelegate.h"
#include "Mirvak/shell/MainToolbar.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "Mirvak/review/ReviewToolbarActions.h"
#include "Mirvak/meeting/ClipExportView.h"
#include "Mirvak/ui/MeetingExportSavePanel.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/artifacts/ClipTimecode.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/CapturedMeeting.h"
#include "tests/support/app/FakeFileManager.h"
#include "tests/support/app/MemoryCloudBackup.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QMenu>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Two meetings of at least 12 s, copies of one recording with ids, titles
// and starts of their own, made once for every case.
class ToolbarMeetings {
public:
    static const ToolbarMeetings& shared() {
        static const ToolbarMeetings meetings;
        return meetings;
    }
    TemporaryFolder folder;
    std::vector<fs::path> meetings;

private:
    ToolbarMeetings() {
        MeetingSound sound;
        sound.leastSeconds = 12;
        const fs::path recorded = recordMeeting(folder.path() / "recorded", sound);
        const char* titles[] = {"Roadmap review", "Hiring sync"};
        for (int i = 0; i < 2; ++i) {
            const fs::path meeting = folder.path() / "meetings" / ("meeting-" + std::to_string(i));
            fs::create_directories(meeting.parent_path());
            fs::copy(recorded, meeting, fs::copy_options::recursive);
            std::ifstream read(meeting / "manifest.json");
            nlohmann::json manifest = nlohmann::json::parse(read);
            manifest["id"] = Uuid::random().text();
            manifest["title"] = titles[i];
            Meeting shifted = Meeting::fromJSON(manifest);
            shifted.startedAt = Date{shifted.startedAt.secondsSince1970 - (2 - i) * 3600.0};
            std::ofstream(meeting / "manifest.json") << shifted.toJSON().dump(2);
            meetings.push_back(meeting);
        }
    }
};

std::string readFile(const fs::path& file) {
    std::ifstream stream(file);
    return std::string((std::istreambuf_iterator<char>(stream)), {});
}

// The first control of this role (any with NoRole) and name under `node`, walking the tree
// as assistive technologies do (bounded: a broken tree may repeat itself).
QAccessibleInterface* findAccessible(QAccessibleInterface* node, QAccessible::Role role, const QString& name,
                                     int depth = 0) {
    if (!node || depth > 40) {
        return nullptr;
    }
    if ((role == QAccessible::NoRole || node->role() == role) && node->text(QAccessible::Name) == name) {
        return node;
    }
    for (int index = 0; index < node->childCount(); ++index) {
        if (QAccessibleInterface* found = findAccessible(node->child(index), role, name, depth + 1)) {
            return found;
        }
    }
    return nullptr;
}

// What the X clipboard holds, asked as another program would.
std::string clipboardText() {
    QProcess xclip;
    xclip.start("xclip", {"-o", "-selection", "clipboard"});
    if (!processEventsUntil([&] { return xclip.state() == QProcess::NotRunning; }, 20s)) {
        return {};
    }
    return xclip.readAllStandardOutput().toStdString();
}

class ReviewToolbarFlowsTest : public testing::Test {
protected:
    void SetUp() override {
        const ToolbarMeetings& recorded = ToolbarMeetings::shared();
        ASSERT_EQ(recorded.meetings.size(), 2u);
        fs::create_directories(library);
        for (const fs::path& meeting : recorded.meetings) {
            fs::copy(meeting, library / meeting.filename(), fs::copy_options::recursive);
        }
        registerFolderHandler();
        // The desktop's file manager is a fake on the test's own session bus.
        environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address());
        fileManager = std::make_unique<test::FakeFileManager>(bus);
        ASSERT_TRUE(fileManager->registered());

        MirvakApp::Options options;
        options.defaults = defaults;
        options.preparation = std::make_shared<ReadyLibrary>(library);
        options.makeStore = [this](const fs::path& root) {
            RecorderEnvironment environment = libraryRecorderEnvironment(folder, defaults);
            return std::make_unique<RecorderStore>(Archive(root), environment);
        };
        options.trayAvailable = false;
        options.scheme = Theme::Scheme::light;
        options.increasedContrast = false;
        app = std::make_unique<MirvakApp>(std::move(options));
        window = launchOnScreen(*app);
        ASSERT_TRUE(window);
        store = app->startup().store();
        ASSERT_TRUE(serveUntil([&] { return store->entries().size() == 2; }));
        window->resize(1500, 950);
    }
    void TearDown() override { app.reset(); }

    // The desktop's handler of folders in the test's own XDG folders: a
    // script that writes the address it was given.
    void registerFolderHandler() {
        const fs::path data = folder.path() / "xdg-data";
        const fs::path config = folder.path() / "xdg-config";
        fs::create_directories(data / "applications");
        fs::create_directories(config);
        const fs::path script = folder.path() / "open-folder.sh";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << "'\n";
        fs::permissions(script, fs::perms::owner_all);
        std::ofstream(data / "applications" / "mirvak-test-folders.desktop")
            << "[Desktop Entry]\nType=Application\nName=Test folders\nExec=" << script.string()
            << " %u\nMimeType=inode/directory;\nNoDisplay=true\n";
        std::ofstream(config / "mimeapps.list")
            << "[Default Applications]\ninode/directory=mirvak-test-folders.desktop\n";
        environment.set("XDG_DATA_HOME", data.string());
        environment.set("XDG_CONFIG_HOME", config.string());
        environment.unset("XDG_CURRENT_DESKTOP");
        environment.unset("DESKTOP_SESSION");
    }
    ArchiveEntry meeting(const std::string& title) const {
        for (const ArchiveEntry& entry : store->entries()) {
            if (entry.meeting.title() == title) {
                return entry;
            }
        }
        throw std::runtime_error("not listed: " + title);
    }
    static ReviewView* review(MainWindow& shown) { return shown.findChild<ReviewView*>(); }
    // The window reviews `title` with playback ready and its controls shown.
    bool reviewingReady(MainWindow& shown, const std::string& title) {
        return serveUntil([&] {
            ReviewToolbarActions* actions = shown.toolbar()->reviewActions();
            return actions && actions->context().entry.meeting.title() == title && actions->context().playbackReady &&
                   actions->isVisible();
        });
    }
    bool seek(MainWindow& shown, double seconds) {
        ReviewView* screen = review(shown);
        const ArchiveEntry& entry = screen->inputs().entry;
        screen->playback().handle(
            PlaybackRequest::make(entry.id(), screen->playback().microphone(), seconds), false);
        return serveUntil([&] {
            const std::optional<double> time = screen->playback().currentTime();
            return time && std::abs(*time - seconds) < 0.5;
        });
    }

    // The file name typed into Qt's own save dialog, then Return.
    bool saveAs(const fs::path& file) {
        return pressKeys("ctrl+a") && runXdotool({"type", "--delay", "20", file.string()}) && pressKeys("Return");
    }
    // The file manager was asked to show exactly `file`, by its address.
    bool fileManagerShows(const fs::path& file) {
        const QString address = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
        const bool shown = serveUntil(
            [&] {
                const auto calls = fileManager->calls();
                return !calls.empty() && calls.back().uris == QStringList{address};
            },
            30s);
        if (!shown) {
            for (const auto& call : fileManager->calls()) {
                ADD_FAILURE() << "the file manager was asked: " << call.method.toStdString() << " "
                              << call.uris.join(' ').toStdString();
            }
        }
        return shown;
    }

    test::PrivateBus bus{false};
    std::unique_ptr<test::FakeFileManager> fileManager;
    TemporaryFolder folder;
    ScopedEnvironment environment;
    fs::path library = folder.path() / "Library";
    fs::path opened = folder.path() / "opened-folder.txt";
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    std::unique_ptr<MirvakApp> app;
    RecorderStore* store = nullptr;
    MainWindow* window = nullptr;
};

TEST_F(ReviewToolbarFlowsTest, TheToolbarRaisesTheReviewsSheetsAndHandsTheFolderToTheDesktop) {
    const ArchiveEntry roadmap = meeting("Roadmap review");
    store->openReview(roadmap);
    ASSERT_TRUE(reviewingReady(*window, "Roadmap review"));
    screenshot("review-toolbar-window.png");

    ASSERT_TRUE(seek(*window, 10));
    // The group is built again whenever the review's record changes (a
    // seek may change playback readiness): found afresh for each click.
    auto actions = [&] { return window->toolbar()->reviewActions(); };
    ASSERT_TRUE(reviewingReady(*window, "Roadmap review"));
    ReviewView* screen = review(*window);
    // The player settles near the asked second, on either side of it; the
    // context names the paused playhead where it settled.
    const std::optional<double> playhead = screen->playback().currentTime();
    ASSERT_TRUE(playhead);
    ASSERT_TRUE(clickOn(actions()->exportClipButton()));
    ASSERT_TRUE(serveUntil([&] { return screen->clipRequest().has_value(); }));
    // Shorter than a minute: the clip is the whole recording.
    EXPECT_EQ(screen->clipRequest()->range, (ClipTimeRange{0, roadmap.meeting.duration()}));
    EXPECT_EQ(screen->clipRequest()->context, "Around the playhead at " + ClipTimecode::format(*playhead));
    EXPECT_NEAR(*playhead, 10, 0.5);
    // The request opens the clip sheet over the window; closing it ends the
    // request.
    ASSERT_TRUE(serveUntil([&] { return screen->clipSheet() && screen->clipSheet()->isVisible(); }));
    screenshot("review-toolbar-clip-sheet.png");
    // The format's two segments are reached from the application down, as
    // toggles of which the chosen one is checked.
    {
        QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
        QAccessibleInterface* audio = findAccessible(application, QAccessible::NoRole, "Audio");
        QAccessibleInterface* video = findAccessible(application, QAccessible::NoRole, "Video");
        ASSERT_NE(audio, nullptr);
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(audio->role(), QAccessible::CheckBox); // how Qt offers a checkable button
        EXPECT_EQ(audio->text(QAccessible::Description), "Format");
        EXPECT_TRUE(audio->state().checkable);
        EXPECT_TRUE(video->state().checkable);
        EXPECT_NE(audio->state().checked, video->state().checked);
    }
    screen->clipSheet()->reject();
    ASSERT_TRUE(serveUntil([&] { return !screen->clipRequest() && !screen->clipSheet(); }));

    ASSERT_TRUE(clickOn(actions()->exportMeetingButton()));
    ASSERT_TRUE(serveUntil([&] { return screen->showsExport(); }));
    ASSERT_TRUE(serveUntil([&] { return screen->exportSheet() && screen->exportSheet()->isVisible(); }));
    screenshot("review-toolbar-export-sheet.png");
    screen->exportSheet()->reject();
    ASSERT_TRUE(serveUntil([&] { return !screen->showsExport() && !screen->exportSheet(); }));

    ASSERT_TRUE(clickOn(actions()->showInFileManagerButton()));
    ASSERT_TRUE(serveUntil([&] { return !readFile(opened).empty(); }, 30s)) << "the folder handler never ran";
    const std::string address = readFile(opened);
    EXPECT_NE(address.find(roadmap.directory.filename().string()), std::string::npos) << address;
}

TEST_F(ReviewToolbarFlowsTest, AClipIsSavedThroughQtsSaveDialogAndShownInTheFileManager) {
    const ArchiveEntry roadmap = meeting("Roadmap review");
    store->openReview(roadmap);
    ASSERT_TRUE(reviewingReady(*window, "Roadmap review"));
    ReviewView* screen = review(*window);
    auto actions = [&] { return window->toolbar()->reviewActions(); };
    const fs::path outside = folder.path() / "exports";
    fs::create_directories(outside);

    ASSERT_TRUE(serveUntil([&] { return actions() && actions()->exportClipButton()->isEnabled(); }));
    ASSERT_TRUE(clickOn(actions()->exportClipButton()));
    ASSERT_TRUE(serveUntil([&] { return screen->clipSheet() && screen->clipSheet()->isVisible(); }));
    auto* clip = qobject_cast<ClipExportView*>(screen->clipSheet());
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(clickOn(clip->exportButton()));
    ASSERT_TRUE(serveUntil([&] { return clip->savePanel().panel() && clip->savePanel().panel()->isVisible(); }));
    EXPECT_EQ(clip->savePanel().panel()->windowTitle(), "Export clip");
    const fs::path audio = outside / "Roadmap clip.m4a";
    ASSERT_TRUE(saveAs(audio));
    ASSERT_TRUE(serveUntil([&] { return clip->savedLabel()->isVisible(); }, 60s)) << "the clip was never saved";
    EXPECT_EQ(clip->savedLabel()->text(), "Saved Roadmap clip.m4a");
    EXPECT_TRUE(fs::is_regular_file(audio));
    screenshot("review-toolbar-clip-saved.png");
    ASSERT_TRUE(clickOn(clip->showFileButton()));
    EXPECT_TRUE(fileManagerShows(audio));
    clip->reject();
    ASSERT_TRUE(serveUntil([&] { return !screen->clipSheet(); }));
}

TEST_F(ReviewToolbarFlowsTest, LinksToTheMeetingAndTheMomentReachTheClipboard) {
    const ArchiveEntry roadmap = meeting("Roadmap review");
    store->openReview(roadmap);
    ASSERT_TRUE(reviewingReady(*window, "Roadmap review"));
    ASSERT_TRUE(seek(*window, 7));

    // Edit → Copy Link to Current Time by its shortcut.
    ASSERT_TRUE(serveUntil([&] {
        return window->focusedValues()->value(ReviewKeys::deepLink) && window->focusedValues()->value(ReviewKeys::deepLink)->now().has_value();
    })) << "the link reads the playhead once playback is ready";
    ASSERT_TRUE(pressKeys("ctrl+shift+c"));
    ASSERT_TRUE(serveUntil([&] { return clipboardText().starts_with("mirvak://meeting/"); }, 30s));
    const std::string moment = clipboardText();
    const std::string prefix = "mirvak://meeting/" + roadmap.id() + "?t=";
    ASSERT_TRUE(moment.starts_with(prefix)) << moment;
    EXPECT_NEAR(std::stod(moment.substr(prefix.size())), 7, 0.5) << moment;

    // The toolbar's link menu: Copy Link to Meeting. The open menu runs an
    // event loop of its own, so the item is clicked from inside it.
    ASSERT_TRUE(reviewingReady(*window, "Roadmap review"));
    ReviewLinkMenu* links = window->toolbar()->reviewActions()->linkMenu();
    QMenu* menu = links->linkMenu();
    bool picked = false;
    QTimer pick;
    pick.setInterval(50);
    QObject::connect(&pick, &QTimer::timeout, [&] {
        if (picked || !menu->isVisible()) {
            return;
        }
        picked = true;
        screenshot("review-toolbar-link-menu.png");
        for (QAction* action : menu->actions()) {
            if (action->text() == "Copy Link to Meeting") {
                clickOnAction(menu, action);
            }
        }
    });
    pick.start();
    ASSERT_TRUE(clickOn(links));
    ASSERT_TRUE(serveUntil([&] { return picked && !menu->isVisible(); }));
    ASSERT_TRUE(serveUntil([&] { return clipboardText() == "mirvak://meeting/" + roadmap.id(); }, 30s))
        << clipboardText();
}

TEST_F(ReviewToolbarFlowsTest, TheNoteShortcutOpensTheEditorOnlyInTheActiveWindow) {
    store->openReview(meeting("Hiring sync"));
    ASSERT_TRUE(reviewingReady(*window, "Hiring sync"));
    MainWindow* second = app->openMainWindow();
    ASSERT_TRUE(second);
    ASSERT_NE(second, window);
    second->resize(1200, 800);
    ASSERT_TRUE(reviewingReady(*second, "Hiring sync"));
    ASSERT_TRUE(serveUntil([&] {
        second->activateWindow();
        return second->isActiveWindow();
    }));

    // The menu's shortcut in the active window.
    ASSERT_TRUE(pressKeys("ctrl+m"));
    ASSERT_TRUE(serveUntil([&] { return review(*second)->noteEditorPopup() != nullptr; }));
    EXPECT_FALSE(review(*window)->noteModel().draft()) << "the window behind stays as it was";
    screenshot("review-toolbar-note-second-window.png");
    review(*second)->noteModel().setDraft(std::nullopt);
    ASSERT_TRUE(serveUntil([&] { return !review(*second)->noteEditorPopup(); }));

    // The global shortcut while nothing records, with the first window in
    // front.
    ASSERT_TRUE(serveUntil([&] {
        window->activateWindow();
        return window->isActiveWindow();
    }));
    emit app->delegate().reviewNoteAtPlayheadRequested();
    ASSERT_TRUE(serveUntil([&] { return review(*window)->noteModel().draft().has_value(); }));
    EXPECT_FALSE(review(*second)->noteModel().draft());
}

} // namespace
} // namespace mirvak::test
