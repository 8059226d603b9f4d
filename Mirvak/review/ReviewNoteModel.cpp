/*
 * Decides whether a note may start in a review and, if so, opens a draft marker for it. Both entry
 * points check in a fixed order, record the first refusal through setProblem() and hand an
 * accepted offset to open(). A draft that is already open makes them return before the problem
 * text is touched.
 */
#include "Mirvak/review/ReviewNoteModel.h"

#include "MirvakCore/platform/Uuid.h"

#include <cmath>

namespace mirvak {

void ReviewNoteModel::setDraft(std::optional<MomentMarker> draft) {
    if (draft == draft_) {
        return;
    }
    draft_ = std::move(draft);
    emit changed();
}

void ReviewNoteModel::setProblem(std::optional<std::string> problem) {
    if (problem == problem_) {
        return;
    }
    problem_ = std::move(problem);
    emit changed();
}

bool ReviewNoteModel::isFinished(SessionState state) {
    return state == SessionState::finalized || state == SessionState::incomplete;
}

bool ReviewNoteModel::isUsableOffset(double offset) {
    // Zero and the maximum itself pass; -0.5, NaN and infinity don't.
    return std::isfinite(offset) && offset >= 0 && offset <= maximumOffset;
}

void ReviewNoteModel::beginAtPlayhead(SessionState state, bool isReady,
                                      const std::function<std::optional<double>()>& position) {
    if (draft_) {
        return;
    }
    if (!isFinished(state)) {
        setProblem(notFinishedProblem);
        return;
    }
    if (!isReady) {
        setProblem(notReadyProblem);
        return;
    }
    // An empty function counts as no position, like one that returns none.
    const std::optional<double> time = position ? position() : std::nullopt;
    if (!time || !isUsableOffset(*time)) {
        setProblem(positionProblem);
        return;
    }
    open(*time);
}

void ReviewNoteModel::begin(SessionState state, double offset) {
    if (draft_) {
        return;
    }
    if (!isFinished(state)) {
        setProblem(notFinishedProblem);
        return;
    }
    if (!isUsableOffset(offset)) {
        setProblem(passageProblem);
        return;
    }
    open(offset);
}

void ReviewNoteModel::open(double offset) {
    // The old refusal goes first, so the draft's change signal finds no stale problem.
    setProblem(std::nullopt);
    MomentMarker marker;
    marker.id = Uuid::random().text();
    marker.offset = offset;
    setDraft(std::move(marker));
}

} // namespace mirvak
