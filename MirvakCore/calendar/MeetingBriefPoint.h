#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// One point of an earlier meeting's summary. Identified by its kind's raw
// text, ":", its text.
struct MeetingBriefPoint {
    enum class Kind {
        overview,
        decision,
        topic,
        question,
    };

    Kind kind = Kind::overview;
    std::string text;                    // trimmed of white space and line breaks
    std::optional<std::string> sourceID; // of the statement's first citation
    std::optional<double> offset;        // start of that citation, seconds

    std::string id() const;
    bool operator==(const MeetingBriefPoint&) const = default;
};

// The raw texts equal the case names.
std::string_view toString(MeetingBriefPoint::Kind kind);

} // namespace mirvak
