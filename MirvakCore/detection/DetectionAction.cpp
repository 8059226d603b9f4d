/*
 * Answers which occurrence an action concerns by visiting its variant, so callers need not tell
 * the cases apart.
 */
#include "MirvakCore/detection/DetectionAction.h"

namespace mirvak {

namespace {

// There is no generic fallback, so a new kind of action does not compile until it is given an
// overload here.
struct OccurrenceIDOf {
    const std::string& operator()(const DetectionAction::Start& action) const { return action.occurrence.id; }
    const std::string& operator()(const DetectionAction::Stop& action) const { return action.occurrenceID; }
    const std::string& operator()(const DetectionAction::Pause& action) const { return action.occurrenceID; }
    const std::string& operator()(const DetectionAction::Resume& action) const { return action.occurrence.id; }
    const std::string& operator()(const DetectionAction::ReleaseToManual& action) const {
        return action.occurrenceID;
    }
};

} // namespace

const std::string& DetectionAction::occurrenceID() const {
    // The reference points into this action and is valid only while the action lives unchanged.
    return std::visit(OccurrenceIDOf{}, value);
}

} // namespace mirvak
