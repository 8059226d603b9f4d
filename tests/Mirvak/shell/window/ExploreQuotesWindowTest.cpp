// The Quotes page in the real window: a library of three transcribed
// meetings, 8 and 30 days old and one started on today's day of the month a
// month ago; the 8-day-old one has a marked moment with a note on one of
// the user's lines and a question nobody answers. Sidebar → Explore → Quotes is
// clicked, the marked line's card is starred with its star button, "Copy
// as Image" is chosen from its share menu and the clipboard read by xclip
// as another program does, and the card is dragged with the mouse into
// the line edit of another program's window. A screenshot of each state is
// kept.
#include "Mirvak/explore-views/ExploreQuoteCard.h"
#include "Mirvak/explore-views/ExploreQuotesView.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "tests/Mirvak/shell/window/LibraryWindowFixture.h"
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

namespace mirvak::test {
namespace {

class ExploreQuotesWindowTest : public LibraryWindowFixture {
protected:
    void SetUp() override {
        const double now = QDateTime::currentSecsSinceEpoch();
        const Written review =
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
        MomentArtifacts::save({marker}, review.folder, review.id);
        addMeeting("Pricing planning", now - 30 * 86400.0,
                   {{"We will keep the starter plan at the same price.", "Ana"},
                    {"Support tickets went down after the change.", "Ben"}});
        const QDateTime monthAgo(QDate::currentDate().addMonths(-1), QTime(10, 0));
        addMeeting("Monthly retro", static_cast<double>(monthAgo.toSecsSinceEpoch()),
                   {{"What went well this month was the onboarding.", "Ana"}});

        ASSERT_NO_FATAL_FAILURE(launch(3));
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

    Written addMeeting(const std::string& title, double startedAt,
                       const std::vector<std::pair<std::string, std::string>>& said) {
        std::vector<Said> lines;
        for (const auto& [text, speaker] : said) {
            lines.push_back({text, speaker});
        }
        return addTranscribedMeeting(title, Date{startedAt}, lines);
    }

    // What another program reads from the clipboard as `target`.
    static QByteArray clipboardAs(const QString& target) {
        return readClipboard([](const QByteArray& read) { return !read.isEmpty(); }, target);
    }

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
    EXPECT_NE(settingsText().find(marked.id()), std::string::npos);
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
            clickOnAction(share, copyImage);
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
