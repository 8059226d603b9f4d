/*
 * Works out whether a requested moment can be shown and publishes the answer as a selection with a
 * reveal request, or as a problem text, never both. resolve() decides on local values, and the
 * three setters store them and signal only real changes.
 */
#include "Mirvak/meeting/MomentReviewModel.h"

#include <algorithm>

namespace mirvak {

MomentReviewModel::MomentReviewModel(QObject* parent) : QObject(parent) {}

void MomentReviewModel::resolve(const std::optional<MomentReviewRequest>& request, const std::string& meetingID,
                                const std::vector<MomentMarker>& markers,
                                const std::optional<std::string>& excludingID) {
    // The outcome is worked out first and written once, so that resolving
    // the same request again writes equal values and announces nothing.
    std::optional<std::string> selected;
    std::optional<std::string> problem;
    std::optional<MomentReviewRequest> reveal;
    // Without a request, or with one for another meeting, all three values stay empty, so the call
    // clears whatever an earlier one had set.
    if (request && request->meetingID == meetingID) {
        const bool found = std::any_of(markers.begin(), markers.end(),
                                       [&](const MomentMarker& marker) { return marker.id == request->markerID; });
        // Absence is tested first: a marker that is gone is reported as removed even if its id is
        // also the excluded one.
        if (!found) {
            problem = removedText;
        } else if (excludingID && *excludingID == request->markerID) {
            problem = openInEditorText;
        } else {
            selected = request->markerID;
            reveal = request;
        }
    }
    // The reveal goes last, so a slot reacting to it already finds the new selection and problem
    // in place.
    setSelectedMarkerID(std::move(selected));
    setProblem(std::move(problem));
    setRevealRequest(std::move(reveal));
}

void MomentReviewModel::setSelectedMarkerID(std::optional<std::string> value) {
    if (value != selectedMarkerID_) {
        selectedMarkerID_ = std::move(value);
        emit selectedMarkerIDChanged();
    }
}

void MomentReviewModel::setProblem(std::optional<std::string> value) {
    if (value != problem_) {
        problem_ = std::move(value);
        emit problemChanged();
    }
}

void MomentReviewModel::setRevealRequest(std::optional<MomentReviewRequest> value) {
    if (value != revealRequest_) {
        revealRequest_ = std::move(value);
        emit revealRequestChanged();
    }
}

} // namespace mirvak
