/*
 * Builds the fixed table of recording shortcuts anew on each call, putting the application's name
 * into the phrases.
 */
#include "Mirvak/recording/automation/MirvakShortcuts.h"

namespace mirvak {

std::vector<MirvakShortcuts::Shortcut> MirvakShortcuts::appShortcuts() {
    // Copied into a std::string because a string_view cannot be joined to a literal with +.
    const std::string name(applicationName);
    // Fields are filled by position: verb, phrases, short title, image. The first row's phrases
    // read "Start a Mirvak recording" and "Record with Mirvak".
    return {
        {"start-recording", {"Start a " + name + " recording", "Record with " + name}, "Start Recording", "record.circle"},
        {"pause-recording", {"Pause " + name, "Pause recording in " + name}, "Pause Recording", "pause.circle"},
        {"resume-recording", {"Resume " + name, "Resume recording in " + name}, "Resume Recording", "play.circle"},
        {"stop-recording", {"Stop " + name + " recording", "Stop recording in " + name}, "Stop Recording", "stop.circle"},
        {"recorder-status", {"Get " + name + " recorder status", "Is " + name + " recording"}, "Recorder Status", "waveform"},
        {"mark-moment", {"Mark a moment in " + name, "Mark " + name + " moment"}, "Mark Moment", "bookmark"},
    };
}

} // namespace mirvak
