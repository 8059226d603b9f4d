// The shared words of the archive presentations: the calendar-event line,
// the date forms, the open wording and the thumbnail's placeholder rules.
#include "Mirvak/archive/ArchiveEntryPresentation.h"
#include "Mirvak/archive/ArchiveThumbnailView.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// An absent event title leaves the meeting with no linked event, while an empty string links an
// event whose title is empty; the cases below need both. Each kind fills two fields of its source.
ArchiveEntry entryWith(const std::string& title, std::optional<std::string> eventTitle,
                       std::vector<std::string> sourceKinds = {}) {
    std::vector<Source> sources;
    for (const std::string& kind : sourceKinds) {
        // The size is read before the push, so ids run s0, s1 and so on: {"video", "microphone"}
        // gives s0 to the video and s1 to the microphone.
        sources.push_back({"s" + std::to_string(sources.size()), kind, kind});
    }
    Meeting meeting(title, 0, sources);
    if (eventTitle) {
        CalendarEvent event;
        event.title = *eventTitle;
        meeting.calendarEvent = event;
    }
    return ArchiveEntry("/library/m", meeting);
}

// The meeting's title is trimmed before the comparison but the event's is not: "  Standup \n"
// against "Standup" gives no line, while "Standup" against " Standup" gives a line with its space
// intact. A blank meeting title compares as "Untitled meeting".
TEST(ArchiveEntryPresentationTest, CalendarEventLineShowsOnlyAnEventTitleOtherThanTheDisplayTitle) {
    // name, meeting title, event title (none: no linked event), expected line
    struct Case {
        const char* name;
        std::string title;
        std::optional<std::string> event;
        std::optional<std::string> line;
    };
    // The two spellings look alike but differ in bytes, C3 A9 against 65 CC 81, so a plain string
    // comparison would show an event line for the same title.
    const std::string composed = "Caf\xC3\xA9 sync";    // é as one scalar
    const std::string decomposed = "Cafe\xCC\x81 sync"; // e + combining acute
    const std::vector<Case> cases = {
        {"noEvent", "Standup", std::nullopt, std::nullopt},
        {"equalTitle", "Standup", "Standup", std::nullopt},
        {"differentCase", "Standup", "standup", "standup"},
        {"leadingSpaceKept", "Standup", " Standup", " Standup"},
        {"emptyEventTitle", "Standup", "", std::nullopt},
        {"trimmedMeetingTitleAgainstBareWord", "  Standup \n", "Standup", std::nullopt},
        {"canonicallyEquivalent", composed, decomposed, std::nullopt},
        {"otherTitle", "Standup", "Team standup", "Team standup"},
        {"blankTitleAgainstUntitled", "   ", "Untitled meeting", std::nullopt},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Both sides are optionals, so a missing line and an empty line do not count as equal.
        EXPECT_EQ(ArchiveEntryPresentation::calendarEventLine(entryWith(each.title, each.event)), each.line);
    }
}

TEST(ArchiveEntryPresentationTest, OpenWordingUsesTheDisplayTitle) {
    EXPECT_EQ(ArchiveEntryPresentation::openTooltip(entryWith("  Retro  ", std::nullopt)), "Open Retro");
    EXPECT_EQ(ArchiveEntryPresentation::openTooltip(entryWith(" \n ", std::nullopt)), "Open Untitled meeting");
    // The hint is a C string; STREQ compares its characters where EXPECT_EQ would compare
    // pointers.
    EXPECT_STREQ(ArchiveEntryPresentation::openHint, "Open meeting recording");
}

TEST(ArchiveEntryPresentationTest, DateFormsFollowTheLocaleAndZone) {
    using Form = ArchiveEntryPresentation::DateForm;
    // One instant serves all the cases: it is 15:00 in Berlin, 14:00 in Lisbon and already 04:00
    // on Monday in Kiritimati, fourteen hours ahead of UTC. The bytes E2 80 AF in the expected
    // times are a narrow no-break space, so an ordinary space there would fail.
    const Date date{1'797'170'400}; // 2026-12-13 14:00 UTC, a Sunday
    // name, form, locale, zone, expected
    struct Case {
        const char* name;
        Form form;
        const char* locale;
        const char* zone;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"timeTwelveHour", Form::time, "en_US", "Europe/Lisbon", "2:00\xE2\x80\xAFPM"},
        {"timeTwentyFourHour", Form::time, "de_DE", "Europe/Berlin", "15:00"},
        {"weekday", Form::weekday, "en_US", "UTC", "Sunday"},
        {"weekdayAcrossMidnight", Form::weekday, "en_US", "Pacific/Kiritimati", "Monday"},
        {"longDate", Form::longDate, "en_US", "UTC", "December 13, 2026"},
        {"longDateGerman", Form::longDate, "de_DE", "UTC", "13. Dezember 2026"},
        {"full", Form::full, "en_US", "UTC", "Dec 13, 2026, 2:00\xE2\x80\xAFPM"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(ArchiveEntryPresentation::format(date, each.form, each.locale, each.zone), each.expected);
    }
    // The tooltip form is only required to give some text; its wording is not pinned here.
    EXPECT_FALSE(ArchiveEntryPresentation::format(date, Form::tooltip, "en_US", "UTC").empty());
}

TEST(ArchiveEntryPresentationTest, ThumbnailPlaceholderFollowsTheVideoSourceAndTheLoad) {
    // name, source kinds, loaded, has image, symbol, placeholder, label
    struct Case {
        const char* name;
        std::vector<std::string> kinds;
        bool loaded;
        bool image;
        std::string symbol;
        std::string placeholder;
        std::string label;
    };
    // An image changes the label but not the placeholder: videoShown still has "Preview
    // unavailable" as its placeholder, yet its label is "Recording preview: Retro". A source
    // counts as video only when its kind is exactly "video", so "Video" gets the waveform.
    const std::vector<Case> cases = {
        {"noSources", {}, false, false, "waveform", "Audio recording", "Audio recording: Retro"},
        {"microphoneOnlyLoaded", {"microphone"}, true, false, "waveform", "Audio recording", "Audio recording: Retro"},
        {"otherCaseIsNoVideo", {"Video"}, false, false, "waveform", "Audio recording", "Audio recording: Retro"},
        {"videoLoading", {"video", "microphone"}, false, false, "video", "Recording preview", "Recording preview: Retro"},
        {"videoUnavailable", {"video"}, true, false, "video", "Preview unavailable", "Preview unavailable: Retro"},
        {"videoShown", {"video"}, true, true, "video", "Preview unavailable", "Recording preview: Retro"},
        {"imageOfAnAudioMeeting", {"audio"}, true, true, "waveform", "Audio recording", "Recording preview: Retro"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const ArchiveEntry entry = entryWith("Retro", std::nullopt, each.kinds);
        EXPECT_EQ(ArchiveThumbnailView::placeholderSymbol(entry), each.symbol);
        EXPECT_EQ(ArchiveThumbnailView::placeholderText(entry, each.loaded), each.placeholder);
        // The image flag comes before the loaded flag here, the reverse of their order in Case;
        // two swapped bools would still compile.
        EXPECT_EQ(ArchiveThumbnailView::accessibleLabel(entry, each.image, each.loaded), each.label);
    }
    const ArchiveEntry blank = entryWith("   ", std::nullopt, {"video"});
    EXPECT_EQ(ArchiveThumbnailView::accessibleLabel(blank, true, true), "Recording preview: Untitled meeting");
    EXPECT_EQ(ArchiveThumbnailView::accessibleLabel(blank, false, true), "Preview unavailable: Untitled meeting");
    // The key joins the entry's id and the number, so a change in either one gives a different
    // key.
    EXPECT_EQ(ArchiveThumbnailView::loadKey(blank, 42), blank.id() + ":42");
}

} // namespace
} // namespace mirvak
