/*
 * Derives a passage row's texts, background, badge and menu from its fields; nothing here changes
 * the row or keeps a result, so a changed field shows at the next call. The speaker's name goes
 * through displaySpeaker, and the go-to and note texts take their time from passageTime, so they
 * name the same moment in the same form.
 */
#include "Mirvak/review/transcript/TranscriptPassageRow.h"

#include "Mirvak/catalog/PlaybackTimestamp.h"
#include "MirvakCore/archive/transcripts/TranscriptReadingLayout.h"
#include "MirvakCore/platform/Text.h"

#include <cmath>
#include <string>

namespace mirvak {

std::optional<std::string> TranscriptPassageRow::displaySpeaker() const {
    if (!utterance.speaker) {
        return std::nullopt;
    }
    std::string name = text::trimmed(*utterance.speaker);
    // A blank name counts as no speaker, so the avatar and both indents, which ask this method,
    // drop out as well.
    if (name.empty()) {
        return std::nullopt;
    }
    return name;
}

std::string TranscriptPassageRow::avatarKey() const {
    if (std::optional<std::string> key = TranscriptReadingLayout::speakerKey(utterance)) {
        return *key;
    }
    return displaySpeaker().value_or("");
}

std::string TranscriptPassageRow::passageTime() const {
    return playbackTimestamp(utterance.start, false);
}

TranscriptPassageRow::Background TranscriptPassageRow::background() const {
    if (isCurrentFindResult) {
        return Background::accentTint;
    }
    // With an emphasis position the playhead adds no tint, and the row falls through to hover or
    // clear; a current find result has already been tinted by then.
    if (isAtPlayhead && !emphasis.position) {
        return Background::accentTint;
    }
    return hovering ? Background::hover : Background::clear;
}

std::string TranscriptPassageRow::helpText() const {
    return "Go to " + passageTime() + " in the recording";
}

std::string TranscriptPassageRow::accessibilityValue() const {
    return isAtPlayhead ? "At playhead" : "";
}

std::string TranscriptPassageRow::speakerAccessibleName() const {
    return "Speaker: " + displaySpeaker().value_or("");
}

std::string TranscriptPassageRow::addNoteHelp() const {
    return "Add a saved note at " + passageTime();
}

std::string TranscriptPassageRow::addNoteAccessibleName() const {
    return "Add note at " + passageTime();
}

std::string TranscriptPassageRow::copyIdentifier() const {
    return copyIdentifierPrefix + utterance.id;
}

std::string TranscriptPassageRow::correctAccessibleName() const {
    // Whole seconds, truncated towards zero, as plain digits.
    const double whole = std::trunc(utterance.start);
    // NaN and infinity have no integer value, so they become 0 instead of reaching the cast; a
    // start of 75.9 reads as "75 seconds".
    const long long seconds = std::isfinite(whole) ? static_cast<long long>(whole) : 0;
    return "Correct passage at " + std::to_string(seconds) + " seconds";
}

std::optional<SentimentSignalBadge> TranscriptPassageRow::sentimentBadge() const {
    if (!sentimentSignal) {
        return std::nullopt;
    }
    return SentimentSignalBadge{theme, *sentimentSignal};
}

std::vector<std::string> TranscriptPassageRow::menuItems() const {
    std::vector<std::string> items = {"Copy Passage", "links", "Correct Passage…"};
    if (hasAddNote) {
        items.push_back("Add Note Here…");
    }
    if (hasExportClip) {
        items.push_back("Export Clip…");
    }
    if (hasRepeatPassage) {
        items.push_back("Repeat passage");
    }
    return items;
}

} // namespace mirvak
