#pragma once

#include <QObject>

#include "Mirvak/insights/ReviewSpeakers.h"
#include "MirvakCore/llm/SummaryDocument.h"
#include "MirvakCore/platform/Shared.h"
#include "MirvakCore/platform/Uuid.h"
#include "MirvakCore/processing/SpeakerProfileAppearance.h"

#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

class Meeting;

// The speaker review of the meeting on the review screen: the speaker
// profiles its revisions and speaker summaries name, the revisions cut down
// to the selected profile, that profile's playback plan per microphone
// choice, the input fingerprint a summary of it would carry, and the
// meeting-local names and avatars of the profiles.
//
// A load runs in four steps, driven by its owner (the review screen, which
// keys and cancels the load; a cancelled load simply never reaches the
// later steps, which leaves `isLoading` true until a later load ends):
//   1. `begin` takes a new `generation` and resets what depends on the
//      selection: loading, no documents, plans absent without a selection
//      and empty with one, no fingerprint; profiles, appearances and the
//      problem stay until results arrive.
//   2. `compute` runs off the GUI thread over copies of the inputs.
//   3. `apply` assigns its result, or `fail` reports its error (profiles
//      and appearances then stay as they were).
//   4. After `apply`, the owner reads the display preferences and hands them
//      to `applyAppearances`, or its error to `appearancesFailed`.
// Steps 3 and 4 change nothing unless their token is still `generation`
// (a newer load began meanwhile).
//
// Threading: GUI thread only, except the static `compute`. `changed` is
// emitted at most once per step, and only when a value changed; assigning
// the documents counts as a change, assigning equal profiles, plans,
// fingerprint, appearances, loading flag or problem does not.
class SpeakerReviewModel : public QObject {
    Q_OBJECT

public:
    using Plans = std::map<std::string, SpeakerPlaybackPlan>;
    using Appearances = std::map<std::string, SpeakerProfileAppearance>;

    static constexpr const char* preferencesProblemPrefix = "Speaker display preferences could not be read: ";

    explicit SpeakerReviewModel(QObject* parent = nullptr);

    const std::vector<MeetingSpeakerProfile>& profiles() const { return profiles_; }
    const std::vector<TranscriptDocument>& documents() const { return documents_.value(); }
    // The same documents, to share rather than copy.
    const SharedList<TranscriptDocument>& sharedDocuments() const { return documents_; }
    const std::optional<Plans>& plans() const { return plans_; }
    const std::optional<std::string>& fingerprint() const { return fingerprint_; }
    const Appearances& appearances() const { return appearances_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<std::string>& problem() const { return problem_; }
    const Uuid& generation() const { return generation_; }

    // The work of a load, a pure function callable from any thread:
    //   - the profiles of all `documents` and the speaker `summaries`,
    //     computed also without a selection;
    //   - with `profileID`: the revisions scoped to it, then one plan per
    //     microphone key (the empty key, then every source of kind
    //     "microphone" in manifest order), each over all `documents`,
    //     checking `stop` before each one (CancellationError); then the
    //     summary input fingerprint of the scoped revisions with the
    //     current prompt version, none when no revision is scoped.
    // Throws what fingerprinting throws.
    static ReviewSpeakers compute(const Meeting& meeting, const std::vector<TranscriptDocument>& documents,
                                  const std::vector<SummaryDocument>& summaries,
                                  const std::optional<std::string>& profileID, std::stop_token stop = {});

    // Step 1: the token of the new load.
    Uuid begin(bool profileSelected);
    // Step 3, success: assigns profiles, documents, plans and fingerprint,
    // in this order. Answers whether the token was current (only then does
    // the owner go on to read the display preferences).
    bool apply(const Uuid& token, ReviewSpeakers result);
    // Step 3, failure: the error's description becomes the problem and the
    // load ends; the earlier profiles and appearances stay.
    void fail(const Uuid& token, const std::string& description);
    // Step 4: the preferences read, and the load ends.
    void applyAppearances(const Uuid& token, Appearances appearances);
    // Step 4, failure: no appearances, and the problem is the prefix
    // followed by the error's description.
    void appearancesFailed(const Uuid& token, const std::string& description);

    // A name and avatar the section saved for one profile; always
    // notifies.
    void setAppearance(const std::string& profileID, SpeakerProfileAppearance appearance);

signals:
    void changed();

private:
    bool isCurrent(const Uuid& token) const { return token == generation_; }
    void finish(std::optional<std::string> problem, bool changed);

    std::vector<MeetingSpeakerProfile> profiles_;
    SharedList<TranscriptDocument> documents_;
    std::optional<Plans> plans_;
    std::optional<std::string> fingerprint_;
    Appearances appearances_;
    bool isLoading_ = false;
    std::optional<std::string> problem_;
    Uuid generation_;
};

} // namespace mirvak
