#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// One chapter of a meeting: a span of its timeline with the keywords that
// set it apart, the title made from them, the title the user typed (if
// any) and one sentence of what was said.
struct MeetingChapter {
    std::string id;
    double start = 0;                  // seconds
    double end = 0;                    // seconds, not before start
    std::vector<std::string> keywords; // most important first
    std::string generatedTitle;
    std::optional<std::string> customTitle;
    std::string excerpt;

    bool operator==(const MeetingChapter&) const = default;

    static constexpr std::int64_t maximumTitleLength = 200;

    // "chapter-" and the start in whole milliseconds (halves away from
    // zero), the start capped at ten years; a start that is not a positive
    // finite number gives "chapter-0".
    static std::string identifier(double start);
    // A chapter whose id is `identifier(start)`.
    static MeetingChapter make(double start, double end, std::vector<std::string> keywords,
                               std::string generatedTitle, std::optional<std::string> customTitle,
                               std::string excerpt);

    // The custom title trimmed when it holds more than white space, else
    // the generated title.
    std::string title() const;
    bool isRenamed() const;
    double duration() const;
    // The start as a clock text ("m:ss", "h:mm:ss").
    std::string timestamp() const;
    // start / duration, at most 1; none for an unusable duration or start.
    std::optional<double> timelineFraction(double duration) const;

    // Throws `CatalogError::invalid` "Invalid chapter. Titles can have up to
    // 200 characters." unless the id has 1 to 128 characters, 0 ≤ start ≤
    // end ≤ ten years (finite), the titles at most 200 characters, at most
    // 16 keywords of at most 200 characters and the excerpt at most 2,000.
    void validate() const;

    // Every key is required but `customTitle`, which may be missing or null.
    static MeetingChapter fromJSON(const nlohmann::json& value);
    nlohmann::json toJSON() const;
};

// The chapter under `time`: the last chapter starting at or before it, the
// first when it is earlier than all; none for an empty list or a time that
// is not finite. `chapters` must be in ascending order of start.
std::optional<std::size_t> chapterIndex(const std::vector<MeetingChapter>& chapters, double time);

} // namespace mirvak
