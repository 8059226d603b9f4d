/*
 * Composes an alert's key, title and body text from its fields.
 */
#include "MirvakCore/explore/ExploreTrackerAlert.h"

#include "MirvakCore/platform/Text.h"

namespace mirvak {

std::string ExploreTrackerAlert::keyOf(std::string_view trackerID, std::string_view meetingID) {
    std::string result(trackerID);
    result += '|';
    result += meetingID;
    return result;
}

std::string ExploreTrackerAlert::title() const {
    const std::string count = mentions == 1 ? "once" : std::to_string(mentions) + "\u00d7";
    return trackerName + " mentioned " + count + " in " + meetingTitle;
}

std::string ExploreTrackerAlert::body() const {
    const std::string prefix = first.speaker ? *first.speaker + ": " : "";
    // A text of 160 characters stays whole; one of 161 becomes 157 plus the ellipsis, 158 in all.
    // The speaker prefix is not counted.
    const std::string text =
        text::characterCount(first.text) <= 160 ? first.text.str() : text::firstCharacters(first.text, 157) + "\u2026";
    return prefix + text;
}

} // namespace mirvak
