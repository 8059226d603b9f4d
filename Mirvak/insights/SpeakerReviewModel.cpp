/*
 * Holds the speaker review's values and moves them through a load guarded by a token. `compute`
 * works on its arguments alone, while the other steps change members and notify. `begin` issues
 * the token, and results that arrive with an older one are dropped. A successful `apply` leaves
 * the loading flag set; `finish`, reached from the appearance steps or from `fail`, clears it.
 */
#include "Mirvak/insights/SpeakerReviewModel.h"

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/llm/SummaryPlanner.h"
#include "MirvakCore/llm/SummaryPrompt.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/processing/SpeakerReview.h"

#include <utility>

namespace mirvak {

namespace {

// What the profile extraction reads of a summary revision.
SpeakerReview::SummaryTrace traceOf(const SummaryDocument& summary) {
    // Only the first evidence entry of the overview is used; without evidence the source id is
    // empty.
    return SpeakerReview::SummaryTrace{
        summary.transcriptIDs, summary.speakerProfileID,
        summary.overview.evidence.empty() ? std::string() : summary.overview.evidence.front().sourceID};
}

// Both arguments must have the same type for `T` to be deduced, which is why callers spell out the
// optional types. The answer tells whether the field changed.
template <class T>
bool assign(T& field, T value) {
    if (field == value) {
        return false;
    }
    field = std::move(value);
    return true;
}

} // namespace

SpeakerReviewModel::SpeakerReviewModel(QObject* parent) : QObject(parent), generation_(Uuid::random()) {}

ReviewSpeakers SpeakerReviewModel::compute(const Meeting& meeting, const std::vector<TranscriptDocument>& documents,
                                           const std::vector<SummaryDocument>& summaries,
                                           const std::optional<std::string>& profileID, std::stop_token stop) {
    std::vector<SpeakerReview::SummaryTrace> traces;
    traces.reserve(summaries.size());
    for (const SummaryDocument& summary : summaries) {
        traces.push_back(traceOf(summary));
    }
    ReviewSpeakers result;
    result.profiles = SpeakerReview::profiles(documents, traces, meeting.sources);
    if (!profileID) {
        return result;
    }
    result.documents = SpeakerReview::documents(documents, *profileID);

    // The absent key comes first and is stored under the empty string. With microphones "a" and
    // "b" the plans are keyed "", "a" and "b".
    std::vector<std::optional<std::string>> keys{std::nullopt};
    for (const Source& source : meeting.sources) {
        if (source.kind == "microphone") {
            keys.emplace_back(source.id);
        }
    }
    Plans plans;
    for (const std::optional<std::string>& key : keys) {
        if (stop.stop_requested()) {
            throw CancellationError();
        }
        // A repeated source id replaces its earlier plan.
        plans.insert_or_assign(key.value_or(std::string()),
                               SpeakerReview::playbackPlan(meeting, documents, *profileID, key));
    }
    result.plans = std::move(plans);
    if (!result.documents.empty()) {
        result.fingerprint = SummaryPlanner::fingerprint(result.documents, SummaryPrompt::version, *profileID);
    }
    return result;
}

Uuid SpeakerReviewModel::begin(bool profileSelected) {
    // Replacing the generation makes the tokens of earlier loads stale at once.
    generation_ = Uuid::random();
    bool changed = assign(isLoading_, true);
    // The documents notify on every assignment.
    documents_ = {};
    changed = true;
    // The assignment stands left of `||` so that it runs even when `changed` is already true;
    // swapped, short-circuiting would skip it. An empty map means a profile is selected but its
    // plans are pending, an absent one that nothing is selected.
    changed = assign(plans_, profileSelected ? std::optional<Plans>(Plans{}) : std::nullopt) || changed;
    changed = assign(fingerprint_, std::optional<std::string>()) || changed;
    if (changed) {
        emit this->changed();
    }
    return generation_;
}

bool SpeakerReviewModel::apply(const Uuid& token, ReviewSpeakers result) {
    if (!isCurrent(token)) {
        return false;
    }
    assign(profiles_, std::move(result.profiles));
    documents_ = std::move(result.documents);
    assign(plans_, std::move(result.plans));
    assign(fingerprint_, std::move(result.fingerprint));
    // The loading flag stays true here, because the appearances are still to come.
    emit changed();
    return true;
}

void SpeakerReviewModel::fail(const Uuid& token, const std::string& description) {
    if (isCurrent(token)) {
        finish(description, false);
    }
}

void SpeakerReviewModel::applyAppearances(const Uuid& token, Appearances appearances) {
    if (isCurrent(token)) {
        // The argument is evaluated before the call, so the appearances are in place when `finish`
        // notifies. Passing no problem clears the one from an earlier load.
        finish(std::nullopt, assign(appearances_, std::move(appearances)));
    }
}

void SpeakerReviewModel::appearancesFailed(const Uuid& token, const std::string& description) {
    if (isCurrent(token)) {
        // Appearances read earlier are dropped, so names fall back to the transcript's.
        finish(preferencesProblemPrefix + description, assign(appearances_, Appearances{}));
    }
}

void SpeakerReviewModel::finish(std::optional<std::string> problem, bool changed) {
    changed = assign(problem_, std::move(problem)) || changed;
    changed = assign(isLoading_, false) || changed;
    if (changed) {
        // The parameter hides the signal of the same name, hence `this->`.
        emit this->changed();
    }
}

void SpeakerReviewModel::setAppearance(const std::string& profileID, SpeakerProfileAppearance appearance) {
    appearances_.insert_or_assign(profileID, std::move(appearance));
    emit changed();
}

} // namespace mirvak
