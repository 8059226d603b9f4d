/*
 * Builds timeline entries by pairing the injected clock's time with a snapshot, either read from
 * storage or made up as a sample. The timeline repeats one current entry at a later date, so both
 * of its entries come from a single read of the file.
 */
#include "widgets/RecorderWidgetProvider.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace mirvak {

namespace {

constexpr int sampleMeetings = 5;
constexpr double secondsPerDay = 86400;
constexpr double sampleDuration = 900;

} // namespace

RecorderWidgetProvider::RecorderWidgetProvider()
    : RecorderWidgetProvider([] { return Date::now(); }, [] { return WidgetSnapshotStorage::shared(); }) {}

RecorderWidgetProvider::RecorderWidgetProvider(Clock clock, StorageLookup storage)
    : clock_(std::move(clock)), storage_(std::move(storage)) {}

RecorderWidgetEntry RecorderWidgetProvider::placeholder() const {
    const Date now = clock_();
    std::vector<WidgetMeeting> meetings;
    for (int i = 0; i < sampleMeetings; ++i) {
        // Meeting i is i days old, so the list runs from newest to oldest: i = 0 is "Sample
        // meeting 1", dated now, and i = 4 is "Sample meeting 5", four days back.
        meetings.push_back(WidgetMeeting::make("fixture-" + std::to_string(i), "Sample meeting " + std::to_string(i + 1),
                                               Date{now.secondsSince1970 - i * secondsPerDay}, sampleDuration,
                                               i == 0 ? std::optional<std::string>("Transcribing") : std::nullopt));
    }
    return {now, RecorderWidgetSnapshot::make(now, WidgetRecorderState::idle, 0, "", meetings, false)};
}

RecorderWidgetEntry RecorderWidgetProvider::snapshot(bool isPreview) const {
    return isPreview ? placeholder() : currentEntry();
}

RecorderWidgetEntry RecorderWidgetProvider::currentEntry() const {
    const Date now = clock_();
    const auto storage = storage_();
    return {now, storage ? storage->read() : RecorderWidgetSnapshot::unavailable()};
}

RecorderWidgetTimeline RecorderWidgetProvider::timeline() const {
    const RecorderWidgetEntry first = currentEntry();
    const Date now = first.date;
    // For a snapshot stamped 1000 and read at 1010 this is 1091; read at 1200 it is 1201, since
    // the second entry must come after the first.
    const double second = std::max(first.snapshot.updatedAt.secondsSince1970 + staleEntrySeconds,
                                   now.secondsSince1970 + 1);
    return {{first, {Date{second}, first.snapshot}}, Date{now.secondsSince1970 + reloadSeconds}};
}

} // namespace mirvak
