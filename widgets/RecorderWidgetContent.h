#pragma once

#include "MirvakCore/platform/Date.h"
#include "MirvakCore/surfaces/RecorderWidgetSnapshot.h"
#include "widgets/RecorderWidgetFamily.h"
#include "widgets/RecorderWidgetIntent.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// One control of the widget's controls row: a button that runs an intent,
// or (while the state is unavailable) the "Open Mirvak" link.
struct RecorderWidgetControl {
    std::string objectName;         // "startButton", "pauseButton", … "openMirvakLink"
    std::string text;               // empty for a symbol-only button
    std::string symbol;             // the symbol's name, see RecorderWidgetSymbols
    std::string accessibilityLabel; // what assistive tools read
    std::optional<RecorderWidgetIntent> intent;
    std::optional<std::string> url; // for the link

    bool operator==(const RecorderWidgetControl&) const = default;
};

// One row of the recent meetings list.
struct RecorderWidgetMeetingRow {
    std::string title;                     // "Untitled meeting" for an empty title
    std::string date;                      // abbreviated month and day, no year or time
    std::optional<std::string> processing; // shown only in the large family
    std::string duration;                  // clock text of the length
    std::string url;                       // the meeting's review link

    bool operator==(const RecorderWidgetMeetingRow&) const = default;
};

// What the recorder widget shows for one snapshot, at one entry's date, in
// one family: a pure function of those three, so that every rule here is
// tested without a display. RecorderWidgetView lays it out.
struct RecorderWidgetContent {
    RecorderWidgetSnapshot snapshot;
    Date date;
    RecorderWidgetFamily family = RecorderWidgetFamily::medium;

    static constexpr std::size_t largeFamilyMostRows = 5;
    static constexpr std::size_t mediumFamilyRows = 2;

    WidgetRecorderState effectiveState() const;
    std::optional<Date> timerStart() const;
    // The snapshot's meetings that have a review link, in order.
    std::vector<WidgetMeeting> visibleMeetings() const;

    // "Ready to record", "Recording", "Paused · 1:02:05" or
    // "Open Mirvak to refresh".
    std::string statusText() const;
    // The running clock of a recording at `now` ("2:35"); none in any other
    // state.
    std::optional<std::string> timerText(Date now) const;
    // Left to right.
    std::vector<RecorderWidgetControl> controls() const;
    // The separate open-app link beside the controls: in the medium family
    // it is left out while the state is unavailable, since the controls row
    // then is an "Open Mirvak" link itself.
    bool showsOpenAppLink() const;
    // The most rows the family lists: none in small, two in medium, five in
    // large (where the view shows fewer when they do not fit).
    std::size_t rowLimit() const;
    // The first `limit` visible meetings as rows. `locale` (ICU id) and
    // `timeZone` (IANA) for the dates; empty means the process's own.
    std::vector<RecorderWidgetMeetingRow> rows(std::size_t limit, const std::string& locale = {},
                                               const std::string& timeZone = {}) const;

    // The clock text of seconds: ClipTimecode (whole seconds, m:ss or
    // h:mm:ss).
    static std::string timestamp(double seconds);
    // Abbreviated month and day in the locale's order ("Jun 10").
    static std::string shortDate(Date date, const std::string& locale, const std::string& timeZone);
};

} // namespace mirvak
