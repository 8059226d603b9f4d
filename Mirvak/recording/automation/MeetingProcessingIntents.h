#pragma once

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/automation/AutomationSummarySettings.h"
#include "MirvakCore/processing/SummaryPreferences.h"

#include <string>

namespace mirvak {

// The application's side of "Transcribe Meeting" and "Summarize Meeting".
// The client asks first for the summary settings (and asks the user when
// they send transcript text to an AI provider), then makes the request with
// the settings token it was shown. The settings are compared with that
// token before and after the meeting is looked up, and the store compares
// them once more after it has recorded the request, so nothing is requested
// under settings other than those the user confirmed.
//
// Threading: GUI thread, where the store and its coordinator live.
class MeetingProcessingIntents {
public:
    static constexpr const char* unavailableMessage = "Processing is unavailable. Open Mirvak and try again.";
    static constexpr const char* summariesOffMessage =
        "Enable meeting summaries in Mirvak's Processing settings before using this action.";
    static constexpr const char* changedBeforeLookupMessage =
        "Processing settings changed. Run the action again to confirm the current provider.";
    static constexpr const char* changedDuringLookupMessage = "Processing settings changed. Run the action again.";

    // The coordinator's effective summary settings (their defaults when none
    // were saved). Throws CatalogError without a coordinator, and with
    // `requireEnabled` when summaries are off.
    static SummaryPreferences summarySettingsForAutomation(const RecorderStore& store, bool requireEnabled);
    // The consent question's parts for `settings`; throws when the stored
    // provider configuration cannot be read.
    static AutomationSummarySettings describe(const SummaryPreferences& settings);
    // The token of all five fields: equal settings, equal tokens.
    static std::string settingsToken(const SummaryPreferences& settings);

    // Records the post-recording processing request of the meeting under the
    // settings the token stands for and tells the coordinator. `done` runs on
    // the GUI thread, perhaps inside this call, with the refusal or the
    // archive's error.
    static void requestMeetingProcessing(RecorderStore& store, std::string meetingID, std::string settingsToken,
                                         RecorderStore::Completion done);
};

} // namespace mirvak
