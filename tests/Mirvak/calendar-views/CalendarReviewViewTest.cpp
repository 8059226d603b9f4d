#include "Mirvak/calendar-views/CalendarEventChooserSheet.h"
#include "Mirvak/calendar-views/CalendarReviewView.h"
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/ui/SkeletonDateFormatter.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "tests/Mirvak/calendar-views/CalendarViewsFixture.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <iterator>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::calendarEvent;
using test::processEventsUntil;
using State = CalendarReviewContent::State;

constexpr double recordingStart = 1'800'000'000;

Meeting meetingAt(double startedAt, std::optional<CalendarEvent> linked = std::nullopt) {
    Meeting meeting("Weekly sync", 100.0, {Source{"mic/main", "Built-in microphone", "microphone"}},
                    std::string("mic/main"));
    meeting.startedAt = Date{startedAt};
    meeting.state = SessionState::finalized;
    meeting.calendarEvent = std::move(linked);
    return meeting;
}

std::vector<std::string> titles(const std::vector<CalendarReviewContent::Candidate>& candidates) {
    std::vector<std::string> result;
    for (const auto& candidate : candidates) {
        result.push_back(candidate.title);
    }
    return result;
}

QPushButton* button(const QWidget& root, const QString& text) {
    for (QPushButton* found : root.findChildren<QPushButton*>()) {
        if (found->text() == text && found->isVisibleTo(&root)) {
            return found;
        }
    }
    return nullptr;
}

std::string readFile(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

class CalendarReviewContentTest : public ::testing::Test, public test::CalendarCoordinatorFixture {
protected:
    SkeletonDateFormatter formatter{"en_US", "UTC"};
};

// The recording has no segments, so it counts as one second from its start.
TEST_F(CalendarReviewContentTest, StateFollowsTheLinkAndTheOverlappingEvents) {
    const double s = recordingStart;
    CalendarEvent allDay = calendarEvent("d", "Offsite", Date{s - 3600}, Date{s + 3600});
    allDay.allDay = true;
    CalendarEvent declined = calendarEvent("n", "Declined sync", Date{s - 60}, Date{s + 60});
    declined.declined = true;
    const CalendarEvent linked = calendarEvent("l", "Planning", Date{s - 86'400}, Date{s - 86'000});
    // name | linked event | with coordinator | the coordinator's events | state | "Choose another event…" |
    // candidates
    struct Row {
        const char* name;
        std::optional<CalendarEvent> linked;
        bool coordinator;
        std::vector<CalendarEvent> events;
        State state;
        bool choosesAnother;
        std::vector<std::string> candidates;
    };
    const std::vector<Row> rows = {
        {"no link, no coordinator", std::nullopt, false, {}, State::nothing, false, {}},
        {"no link, no event", std::nullopt, true, {}, State::nothing, false, {}},
        {"no link, an overlapping event",
         std::nullopt,
         true,
         {calendarEvent("a", "Standup", Date{s - 600}, Date{s + 600})},
         State::offer,
         false,
         {"Standup"}},
        {"ends at the start, starts at the end (1 s later)",
         std::nullopt,
         true,
         {calendarEvent("b", "Before", Date{s - 600}, Date{s}), calendarEvent("c", "After", Date{s + 1}, Date{s + 900})},
         State::nothing,
         false,
         {}},
        {"starts inside the one second",
         std::nullopt,
         true,
         {calendarEvent("e", "Late start", Date{s + 0.5}, Date{s + 900})},
         State::offer,
         false,
         {"Late start"}},
        {"all-day and declined are never candidates", std::nullopt, true, {allDay, declined}, State::nothing, false, {}},
        {"a link without overlap", linked, true, {}, State::linked, true, {}},
        {"a link and no coordinator", linked, false, {}, State::linked, false, {}},
        {"a link and an overlapping event",
         linked,
         true,
         {calendarEvent("a", "Standup", Date{s - 600}, Date{s + 600})},
         State::linked,
         true,
         {"Standup"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        showEvents(row.events);
        const CalendarReviewContent content =
            CalendarReviewContent::of(meetingAt(s, row.linked), row.coordinator ? coordinator.get() : nullptr,
                                      formatter);
        EXPECT_EQ(content.state, row.state);
        EXPECT_EQ(content.choosesAnother, row.choosesAnother);
        EXPECT_EQ(titles(content.candidates), row.candidates);
    }
}

TEST_F(CalendarReviewContentTest, TheLinkedEventsLinesAndLinks) {
    CalendarEvent event = calendarEvent("l", "Launch review", Date{1'800'054'300}, Date{1'800'057'900});
    event.attendees = {{"Jane Doe", "jane@example.com", false}, {std::nullopt, "sam@example.com", false}, {std::nullopt, std::nullopt, false}};
    event.organizer = CalendarAttendee{std::nullopt, std::nullopt, true};
    event.eventURL = "https://calendar.example.com/event/1";
    event.joinURL = "https://meet.example.com/abc";
    const CalendarReviewContent content = CalendarReviewContent::of(meetingAt(recordingStart, event), nullptr, formatter);
    EXPECT_EQ(content.titleLine, "Calendar event \u00b7 Launch review");
    // 2027-01-15 23:05 UTC: month, day, hour and minute, no year.
    EXPECT_NE(content.startLine.find("Jan 15"), std::string::npos) << content.startLine;
    EXPECT_NE(content.startLine.find("11:05"), std::string::npos) << content.startLine;
    EXPECT_EQ(content.startLine.find("2027"), std::string::npos) << content.startLine;
    EXPECT_EQ(content.attendeeLine, "Jane Doe, sam@example.com, Attendee");
    EXPECT_EQ(content.organizerLine, "Organizer: Attendee");
    EXPECT_EQ(content.eventURL, "https://calendar.example.com/event/1");
    EXPECT_EQ(content.joinURL, "https://meet.example.com/abc");

    // Stored links are read as they stand, so the section checks them again.
    // name | stored link | shown
    struct Row {
        const char* name;
        std::optional<std::string> url;
        bool shown;
    };
    const std::vector<Row> rows = {
        {"https", "https://calendar.example.com/e", true},
        {"upper-case scheme", "HTTPS://calendar.example.com/e", true},
        {"plain http", "http://calendar.example.com/e", false},
        {"another scheme", "javascript:alert(1)", false},
        {"no host", "https://", false},
        {"a user name", "https://someone@calendar.example.com/e", false},
        {"a password", "https://someone:secret@calendar.example.com/e", false},
        {"none", std::nullopt, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CalendarEvent stored = event;
        stored.eventURL = row.url;
        stored.joinURL = row.url;
        const CalendarReviewContent checked =
            CalendarReviewContent::of(meetingAt(recordingStart, stored), nullptr, formatter);
        EXPECT_EQ(checked.eventURL.has_value(), row.shown);
        EXPECT_EQ(checked.joinURL.has_value(), row.shown);
    }

    CalendarEvent bare = calendarEvent("b", "Bare", Date{recordingStart}, Date{recordingStart + 60});
    const CalendarReviewContent plain = CalendarReviewContent::of(meetingAt(recordingStart, bare), nullptr, formatter);
    EXPECT_EQ(plain.attendeeLine, std::nullopt);
    EXPECT_EQ(plain.organizerLine, std::nullopt);
}

TEST_F(CalendarReviewContentTest, ACandidateNamesItsProviderAndStart) {
    CalendarEvent google = calendarEvent("g", "Design", Date{recordingStart - 60}, Date{recordingStart + 60});
    google.provider = CalendarProvider::google;
    CalendarEvent outlook = google;
    outlook.id = "o";
    outlook.provider = CalendarProvider::outlook;
    const CalendarEvent system = calendarEvent("s", "Design", Date{recordingStart - 60}, Date{recordingStart + 60});
    showEvents({google, outlook, system});
    const CalendarReviewContent content = CalendarReviewContent::of(meetingAt(recordingStart), coordinator.get(), formatter);
    ASSERT_EQ(content.candidates.size(), 3u);
    // 2027-01-15 07:59 UTC, with the year.
    for (const auto& [index, provider] : std::vector<std::pair<int, std::string>>{{0, "Google"}, {1, "Outlook"}, {2, "System"}}) {
        SCOPED_TRACE(provider);
        const std::string& detail = content.candidates[index].detail;
        EXPECT_EQ(detail.rfind(provider + " \u00b7 Jan 15, 2027", 0), 0u) << detail;
        EXPECT_NE(detail.find("7:59"), std::string::npos) << detail;
    }
}

// --- The section over a real library and catalog service ----------------------------

class CalendarReviewViewTest : public ::testing::Test, public test::CalendarCoordinatorFixture {
protected:
    fs::path root() const { return folder.path() / "Library"; }
    Archive archive() const { return Archive(root()); }

    ArchiveEntry addRecording(SessionState state = SessionState::finalized) {
        Meeting meeting = meetingAt(recordingStart);
        meeting.state = state;
        const fs::path directory = archive().create(meeting);
        return ArchiveEntry(directory, Archive::read(directory));
    }
    static nlohmann::json manifest(const ArchiveEntry& entry) {
        return nlohmann::json::parse(readFile(entry.directory / "manifest.json"));
    }
    // Serves the event loop until the view's change has ended.
    static void saved(const CalendarReviewView& view) {
        ASSERT_TRUE(processEventsUntil([&] { return !view.saving(); }));
    }

    CalendarEvent standup = calendarEvent("a", "Standup", Date{recordingStart - 600}, Date{recordingStart + 600});
    std::unique_ptr<CatalogService> service = std::make_unique<CatalogService>(archive());
    int changes = 0;
};

TEST_F(CalendarReviewViewTest, LinkAndUnlinkWriteTheManifestByHandAndKeepTheTitle) {
    const ArchiveEntry entry = addRecording();
    CalendarReviewView view(entry, *service, coordinator.get(), [this] { ++changes; });

    view.saveLink(standup);
    EXPECT_TRUE(view.saving());
    saved(view);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(view.problem(), std::nullopt);
    nlohmann::json stored = manifest(entry);
    EXPECT_EQ(CalendarEvent::fromJSON(stored.at("calendarEvent")), standup);
    EXPECT_EQ(stored.at("calendarLinkReviewed"), true);
    EXPECT_EQ(stored.at("title"), "Weekly sync");
    // The view shows the link only once the owner hands it the new entry.
    EXPECT_EQ(view.content().state, State::nothing);
    view.setEntry(ArchiveEntry(entry.directory, Archive::read(entry.directory)));
    EXPECT_EQ(view.content().state, State::linked);

    view.saveLink(std::nullopt);
    saved(view);
    EXPECT_EQ(changes, 2);
    stored = manifest(entry);
    EXPECT_FALSE(stored.contains("calendarEvent"));
    EXPECT_EQ(stored.at("calendarLinkReviewed"), true);
    EXPECT_EQ(stored.at("title"), "Weekly sync");

    // The recorder's automatic enrichment leaves a reviewed link alone.
    const std::string before = readFile(entry.directory / "manifest.json");
    service->setCalendarEvent(entry.directory, entry.id(), standup, true, "Weekly sync", true).get();
    EXPECT_EQ(readFile(entry.directory / "manifest.json"), before);
}

// A writer that changes the manifest between the archive's read and its
// write, as another program might.
class RacingCatalogService : public CatalogService {
public:
    using CatalogService::CatalogService;
    std::future<ArchiveEntry> setCalendarEvent(fs::path folder, std::string meetingID,
                                               std::optional<CalendarEvent> event, bool automatic,
                                               std::optional<std::string> expectedTitle, bool useEventTitle,
                                               std::stop_token) override {
        return std::async(std::launch::async, [=, this] {
            const Meeting meeting =
                archive().setCalendarEvent(folder, meetingID, event, automatic, expectedTitle, useEventTitle, [&] {
                    std::ofstream(folder / "manifest.json", std::ios::app) << "\n";
                });
            return ArchiveEntry(folder, meeting);
        });
    }
};

TEST_F(CalendarReviewViewTest, AFailedChangeShowsTheArchivesTextInOrange) {
    // name | the recording's state | a writer racing the change | the text shown
    struct Row {
        const char* name;
        SessionState state;
        bool racing;
        const char* problem;
    };
    const std::vector<Row> rows = {
        {"still recording", SessionState::recording, false, "Finish recording before changing its calendar event."},
        {"paused", SessionState::paused, false, "Finish recording before changing its calendar event."},
        {"changed meanwhile", SessionState::finalized, true, "The meeting changed. Reload it and try again."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ArchiveEntry entry = addRecording(row.state);
        RacingCatalogService racing(archive());
        CalendarReviewView view(entry, row.racing ? racing : *service, coordinator.get(), [this] { ++changes; });
        const std::string before = readFile(entry.directory / "manifest.json");
        view.saveLink(standup);
        saved(view);
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(view.problem(), row.problem);
        auto* label = view.findChild<QLabel*>("calendarLinkProblem");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), row.problem);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), roleColor(label->palette(), ColorRole::concern));
        if (!row.racing) {
            EXPECT_EQ(readFile(entry.directory / "manifest.json"), before);
        }
        // The next change clears the problem as it starts.
        view.saveLink(std::nullopt);
        EXPECT_EQ(view.problem(), std::nullopt);
        saved(view);
    }
}

TEST_F(CalendarReviewViewTest, AnUnwritableCatalogStillReportsTheChange) {
    const ArchiveEntry entry = addRecording();
    fs::remove(service->url());
    fs::create_directories(service->url());
    CalendarReviewView view(entry, *service, coordinator.get(), [this] { ++changes; });
    view.saveLink(standup);
    saved(view);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(view.problem(), std::nullopt);
    EXPECT_EQ(CalendarEvent::fromJSON(manifest(entry).at("calendarEvent")), standup);
}

TEST_F(CalendarReviewViewTest, TheOfferFollowsTheCoordinatorAndTheChooserLinksTheChosenEvent) {
    const ArchiveEntry entry = addRecording();
    showEvents({});
    CalendarReviewView view(entry, *service, coordinator.get(), [this] { ++changes; });
    EXPECT_EQ(button(view, CalendarReviewContent::linkTitle), nullptr);

    // A refresh that brings an overlapping event adds the button by itself.
    showEvents({standup, calendarEvent("b", "Design review", Date{recordingStart - 60}, Date{recordingStart + 60})});
    QPushButton* link = button(view, CalendarReviewContent::linkTitle);
    ASSERT_NE(link, nullptr);

    // Escape closes the sheet and runs nothing.
    link->click();
    ASSERT_TRUE(view.choosing());
    QTest::keyClick(view.chooser(), Qt::Key_Escape);
    EXPECT_FALSE(view.choosing());
    QApplication::processEvents();
    EXPECT_FALSE(view.saving());

    button(view, CalendarReviewContent::linkTitle)->click();
    CalendarEventChooserSheet* sheet = view.chooser();
    ASSERT_NE(sheet, nullptr);
    QPushButton* design = nullptr;
    for (QPushButton* row : sheet->findChildren<QPushButton*>()) {
        if (row->accessibleName() == "Design review") {
            design = row;
        }
    }
    ASSERT_NE(design, nullptr);
    design->click();
    EXPECT_FALSE(view.choosing());
    EXPECT_TRUE(view.saving());
    // While the change runs the offer is disabled.
    EXPECT_FALSE(button(view, CalendarReviewContent::linkTitle)->isEnabled());
    saved(view);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(CalendarEvent::fromJSON(manifest(entry).at("calendarEvent")).title, "Design review");
}

TEST_F(CalendarReviewViewTest, ALinkWithoutCandidatesOffersAnEmptyChooserAndNoCoordinatorNone) {
    CalendarEvent linked = standup;
    linked.start = Date{recordingStart - 86'400};
    linked.end = Date{recordingStart - 86'000};
    ArchiveEntry entry = addRecording();
    service->setCalendarEvent(entry.directory, entry.id(), linked, false, std::nullopt, false).get();
    entry = ArchiveEntry(entry.directory, Archive::read(entry.directory));
    showEvents({});

    CalendarReviewView alone(entry, *service, nullptr, [] {});
    EXPECT_NE(button(alone, CalendarReviewContent::unlinkTitle), nullptr);
    EXPECT_EQ(button(alone, CalendarReviewContent::chooseAnotherTitle), nullptr);

    CalendarReviewView view(entry, *service, coordinator.get(), [] {});
    QPushButton* another = button(view, CalendarReviewContent::chooseAnotherTitle);
    ASSERT_NE(another, nullptr);
    another->click();
    ASSERT_NE(view.chooser(), nullptr);
    bool hint = false;
    for (QLabel* label : view.chooser()->findChildren<QLabel*>()) {
        hint = hint || label->text() == CalendarEventChooserSheet::emptyText;
    }
    EXPECT_TRUE(hint);
    view.setChoosing(false);
    EXPECT_FALSE(view.choosing());
}

TEST_F(CalendarReviewViewTest, Pictures) {
    CalendarEvent linked = calendarEvent("l", "Launch review", Date{recordingStart - 300}, Date{recordingStart + 1800});
    linked.attendees = {{"Jane Doe", "jane@example.com", false}, {std::nullopt, "sam@example.com", false}};
    linked.organizer = CalendarAttendee{"Priya Raman", "priya@example.com", true};
    linked.eventURL = "https://calendar.example.com/event/1";
    linked.joinURL = "https://meet.example.com/abc";
    ArchiveEntry entry = addRecording();
    showEvents({standup, linked, calendarEvent("b", "Design review", Date{recordingStart - 60}, Date{recordingStart + 60})});

    CalendarReviewView offer(entry, *service, coordinator.get(), [] {});
    offer.resize(480, offer.sizeHint().height());
    ASSERT_TRUE(offer.grab().save(QString::fromStdString(test::testArtifact("calendar-review-offer.png").string())));

    service->setCalendarEvent(entry.directory, entry.id(), linked, false, std::nullopt, false).get();
    entry = ArchiveEntry(entry.directory, Archive::read(entry.directory));
    CalendarReviewView view(entry, *service, coordinator.get(), [] {});
    view.resize(480, view.sizeHint().height());
    ASSERT_TRUE(view.grab().save(QString::fromStdString(test::testArtifact("calendar-review-linked.png").string())));

    view.setChoosing(true);
    ASSERT_NE(view.chooser(), nullptr);
    view.chooser()->adjustSize();
    EXPECT_EQ(view.chooser()->width(), CalendarEventChooserSheet::sheetWidth);
    ASSERT_TRUE(
        view.chooser()->grab().save(QString::fromStdString(test::testArtifact("calendar-review-chooser.png").string())));
    view.setChoosing(false);
}

} // namespace
} // namespace mirvak
