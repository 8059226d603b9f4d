#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The speaking statistics of one meeting, computed on this machine from its
// transcripts (MeetingInsightsCalculator): who spoke how long, how many
// words, passages, questions and interruptions, talk share and pace, the
// longest monologue, the local user's filler words, and how much of the
// recorded time was silent or not recorded at all. Times are seconds on the
// meeting's timeline. A plain value.
struct MeetingInsights {
    // Who a participant is: the user's own microphone, or someone heard
    // through the meeting audio. Coded as "you" and "others".
    enum class Role { you,
                      others };

    struct Participant {
        static constexpr std::string_view youID = "you";
        static constexpr std::string_view othersID = "others";

        // "you", "others", or "speaker:" and the utterances' speaker key.
        std::string id;
        std::string name;
        Role role = Role::others;
        double talkTime = 0;
        std::int64_t words = 0;
        std::int64_t passages = 0;
        std::int64_t questions = 0;
        std::int64_t interruptions = 0;
        double talkShare = 0; // 0…1
        // None when the participant spoke too little to measure.
        std::optional<double> wordsPerMinute;

        bool operator==(const Participant&) const = default;
    };

    struct Monologue {
        std::string participantID;
        std::string name;
        // The track on which the run began.
        std::string sourceID;
        double start = 0;
        double duration = 0;

        bool operator==(const Monologue&) const = default;
    };

    struct Filler {
        std::string word;
        std::int64_t count = 0;

        bool operator==(const Filler&) const = default;
    };

    // The transcript revisions of the input's tracks, in track order.
    std::vector<std::string> transcriptIDs;
    // The "you" participant first, then by talk time, longest first; equal
    // talk times in the order they were first met.
    std::vector<Participant> participants;
    bool hasMicrophoneTranscript = false;
    bool hasOthersTranscript = false;
    std::optional<double> yourTalkShare;
    std::optional<Monologue> longestMonologue;
    std::int64_t yourQuestions = 0;
    std::int64_t othersQuestions = 0;
    // Count descending, then phrase ascending.
    std::vector<Filler> yourFillers;
    std::int64_t yourWords = 0;
    double recordedDuration = 0;
    // Unrecorded seconds between 0 and the end of the last recorded interval.
    double gapDuration = 0;
    // Recorded seconds in which nobody spoke.
    double silenceDuration = 0;

    bool operator==(const MeetingInsights&) const = default;

    // The first participant whose role is `you`.
    const Participant* you() const;
    std::vector<Participant> others() const;
    double totalTalkTime() const;
    std::optional<double> silenceShare() const;
    std::int64_t yourFillerCount() const;
    // No participant has a passage (also when there are none).
    bool isEmpty() const;
};

std::string_view toString(MeetingInsights::Role role);
std::optional<MeetingInsights::Role> parseMeetingInsightsRole(std::string_view raw);

} // namespace mirvak
