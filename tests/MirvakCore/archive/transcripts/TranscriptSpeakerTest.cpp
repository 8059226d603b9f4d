/*
 * Runs a table of source kinds and speaker labels through the function that picks a passage's
 * display name, and compares each result with the expected text. The utterances carry only a text,
 * a speaker and a speaker id, so the name depends on nothing else but the kind.
 */
#include "MirvakCore/archive/transcripts/TranscriptSpeaker.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

TEST(TranscriptSpeaker, PassagesBelongToPeopleNeverToTracks) {
    // Columns: source kind, the passage's speaker and speaker id, the name.
    struct Case {
        const char* kind;
        std::optional<std::string> speaker;
        std::optional<std::string> speakerID;
        const char* name;
    };
    // A microphone passage is "You" even when it carries a speaker label. For other kinds,
    // including an empty one, the trimmed label is used, and a missing or blank label gives
    // "Others", even beside an id such as "S1".
    const std::vector<Case> cases = {
        {"microphone", std::nullopt, std::nullopt, "You"},
        {"microphone", "Speaker 2", "S2", "You"},
        {"audio", std::nullopt, std::nullopt, "Others"},
        {"audio", "", std::nullopt, "Others"},
        {"audio", "   ", "S1", "Others"},
        {"audio", "Speaker 1", "S1", "Speaker 1"},
        {"audio", "  Ana Lima ", std::nullopt, "Ana Lima"},
        {"audio", "Multiple speakers", std::nullopt, "Multiple speakers"},
        {"video", std::nullopt, std::nullopt, "Others"},
        {"", "Bob", std::nullopt, "Bob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " / " + c.speaker.value_or("(none)"));
        TranscriptUtterance utterance;
        utterance.text = "words";
        utterance.speaker = c.speaker;
        utterance.speakerID = c.speakerID;
        EXPECT_EQ(TranscriptSpeaker::name(utterance, c.kind), c.name);
    }
}

} // namespace
} // namespace mirvak
