/*
 * Builds, names, checks and stores the chapters of a meeting, and finds the one under a given
 * time. The start time drives most of it: the id, the clock text, the position on the timeline and
 * the lookup all derive from it. Reading from JSON checks the shape of the data but not its
 * limits, which are enforced when validate() is called.
 */
#include "MirvakCore/artifacts/MeetingChapter.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/artifacts/TimelineClockText.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <cmath>

namespace mirvak {

std::string MeetingChapter::identifier(double start) {
    if (!std::isfinite(start) || start <= 0) {
        return "chapter-0";
    }
    // 12.3456 s gives "chapter-12346". Capping before the multiplication keeps the product within
    // the range of llround. Starts that round to the same millisecond share an id.
    return "chapter-" + std::to_string(std::llround(std::min(start, maximumTimelineOffset) * 1000));
}

MeetingChapter MeetingChapter::make(double start, double end, std::vector<std::string> keywords,
                                    std::string generatedTitle, std::optional<std::string> customTitle,
                                    std::string excerpt) {
    return MeetingChapter{identifier(start), start, end, std::move(keywords), std::move(generatedTitle),
                          std::move(customTitle), std::move(excerpt)};
}

std::string MeetingChapter::title() const {
    if (customTitle) {
        std::string trimmed = text::trimmed(*customTitle);
        if (!trimmed.empty()) {
            return trimmed;
        }
    }
    return generatedTitle;
}

bool MeetingChapter::isRenamed() const {
    // The same test as in title(), so this is true exactly when title() returns the custom title.
    return customTitle && !text::trimmed(*customTitle).empty();
}

double MeetingChapter::duration() const {
    // Gives 0 when the end lies before the start, which is possible in a chapter that has not been
    // validated.
    return std::max(end - start, 0.0);
}

std::string MeetingChapter::timestamp() const {
    return timelineClockText(start);
}

std::optional<double> MeetingChapter::timelineFraction(double duration) const {
    if (!std::isfinite(duration) || !(duration > 0) || !std::isfinite(start) || start < 0) {
        return std::nullopt;
    }
    // A start of 90 in a duration of 60 gives 1, not 1.5.
    return std::min(start / duration, 1.0);
}

void MeetingChapter::validate() const {
    const auto fits = [](const std::string& value, std::int64_t limit) {
        return text::characterCount(value) <= limit;
    };
    bool valid = !id.empty() && fits(id, 128) && std::isfinite(start) && std::isfinite(end) && start >= 0 &&
                 end >= start && end <= maximumTimelineOffset && fits(generatedTitle, maximumTitleLength) &&
                 (!customTitle || fits(*customTitle, maximumTitleLength)) && keywords.size() <= 16 &&
                 fits(excerpt, 2'000);
    for (const std::string& keyword : keywords) {
        // Once false, valid stays false, so a later keyword that fits cannot hide an earlier one
        // that is too long.
        valid = valid && fits(keyword, 200);
    }
    if (!valid) {
        throw CatalogError::invalid("Invalid chapter. Titles can have up to 200 characters.");
    }
}

MeetingChapter MeetingChapter::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    MeetingChapter chapter;
    // The id is taken as stored and not worked out again from the start.
    chapter.id = json::required<std::string>(value, "id");
    chapter.start = json::required<double>(value, "start");
    chapter.end = json::required<double>(value, "end");
    chapter.keywords = json::required<std::vector<std::string>>(value, "keywords");
    chapter.generatedTitle = json::required<std::string>(value, "generatedTitle");
    chapter.customTitle = json::optional<std::string>(value, "customTitle");
    chapter.excerpt = json::required<std::string>(value, "excerpt");
    return chapter;
}

nlohmann::json MeetingChapter::toJSON() const {
    nlohmann::json value = nlohmann::json::object();
    value["id"] = id;
    value["start"] = start;
    value["end"] = end;
    value["keywords"] = keywords;
    value["generatedTitle"] = generatedTitle;
    json::setOptional(value, "customTitle", customTitle);
    value["excerpt"] = excerpt;
    return value;
}

std::optional<std::size_t> chapterIndex(const std::vector<MeetingChapter>& chapters, double time) {
    if (chapters.empty() || !std::isfinite(time)) {
        return std::nullopt;
    }
    // Finds the first chapter starting after the time; the one before it is the answer. With
    // starts 0, 60 and 120, a time of 60 stops at 120 and gives index 1. Among equal starts the
    // last wins, and a time past the end of the last chapter still gives that chapter.
    const auto after = std::upper_bound(chapters.begin(), chapters.end(), time,
                                        [](double value, const MeetingChapter& chapter) { return value < chapter.start; });
    if (after == chapters.begin()) {
        return 0;
    }
    return static_cast<std::size_t>(after - chapters.begin()) - 1;
}

} // namespace mirvak
