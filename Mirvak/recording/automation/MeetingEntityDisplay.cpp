/*
 * Turns a meeting entity into display text, as a date subtitle, a line of tab-separated fields or
 * a JSON object, the last two both built on the subtitle.
 */
#include "Mirvak/recording/automation/MeetingEntityDisplay.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace mirvak {

std::string MeetingEntityDisplay::subtitle(const MeetingEntity& entity, const std::string& locale) {
    const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    const std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, chosen));
    // Without a formatter the subtitle is empty, and line() still writes its third field, only
    // blank.
    if (!format) {
        return {};
    }
    icu::UnicodeString text;
    // ICU counts dates in milliseconds, so 1.5 seconds becomes 1500.
    format->format(entity.date.secondsSince1970 * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string MeetingEntityDisplay::line(const MeetingEntity& entity, const std::string& locale) {
    std::string title = entity.title;
    // Works on a copy, so json() still gives the title unchanged. Each character is replaced
    // singly: "A\r\nB" gets two spaces.
    std::replace_if(
        title.begin(), title.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return entity.id + '\t' + title + '\t' + subtitle(entity, locale);
}

nlohmann::json MeetingEntityDisplay::json(const MeetingEntity& entity, const std::string& locale) {
    return {{"id", entity.id},
            {"title", entity.title},
            {"date", entity.date.iso8601()},
            {"duration", entity.duration},
            {"provider", entity.provider},
            {"hasTranscript", entity.hasTranscript},
            {"hasSummary", entity.hasSummary},
            {"displayTitle", entity.title},
            {"displaySubtitle", subtitle(entity, locale)}};
}

} // namespace mirvak
