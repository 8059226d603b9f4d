#include "MirvakCore/explore/ExploreTrackerAlert.h"

#include "MirvakCore/platform/Text.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

namespace mirvak {
namespace {

// The first `count` user-perceived characters of `text`.
std::string firstCharacters(const std::string& text, std::int32_t count) {
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        return text;
    }
    characters->setText(unicode);
    std::int32_t end = characters->first();
    for (std::int32_t taken = 0; taken < count; ++taken) {
        const std::int32_t next = characters->next();
        if (next == icu::BreakIterator::DONE) {
            break;
        }
        end = next;
    }
    std::string result;
    unicode.tempSubString(0, end).toUTF8String(result);
    return result;
}

} // namespace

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
    const std::string text =
        text::characterCount(first.text) <= 160 ? first.text : firstCharacters(first.text, 157) + "\u2026";
    return prefix + text;
}

} // namespace mirvak
