// The short texts every presentation describes a meeting with, as one table.
#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/ArchiveSearchKey.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

Meeting meetingWith(std::vector<Source> sources = {}) { return Meeting("Meeting", 10.0, std::move(sources)); }

// Sets the duration directly, since these meetings have no segments to derive one from; a case can
// thus ask for any length.
ArchiveEntry entryOf(Meeting meeting, double duration = 0) {
    ArchiveEntry entry("/library/meeting", std::move(meeting));
    entry.durationSeconds = duration;
    return entry;
}

// An absent value and an empty string are different inputs here, and attendeesText treats them
// differently.
CalendarAttendee attendee(std::optional<std::string> name, std::optional<std::string> email) {
    CalendarAttendee person;
    person.name = std::move(name);
    person.email = std::move(email);
    return person;
}

// Attaches a calendar event even when the list is empty, which sets this case apart from a meeting
// without any event. The search test relies on the title "Planning".
ArchiveEntry withAttendees(std::vector<CalendarAttendee> attendees) {
    Meeting meeting = meetingWith();
    CalendarEvent event;
    event.title = "Planning";
    event.attendees = std::move(attendees);
    meeting.calendarEvent = event;
    return entryOf(meeting);
}

// The provider sits in the detection's evidence; a meeting without detection reads as a manual
// recording.
ArchiveEntry withProvider(MeetingProvider provider) {
    Meeting meeting = meetingWith();
    MeetingEvidence evidence;
    evidence.provider = provider;
    meeting.detection = DetectionMetadata("occurrence", evidence, "automatic");
    return entryOf(meeting);
}

ArchiveEntry inState(SessionState state) {
    Meeting meeting = meetingWith();
    meeting.state = state;
    return entryOf(meeting);
}

ArchiveEntry titled(std::string title) { return entryOf(Meeting(std::move(title), 10.0, {})); }

// Numbers the source IDs by position, so two sources of the same kind remain distinct and can be
// counted as "2 microphones".
ArchiveEntry withSourceKinds(std::vector<std::string> kinds) {
    std::vector<Source> sources;
    for (std::size_t index = 0; index < kinds.size(); ++index) {
        sources.push_back({"source-" + std::to_string(index), "Source", kinds[index]});
    }
    return entryOf(meetingWith(std::move(sources)));
}

// Columns: case name, the row, which text of it, the expected text.
struct TextCase {
    const char* name;
    // A function rather than a finished entry, so the row is built when its test runs and not when
    // the table is registered.
    std::function<ArchiveEntry()> entry;
    std::function<std::string(const ArchiveEntry&)> text;
    std::string expected;
};

// These short functions fill the text column, so that one test body can check six different texts.
std::string title(const ArchiveEntry& e) { return e.displayTitle(); }
// The locale is fixed because the expected texts depend on it, for example the comma in "1,111
// hr".
std::string duration(const ArchiveEntry& e) { return e.durationText("en_US"); }
std::string provider(const ArchiveEntry& e) { return e.providerText(); }
std::string status(const ArchiveEntry& e) { return e.statusText(); }
std::string attendees(const ArchiveEntry& e) { return e.attendeesText(); }
std::string sources(const ArchiveEntry& e) { return e.sourcesText(); }
// Returns a builder that keeps its own copy of the seconds, ready for the entry column.
std::function<ArchiveEntry()> lasting(double seconds) {
    return [seconds] { return entryOf(meetingWith(), seconds); };
}

class ArchiveEntryTexts : public testing::TestWithParam<TextCase> {};

TEST_P(ArchiveEntryTexts, DescribeTheRow) {
    const TextCase& c = GetParam();
    EXPECT_EQ(c.text(c.entry()), c.expected);
}

// Durations are cut off, not rounded: 59.9 gives "59 sec". From one hour on, seconds are dropped
// and zero minutes left out, so 3659 is "1 hr". 4,000,000 s are 1111 hours with 400 s left, which
// makes 6 minutes. Titles lose blanks at both ends, the ideographic space included, but keep inner
// ones. Source kinds appear in a fixed order whatever the input order, and must match exactly:
// "Video" and "screen" count as no source.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveEntryTexts,
    testing::Values(
        TextCase{"blankTitle", [] { return titled("   \n"); }, title, "Untitled meeting"},
        TextCase{"emptyTitle", [] { return titled(""); }, title, "Untitled meeting"},
        TextCase{"outerSpacesTrimmed", [] { return titled("  Budget  review "); }, title, "Budget  review"},
        TextCase{"ideographicSpaceTrimmed", [] { return titled("\u3000Standup\u3000"); }, title, "Standup"},
        TextCase{"zeroSeconds", lasting(0), duration, "0 sec"},
        TextCase{"justUnderAMinute", lasting(59.9), duration, "59 sec"},
        TextCase{"oneMinute", lasting(60), duration, "1 min"},
        TextCase{"minuteAndAHalfSecond", lasting(61.5), duration, "1 min 1 sec"},
        TextCase{"justUnderAnHour", lasting(3599.99), duration, "59 min 59 sec"},
        TextCase{"oneHour", lasting(3600), duration, "1 hr"},
        TextCase{"secondsDroppedPastAnHour", lasting(3659), duration, "1 hr"},
        TextCase{"hourAndMinutes", lasting(7199), duration, "1 hr 59 min"},
        TextCase{"groupedHours", lasting(4'000'000), duration, "1,111 hr 6 min"},
        TextCase{"meet", [] { return withProvider(MeetingProvider::meet); }, provider, "Google Meet"},
        TextCase{"zoom", [] { return withProvider(MeetingProvider::zoom); }, provider, "Zoom"},
        TextCase{"teams", [] { return withProvider(MeetingProvider::teams); }, provider, "Microsoft Teams"},
        TextCase{"manual", [] { return entryOf(meetingWith()); }, provider, "Manual recording"},
        TextCase{"recording", [] { return inState(SessionState::recording); }, status, "Recording"},
        TextCase{"paused", [] { return inState(SessionState::paused); }, status, "Paused"},
        TextCase{"finalized", [] { return inState(SessionState::finalized); }, status, "Completed"},
        TextCase{"incomplete", [] { return inState(SessionState::incomplete); }, status, "Incomplete"},
        TextCase{"noCalendarLink", [] { return entryOf(meetingWith()); }, attendees, ""},
        TextCase{"eventWithoutAttendees", [] { return withAttendees({}); }, attendees, ""},
        TextCase{"nameEmailNeither",
                 [] {
                     // Each attendee falls back from name to email to the word "Attendee". The
                     // fallback depends on the name being absent, so in the next case an empty
                     // name stays empty and its email is not shown.
                     return withAttendees({attendee("Ada", "ada@example.com"), attendee(std::nullopt, "bob@example.com"),
                                           attendee(std::nullopt, std::nullopt)});
                 },
                 attendees, "Ada, bob@example.com, Attendee"},
        TextCase{"emptyNameStaysEmpty",
                 [] { return withAttendees({attendee("", "hidden@example.com"), attendee("Cy", std::nullopt)}); },
                 attendees, ", Cy"},
        TextCase{"everyKindInFixedOrder", [] { return withSourceKinds({"microphone", "audio", "video", "microphone"}); },
                 sources, "Video · App audio · 2 microphones"},
        TextCase{"microphonesAndVideo", [] { return withSourceKinds({"microphone", "video", "microphone"}); }, sources,
                 "Video · 2 microphones"},
        TextCase{"applicationAudioOnly", [] { return withSourceKinds({"audio"}); }, sources, "App audio"},
        TextCase{"oneMicrophone", [] { return withSourceKinds({"microphone"}); }, sources, "1 microphone"},
        TextCase{"kindsCompareExactly", [] { return withSourceKinds({"Video", "screen"}); }, sources, "No sources"},
        TextCase{"noSources", [] { return withSourceKinds({}); }, sources, "No sources"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// The queries reach different fields: the event title, an email address, an attendee's name and
// the meeting's own title. Two of them differ in case from the stored text, and "JANE@example" is
// just part of the address.
TEST(ArchiveEntrySearch, FindsTheEventTitleAndAnAttendeeKnownOnlyByEMail) {
    const ArchiveEntry entry = withAttendees({attendee(std::nullopt, "jane@example.com"), attendee("Bo", {})});
    for (const char* query : {"planning", "JANE@example", "Bo", "Meeting"}) {
        SCOPED_TRACE(query);
        EXPECT_TRUE(entry.matchesSearchKey(archiveSearchKey(query)));
    }
    // Guards against a match that accepts everything, which the loop above could not detect.
    EXPECT_FALSE(entry.matchesSearchKey(archiveSearchKey("someone else")));
}

// The row hands on its stored values unchanged: 42.5 keeps its fraction here, whereas durationText
// cuts it off.
TEST(ArchiveEntryTextsPassThrough, StartAndDurationAreTheRowsValues) {
    ArchiveEntry entry = entryOf(meetingWith(), 42.5);
    EXPECT_EQ(entry.startedAt(), entry.meeting.startedAt);
    EXPECT_DOUBLE_EQ(entry.duration(), 42.5);
}

} // namespace
} // namespace mirvak
