/*
 * Gives the intent of a widget button the method name to call on the session bus; a value outside
 * the enumeration gives an empty name.
 */
#include "widgets/RecorderWidgetIntent.h"

namespace mirvak {

std::string_view automationMethod(RecorderWidgetIntent intent) {
    switch (intent) {
    case RecorderWidgetIntent::startRecording:
        return "StartRecording";
    case RecorderWidgetIntent::pauseRecording:
        return "PauseRecording";
    case RecorderWidgetIntent::resumeRecording:
        return "ResumeRecording";
    case RecorderWidgetIntent::stopRecording:
        return "StopRecording";
    }
    return {};
}

} // namespace mirvak
