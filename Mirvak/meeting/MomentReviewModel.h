#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QObject>

#include "Mirvak/recorder/MomentReviewRequest.h"
#include "MirvakCore/artifacts/MomentMarker.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// Turns a request to open one saved note into the moments panel's
// selection and a reveal, or into the reason it cannot be honoured. Each
// property announces itself only when a write changes it, so resolving the
// same request again after a reload selects the row without a second
// reveal, while a new request for the same moment (new id) reveals again.
//
// Threading: GUI thread only.
class MomentReviewModel : public QObject {
    Q_OBJECT

public:
    static constexpr const char* removedText =
        "This saved note is no longer available. It may have been removed since the search results were loaded.";
    static constexpr const char* openInEditorText = "This saved note is currently open in the note editor.";

    explicit MomentReviewModel(QObject* parent = nullptr);

    const std::optional<std::string>& selectedMarkerID() const { return selectedMarkerID_; }
    const std::optional<std::string>& problem() const { return problem_; }
    const std::optional<MomentReviewRequest>& revealRequest() const { return revealRequest_; }

    // Checks `request` against the moments of the panel's meeting as
    // loaded, in stored order; `excludingID` is the note open in the host's
    // own editor. A request for another meeting is dropped silently.
    void resolve(const std::optional<MomentReviewRequest>& request, const std::string& meetingID,
                 const std::vector<MomentMarker>& markers, const std::optional<std::string>& excludingID);

signals:
    void selectedMarkerIDChanged();
    void problemChanged();
    void revealRequestChanged();

private:
    void setSelectedMarkerID(std::optional<std::string> value);
    void setProblem(std::optional<std::string> value);
    void setRevealRequest(std::optional<MomentReviewRequest> value);

    std::optional<std::string> selectedMarkerID_;
    std::optional<std::string> problem_;
    std::optional<MomentReviewRequest> revealRequest_;
};

} // namespace mirvak
