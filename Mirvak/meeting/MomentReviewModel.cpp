#include "Mirvak/meeting/MomentReviewModel.h"

#include <algorithm>

namespace mirvak {

MomentReviewModel::MomentReviewModel(QObject* parent) : QObject(parent) {}

void MomentReviewModel::resolve(const std::optional<MomentReviewRequest>& request, const std::string& meetingID,
                                const std::vector<MomentMarker>& markers,
                                const std::optional<std::string>& excludingID) {
    setSelectedMarkerID(std::nullopt);
    setProblem(std::nullopt);
    if (!request || request->meetingID != meetingID) {
        setRevealRequest(std::nullopt);
        return;
    }
    const bool found = std::any_of(markers.begin(), markers.end(),
                                   [&](const MomentMarker& marker) { return marker.id == request->markerID; });
    if (!found) {
        setRevealRequest(std::nullopt);
        setProblem(removedText);
        return;
    }
    if (excludingID && *excludingID == request->markerID) {
        setRevealRequest(std::nullopt);
        setProblem(openInEditorText);
        return;
    }
    setSelectedMarkerID(request->markerID);
    setRevealRequest(request);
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
