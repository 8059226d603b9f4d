#pragma once

#include "MirvakCore/platform/Date.h"
#include "MirvakCore/surfaces/WidgetMeeting.h"
#include "MirvakCore/surfaces/WidgetRecorderState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// What the application publishes for the recorder widget: its recording
// state at `updatedAt`, the recorded time, and the recent meetings. The
// application writes it (WidgetSnapshotStorage); the widget program reads
// it and asks `effectiveState` and `timerStart` for the moment it draws, so
// a recording or paused snapshot that stops being renewed turns into
// `unavailable` 90 s after its `updatedAt`.
//
// Immutable value; usable on any thread.
struct RecorderWidgetSnapshot {
    // The widget kind, also what the application names when it asks the
    // widget to reload.
    static constexpr std::string_view kind = "MirvakRecorder";
    static constexpr std::string_view appGroup = "Q7KD2XWM4P.local.mirvak.recorder.widgets";
    static constexpr std::int64_t currentVersion = 1;
    static constexpr std::size_t maximumMeetings = 8;
    static constexpr std::int64_t maximumTitleCharacters = 160;
    static constexpr double maximumElapsedSeconds = 604800;
    // How long a recording or paused snapshot is trusted, both ends
    // included.
    static constexpr double freshnessSeconds = 90;
    // The title written in place of every title when titles are hidden.
    static constexpr std::string_view hiddenRecordingTitle = "Recording";
    static constexpr std::string_view hiddenMeetingTitle = "Meeting";

    std::int64_t version = currentVersion;
    Date updatedAt;
    WidgetRecorderState state = WidgetRecorderState::unavailable;
    double elapsedSeconds = 0;
    std::string title;
    std::vector<WidgetMeeting> meetings;
    bool showTitles = false;

    // A normalised snapshot of version 1: the elapsed time clamped to
    // 0...604800 (non-finite taken as 0); at most the first 8 meetings, each
    // normalised; with `showTitles` the title cut to 160 characters, without
    // it "Recording" as the title and "Meeting" as every meeting's title, so
    // no title reaches the file.
    static RecorderWidgetSnapshot make(Date updatedAt, WidgetRecorderState state, double elapsedSeconds,
                                       std::string_view title, const std::vector<WidgetMeeting>& meetings,
                                       bool showTitles);

    // The fallback: dated 0001-01-01T00:00:00Z, state unavailable, nothing
    // recorded, title "Recording", no meetings, titles hidden.
    static RecorderWidgetSnapshot unavailable();

    // The state to show at `at`: unavailable for another version; idle and
    // unavailable as stored whatever the age; recording and paused only
    // while 0 <= at - updatedAt <= 90 s, unavailable otherwise (a snapshot
    // from the future included).
    WidgetRecorderState effectiveState(Date at) const;
    // When a running clock showing the recorded time started
    // (updatedAt - elapsedSeconds): only for a fresh recording snapshot of
    // version 1; none otherwise, paused included.
    std::optional<Date> timerStart(Date at) const;

    bool operator==(const RecorderWidgetSnapshot&) const = default;

    // The file's object: dates as seconds since 2001, every key present.
    nlohmann::json toJSON() const;
    // Strict: every key is required (a meeting's "processing" excepted), the
    // state must be one of the four raw texts; values are taken as stored.
    static RecorderWidgetSnapshot fromJSON(const nlohmann::json& json);
};

} // namespace mirvak
