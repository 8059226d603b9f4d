/*
 * Turns a recorder snapshot, an entry date and a widget family into the texts, controls and
 * meeting rows to show. Status, timer and controls depend on effectiveState(), so a snapshot that
 * is stale at the entry's date changes them together. Rows take another path: meetings without a
 * link are filtered out, the rest are cut to the limit and formatted for a locale and time zone.
 * The methods are const and work out their result anew on each call.
 */
#include "widgets/RecorderWidgetContent.h"

#include "MirvakCore/surfaces/MirvakDeepLink.h"
#include "MirvakCore/surfaces/MirvakDeepLinkClipping.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace mirvak {

namespace {

constexpr std::string_view untitledMeeting = "Untitled meeting";

// A button made here has an intent and no url. The link of the unavailable state is the reverse,
// so a control carries one or the other.
RecorderWidgetControl intentButton(std::string objectName, std::string text, std::string symbol, std::string label,
                                   RecorderWidgetIntent intent) {
    return {std::move(objectName), std::move(text), std::move(symbol), std::move(label), intent, std::nullopt};
}

} // namespace

// Judged at the entry's own date, not at the current time, so the same snapshot can read as
// recording in one entry and as unavailable in a later one.
WidgetRecorderState RecorderWidgetContent::effectiveState() const {
    return snapshot.effectiveState(date);
}

std::optional<Date> RecorderWidgetContent::timerStart() const {
    return snapshot.timerStart(date);
}

// Keeps the snapshot's order. rows() relies on this filter when it dereferences reviewURL().
std::vector<WidgetMeeting> RecorderWidgetContent::visibleMeetings() const {
    std::vector<WidgetMeeting> visible;
    std::copy_if(snapshot.meetings.begin(), snapshot.meetings.end(), std::back_inserter(visible),
                 [](const WidgetMeeting& meeting) { return meeting.reviewURL().has_value(); });
    return visible;
}

std::string RecorderWidgetContent::statusText() const {
    switch (effectiveState()) {
    case WidgetRecorderState::idle:
        return "Ready to record";
    case WidgetRecorderState::recording:
        return "Recording";
    case WidgetRecorderState::paused:
        return "Paused \u00b7 " + timestamp(snapshot.elapsedSeconds);
    case WidgetRecorderState::unavailable:
        return "Open Mirvak to refresh";
    }
    return {};
}

// The state is judged at the entry's date, but the seconds are counted up to `now`, so the text
// can move on between entries. For a snapshot 30 seconds old with 125 recorded, the start lies 155
// seconds back and the text is 2:35.
std::optional<std::string> RecorderWidgetContent::timerText(Date now) const {
    const auto start = timerStart();
    if (effectiveState() != WidgetRecorderState::recording || !start) {
        return std::nullopt;
    }
    return timestamp(now.secondsSince1970 - start->secondsSince1970);
}

std::vector<RecorderWidgetControl> RecorderWidgetContent::controls() const {
    switch (effectiveState()) {
    case WidgetRecorderState::idle:
        return {intentButton("startButton", "Start", "record.circle", "Start recording",
                             RecorderWidgetIntent::startRecording)};
    case WidgetRecorderState::recording:
        // The visible text is empty and the symbol stands alone, so the accessibility label is
        // what names the button to assistive tools.
        return {intentButton("pauseButton", "", "pause.fill", "Pause recording", RecorderWidgetIntent::pauseRecording),
                intentButton("stopButton", "", "stop.fill", "Stop recording", RecorderWidgetIntent::stopRecording)};
    case WidgetRecorderState::paused:
        return {
            intentButton("resumeButton", "", "play.fill", "Resume recording", RecorderWidgetIntent::resumeRecording),
            intentButton("stopButton", "", "stop.fill", "Stop recording", RecorderWidgetIntent::stopRecording)};
    case WidgetRecorderState::unavailable:
        return {{"openMirvakLink", "Open Mirvak", "arrow.up.forward.app", "Open Mirvak", std::nullopt,
                 MirvakDeepLink::browse().string()}};
    }
    return {};
}

bool RecorderWidgetContent::showsOpenAppLink() const {
    return family != RecorderWidgetFamily::medium || effectiveState() != WidgetRecorderState::unavailable;
}

std::size_t RecorderWidgetContent::rowLimit() const {
    switch (family) {
    case RecorderWidgetFamily::small:
        return 0;
    case RecorderWidgetFamily::medium:
        return mediumFamilyRows;
    case RecorderWidgetFamily::large:
        return largeFamilyMostRows;
    }
    return 0;
}

std::vector<RecorderWidgetMeetingRow> RecorderWidgetContent::rows(std::size_t limit, const std::string& locale,
                                                                  const std::string& timeZone) const {
    std::vector<RecorderWidgetMeetingRow> result;
    for (const WidgetMeeting& meeting : visibleMeetings()) {
        // The limit counts finished rows, after the filter, so a meeting without a link takes up
        // no place. A limit of 0, as for the small family, ends the loop at once.
        if (result.size() >= limit) {
            break;
        }
        RecorderWidgetMeetingRow row;
        row.title = meeting.title.empty() ? std::string(untitledMeeting) : meeting.title;
        row.date = shortDate(meeting.startedAt, locale, timeZone);
        if (family == RecorderWidgetFamily::large) {
            row.processing = meeting.processing;
        }
        row.duration = timestamp(meeting.durationSeconds);
        row.url = *meeting.reviewURL();
        result.push_back(std::move(row));
    }
    return result;
}

std::string RecorderWidgetContent::timestamp(double seconds) {
    return MirvakDeepLinkClipping::timestamp(seconds);
}

std::string RecorderWidgetContent::shortDate(Date date, const std::string& locale, const std::string& timeZone) {
    // An empty locale means ICU's default, just as an empty time zone below leaves the format on
    // the default zone.
    const icu::Locale icuLocale = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    if (U_FAILURE(status)) {
        throw std::runtime_error("ICU cannot create a date pattern generator");
    }
    // MMMd names the wanted fields, not their order; the generator turns it into the locale's
    // pattern, which gives "Jun 10" for en_US and "10. Juni" for de_DE. ICU calls do nothing when
    // handed a failed status, so one check after both is enough.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("MMMd"), status);
    icu::SimpleDateFormat format(pattern, icuLocale, status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("ICU cannot create a date format");
    }
    if (!timeZone.empty()) {
        // The format takes ownership of the zone. For an id ICU does not know, createTimeZone()
        // returns a GMT zone, not null.
        format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    }
    icu::UnicodeString text;
    // ICU dates count milliseconds since 1970, hence the factor of 1000.
    format.format(date.secondsSince1970 * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace mirvak
