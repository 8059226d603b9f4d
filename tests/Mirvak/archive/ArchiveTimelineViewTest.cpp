// The timeline over a real recorder and library: paging and the endless
// footer, opening, poster frames of real segments, the meeting menu with
// trash and undo, and pictures of its looks.
#include "Mirvak/archive/ArchiveBrowserView.h"
#include "Mirvak/archive/ArchivePreviewLoader.h"
#include "Mirvak/archive/ArchiveTimelineView.h"
#include "Mirvak/archive/ArchiveWorkspaceModel.h"
#include "Mirvak/archive/ArchiveWorkspaceRegistry.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/Mirvak/archive/ArchiveFixture.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// The caller's arguments follow the fixed ones, so they supply the input, the encoding and the
// output path. "-nostdin" keeps the child from reading the terminal and "-y" overwrites an
// existing output without asking; either question would stall a test run. A failed assertion ends
// only this helper, not the test that called it.
void ffmpeg(const std::vector<std::string>& arguments) {
    ChildProcess::Options options;
    options.executable = "ffmpeg";
    options.arguments = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    ASSERT_TRUE(ChildProcess::run(options).status.succeeded());
}

// A loader that answers only while its gate is open.
struct Gate {
    // Guards `open`; both the waiting and the releasing side take it before touching the flag.
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    // Blocks the calling thread until release() has run. The predicate covers spurious wake-ups
    // and also a release that came first: once `open` is true, later calls return at once.
    void wait() {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
    // Opens the gate for good, since nothing sets `open` back. The flag changes under the lock, so
    // a waiter cannot read false and then miss the notification; the lock is dropped before
    // notifying, so a woken thread can take it straight away.
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

class ArchiveTimelineViewTest : public test::ArchiveFixture {
protected:
    // `count` finished meetings five hours apart, newest first; the newest
    // has a real 2-s video segment, the rest a microphone only.
    std::unique_ptr<RecorderStore> makeLibrary(int count, bool newestToday = false) {
        // Starts step back 18,000 seconds per meeting, so the sixth lies 25 hours before the first
        // and a long library spans many days. Titles count from one: index 6 is "Meeting 7".
        for (int index = 0; index < count; ++index) {
            const std::string title = index == 0 ? "Design review with the whole product team and guests"
                                                 : "Meeting " + std::to_string(index + 1);
            const fs::path folder = addMeeting(title, -index * 5 * 3600.0, [&](Meeting& meeting) {
                if (index == 0) {
                    // Replaces the start that the offset gave, for the newest meeting only; the
                    // others keep theirs.
                    if (newestToday) {
                        meeting.startedAt = Date::now();
                    }
                    meeting.sources.push_back({"display", "Window", "video"});
                    Segment segment;
                    // The segment belongs to the "display" source through its sourceID, and its
                    // file name has to equal the one ffmpeg writes below, or the meeting would
                    // point at no video.
                    segment.id = "S1";
                    segment.sourceID = "display";
                    segment.file = "display-1.mov";
                    segment.duration = 2;
                    meeting.segments.push_back(segment);
                    CalendarEvent event;
                    event.title = "Product sync";
                    // One attendee has only a name and the other only an address, so a text
                    // listing both has to take whichever is present.
                    CalendarAttendee ada;
                    ada.name = "Ada Lovelace";
                    CalendarAttendee grace;
                    grace.email = "grace@example.com";
                    event.attendees = {ada, grace};
                    meeting.calendarEvent = event;
                }
                // Row 1 is the incomplete meeting; the accessible text test relies on this
                // position.
                if (index == 1) {
                    meeting.state = SessionState::incomplete;
                }
            });
            // The video can be written only now, because addMeeting returns the folder it goes
            // into. Its two seconds match the duration given to the segment above.
            if (index == 0) {
                ffmpeg({"-f", "lavfi", "-i", "testsrc=duration=2:size=640x360:rate=15", "-c:v", "libx264", "-preset",
                        "ultrafast", "-pix_fmt", "yuv420p", (folder / "display-1.mov").string()});
            }
        }
        return makeStore();
    }

    // The mode binding's getter answers timeline each time and its other half is empty, so the
    // browser stays in this mode. The tests declare the store before the browser, which is
    // therefore destroyed first.
    std::unique_ptr<ArchiveBrowserView> makeBrowser(RecorderStore& store) {
        auto browser = std::make_unique<ArchiveBrowserView>(
            store, registry, ArchiveBrowserView::ModeBinding{[] { return ArchiveViewMode::timeline; }, {}},
            ArchivePresentations{{}, previews});
        browser->resize(1000, 800);
        browser->show();
        // An EXPECT, because the ASSERT macros return without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(processEventsUntil([&] { return browser->workspace().isLoaded(); }));
        return browser;
    }

    // Refreshes first, so the presentation reflects what the store holds now. The result is null
    // when the browser shows some other presentation, which the tests check before using it.
    static ArchiveTimelineView* timelineOf(ArchiveBrowserView& browser) {
        browser.refresh();
        return dynamic_cast<ArchiveTimelineView*>(browser.presentation());
    }

    // The first round of events lets pending layout settle, so the scroll bar's maximum is
    // current; the second delivers what the scrolling set off. Page growth may take longer, so
    // callers wait for the row count themselves.
    static void scrollToEnd(ArchiveTimelineView& timeline) {
        QApplication::processEvents();
        timeline.list()->verticalScrollBar()->setValue(timeline.list()->verticalScrollBar()->maximum());
        QApplication::processEvents();
    }

    // Renders the widget into a picture in memory, whether or not other windows cover it, and
    // fails when the PNG cannot be written.
    static void save(QWidget& widget, const std::string& name) {
        ASSERT_TRUE(widget.grab().save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
    }

    // As a fixture member it outlives the browsers that test bodies create with it.
    ArchiveWorkspaceRegistry registry;
    // The application's loader, which the browser hands its presentations.
    std::shared_ptr<ArchivePreviewLoader> previews = std::make_shared<ArchivePreviewLoader>();
};

TEST_F(ArchiveTimelineViewTest, ThePageGrowsByThirtyWhenTheFooterComesIntoView) {
    // One meeting more than the first page of 30, the smallest library that still needs the
    // footer's button.
    auto store = makeLibrary(31);
    auto browser = makeBrowser(*store);
    ArchiveTimelineView* timeline = timelineOf(*browser);
    ASSERT_NE(timeline, nullptr) << "the timeline mode shows the timeline";
    QApplication::processEvents();
    EXPECT_EQ(timeline->list()->accessibleName(), "Recordings timeline, newest first");
    EXPECT_EQ(timeline->shownRows(), 30);
    EXPECT_EQ(timeline->footerText()->text(), "30 of 31");
    // Asks whether the button is hidden within the timeline, not whether it is on the screen: the
    // footer still lies below the visible rows here.
    EXPECT_TRUE(timeline->loadMoreButton()->isVisibleTo(timeline));
    EXPECT_EQ(timeline->loadMoreButton()->text(), "Load More Recordings");
    // The footer itself: reaching it would grow the page.
    save(*timeline->loadMoreButton()->parentWidget(), "archive-timeline-footer-more-light.png");

    scrollToEnd(*timeline);
    // A further full page would make 60, but only 31 meetings exist, so the growth stops at the
    // total.
    ASSERT_TRUE(processEventsUntil([&] { return timeline->shownRows() == 31; }));
    EXPECT_EQ(timeline->footerText()->text(), "31 recordings · You’re all caught up");
    EXPECT_FALSE(timeline->loadMoreButton()->isVisibleTo(timeline));
    // The added row made the content longer, so the list is scrolled again to bring the new footer
    // into the picture.
    scrollToEnd(*timeline);
    save(*browser, "archive-timeline-footer-caught-up-light.png");
}

TEST_F(ArchiveTimelineViewTest, TheButtonAndThenScrollingReachSeventyFiveAndTheLimitIsKept) {
    // 75 is two full pages and a half: the button takes the list from 30 to 60, and the scroll's
    // further thirty is cut to the remaining 15.
    auto store = makeLibrary(75);
    auto browser = makeBrowser(*store);
    ArchiveTimelineView* timeline = timelineOf(*browser);
    ASSERT_NE(timeline, nullptr);
    QApplication::processEvents();
    QTest::mouseClick(timeline->loadMoreButton(), Qt::LeftButton);
    EXPECT_EQ(timeline->shownRows(), 60);
    EXPECT_EQ(timeline->footerText()->text(), "60 of 75");
    scrollToEnd(*timeline);
    ASSERT_TRUE(processEventsUntil([&] { return timeline->shownRows() == 75; }));
    EXPECT_EQ(timeline->footerText()->text(), "75 recordings · You’re all caught up");
    // Every day has one heading, above its newest meeting, however the page grew.
    for (int row = 1; row < 75; ++row) {
        // Days are compared in the current calendar's time zone. With starts five hours apart a
        // day holds at most five meetings, so the loop meets both rows that need a heading and
        // rows that must not have one.
        const bool newDay = !ZonedCalendar::current().isSameDay(timeline->ordered()[std::size_t(row)]->startedAt(),
                                                                timeline->ordered()[std::size_t(row - 1)]->startedAt());
        EXPECT_EQ(timeline->hasHeading(row), newDay) << row;
    }
    // Row 0 has no row before it to compare with, so the loop leaves it out.
    EXPECT_TRUE(timeline->hasHeading(0));

    // A search that leaves few rows keeps the grown limit for later.
    store->setSearch("Meeting 7");
    browser->refresh();
    ASSERT_EQ(timeline, browser->presentation()) << "the browser keeps the same timeline";
    // Titles containing the search are "Meeting 7" and "Meeting 70" to "Meeting 75", far fewer
    // than the limit, so the whole result is on show without paging.
    EXPECT_EQ(timeline->shownRows(), timeline->total());
    EXPECT_EQ(timeline->pagination().limit, 75);
    store->setSearch("");
    browser->refresh();
    // Because the search left the limit at 75, clearing it brings the full list back without
    // another trip through the footer.
    EXPECT_EQ(timeline->shownRows(), 75);
}

TEST_F(ArchiveTimelineViewTest, AClickOnACardOpensItWithTheWholeOrderedList) {
    auto store = makeLibrary(31);
    auto browser = makeBrowser(*store);
    ArchiveTimelineView* timeline = timelineOf(*browser);
    ASSERT_NE(timeline, nullptr);
    QApplication::processEvents();
    // Row 1 rather than 0, so an opening that ignored the clicked position and took the first row
    // would fail.
    const QRect card = timeline->cardRect(1);
    ASSERT_TRUE(card.isValid());
    // The empty space at the card's trailing end counts too.
    QTest::mouseClick(timeline->list()->viewport(), Qt::LeftButton, {}, QPoint(card.right() - 6, card.center().y()));
    EXPECT_EQ(store->selection(), timeline->ordered()[1]->id());
    ASSERT_TRUE(store->reviewSequence());
    EXPECT_EQ(store->reviewSequence()->meetings.size(), 31u) << "rows beyond the page are neighbours too";
    // The browser's own table selection moves to the opened meeting too, not just the store's.
    EXPECT_EQ(browser->bindings().tableSelection, timeline->ordered()[1]->id());
}

TEST_F(ArchiveTimelineViewTest, VisibleCardsShowTheirPosterFrameAndSourcesUntilDescribed) {
    auto store = makeLibrary(3);
    auto browser = makeBrowser(*store);
    ArchiveTimelineView* timeline = timelineOf(*browser);
    ASSERT_NE(timeline, nullptr);
    const std::string video = timeline->ordered()[0]->id();
    const std::string audio = timeline->ordered()[1]->id();
    // thumbnailLoaded tells that the loader has answered, holdsThumbnail that the answer was a
    // picture. Waiting for both answers first keeps the false below from meaning merely "not
    // answered yet".
    ASSERT_TRUE(processEventsUntil([&] { return timeline->thumbnailLoaded(video) && timeline->thumbnailLoaded(audio); }));
    EXPECT_TRUE(timeline->holdsThumbnail(video));
    EXPECT_FALSE(timeline->holdsThumbnail(audio)) << "a microphone-only meeting has no frame";
    // The description arrives separately from the poster frame and has no value until then.
    ASSERT_TRUE(processEventsUntil([&] { return timeline->description(video).has_value(); }));
    EXPECT_EQ(timeline->description(video), "No summary yet.");
    const QString text = timeline->accessibleText(0);
    EXPECT_TRUE(text.contains("Product sync")) << text.toStdString();
    EXPECT_TRUE(text.contains("Ada Lovelace, grace@example.com")) << text.toStdString();
    // The text role carries the title alone; the details and the closing action phrase are in the
    // description role.
    EXPECT_EQ(timeline->list()->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(),
              "Design review with the whole product team and guests");
    EXPECT_TRUE(timeline->list()->model()->index(0, 0).data(Qt::AccessibleDescriptionRole).toString().endsWith("Open meeting recording"));
    EXPECT_TRUE(timeline->accessibleText(1).contains("Incomplete"));
}

TEST_F(ArchiveTimelineViewTest, AnAnswerForARowThatScrolledAwayIsDropped) {
    auto store = makeLibrary(75);
    // Declared before the loader, and the loader before the timeline, so each is destroyed before
    // what it uses.
    Gate gate;
    std::atomic<int> asked = 0;
    // The hook counts the request and then blocks, so the test can tell that a question was asked
    // while its answer is still held back. The count is atomic because the hook runs on another
    // thread than the test.
    ArchivePreviewLoader loader([&] {
        ++asked;
        gate.wait();
    });
    ArchiveTimelineView timeline(nullptr, &loader);
    // This timeline stands outside a browser, so the test fills in the context and passes it to
    // update() itself.
    ArchivePresentationContext context;
    context.entries = sharedArchiveEntries(store->sharedEntries());
    context.revision = store->archiveRevision();
    context.store = store.get();
    timeline.resize(1000, 700);
    timeline.show();
    timeline.update(context);
    QApplication::processEvents();
    QApplication::processEvents();
    const std::string first = timeline.ordered()[0]->id();
    // Without this wait the row might scroll away before it had asked for anything, and the checks
    // at the end would pass without testing a late answer.
    ASSERT_TRUE(processEventsUntil([&] { return asked > 0; })) << "the first row asked for its frame";
    scrollToEnd(timeline); // the first rows leave before the loader answers
    QApplication::processEvents();
    gate.release();
    // Let every queued answer arrive.
    for (int round = 0; round < 50; ++round) {
        QApplication::processEvents();
        QTest::qWait(10);
    }
    EXPECT_FALSE(timeline.holdsThumbnail(first));
    // A dropped answer leaves no "loaded" mark either; with one, the row would look like a meeting
    // that has no frame.
    EXPECT_FALSE(timeline.thumbnailLoaded(first));
}

TEST_F(ArchiveTimelineViewTest, TheMenuHasTheSameItemsInEveryStateAndTrashesWithUndo) {
    auto store = makeLibrary(4);
    QMainWindow window;
    // The stack is not passed to the browser or the menu; being a child of the same window is
    // their only link, and yet the move to Trash further down must land on it. The window owns
    // both raw pointers.
    auto* undo = new QUndoStack(&window);
    auto* browser = new ArchiveBrowserView(
        *store, registry, ArchiveBrowserView::ModeBinding{[] { return ArchiveViewMode::timeline; }, {}});
    window.setCentralWidget(browser);
    window.resize(1000, 800);
    window.show();
    ASSERT_TRUE(processEventsUntil([&] { return browser->workspace().isLoaded(); }));
    ArchiveTimelineView* timeline = timelineOf(*browser);
    ASSERT_NE(timeline, nullptr);

    // Separators become a dash, so the comparison checks where the divider stands as well as the
    // items' texts.
    const auto itemsOf = [](QMenu& menu) {
        std::vector<std::string> items;
        for (QAction* action : menu.actions()) {
            items.push_back(action->isSeparator() ? "—" : action->text().toStdString());
        }
        return items;
    };
    // The lone timelines below have no organisation model: no marks. The
    // upload submenu comes right after the divider; only a finalized
    // meeting can be uploaded.
    const std::vector<std::string> expected = {"Open Meeting", "—", "Upload copy to…", "Rename Meeting…",
                                               "Collections", "Move to Trash"};
    for (SessionState state :
         {SessionState::recording, SessionState::paused, SessionState::finalized, SessionState::incomplete}) {
        SCOPED_TRACE(static_cast<int>(state));
        ArchivePresentationContext context;
        // A copy: the state is changed for the lone timeline only, and the store's entries stay as
        // they are.
        std::vector<ArchiveEntry> rows = store->entries();
        rows[0].meeting.state = state;
        context.entries = sharedArchiveEntries(rows);
        context.store = store.get();
        ArchiveTimelineView lone;
        lone.update(context);
        std::unique_ptr<QMenu> menu(lone.makeContextMenu(0, nullptr));
        EXPECT_EQ(itemsOf(*menu), expected);
        QAction* upload = menu->findChild<QAction*>("uploadCopy");
        ASSERT_TRUE(upload);
        // The state decides only whether the item is enabled; the item itself is present in all
        // four states, as the list comparison above shows.
        EXPECT_EQ(upload->isEnabled(), state == SessionState::finalized);
        ASSERT_TRUE(upload->menu());
        // Emitted by hand, so whatever the submenu does on opening happens without showing a menu
        // on the screen.
        upload->menu()->aboutToShow();
        EXPECT_EQ(itemsOf(*upload->menu()), (std::vector<std::string>{"Synced Folder", "Google Drive"}));
    }

    // A copy, because the row leaves the timeline once the meeting is trashed while its directory
    // is still needed for the checks below.
    const ArchiveEntry trashed = *timeline->ordered()[2];
    std::unique_ptr<QMenu> menu(timeline->makeContextMenu(2, nullptr));
    QAction* trash = menu->findChild<QAction*>("moveToTrash");
    ASSERT_TRUE(trash);
    EXPECT_EQ(trash->toolTip(), "Move this meeting to Mirvak’s Trash. You can undo this or restore it from Trash.");
    ASSERT_TRUE(trash->isEnabled());
    trash->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return !store->isTrashingMeeting() && !fs::exists(trashed.directory); }));
    EXPECT_TRUE(fs::exists(libraryRoot() / ".trash"));
    EXPECT_EQ(store->entries().size(), 3u);
    // One move gives exactly one undo step.
    ASSERT_EQ(undo->count(), 1);
    undo->undo();
    // The folder's return and the store's list are separate results, so both are waited for.
    ASSERT_TRUE(processEventsUntil([&] { return fs::exists(trashed.directory) && store->entries().size() == 4; }));

    // "Open Meeting" opens with the ordered list.
    timeline = timelineOf(*browser);
    std::unique_ptr<QMenu> again(timeline->makeContextMenu(1, nullptr));
    again->findChild<QAction*>("openMeeting")->trigger();
    EXPECT_EQ(store->selection(), timeline->ordered()[1]->id());
}

TEST_F(ArchiveTimelineViewTest, Pictures) {
    auto store = makeLibrary(6, true);
    auto browser = makeBrowser(*store);
    ArchiveTimelineView* timeline = timelineOf(*browser);
    ASSERT_NE(timeline, nullptr);
    const std::string video = timeline->ordered()[0]->id();
    // Marks the second card as a favorite for the pictures. The wait below covers the saving of
    // this change as well as the poster frame, so neither is half done when the pictures are
    // taken.
    browser->workspace().apply(ArchiveWorkspaceChange::favorite(timeline->ordered()[1]->id(), true));
    ASSERT_TRUE(processEventsUntil([&] { return timeline->holdsThumbnail(video) && !browser->workspace().isSaving(); }));
    for (const auto& [name, theme] : std::vector<std::pair<std::string, Theme>>{
             {"light", Theme{Theme::Selection::defaultTheme, Theme::Scheme::light, false}},
             {"dark", Theme{Theme::Selection::ocean, Theme::Scheme::dark, false}},
             {"high-contrast", Theme{Theme::Selection::highContrast, Theme::Scheme::light, false}}}) {
        // The palette belongs to the whole application, so the loop changes the look of the same
        // browser without rebuilding it.
        QApplication::setPalette(theme.windowPalette());
        QApplication::processEvents();
        save(*browser, "archive-timeline-" + name + ".png");
    }
    // Puts the default palette back, which also keeps the last theme from leaking into tests that
    // run later in this process.
    QApplication::setPalette(Theme{}.windowPalette());
    const QRect card = timeline->cardRect(1);
    QTest::mouseMove(timeline->list()->viewport(), card.center());
    // Sent straight to the viewport and handled before sendEvent returns, so the hover does not
    // depend on where the real pointer is. No button is pressed, which makes it a plain move and
    // not a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(card.center()), QPointF(timeline->list()->viewport()->mapToGlobal(card.center())),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(timeline->list()->viewport(), &move);
    QApplication::processEvents();
    save(*browser, "archive-timeline-hovered-card.png");
}

} // namespace
} // namespace mirvak
