#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QObject>

#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/artifacts/MomentMarker.h"

#include <functional>
#include <optional>
#include <string>

namespace mirvak {

// A note being started at the playhead or at a passage of a finished
// meeting under review: it decides whether a note may start, opens the
// draft marker at the right offset and keeps the one text saying why a
// start was refused. It saves nothing; the review screen shows the draft
// in the note editor and clears it when the editor closes.
//
// Threading: GUI thread only. `changed` is emitted only on a real change.
class ReviewNoteModel : public QObject {
    Q_OBJECT

public:
    static constexpr double maximumOffset = 315'576'000; // ten years of 365.25 days
    static constexpr const char* notFinishedProblem = "Finish recording before adding a note in Review.";
    static constexpr const char* notReadyProblem = "Wait for playback to finish loading, then add your note.";
    static constexpr const char* positionProblem =
        "The playback position is unavailable. Choose a position in the recording and try again.";
    static constexpr const char* passageProblem = "This passage has no valid position in the recording.";

    explicit ReviewNoteModel(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<MomentMarker>& draft() const { return draft_; }
    void setDraft(std::optional<MomentMarker> draft);
    const std::optional<std::string>& problem() const { return problem_; }
    void setProblem(std::optional<std::string> problem);

    // Checks, first failure wins: an open draft (nothing happens), an
    // unfinished meeting, playback not ready (the position is then not
    // read), then the position once: none (invalid or indefinite), not
    // finite, negative or beyond ten years. Success clears the problem and
    // opens a draft with a new id at the exact position.
    void beginAtPlayhead(SessionState state, bool isReady, const std::function<std::optional<double>()>& position);
    // The same at a passage's start.
    void begin(SessionState state, double offset);

signals:
    void changed();

private:
    static bool isFinished(SessionState state);
    static bool isUsableOffset(double offset);
    void open(double offset);

    std::optional<MomentMarker> draft_;
    std::optional<std::string> problem_;
};

} // namespace mirvak
