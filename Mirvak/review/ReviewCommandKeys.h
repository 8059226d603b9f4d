#pragma once

#include "Mirvak/ui/FocusedValues.h"
#include "Mirvak/review/ReviewDeepLinkAction.h"
#include "Mirvak/review/ReviewMeetingCommand.h"
#include "Mirvak/review/ReviewPlaybackCommand.h"
#include "Mirvak/review/ReviewPlaybackSpeedCommand.h"
#include "Mirvak/review/transcript/TranscriptFindModel.h"
#include "Mirvak/ui/commands/ReviewNoteCommand.h"
#include "Mirvak/ui/commands/ReviewTranscriptCommand.h"

namespace mirvak {

// What a review on screen publishes to its window's focused values for the
// menu commands.
struct ReviewKeys {
    // The meeting under review, for the commands that export it.
    static constexpr FocusedValueKey<ReviewMeetingCommand> meeting{"review.meeting"};
    // "Add a note at the playhead", exactly while it is available.
    static constexpr FocusedValueKey<ReviewNoteCommand> note{"review.note"};
    // The transcript panel: shown or hidden, and its find bar.
    static constexpr FocusedValueKey<ReviewTranscriptCommand> transcript{"review.transcript"};
    // The link copies.
    static constexpr FocusedValueKey<ReviewDeepLinkAction> deepLink{"review.deepLink"};
    // The Playback menu's play, pause and skip, and its speed and silence
    // skipping.
    static constexpr FocusedValueKey<ReviewPlaybackCommand> playback{"review.playback"};
    static constexpr FocusedValueKey<ReviewPlaybackSpeedCommand> playbackSpeed{"review.playbackSpeed"};
    // The transcript panel's find model while the panel takes the find
    // commands.
    static constexpr FocusedModelKey<TranscriptFindModel> transcriptFind{"review.transcriptFind"};
};

} // namespace mirvak
