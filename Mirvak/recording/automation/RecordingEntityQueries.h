#pragma once

#include "Mirvak/recording/automation/RecorderStatusEntity.h"
#include "Mirvak/recording/automation/RecordingIntents.h"

#include <string>
#include <vector>

namespace mirvak {

// The recorder status entity by identifier: only "recorder" resolves, to
// one fresh snapshot however often it is asked for; no other identifier
// asks the automation anything.
struct RecorderStatusQuery {
    using Answer = RecordingAutomationActions::Answer<std::vector<RecorderStatusEntity>>;
    static void entities(const std::vector<std::string>& identifiers, const RecordingActionsLookup& lookup,
                         AutomationCancellation cancellation, Answer answer);
};

// The windows a script may choose, fetched afresh on every call.
struct RecordingWindowQuery {
    using Answer = RecordingAutomationActions::Answer<std::vector<RecordingWindowEntity>>;
    static void suggestedEntities(const RecordingActionsLookup& lookup, AutomationCancellation cancellation,
                                  Answer answer);
    // The current choices whose id was asked for, in the list's order, each
    // once; an unknown id gives nothing, not an error.
    static void entities(const std::vector<std::string>& identifiers, const RecordingActionsLookup& lookup,
                         AutomationCancellation cancellation, Answer answer);
};

// The microphones a script may choose: "default" and "off" first.
struct RecordingMicrophoneQuery {
    using Answer = RecordingAutomationActions::Answer<std::vector<RecordingMicrophoneEntity>>;
    static void suggestedEntities(const RecordingActionsLookup& lookup, AutomationCancellation cancellation,
                                  Answer answer);
    static void entities(const std::vector<std::string>& identifiers, const RecordingActionsLookup& lookup,
                         AutomationCancellation cancellation, Answer answer);
};

} // namespace mirvak
