// The meeting's own controls in the main window's toolbar, fed by a real
// review screen in the window (over a still playback model): when the group
// exists, what each control does, and that a playing review never rebuilds
// it.
#include "Mirvak/cloud-views/CloudJobStatusLabel.h"
#include "Mirvak/cloud-views/CloudUploadConsentView.h"
#include "Mirvak/cloud-views/CloudUploadStatusView.h"
#include "Mirvak/cloud/CloudFolderBookmark.h"
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/meeting/MeetingRenameButton.h"
#include "Mirvak/review/ReviewLinkMenu.h"
#include "Mirvak/review/ReviewToolbarPreference.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/shell/ContentView.h"
#include "Mirvak/shell/MainToolbar.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MainWindowPresentations.h"
#include "Mirvak/shell/RecordingLibraryStartup.h"
#include "Mirvak/review/ReviewToolbarActions.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "tests/Mirvak/shell/ShellFixture.h"
#include "tests/support/FileContents.h"
#include "tests/support/app/StillReviewPlayback.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

Theme themeFor(Theme::Scheme scheme) { return Theme{Theme::Selection::defaultTheme, scheme, false}; }
const char* schemeName(Theme::Scheme scheme) { return scheme == Theme::Scheme::dark ? "dark" : "light"; }

class ReviewToolbarActionsTest : public test::ShellFixture {
protected:
    void SetUp() override {
        planning = addRecordedMeeting("Weekly planning", 1800, 0);
        call = addRecordedMeeting("Customer call", 0, -3600);
        auto preparation = std::make_shared<test::GatedPreparation>(libraryRoot());
        startup = std::make_unique<RecordingLibraryStartup>(preparation,
                                                            [this](const fs::path& root) { return makeStore(root); });
        startup->prepare();
        preparation->release();
        ASSERT_TRUE(processEventsUntil([&] { return startup->store() != nullptr; }));
        store = startup->store();
        ASSERT_TRUE(processEventsUntil([&] { return store->entries().size() == 2; }));
    }
    // A finished meeting with one segment of `seconds` (none for 0).
    fs::path addRecordedMeeting(const std::string& title, double seconds, double startOffset) {
        Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{1709633707 + startOffset};
        meeting.state = SessionState::finalized;
        if (seconds > 0) {
            meeting.segments.push_back(
                {"segment-1", "microphone", "segment-1.mov", 10, seconds, 0, std::string(64, '0')});
        }
        fs::create_directories(libraryRoot());
        return Archive(libraryRoot()).create(meeting);
    }
    // `presented`: with the application's sheets (the consent sheet among
    // them), as the application completes the window's slots.
    std::unique_ptr<MainWindow> makeWindow(bool presented = false) {
        MainWindowSlots screens;
        screens.review = [this](RecorderStore& recorder, const ArchiveEntry& entry, QWidget* parent) {
            auto still = std::make_unique<test::StillReviewPlayback>();
            playback = still.get();
            ReviewView::Slots pieces;
            pieces.cloudStatus = MainWindowSlots::cloudStatus(recorder);
            return ReviewView::forStore(recorder, entry, std::move(still), std::move(pieces), parent);
        };
        if (presented) {
            screens = screens.completed();
        }
        auto window = std::make_unique<MainWindow>(*startup, screens, themeFor(Theme::Scheme::light));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(1180, 780);
        window->show();
        return window;
    }
    std::string idOf(const fs::path& folder) const {
        for (const ArchiveEntry& entry : store->entries()) {
            if (entry.directory == folder) {
                return entry.id();
            }
        }
        return {};
    }
    ReviewView* review(MainWindow& window) const { return window.content()->findChild<ReviewView*>(); }
    // Selects the meeting and waits for its review's controls.
    ReviewToolbarActions* reviewing(MainWindow& window, const fs::path& folder) {
        store->setSelection(idOf(folder));
        processEventsUntil([&] {
            ReviewToolbarActions* actions = window.toolbar()->reviewActions();
            return actions && actions->context().entry.directory == folder;
        });
        return window.toolbar()->reviewActions();
    }

    fs::path planning;
    fs::path call;
    std::unique_ptr<RecordingLibraryStartup> startup;
    RecorderStore* store = nullptr;
    test::StillReviewPlayback* playback = nullptr;
};

TEST_F(ReviewToolbarActionsTest, TheGroupBelongsToTheSelectedMeetingAndGoesWhileRecording) {
    auto window = makeWindow();
    MainToolbar& toolbar = *window->toolbar();
    EXPECT_FALSE(toolbar.reviewActions()) << "no review, no controls";

    ReviewToolbarActions* actions = reviewing(*window, planning);
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->parentWidget(), &toolbar) << "placed in the window's toolbar";

    // Another meeting selected while the first one's record is still
    // stored: no controls until its own record arrives.
    store->setSelection(idOf(call));
    EXPECT_EQ(toolbar.reviewToolbarContext()->entry.directory, planning) << "the old record is still stored";
    EXPECT_FALSE(toolbar.reviewActions()) << "never acting on the other meeting";
    ASSERT_TRUE(processEventsUntil([&] { return toolbar.reviewActions(); }));
    EXPECT_EQ(toolbar.reviewActions()->context().entry.directory, call);
    EXPECT_FALSE(toolbar.reviewActions()->exportClipButton()->isEnabled()) << "nothing recorded: no clip";

    const Uuid reservation = store->reserveStart();
    QApplication::processEvents();
    EXPECT_FALSE(toolbar.reviewActions()) << "not while a recording starts";
    store->releaseStartReservation(reservation);
    QApplication::processEvents();
    EXPECT_TRUE(toolbar.reviewActions());

    store->showArchive();
    ASSERT_TRUE(processEventsUntil([&] { return !toolbar.reviewToolbarContext(); })) << "the review withdrew it";
    EXPECT_FALSE(toolbar.reviewActions());
}

TEST_F(ReviewToolbarActionsTest, APlayingReviewNeverRebuildsTheGroupButARenameDoes) {
    auto window = makeWindow();
    ASSERT_TRUE(reviewing(*window, planning));
    MainToolbar& toolbar = *window->toolbar();
    const int builds = toolbar.reviewActionsBuilds();
    for (int second = 11; second < 71; ++second) {
        playback->time = second;
        emit playback->changed();
    }
    QApplication::processEvents();
    EXPECT_EQ(toolbar.reviewActionsBuilds(), builds);

    for (const ArchiveEntry& entry : store->entries()) {
        if (entry.directory == planning) {
            store->rename(entry, "Weekly planning, renamed");
        }
    }
    ASSERT_TRUE(processEventsUntil([&] {
        return toolbar.reviewActions() &&
               toolbar.reviewActions()->context().entry.meeting.title() == "Weekly planning, renamed";
    }));
    QApplication::processEvents();
    EXPECT_EQ(toolbar.reviewActionsBuilds(), builds + 1) << "once, for the new title";
}

// A new record rebuilds the group; the control that held the keyboard
// focus hands it to its counterpart, so that tabbing through the bar goes
// on from there.
TEST_F(ReviewToolbarActionsTest, TheFocusedControlKeepsTheFocusAcrossARebuild) {
    auto window = makeWindow();
    ASSERT_TRUE(reviewing(*window, planning));
    MainToolbar& toolbar = *window->toolbar();
    window->activateWindow();
    ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow(); }));
    QToolButton* reveal = toolbar.reviewActions()->showInFileManagerButton();
    reveal->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == reveal; }));
    const int builds = toolbar.reviewActionsBuilds();

    for (const ArchiveEntry& entry : store->entries()) {
        if (entry.directory == planning) {
            store->rename(entry, "Weekly planning, renamed");
        }
    }
    ASSERT_TRUE(processEventsUntil([&] { return toolbar.reviewActionsBuilds() > builds; }));
    QToolButton* rebuilt = toolbar.reviewActions()->showInFileManagerButton();
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == rebuilt; }))
        << "the focus is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");

    // Tab goes on through the group in the bar's order, Back first and
    // Collections after it.
    const auto pressTab = [] {
        QWidget* focused = QApplication::focusWidget();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(focused, &down);
        QApplication::processEvents();
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "";
    };
    EXPECT_EQ(pressTab(), "reviewToolbarExportMeeting");
    EXPECT_EQ(pressTab(), "reviewToolbarExportClip");
    EXPECT_EQ(pressTab(), "meetingCollections");
    toolbar.widgetForAction(toolbar.backAction())->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(pressTab(), "reviewToolbarRename");

    // A rebuild while Back holds the focus: the next Tab, pressed before
    // anything else is handled, lands in the new group, not past it.
    toolbar.widgetForAction(toolbar.backAction())->setFocus(Qt::TabFocusReason);
    const std::optional<ReviewToolbarContext> context = toolbar.reviewToolbarContext();
    ASSERT_TRUE(context);
    const int before = toolbar.reviewActionsBuilds();
    toolbar.setReviewToolbarContext(context);
    ASSERT_EQ(toolbar.reviewActionsBuilds(), before + 1);
    EXPECT_EQ(pressTab(), "reviewToolbarRename");
}

TEST_F(ReviewToolbarActionsTest, EachControlHasItsTitleAndHelpAndActsOnItsReview) {
    auto window = makeWindow();
    ReviewToolbarActions* shown = reviewing(*window, planning);
    ASSERT_TRUE(shown);
    // control, accessible name, tooltip
    const struct {
        QToolButton* button;
        const char* title;
        const char* help;
    } controls[] = {
        {shown->renameButton(), "Rename Meeting…", "Rename Meeting"},
        {shown->showInFileManagerButton(), "Show in File Manager", "Show this meeting's files in the file manager"},
        {shown->exportMeetingButton(), "Export Meeting…", "Export media, transcript, and notes"},
        {shown->exportClipButton(), "Export Clip…",
         "Export an audio or video clip of the 60 seconds around the playhead"},
    };
    for (const auto& control : controls) {
        SCOPED_TRACE(control.title);
        EXPECT_EQ(control.button->accessibleName(), control.title);
        EXPECT_EQ(control.button->toolTip(), control.help);
        EXPECT_TRUE(control.button->isEnabled());
        EXPECT_TRUE(control.button->shortcut().isEmpty());
    }
    EXPECT_TRUE(shown->linkMenu()->isVisibleTo(shown)) << "the review's link action rides along";
    shown->linkMenu()->linkMenu()->aboutToShow();
    EXPECT_EQ(shown->linkMenu()->linkMenu()->actions().size(), 4) << "two copies, a divider, the meeting";

    // The same record with a folder opener of the test's.
    std::vector<fs::path> opened;
    ReviewToolbarActions actions(shown->context(), store, [&](const fs::path& folder) { opened.push_back(folder); });
    actions.showInFileManagerButton()->click();
    EXPECT_EQ(opened, std::vector<fs::path>{planning});

    ReviewView* screen = review(*window);
    ASSERT_TRUE(screen);
    actions.exportMeetingButton()->click();
    EXPECT_TRUE(screen->showsExport());
    playback->time = 10;
    actions.exportClipButton()->click();
    ASSERT_TRUE(screen->clipRequest());
    EXPECT_EQ(screen->clipRequest()->range, (ClipTimeRange{0, 60}));
    EXPECT_EQ(screen->clipRequest()->context, "Around the playhead at 0:10");
    const Uuid first = screen->clipRequest()->id;
    actions.exportClipButton()->click();
    EXPECT_NE(screen->clipRequest()->id, first) << "every press opens the sheet afresh";

    // A record without a link shows no link menu; the rest stay.
    ReviewToolbarContext unlinked = shown->context();
    unlinked.link.reset();
    ReviewToolbarActions withoutLink(unlinked, store);
    EXPECT_FALSE(withoutLink.linkMenu()->isVisibleTo(&withoutLink));
    EXPECT_TRUE(withoutLink.exportMeetingButton()->isEnabled());
}

TEST_F(ReviewToolbarActionsTest, UploadCopyIsSecondAndReachesTheConsentSheetAndTheStatusLine) {
    // A synced folder chosen in an earlier run, never approved.
    const fs::path synced = libraryRoot().parent_path() / "Synced";
    fs::create_directories(synced);
    CloudUploadState seeded;
    seeded.folderBookmark = CloudFolderBookmark::make(synced);
    seeded.folderName = "Synced";
    const fs::path queueFile = CloudUploadCoordinator::cloudFolder(libraryRoot()) / "queue.json";
    fs::create_directories(queueFile.parent_path());
    test::writeFile(queueFile, seeded.encode());
    CloudUploadCoordinator& cloud = store->cloudUploads();
    cloud.start();
    ASSERT_TRUE(processEventsUntil([&] { return cloud.phase() == CloudUploadCoordinator::Phase::running; }));

    auto window = makeWindow(true);
    ReviewToolbarActions* shown = reviewing(*window, planning);
    ASSERT_TRUE(shown);
    // The group's order: Rename, Upload copy to…, the link menu, then the rest.
    std::vector<std::string> order;
    auto* row = static_cast<QHBoxLayout*>(shown->layout());
    for (int index = 0; index < row->count(); ++index) {
        if (QWidget* widget = row->itemAt(index)->widget()) {
            order.push_back(widget->objectName().toStdString());
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"reviewToolbarRename", "meetingCloudUploadButton",
                                               "reviewToolbarLinkMenu", "reviewToolbarShowInFileManager",
                                               "reviewToolbarExportMeeting", "reviewToolbarExportClip"}));
    QToolButton* upload = shown->uploadButton();
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->accessibleName(), "Upload copy to…");
    EXPECT_EQ(upload->toolTip(), "Upload a copy of media, transcripts, notes, and the manifest. Originals stay here.");
    EXPECT_TRUE(upload->isEnabled());
    ASSERT_TRUE(upload->menu());

    // No job yet: the review header shows no status.
    ReviewView* screen = review(*window);
    ASSERT_TRUE(screen);
    auto* status = screen->findChild<CloudUploadStatusView*>();
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->isVisibleTo(screen));

    upload->menu()->aboutToShow();
    QAction* folder = upload->menu()->findChild<QAction*>("uploadTo.iCloudDrive");
    ASSERT_TRUE(folder);
    folder->trigger();
    QDialog* sheet = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        sheet = window->presentations()->consentSheet();
        return sheet && sheet->isVisible();
    })) << "problem: "
        << cloud.problem().value_or("none") << ", pending: " << cloud.pendingRequest().has_value();
    auto* consent = qobject_cast<CloudUploadConsentView*>(sheet);
    ASSERT_TRUE(consent);
    EXPECT_EQ(consent->request().entry.directory, planning);
    EXPECT_EQ(consent->request().destination, CloudStorageDestination::iCloudDrive);
    consent->uploadButton()->click();

    ASSERT_TRUE(processEventsUntil([&] {
        return cloud.state().jobs.size() == 1 && cloud.state().jobs.front().phase == CloudUploadPhase::uploaded;
    }));
    const CloudUploadJob& job = cloud.state().jobs.front();
    EXPECT_TRUE(fs::is_regular_file(synced / ("Mirvak-" + job.meetingID + "-" + job.id + ".zip")));
    ASSERT_TRUE(processEventsUntil([&] { return status->isVisibleTo(screen) && status->labels().size() == 1; }));
    EXPECT_EQ(status->labels().front()->text(), "Synced Folder: Copied to synced folder");
    // The menu now carries the job's line.
    upload->menu()->aboutToShow();
    QAction* line = upload->menu()->findChild<QAction*>(QString::fromStdString("cloudJob." + job.id));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), "Synced Folder: Copied to synced folder");
    EXPECT_FALSE(line->isEnabled());
    QApplication::processEvents();
    ASSERT_TRUE(window->grab().save(
        QString::fromStdString(test::testArtifact("review-cloud-status.png").string()), "PNG"));
}

TEST_F(ReviewToolbarActionsTest, PicturesOfTheReviewToolbar) {
    for (Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        QApplication::setPalette(themeFor(scheme).windowPalette());
        auto window = makeWindow();
        ASSERT_TRUE(reviewing(*window, planning));
        QApplication::processEvents();
        const QPixmap picture = window->toolbar()->grab();
        ASSERT_TRUE(picture.save(
            QString::fromStdString(test::testArtifact(std::string("review-toolbar-") + schemeName(scheme) + ".png").string()),
            "PNG"));
        store->showArchive();
        QApplication::processEvents();
    }
}

} // namespace
} // namespace mirvak
