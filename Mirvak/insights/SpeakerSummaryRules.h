#pragma once

#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/processing/SummaryPreferences.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The decisions and texts of a speaker's summary controls in the review's
// "Speakers" section, as plain functions over the processing coordinator's
// values.
struct SpeakerSummaryRules {
    static constexpr const char* disabledText = "Enable summaries in Processing settings to summarize a speaker.";
    static constexpr const char* settingsLink = "Processing settings\u2026";
    static constexpr const char* settingsTab = "Processing";
    static constexpr const char* summarizeTitle = "Summarize Speaker";
    static constexpr const char* summarizeSymbol = "text.bubble";
    static constexpr const char* retryTitle = "Retry Speaker Summary";
    static constexpr const char* retryNote =
        "Retry authorizes another attempt with the original provider; cloud attempts may incur a charge.";
    static constexpr const char* sendTitle = "Send Attributed Transcript and Summarize";
    static constexpr const char* cancelTitle = "Cancel";
    static constexpr const char* notesCaption =
        "Notes describe only this profile's attributed transcript, not verified facts about a person.";
    static constexpr const char* notesHeading = "Speaker notes";

    // The coordinator's summary settings, or the defaults without them.
    static SummaryPreferences preferences(const std::optional<SummaryPreferences>& stored);
    // Sending to an AI provider needs the user's consent; a local tool does
    // not.
    static bool needsConsent(const SummaryPreferences& preferences);
    // "OpenAI", "Anthropic" or "the local model server": the configured
    // provider, OpenAI's when none is configured. Throws `LLMError` for a
    // stored configuration that cannot be read.
    static std::string providerName(const SummaryPreferences& preferences);
    // "Summarize this speaker with <provider>?"
    static std::string consentTitle(const SummaryPreferences& preferences);
    // What is sent where, with the destination and API-key descriptions of
    // the settings. Throws as `providerName` does.
    static std::string consentMessage(const SummaryPreferences& preferences);

    // The job to report, searched from the end: the one this view queued,
    // or one of this meeting and speaker over the current input
    // fingerprint. None when no job matches.
    static const ProcessingJob* matchingJob(const std::vector<ProcessingJob>& jobs,
                                            const std::optional<std::string>& requestedJob,
                                            const std::string& meetingID, const std::string& profileID,
                                            const std::optional<std::string>& fingerprint);
    // "Speaker summary: queued" (running, succeeded, failed).
    static std::string jobStatus(ProcessingJobState state);

    // "Summarize Speaker" waits for a running request, a loading model and
    // a queue that cannot take work now; "Retry Speaker Summary" for the
    // queue alone.
    static bool canSummarize(bool requesting, bool modelLoading, bool canRunWork, bool trashing, bool scanning);
    static bool canRetry(bool canRunWork, bool trashing, bool scanning);
};

} // namespace mirvak
