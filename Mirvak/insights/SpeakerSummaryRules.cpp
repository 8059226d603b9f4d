/*
 * Stateless decisions and texts that the summary controls call on each redraw and click. The
 * consent texts are composed from the provider's stored configuration and can throw when it cannot
 * be read, so callers build them before showing anything.
 */
#include "Mirvak/insights/SpeakerSummaryRules.h"

#include "MirvakCore/llm/LLMProvider.h"
#include "MirvakCore/llm/SummaryPlanner.h"
#include "MirvakCore/llm/SummaryProviderHandOver.h"

namespace mirvak {

SummaryPreferences SpeakerSummaryRules::preferences(const std::optional<SummaryPreferences>& stored) {
    return stored.value_or(SummaryPreferences());
}

// Asks for the provider in effect, as `effectiveProvider` works it out, and not for a stored
// field.
bool SpeakerSummaryRules::needsConsent(const SummaryPreferences& preferences) {
    return preferences.effectiveProvider() == SummaryProvider::aiProvider;
}

std::string SpeakerSummaryRules::providerName(const SummaryPreferences& preferences) {
    return displayName(SummaryProviderHandOver::configuration(preferences).provider);
}

std::string SpeakerSummaryRules::consentTitle(const SummaryPreferences& preferences) {
    return "Summarize this speaker with " + providerName(preferences) + "?";
}

std::string SpeakerSummaryRules::consentMessage(const SummaryPreferences& preferences) {
    return "Only this profile's attributed transcript text and citation identifiers are sent to " +
           SummaryProviderHandOver::destinationDescription(preferences) + " " +
           SummaryProviderHandOver::apiKeyDescription(preferences) +
           ". Original audio and video stay on this computer. Speaker attribution may be incorrect.";
}

// Later jobs win, and the requested id has no precedence over them: with the requested job A
// followed by B for the same meeting, profile and fingerprint, B is returned. Without a
// fingerprint only the requested id can match. The result points into `jobs`, so it must not be
// kept beyond a change of that list.
const ProcessingJob* SpeakerSummaryRules::matchingJob(const std::vector<ProcessingJob>& jobs,
                                                      const std::optional<std::string>& requestedJob,
                                                      const std::string& meetingID, const std::string& profileID,
                                                      const std::optional<std::string>& fingerprint) {
    for (auto job = jobs.rbegin(); job != jobs.rend(); ++job) {
        if (requestedJob && job->id == *requestedJob) {
            return &*job;
        }
        if (job->request.meetingID == meetingID && SummaryPlanner::speakerProfileID(job->request) == profileID &&
            fingerprint && job->request.inputFingerprint == *fingerprint) {
            return &*job;
        }
    }
    return nullptr;
}

std::string SpeakerSummaryRules::jobStatus(ProcessingJobState state) {
    return "Speaker summary: " + std::string(toString(state));
}

// Adds two conditions to `canRetry`: while only the model is loading, a retry is allowed but a new
// summary is not.
bool SpeakerSummaryRules::canSummarize(bool requesting, bool modelLoading, bool canRunWork, bool trashing,
                                       bool scanning) {
    return !requesting && !modelLoading && canRetry(canRunWork, trashing, scanning);
}

bool SpeakerSummaryRules::canRetry(bool canRunWork, bool trashing, bool scanning) {
    return canRunWork && !trashing && !scanning;
}

} // namespace mirvak
