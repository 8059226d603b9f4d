// The Weekly Digest page in the real window: a library of three meetings
// of the current week and one of the week before. Sidebar → Weekly Digest
// is clicked and the digest of this week read; "Copy Markdown" is clicked
// and the clipboard read by xclip as another program does, while the
// notice fades in and, three seconds later, out; the previous week and
// back; "Export…" into the library, refused with the banner, and then to
// a file outside it, saved, with the banner gone. A screenshot of each
// state is kept.
#include "Mirvak/insights/WeeklyDigestView.h"
#include "Mirvak/recorder/ArchiveSection.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "MirvakCore/analytics/MeetingDigestPeriod.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/Mirvak/shell/window/LibraryWindowFixture.h"
#include "tests/support/FileContents.h"
#include "tests/support/app/ApplicationOnScreen.h"

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

class WeeklyDigestWindowTest : public LibraryWindowFixture {
protected:
    void SetUp() override {
        // Inside the week that holds now, however little of it has passed,
        // and one meeting two days before it began.
        const Date now = Date::now();
        const MeetingDigestPeriod week = MeetingDigestPeriod::week(now, ZonedCalendar::current());
        const double start = week.start.secondsSince1970;
        const double passed = std::max(0.0, now.secondsSince1970 - 60 - start);
        addTranscribedMeeting("Design review", Date{start + passed * 0.2}, {"Let us look at the new layout."});
        addTranscribedMeeting("Customer call", Date{start + passed * 0.5}, {"The pricing question came up again."});
        addTranscribedMeeting("Retro", Date{start + passed * 0.8}, {"What went well this week?"});
        addTranscribedMeeting("Kickoff", Date{start - 2 * 86400.0}, {"Welcome to the project."});
        ASSERT_NO_FATAL_FAILURE(launch(4));
    }

    // Clicks Export…, types `destination` into the save dialog's name
    // field as a user would, and confirms it.
    void exportTo(WeeklyDigestView& page, const fs::path& destination, const std::string& picture) {
        ASSERT_TRUE(serveUntil([&] { return page.exportButton()->isEnabled(); }));
        ASSERT_TRUE(clickOn(page.exportButton()));
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(serveUntil([&] {
            dialog = window->findChild<QFileDialog*>();
            return dialog && dialog->isVisible() && dialog->isActiveWindow();
        }));
        screenshot(picture);
        ASSERT_TRUE(runXdotool({"key", "--clearmodifiers", "ctrl+a"}));
        ASSERT_TRUE(runXdotool({"type", "--delay", "5", destination.string()}));
        ASSERT_TRUE(pressKeys("Return"));
        ASSERT_TRUE(serveUntil([&] { return !page.model().isExporting(); }));
    }
};

TEST_F(WeeklyDigestWindowTest, CopyNavigateAndExportThroughTheRealWindow) {
    window->resize(1200, 860);
    store->showArchive();
    ASSERT_TRUE(clickSidebar(ArchiveSection::of(ArchiveSection::Kind::weeklyDigest)));
    WeeklyDigestView* page = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        page = window->findChild<WeeklyDigestView*>();
        return page && page->isVisible() && page->model().digest() && !page->model().isLoading();
    })) << "the digest of this week";
    EXPECT_EQ(page->model().digest()->current.count, 3);
    EXPECT_NE(window->windowTitle().toStdString().find("Weekly Digest"), std::string::npos)
        << window->windowTitle().toStdString();
    // Sections added to the shown page show with the next turn of the loop.
    ASSERT_TRUE(serveUntil([&] { return page->weekdayChart() && page->weekdayChart()->isVisible(); }));
    EXPECT_FALSE(page->thisWeekButton()->isEnabled());
    EXPECT_FALSE(page->nextWeekButton()->isEnabled());
    screenshot("real-weekly-digest.png");

    // Copy Markdown: another program reads the digest; the notice fades in.
    ASSERT_TRUE(clickOn(page->copyButton()));
    ASSERT_TRUE(serveUntil([&] { return page->noticePresent(); }));
    const QByteArray copied =
        readClipboard([](const QByteArray& read) { return read.startsWith("# Weekly digest \xC2\xB7 "); });
    EXPECT_TRUE(copied.startsWith("# Weekly digest \xC2\xB7 ")) << copied.toStdString();
    EXPECT_TRUE(copied.contains("Customer call")) << copied.toStdString();
    auto* notice = page->noticeLabel()->findChild<QLabel*>("digestNoticeText");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), "Markdown copied");
    ASSERT_TRUE(serveUntil([&] { return page->noticeOpacity() >= 1.0; }));
    screenshot("real-weekly-digest-copied.png");
    // Three seconds on, it fades out and leaves the toolbar.
    ASSERT_TRUE(serveUntil([&] { return !page->noticePresent(); }));
    ASSERT_TRUE(serveUntil([&] { return !page->noticeLabel()->isVisible(); }));
    // The toolbar, right-aligned, is laid out narrower once the notice has
    // gone: a click before that lands where a button stood.
    QWidget* toolbar = page->findChild<QWidget*>("digestToolbar");
    ASSERT_NE(toolbar, nullptr);
    ASSERT_TRUE(serveUntil([&] { return toolbar->width() == toolbar->sizeHint().width(); }));

    // The week before, and back.
    ASSERT_TRUE(clickOn(page->previousWeekButton()));
    ASSERT_TRUE(serveUntil([&] {
        return page->model().digest() && !page->model().isLoading() && page->model().digest()->current.count == 1;
    }));
    EXPECT_TRUE(page->thisWeekButton()->isEnabled());
    EXPECT_TRUE(page->nextWeekButton()->isEnabled());
    screenshot("real-weekly-digest-week-before.png");
    ASSERT_TRUE(clickOn(page->thisWeekButton()));
    ASSERT_TRUE(serveUntil([&] {
        return page->model().digest() && !page->model().isLoading() && page->model().digest()->current.count == 3;
    }));

    // Into the library: refused, with the banner above the digest.
    const fs::path inside = library / "digest.md";
    ASSERT_NO_FATAL_FAILURE(exportTo(*page, inside, "real-weekly-digest-save-dialog.png"));
    ASSERT_TRUE(serveUntil([&] { return page->problemBanner()->isVisible(); }));
    EXPECT_EQ(page->problemBanner()->text().toStdString().rfind("The digest could not be exported: ", 0), 0u)
        << page->problemBanner()->text().toStdString();
    EXPECT_FALSE(fs::exists(inside));
    screenshot("real-weekly-digest-export-refused.png");

    // Outside it: saved, the banner gone.
    const fs::path outside = folder.path() / "digest.md";
    ASSERT_NO_FATAL_FAILURE(exportTo(*page, outside, "real-weekly-digest-save-dialog-again.png"));
    ASSERT_TRUE(serveUntil([&] { return fs::exists(outside); }));
    EXPECT_EQ(readFile(outside).rfind("# Weekly digest \xC2\xB7 ", 0), 0u) << readFile(outside);
    EXPECT_NE(readFile(outside).find("Retro"), std::string::npos);
    EXPECT_FALSE(page->model().problem());
    ASSERT_TRUE(serveUntil([&] { return !page->problemBanner()->isVisible(); }));
    EXPECT_EQ(notice->text(), "Saved digest.md");
    ASSERT_TRUE(serveUntil([&] { return page->noticeOpacity() >= 1.0; }));
    screenshot("real-weekly-digest-saved.png");
}

} // namespace
} // namespace mirvak::test
