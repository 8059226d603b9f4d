#pragma once

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/platform/Date.h"

#include <unicode/uversion.h>

// Only passed by reference here; callers include <unicode/calendar.h>.
U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace mirvak {

// The figures of the recording dashboard, condensed from the manifests of
// the listed meetings and of the meetings in the Trash. A pure computation:
// it reads no files, and the caller passes the current time and calendar,
// so the same input always gives the same figures.
struct RecordingDashboardStatistics {
    enum class MediaKind {
        video,
        applicationAudio,
        microphones,
        other,
    };
    static constexpr std::array<MediaKind, 4> allMediaKinds{MediaKind::video, MediaKind::applicationAudio,
                                                            MediaKind::microphones, MediaKind::other};

    struct Storage {
        MediaKind kind = MediaKind::other;
        std::int64_t bytes = 0;
        bool operator==(const Storage&) const = default;
    };

    // One calendar day of the activity window: the start of the day, the
    // recordings started on it and their summed durations.
    struct Day {
        Date day;
        std::int64_t count = 0;
        double duration = 0;
        bool operator==(const Day&) const = default;
    };

    // `calendar` fixes the time zone and the day boundaries.
    RecordingDashboardStatistics(const std::vector<Meeting>& meetings, const std::vector<Meeting>& trashedMeetings,
                                 Date now, const icu::Calendar& calendar);
    // The same over meetings held elsewhere (a listing's rows), uncopied.
    static RecordingDashboardStatistics over(const std::vector<const Meeting*>& meetings,
                                             const std::vector<const Meeting*>& trashedMeetings, Date now,
                                             const icu::Calendar& calendar);

    std::int64_t recordingCount = 0;
    double totalDuration = 0;
    std::int64_t mediaBytes = 0;
    std::int64_t trashBytes = 0;
    std::int64_t activeDays = 0;
    std::optional<Meeting> longestRecording;
    double longestDuration = 0;
    std::vector<Storage> storage; // always one entry per kind, in `allMediaKinds` order
    std::vector<Day> activity;    // the last 28 days, oldest first, today last

    double averageDuration() const;
    std::int64_t recentRecordingCount() const;
    std::int64_t recentActiveDays() const;

private:
    RecordingDashboardStatistics() = default;
    void compute(const std::vector<const Meeting*>& meetings, const std::vector<const Meeting*>& trashedMeetings,
                 Date now, const icu::Calendar& calendar);
};

std::string_view toString(RecordingDashboardStatistics::MediaKind kind);
std::optional<RecordingDashboardStatistics::MediaKind> parseMediaKind(std::string_view raw);

} // namespace mirvak
