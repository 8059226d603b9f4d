#pragma once

#include "MirvakCore/archive/library/capture/LiveTranscriptUpdate.h"
#include "MirvakCore/llm/LiveInsightsBoard.h"
#include "MirvakCore/llm/LiveInsightsDraft.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

struct LiveAssistantTranscriptWindow;
struct LiveAssistantLanguage;

// What a language model is told for one live insights request: the fixed
// role and rules, and the data of this request.
struct LiveInsightsPrompt {
    std::string instructions;
    std::string input;

    bool operator==(const LiveInsightsPrompt&) const = default;
};

// A model's answer to the verification prompt for one claimed
// contradiction.
struct LiveInsightsVerdict {
    std::string question;
    std::string firstAnswer;
    std::string secondAnswer;
    bool contradicts = false;

    bool operator==(const LiveInsightsVerdict&) const = default;
};

// The texts around one live insights refresh: the transcript window, the
// copilot prompt, the prompt that checks one claimed contradiction and the
// rule that reads its verdict. Pure functions; any thread.
struct LiveInsightsPromptBuilder {
    LiveInsightsPromptBuilder() = delete;

    // UTF-8 bytes of transcript text the model is shown: the session starts
    // at the default, halves towards the minimum when the model's context
    // overflows and grows back by 500 after each success.
    static constexpr std::int64_t defaultTranscriptBudget = 6000;
    static constexpr std::int64_t minimumTranscriptBudget = 1500;
    // UTF-8 bytes of the already-listed block, one line feed per line
    // counted.
    static constexpr std::int64_t alreadyListedBudget = 1200;

    // The newest usable rows of the whole transcript that fit `budget`
    // bytes; truncated when older rows were left out.
    static LiveAssistantTranscriptWindow window(const std::vector<LiveTranscriptUpdate>& rows, std::int64_t budget);

    // The copilot prompt: fixed instructions naming the language (plus a
    // sentence about left-out lines when the window is truncated), and as
    // input the already-listed block when it is not empty, then the
    // window's formatted transcript.
    static LiveInsightsPrompt prompt(const LiveAssistantTranscriptWindow& window, const LiveInsightsBoard& board,
                                     const LiveAssistantLanguage& language);

    // The prompt that asks whether one drafted inconsistency really is one;
    // the claim goes in as the model wrote it.
    static LiveInsightsPrompt verificationPrompt(const LiveInsightsDraft::Item& item,
                                                 const LiveAssistantTranscriptWindow& window);

    // Whether a verdict confirms the contradiction: it says so, its two
    // answers normalize to different non-empty texts neither of which
    // contains the other, and they are found on two different lines of the
    // window (each on the first line whose normalized text contains it).
    static bool confirmed(const LiveInsightsVerdict& verdict, std::span<const LiveTranscriptUpdate> windowLines);

    // A transcript clock time in seconds: "12:03" is 723, "[1:02:03]" is
    // 3723, "75:00" is 4500. Brackets and white space around it are
    // ignored; two or three non-negative decimal parts, those after the
    // first below 60; anything else gives nothing.
    static std::optional<double> seconds(std::string_view text);

    // The items the model must not repeat, newest first, open and done ones
    // only, as "- <Label>: <text>" lines, stopping at the first line that
    // would pass 1200 bytes. Empty when nothing is listed.
    static std::string alreadyListed(const LiveInsightsBoard& board);
};

} // namespace mirvak
