/*
 * Links calendar events to a meeting through the catalog service and follows each link to the
 * places that hold it: the returned row, the manifest and the catalog's search. The manifest
 * decides. A refused or cancelled request must leave it byte for byte as it was, while a catalog
 * that cannot be opened does not undo a link already written there. Each test starts from one
 * meeting with one indexed revision.
 */
#include "Mirvak/catalog/service/CatalogService.h"

#include "Mirvak/catalog/ArchiveSearchKey.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Error.h"
#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include <gtest/gtest.h>

#include <stop_token>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Builds an equal event on each call, so tests can compare what was stored with a fresh one. It
// lasts 1,800 seconds, half an hour.
CalendarEvent launchReview() {
    return CalendarEvent::make("x1", CalendarProvider::google, "primary", "Launch review", Date{1'800'000'000},
                               Date{1'800'001'800}, {{"Jane Doe", "jane@example.com", false}}, std::nullopt,
                               "https://zoom.us/j/123456789", std::nullopt, true, false, false);
}

class CalendarLinkTest : public test::LibraryFixture {
protected:
    // Members exist before SetUp runs, so the service can already name its catalog file. The rows
    // are written through a separate connection, which closes when this function ends.
    void SetUp() override {
        folder = addMeeting("Weekly sync");
        const TranscriptDocument revision = addRevision(folder, "R1", {"status of the launch"});
        Catalog catalog(service.url());
        catalog.upsert(meetingAt(folder), folder);
        catalog.index(revision);
    }

    CatalogService service{archive()};
    fs::path folder;
};

TEST_F(CalendarLinkTest, TheLinkReachesTheManifestTheRowAndTheCatalog) {
    const ArchiveEntry row =
        service.setCalendarEvent(folder, meetingAt(folder).id(), launchReview(), true, "Weekly sync", true).get();
    EXPECT_EQ(row.directory, folder);
    EXPECT_EQ(row.meeting.calendarEvent, launchReview());
    EXPECT_EQ(row.meeting.title(), "Launch review");
    // The address occurs only in the event's attendee, so a match shows that the row's search key
    // was built after linking.
    EXPECT_TRUE(row.matchesSearchKey(archiveSearchKey("jane@example.com")));
    EXPECT_EQ(meetingAt(folder), row.meeting);
    // The catalog's row carries the event's title.
    const auto hits = service.search("launch", {}).get();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].title, "Launch review");
}

TEST_F(CalendarLinkTest, UnlinkingByHandMarksTheLinkReviewed) {
    const std::string id = meetingAt(folder).id();
    service.setCalendarEvent(folder, id, launchReview(), true, std::nullopt, false).get();
    // An empty event removes the link. The reviewed mark is set all the same, which tells this
    // meeting from one that nobody has decided on.
    const ArchiveEntry row = service.setCalendarEvent(folder, id, std::nullopt, false, std::nullopt, false).get();
    EXPECT_EQ(row.meeting.calendarEvent, std::nullopt);
    EXPECT_EQ(row.meeting.calendarLinkReviewed, true);
    EXPECT_EQ(meetingAt(folder), row.meeting);
}

TEST_F(CalendarLinkTest, TheArchivesRefusalPassesThroughAndNothingIsWritten) {
    const std::string before = readFile(folder / "manifest.json");
    // The meeting is not recording. The id that does not match the folder is what brings this
    // refusal.
    EXPECT_EQ(catalogMessage([&] {
                  service.setCalendarEvent(folder, "another id", launchReview(), true, std::nullopt, false).get();
              }),
              "Finish recording before changing its calendar event.");
    EXPECT_EQ(readFile(folder / "manifest.json"), before);
}

TEST_F(CalendarLinkTest, ACatalogFailureLeavesTheLinkStanding) {
    // A new service has not opened the catalog yet. With a directory where the file should be, its
    // first opening fails in the middle of the link request.
    CatalogService fresh{archive()};
    fs::rename(fresh.url(), base() / "moved.sqlite");
    fs::create_directory(fresh.url());
    const ArchiveEntry row =
        fresh.setCalendarEvent(folder, meetingAt(folder).id(), launchReview(), true, std::nullopt, false).get();
    EXPECT_EQ(row.meeting.calendarEvent, launchReview());
    EXPECT_EQ(meetingAt(folder).calendarEvent, launchReview());
}

TEST_F(CalendarLinkTest, ACancelledLinkWritesNothing) {
    std::stop_source stop;
    stop.request_stop();
    const std::string before = readFile(folder / "manifest.json");
    auto linked = service.setCalendarEvent(folder, meetingAt(folder).id(), launchReview(), false, std::nullopt, false,
                                           stop.get_token());
    // The cancellation surfaces from get(), not from the call that starts the request.
    EXPECT_THROW(linked.get(), CancellationError);
    EXPECT_EQ(readFile(folder / "manifest.json"), before);
}

} // namespace
} // namespace mirvak
