// The Quotes page in the real window: a library of three transcribed
// meetings, 8 and 30 days old and one started on today's day of the month a
// month ago; the 8-day-old one has a marked moment with a note on one of
// the user's lines and a question nobody answers. Sidebar → Explore → Quotes is
// clicked, the marked line's card is starred with its star button, "Copy
// as Image" is chosen from its share menu and the clipboard read by xclip
// as another program does, and the card is dragged with the mouse into
// the line edit of another program's window. A screenshot of each state is
// kept.
#include "Mirvak/archive/ArchiveSidebarView.h"
#include "Mirvak/explore-views/ExploreQuoteCard.h"
#include "Mirvak/explore-views/ExploreQuotesView.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/settings/LoginItemController.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/CompletedSetup.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/TestArtifacts.h"

#include <QDateTime>
#include <QImage>
#include <QListView>
#include <QMenu>
#include <QProcess>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& file) {
    std::ifstream stream(file);
    return std::string((std::istreambuf_iterator<char>(stream)), {});
}

// What another program reads from the clipboard as `target`, asked while
// this process serves the clipboard (the event loop runs beside xclip).
QByteArray clipboardAs(const QString& target) {
    QByteArray read;
    serveUntil([&] {
        QProcess xclip;
        xclip.start("xclip", {"-o", "-selection", "clipboard", "-t", target});
        if (!serveUntil([&] { return xclip.state() == QProcess::NotRunning || xclip.waitForFinished(10); })) {
            return false;
        }
        read = xclip.readAllStandardOutput();
        return xclip.exitCode() == 0 && !read.isEmpty();
    });
    return read;
}

class ExploreQuotesWindowTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(library);
        seedCompletedSetup(folder.path() / "defaults.json");
        defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
        const double now = QDateTime::currentSecsSinceEpoch();
        const fs::path launch =
            addMeeting("Launch review", now - 8 * 86400.0,
                       {{"Let's look at where the launch stands today.", "Ben"},
                        {"Honestly, the team did the best work of the year on this launch.", "Ana"},
                        {"Should we drop the beta?", "Ben"},
                        {"The numbers from the pilot customers are in the shared folder.", "Ana"}});
        MomentMarker marker;
        marker.id = "moment-launch";
        marker.offset = 61;
        marker.title = "Praise";
        marker.note = "Say it again at the all-hands";
        MomentArtifacts::save({marker}, launch, Archive::read(launch).id());
        addMeeting("Pricing planning", now - 30 * 86400.0,
                   {{"We will keep the starter plan at the same price.", "Ana"},
                    {"Support tickets went down after the change.", "Ben"}});
        const QDateTime monthAgo(QDate::currentDate().addMonths(-1), QTime(10, 0));
        addMeeting("Monthly retro", static_cast<double>(monthAgo.toSecsSinceEpoch()),
                   {{"What went well this month was the onboarding.", "Ana"}});

        MirvakApp::Options options = libraryApplicationOptions(folder, library, defaults, loginItem);
        app = std::make_unique<MirvakApp>(std::move(options));
        window = launchOnScreen(*app);
        ASSERT_TRUE(window);
        store = app->startup().store();
        ASSERT_TRUE(serveUntil([&] { return store->entries().size() == 3; }));
    }

    void TearDown() override {
        if (dropTarget.state() != QProcess::NotRunning) {
            dropTarget.closeWriteChannel();
            if (!dropTarget.waitForFinished(5000)) {
                dropTarget.kill();
                dropTarget.waitForFinished(5000);
            }
        }
    }

    fs::path addMeeting(const std::string& title, double startedAt,
                        const std::vector<std::pair<std::string, std::string>>& said) {
        Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{startedAt};
        meeting.state = SessionState::finalized;
        const fs::path created = Archive(library).create(meeting);
        const Meeting saved = Archive::read(created);
        std::vector<TranscriptUtterance> utterances;
        for (std::size_t i = 0; i < said.size(); ++i) {
            utterances.push_back({"u" + std::to_string(i), 30.0 * double(i + 1), 30.0 * double(i + 1) + 4,
                                  said[i].first, said[i].second, std::nullopt});
        }
        TranscriptDocument document("T-" + saved.id(), saved.id(), "microphone", "whisper-small", "en", utterances);
        document.createdAt = Date{std::floor(document.createdAt.secondsSince1970)};
        TranscriptArtifacts::save(document, created);
        return created;
    }

    bool clickSidebar(const ArchiveSection& section) {
        auto* sidebar = window->findChild<ArchiveSidebarView*>();
        if (!sidebar) {
            return false;
        }
        const int row = sidebar->rowOf(section);
        QListView* list = sidebar->list();
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        QApplication::processEvents();
        return clickAt(list->viewport()->mapToGlobal(list->visualRect(index).center()));
    }

    TemporaryFolder folder;
    fs::path library = folder.path() / "Library";
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<LoginItemController> loginItem = [this] {
        const fs::path executable = folder.path() / "bin" / "Mirvak";
        fs::create_directories(executable.parent_path());
        std::ofstream(executable) << "#!/bin/sh\n";
        fs::permissions(executable, fs::perms::owner_all);
        return std::make_shared<LoginItemController>(
            LoginItemController::Options{folder.path() / "config" / "autostart", executable});
    }();
    std::unique_ptr<MirvakApp> app;
    RecorderStore* store = nullptr;
    MainWindow* window = nullptr;
    QProcess dropTarget;
};

TEST_F(ExploreQuotesWindowTest, StarCopyAsImageAndDragIntoAnotherProgram) {
    window->resize(1300, 860);
    store->showArchive();
    ASSERT_TRUE(clickSidebar(ArchiveSection::explore(ExploreFeature::quotes)));
    ExploreQuotesView* page = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        page = window->findChild<ExploreQuotesView*>();
        return page && page->isVisible() && !page->visibleQuotes().empty();
    })) << "the quotes of the three meetings";
    EXPECT_NE(window->windowTitle().toStdString().find("Quotes"), std::string::npos)
        << window->windowTitle().toStdString();
    const ExploreQuote marked = *page->visibleQuotes().front();
    ASSERT_EQ(marked.origin, ExploreQuote::Origin::moment);
    EXPECT_EQ(marked.moment.text, "Honestly, the team did the best work of the year on this launch.");
    EXPECT_EQ(marked.note, "Praise — Say it again at the all-hands");
    ExploreQuoteCard* card = page->card(marked.id());
    ASSERT_NE(card, nullptr);
    screenshot("real-explore-quotes.png");

    // The star button: the id in the stored stars.
    ASSERT_TRUE(clickOn(card->starButton()));
    const ExploreUserStore& user = store->explore().user();
    ASSERT_TRUE(serveUntil([&] { return user.state().starredQuotes.count(marked.id()) > 0; }));
    ASSERT_TRUE(serveUntil([&] { return !page->isAnimating(); }));
    EXPECT_NE(fileText(folder.path() / "defaults.json").find(marked.id()), std::string::npos);
    screenshot("real-explore-quotes-starred.png");

    // The share menu's "Copy as Image": the menu runs its own event loop,
    // so its item is clicked from inside that loop once it shows.
    QMenu* share = card->shareMenu();
    QAction* copyImage = share->actions().at(1);
    ASSERT_EQ(copyImage->text(), "Copy as Image");
    bool clicked = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!clicked && share->isVisible()) {
            clicked = true;
            screenshot("real-explore-quotes-share-menu.png");
            clickAt(share->mapToGlobal(share->actionGeometry(copyImage).center()));
        }
    });
    watcher.start(100);
    ASSERT_TRUE(clickOn(card->shareButton()));
    ASSERT_TRUE(serveUntil([&] { return page->copiedID() == marked.id(); }));
    watcher.stop();
    EXPECT_EQ(card->shareButton()->property("symbol").toString(), "checkmark");

    const QString targets = QString::fromUtf8(clipboardAs("TARGETS"));
    EXPECT_TRUE(targets.contains("image/png")) << targets.toStdString();
    EXPECT_TRUE(targets.contains("UTF8_STRING")) << targets.toStdString();
    const QImage pasted = QImage::fromData(clipboardAs("image/png"), "PNG");
    ASSERT_FALSE(pasted.isNull());
    EXPECT_EQ(pasted.width(), 1280);
    ASSERT_TRUE(pasted.save(QString::fromStdString(testArtifact("real-explore-quotes-pasted.png").string()), "PNG"));
    EXPECT_EQ(clipboardAs("UTF8_STRING").toStdString(), marked.citation());
    EXPECT_EQ(marked.citation(), "\xE2\x80\x9CHonestly, the team did the best work of the year on this launch."
                                 "\xE2\x80\x9D \xE2\x80\x94 You, Launch review (1:00)")
        << "the microphone's lines are the user's own";

    // Dragged into another program's line edit, the card gives its citation.
    dropTarget.start(MIRVAK_DROP_TARGET, {});
    QPoint target;
    ASSERT_TRUE(serveUntil([&] {
        while (dropTarget.canReadLine()) {
            const QStringList words = QString::fromUtf8(dropTarget.readLine()).trimmed().split(' ');
            if (words.size() == 3 && words[0] == "ready") {
                target = QPoint(words[1].toInt(), words[2].toInt());
            }
        }
        return !target.isNull();
    })) << "the drop target's window";
    const QPoint from = card->mapToGlobal(QPoint(8, 8));
    QStringList moves = {"mousemove", "--sync", QString::number(from.x()), QString::number(from.y()), "mousedown",
                         "1"};
    for (int step = 1; step <= 12; ++step) {
        const QPoint at = from + (target - from) * step / 12;
        moves << "sleep"
              << "0.1"
              << "mousemove" << QString::number(at.x()) << QString::number(at.y());
    }
    moves << "sleep"
          << "0.3"
          << "mouseup"
          << "1";
    // xdotool runs beside the drag's own event loop.
    QProcess xdotool;
    xdotool.start("xdotool", moves);
    std::string dropped;
    ASSERT_TRUE(serveUntil([&] {
        while (dropTarget.canReadLine()) {
            const QString line = QString::fromUtf8(dropTarget.readLine()).chopped(1);
            if (line.startsWith("text ")) {
                dropped = line.mid(5).toStdString();
            }
        }
        return !dropped.empty() && xdotool.state() == QProcess::NotRunning;
    })) << dropped;
    EXPECT_EQ(dropped, marked.citation());
    screenshot("real-explore-quotes-dropped.png");
}

} // namespace
} // namespace mirvak::test
