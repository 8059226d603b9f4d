#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/HealthView.h"
#include "Mirvak/detection-views/DetectionStatusView.h"
#include "Mirvak/recording/LiveRecordingPage.h"
#include "Mirvak/recording/RecordingSessionDetails.h"
#include "Mirvak/recording/RecordingSessionHeader.h"
#include "Mirvak/recording/RecordingSetupView.h"
#include "Mirvak/recording/RecordingView.h"
#include "Mirvak/recording/RecordingWorkspaceView.h"
#include "Mirvak/recording/WindowPickerModel.h"
#include "Mirvak/recording/WindowPickerView.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "tests/Mirvak/recording/RecordingStoreFixture.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/Contrast.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class RecordingScreensTest : public test::RecordingStoreFixture {
protected:
    void TearDown() override { QApplication::setPalette(Theme{}.windowPalette()); }

    static RecordingSetupView* setupPage(RecordingView& view) { return view.findChild<RecordingSetupView*>(); }
    static LiveRecordingPage* livePage(RecordingView& view) { return view.findChild<LiveRecordingPage*>(); }
    static QString status(RecordingSetupView& page) { return page.statusLabel()->text(); }
    void chooseOfferedWindow(RecordingSetupView& page) { page.selectWindow(offeredWindows.front()); }
    std::vector<fs::path> meetings() const {
        std::vector<fs::path> folders;
        for (const auto& entry : fs::recursive_directory_iterator(library())) {
            if (entry.path().filename() == "manifest.json") {
                folders.push_back(entry.path().parent_path());
            }
        }
        return folders;
    }
    void save(QWidget& widget, const std::string& name) {
        QApplication::processEvents();
        ASSERT_TRUE(widget.grab().save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
    }
};

// The start of the menus, the palette and the hot key looks for the chosen
// window first: one that closed makes no meeting, is no longer chosen, and
// the refusal says why; one still there is recorded.
TEST_F(RecordingScreensTest, AStartOfAClosedWindowRefusesBeforeItMakesAMeeting) {
    store().setWindows(offeredWindows);
    store().setWindowID(4242u);
    const std::vector<WindowChoice> before = offeredWindows;
    offeredWindows = {before.back()}; // the chosen window closed
    std::optional<std::string> refusal;
    store().startRecordingOfChosenWindow([&](const std::string& reason) { refusal = reason; });
    ASSERT_TRUE(serveUntil([&] { return refusal.has_value(); }));
    EXPECT_EQ(*refusal, RecorderStore::closedWindowRefusal);
    EXPECT_FALSE(store().isRecording());
    EXPECT_TRUE(meetings().empty()) << "a meeting was made for a window that is gone";
    EXPECT_EQ(store().windowID(), std::nullopt);
    EXPECT_FALSE(store().problem()) << "the caller tells the refusal";

    // Without a caller to tell it, the refusal is the recorder's problem.
    store().setWindowID(4242u);
    store().startRecordingOfChosenWindow();
    ASSERT_TRUE(serveUntil([&] { return store().problem().has_value(); }));
    EXPECT_EQ(store().problem()->title, "Can’t Start Recording");
    EXPECT_EQ(store().problem()->message, RecorderStore::closedWindowRefusal);
    EXPECT_TRUE(meetings().empty());
    store().setProblem(std::nullopt);

    offeredWindows = before;
    store().setWindowID(4242u);
    store().startRecordingOfChosenWindow([&](const std::string& reason) { ADD_FAILURE() << reason; });
    ASSERT_TRUE(serveUntil([&] { return store().isRecording(); }));
    EXPECT_EQ(meetings().size(), 1u);
    store().stop(false);
    ASSERT_TRUE(serveUntil([&] { return !store().isRecording(); }));
}

TEST_F(RecordingScreensTest, TheViewMovesFromSetupToTheLivePageAndBackWithoutInput) {
    RecordingView view(store());
    view.resize(1000, 760);
    view.show();
    ASSERT_EQ(view.presentation(), "setup");
    RecordingSetupView* setup = setupPage(view);
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(status(*setup), "Choose a window");
    EXPECT_FALSE(setup->startButton()->isEnabled());
    chooseOfferedWindow(*setup);
    EXPECT_EQ(status(*setup), "Ready to record");
    setup->titleField()->setFocus();
    QTest::keyClicks(setup->titleField(), "  Design review ");
    // Return in the title ends the edit; it does not start a recording.
    QTest::keyClick(setup->titleField(), Qt::Key_Return);
    EXPECT_FALSE(store().isRecording());
    EXPECT_EQ(store().title(), "  Design review ");
    setup->startButton()->click();

    // Started: the live page until the recorder lists the new meeting, then
    // its workspace.
    ASSERT_TRUE(serveUntil([&] { return view.presentation().starts_with("workspace:"); })) << view.presentation();
    EXPECT_TRUE(store().isRecording());
    EXPECT_EQ(store().windowID(), 4242u);
    EXPECT_EQ(store().title(), "Design review");
    ASSERT_EQ(meetings().size(), 1u);
    const Meeting meeting = Archive::read(meetings().front());
    EXPECT_EQ(meeting.title(), "Design review");
    EXPECT_EQ(view.presentation(), "workspace:" + meeting.id());
    ASSERT_TRUE(serveUntil([&] { return view.findChild<RecordingWorkspaceView*>() != nullptr; }));
    RecordingSessionHeader* header = view.findChild<RecordingSessionHeader*>();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->entry().meeting.id(), meeting.id());

    // The header keeps its commands disabled while the worker is being
    // launched ("Starting capture"), which the scripted worker never leaves.
    EXPECT_EQ(header->stopButton()->parentWidget()->isEnabled(),
              RecordingSessionHeader::controlsEnabled(store().requestedStop(), store().isPaused(), store().phase()));
    store().stop(false);
    ASSERT_TRUE(serveUntil([&] { return view.presentation() == "setup" && setupPage(view) != nullptr; }));
    EXPECT_FALSE(store().isRecording());
    // A fresh page: nothing of the last start is shown.
    EXPECT_FALSE(setupPage(view)->problem());
    EXPECT_FALSE(setupPage(view)->isStarting());
}

TEST_F(RecordingScreensTest, LeavingThePageDuringTheWindowCheckCancelsTheStartSilently) {
    auto page = std::make_unique<RecordingSetupView>(store());
    chooseOfferedWindow(*page);
    holdWindowLists();
    page->start();
    EXPECT_TRUE(page->isStarting());
    EXPECT_EQ(status(*page), "Checking window…");
    EXPECT_FALSE(page->startButton()->isEnabled());
    EXPECT_FALSE(page->findChild<QWidget*>("recording-setup-card")->isEnabled());
    page.reset();
    releaseWindowLists();
    serveUntil([] { return false; }, std::chrono::seconds(1));
    EXPECT_FALSE(store().isRecording());
    EXPECT_TRUE(meetings().empty());
    EXPECT_FALSE(store().problem());
}

TEST_F(RecordingScreensTest, AVerificationRefusalStaysUntilTheNextWindowChoice) {
    RecordingSetupView page(store());
    page.selectWindow(WindowChoice{9999, "Closed meanwhile", "Zoom"});
    page.start();
    ASSERT_TRUE(serveUntil([&] { return !page.isStarting(); }));
    const QString refusal = "That window is no longer available. Refresh windows and choose another.";
    EXPECT_EQ(status(page), refusal);
    EXPECT_EQ(page.statusLabel()->parentWidget()->findChild<QLabel*>()->property("symbol"),
              QVariant("exclamationmark.circle"));
    // Changing the options keeps it; choosing a window clears it.
    RecordingOptions microphoneOnly;
    microphoneOnly.microphone = true;
    page.setOptions(microphoneOnly);
    EXPECT_EQ(status(page), refusal);
    page.selectWindow(offeredWindows.front());
    EXPECT_EQ(status(page), "Ready to record");
    EXPECT_FALSE(store().isRecording());
}

TEST_F(RecordingScreensTest, ChoosingAWindowPutsItLastInTheRecordersList) {
    RecordingSetupView page(store());
    store().setWindows({{1, "One", "A"}, {2, "Two", "B"}, {3, "Three", "C"}});
    page.selectWindow(WindowChoice{2, "Two renamed", "B"});
    EXPECT_EQ(store().windows(), (std::vector<WindowChoice>{{1, "One", "A"}, {3, "Three", "C"}, {2, "Two renamed", "B"}}));
    EXPECT_EQ(store().windowID(), 2u);
    page.selectWindow(WindowChoice{8, "New", "D"});
    EXPECT_EQ(store().windows().back(), (WindowChoice{8, "New", "D"}));
    EXPECT_EQ(page.windowChoice()->accessibleName(), "Change recording window");
    EXPECT_EQ(page.windowChoice()->toolTip(), "D · New. Click to change window.");
}

TEST_F(RecordingScreensTest, WithoutVerifiedAccessTheWindowChoiceOpensTheSetupInstead) {
    OnboardingConfiguration setup = store().onboarding().configuration();
    setup.completed = false;
    store().onboarding().setConfiguration(setup);
    RecordingSetupView page(store());
    EXPECT_EQ(status(page), "Finish recording setup.");
    EXPECT_EQ(page.startButton()->text(), "Set Up Recording");
    EXPECT_TRUE(page.startButton()->isEnabled());
    page.startButton()->click();
    EXPECT_TRUE(store().onboarding().isPresented());
    EXPECT_EQ(page.windowPicker(), nullptr);
}

TEST_F(RecordingScreensTest, OnlyTheMicrophoneNeedsNoWindow) {
    RecordingSetupView page(store());
    RecordingOptions microphoneOnly;
    microphoneOnly.microphone = true;
    page.setOptions(microphoneOnly);
    EXPECT_FALSE(page.windowChoice()->isVisibleTo(&page));
    EXPECT_EQ(status(page), "Ready to record");
    EXPECT_TRUE(page.startButton()->isEnabled());
    EXPECT_EQ(page.findChild<QLabel*>("recording-microphone-note")->text(),
              "Microphone: Desk microphone. Change the input in Recording settings.");
    RecordingOptions nothing;
    page.setOptions(nothing);
    EXPECT_EQ(status(page), "Select at least one recording input.");
    EXPECT_FALSE(page.startButton()->isEnabled());
}

TEST_F(RecordingScreensTest, TheWindowChoiceOpensThePickerSeededWithTheRecordersWindow) {
    RecordingSetupView page(store());
    chooseOfferedWindow(page);
    page.chooseWindow();
    ASSERT_NE(page.windowPicker(), nullptr);
    EXPECT_EQ(page.windowPicker()->model().selectedID(), 4242u);
    EXPECT_TRUE(page.windowPicker()->isModal() || page.windowPicker()->windowModality() != Qt::NonModal);
    page.windowPicker()->reject();
    ASSERT_TRUE(serveUntil([&] { return page.windowPicker() == nullptr; }));
    EXPECT_EQ(store().windowID(), 4242u);
}

TEST_F(RecordingScreensTest, PicturesOfTheSetupAndLivePages) {
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        const std::string suffix = scheme == Theme::Scheme::dark ? "-dark" : "-light";
        Theme theme;
        theme.scheme = scheme;
        QApplication::setPalette(theme.windowPalette());
        {
            RecordingSetupView page(store());
            page.resize(980, 820);
            page.show();
            store().setWindowID(std::nullopt);
            page.setOptions(store().recordingOptions());
            save(page, "recording-setup-choose" + suffix + ".png");
            page.selectWindow(WindowChoice{4242, "Weekly sync with the design team – quarterly planning and review of "
                                                 "the roadmap",
                                           "Zoom"});
            save(page, "recording-setup-ready" + suffix + ".png");
            page.selectWindow(WindowChoice{9999, "Closed meanwhile", "Zoom"});
            page.start();
            serveUntil([&] { return !page.isStarting(); });
            save(page, "recording-setup-problem" + suffix + ".png");
            page.resize(520, 820);
            save(page, "recording-setup-narrow" + suffix + ".png");
        }
        RecordingView view(store());
        view.resize(1000, 760);
        view.show();
        setupPage(view)->selectWindow(offeredWindows.front());
        setupPage(view)->start();
        ASSERT_TRUE(serveUntil([&] { return store().process() != nullptr; }));
        // The live page as it shows before the recorder lists the meeting.
        LiveRecordingPage live(store());
        live.resize(1000, 760);
        live.show();
        EXPECT_NE(live.findChild<DetectionStatusView*>(), nullptr) << "what detection sees while it records";
        save(live, "recording-live-waiting" + suffix + ".png");
        const double now = hostUptime();
        TrackHealth video("meeting_view");
        video.lastCallback = now - 0.2;
        video.writtenThrough = 42.3;
        video.committedThrough = 40;
        video.committedBytes = 18'400'000;
        TrackHealth audio("application_audio");
        audio.lastCallback = now - 7;
        audio.writtenThrough = 35;
        audio.committedThrough = 30;
        audio.committedBytes = 640'000;
        TrackHealth microphone("microphone");
        microphone.writtenThrough = 12;
        microphone.error = "The microphone stopped delivering audio.";
        store().setHealth({video, audio, microphone});
        save(live, "recording-live" + suffix + ".png");
        ASSERT_TRUE(serveUntil([&] { return view.findChild<RecordingWorkspaceView*>() != nullptr; }));
        save(view, "recording-workspace" + suffix + ".png");
        view.resize(760, 900);
        QApplication::processEvents();
        save(view, "recording-workspace-compact" + suffix + ".png");
        view.findChild<RecordingWorkspaceView*>()->diagnosticsToggle()->click();
        view.resize(1100, 900);
        QApplication::processEvents();
        save(view, "recording-workspace-diagnostics" + suffix + ".png");
        store().stop(false);
        ASSERT_TRUE(serveUntil([&] { return !store().isRecording(); }));
    }
}

// The status line above the start button is drawn in a text role on the
// page's bar; every refresh sets its colour again, and the line must stay
// readable (4.5 : 1) after many of them, in either scheme and in each of
// its states.
TEST_F(RecordingScreensTest, TheStatusLineStaysReadableInBothSchemes) {
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        SCOPED_TRACE(scheme == Theme::Scheme::dark ? "dark" : "light");
        Theme theme;
        theme.scheme = scheme;
        QApplication::setPalette(theme.windowPalette());
        RecordingSetupView page(store());
        page.resize(980, 820);
        page.show();
        store().setWindowID(std::nullopt);
        // state name, how the page gets there, the text shown
        const struct {
            const char* name;
            std::function<void()> reach;
            QString text;
        } states[] = {
            {"no window", [] {}, "Choose a window"},
            {"a window", [&] { chooseOfferedWindow(page); }, "Ready to record"},
            {"a refusal",
             [&] {
                 page.selectWindow(WindowChoice{9999, "Closed meanwhile", "Zoom"});
                 page.start();
                 serveUntil([&] { return !page.isStarting(); });
             },
             "That window is no longer available. Refresh windows and choose another."},
        };
        for (const auto& state : states) {
            SCOPED_TRACE(state.name);
            state.reach();
            // Each options change refreshes the page, as its timer does.
            for (int i = 0; i < 6; ++i) {
                page.setOptions(page.options());
            }
            QApplication::processEvents();
            ASSERT_EQ(status(page), state.text);
            QLabel* line = page.statusLabel();
            const QColor ink = line->palette().color(QPalette::WindowText);
            const QColor bar = page.findChild<QWidget*>("recording-setup-bar")->palette().color(QPalette::Window);
            EXPECT_GE(test::contrastRatio(test::composited(ink, bar), bar), 4.5)
                << ink.name(QColor::HexArgb).toStdString() << " on " << bar.name().toStdString();
            // And as drawn: the text's darkest (or lightest) pixel on the bar.
            const QImage picture = page.grab().toImage();
            const QRect area(line->mapTo(&page, QPoint(0, 0)), line->size());
            EXPECT_GE(test::areaContrast(picture, area).ratio, 4.5);
        }
    }
}

} // namespace
} // namespace mirvak

namespace mirvak {
namespace {

class RecordingWorkspaceTest : public test::RecordingStoreFixture {
protected:
    static RecordingSetupView* setupPage(RecordingView& view) { return view.findChild<RecordingSetupView*>(); }
    ArchiveEntry entry(const std::string& title = "Design review") {
        Meeting meeting(title, hostUptime() - 12, {{"meeting_view", "Meeting window", "video"}}, "microphone");
        return ArchiveEntry{library() / title, meeting};
    }
};

TEST_F(RecordingWorkspaceTest, BelowEightHundredTwentyItIsOneColumnAndThePanelsMoveIntact) {
    EXPECT_FALSE(RecordingWorkspaceView::isCompact(820));
    EXPECT_TRUE(RecordingWorkspaceView::isCompact(819.5));
    QWidget* notes = nullptr;
    RecordingWorkspaceSlots panels;
    panels.notes = [&](RecorderStore&, const ArchiveEntry&, QWidget* parent) {
        // Stands in for the notes panel: a draft the user is typing.
        auto* draft = new QLineEdit(parent);
        draft->setText("Ask about the launch date");
        notes = draft;
        return draft;
    };
    RecordingWorkspaceView workspace(store(), entry(), panels);
    workspace.resize(820, 700);
    workspace.show();
    QApplication::processEvents();
    EXPECT_FALSE(workspace.compact());
    QWidget* column = workspace.mainColumn();
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(workspace.findChild<QSplitter*>()->isVisible());
    EXPECT_GE(notes->width(), 300);
    workspace.resize(819, 700);
    QApplication::processEvents();
    EXPECT_TRUE(workspace.compact());
    EXPECT_EQ(workspace.mainColumn(), column);
    EXPECT_EQ(workspace.notesPane(), notes);
    EXPECT_EQ(static_cast<QLineEdit*>(notes)->text(), "Ask about the launch date");
    EXPECT_GE(notes->height(), 420);
    EXPECT_FALSE(workspace.findChild<QSplitter*>()->isVisible());
    workspace.resize(1200, 700);
    QApplication::processEvents();
    EXPECT_FALSE(workspace.compact());
    EXPECT_EQ(workspace.mainColumn(), column);
    EXPECT_TRUE(column->isVisible());
}

TEST_F(RecordingWorkspaceTest, TheBriefIsTheSecondRowInBothLayouts) {
    RecordingWorkspaceSlots panels;
    panels.brief = [](RecorderStore&, const ArchiveEntry& row, QWidget* parent) -> QWidget* {
        auto* brief = new QLabel(QString::fromStdString("Brief: " + row.meeting.title()), parent);
        brief->setObjectName("brief-slot");
        return brief;
    };
    RecordingWorkspaceView workspace(store(), entry(), panels);
    workspace.resize(1000, 700);
    workspace.show();
    QApplication::processEvents();
    const auto secondRow = [&] {
        QLayout* column = workspace.mainColumn()->layout();
        return column->count() > 1 ? column->itemAt(1)->widget() : nullptr;
    };
    ASSERT_NE(secondRow(), nullptr);
    EXPECT_EQ(secondRow()->objectName().toStdString(), "brief-slot");
    workspace.resize(700, 700);
    QApplication::processEvents();
    ASSERT_TRUE(workspace.compact());
    ASSERT_NE(secondRow(), nullptr);
    EXPECT_EQ(secondRow()->objectName().toStdString(), "brief-slot");
}

TEST_F(RecordingWorkspaceTest, TheDiagnosticsStartCollapsed) {
    RecordingWorkspaceView workspace(store(), entry());
    workspace.resize(1000, 700);
    workspace.show();
    EXPECT_FALSE(workspace.diagnostics()->isVisible());
    workspace.diagnosticsToggle()->click();
    EXPECT_TRUE(workspace.diagnostics()->isVisible());
    EXPECT_NE(workspace.diagnostics()->findChild<RecordingSessionDetails*>(), nullptr);
    EXPECT_NE(workspace.diagnostics()->findChild<HealthView*>(), nullptr);
    ASSERT_NE(store().detection(), nullptr);
    EXPECT_NE(workspace.diagnostics()->findChild<DetectionStatusView*>(), nullptr);
}

TEST_F(RecordingWorkspaceTest, ANewMeetingGetsAFreshWorkspaceAndAResumeKeepsIt) {
    RecordingView view(store());
    view.resize(1000, 760);
    view.show();
    setupPage(view)->selectWindow(offeredWindows.front());
    setupPage(view)->start();
    ASSERT_TRUE(serveUntil([&] { return view.findChild<RecordingWorkspaceView*>() != nullptr; }));
    QPointer<RecordingWorkspaceView> first = view.findChild<RecordingWorkspaceView*>();
    first->diagnosticsToggle()->click();
    store().stop(true);
    ASSERT_TRUE(serveUntil([&] { return store().isPaused(); }));
    serveUntil([] { return false; }, std::chrono::seconds(1));
    EXPECT_EQ(view.findChild<RecordingWorkspaceView*>(), first.data());
    store().resumeRecording();
    ASSERT_TRUE(serveUntil([&] { return store().process() != nullptr && !store().isPaused(); }));
    serveUntil([] { return false; }, std::chrono::seconds(1));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(view.findChild<RecordingWorkspaceView*>(), first.data());
    store().stop(false);
    ASSERT_TRUE(serveUntil([&] { return !store().isRecording() && view.presentation() == "setup"; }));
    ASSERT_TRUE(serveUntil([&] { return setupPage(view) != nullptr; }));
    setupPage(view)->selectWindow(offeredWindows.front());
    setupPage(view)->start();
    ASSERT_TRUE(serveUntil([&] { return view.findChild<RecordingWorkspaceView*>() != nullptr; }));
    // The old workspace goes once deferred deletions run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(serveUntil([&] { return first.isNull() && view.findChild<RecordingWorkspaceView*>() != nullptr; }));
    RecordingWorkspaceView* second = view.findChild<RecordingWorkspaceView*>();
    EXPECT_FALSE(second->diagnostics()->isVisibleTo(second));
}

} // namespace
} // namespace mirvak
