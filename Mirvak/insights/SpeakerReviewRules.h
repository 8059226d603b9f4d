#pragma once

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/llm/SummaryDocument.h"
#include "MirvakCore/processing/MeetingSpeakerProfile.h"
#include "MirvakCore/processing/SpeakerPlaybackPlan.h"
#include "MirvakCore/processing/SpeakerProfileAppearance.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The decisions and texts of the review's "Speakers" section, as plain
// functions over the speaker review model's values, so that they are
// tested without a display.
struct SpeakerReviewRules {
    using Appearances = std::map<std::string, SpeakerProfileAppearance>;

    static constexpr const char* title = "Speakers";
    static constexpr const char* systemImage = "person.2";
    static constexpr const char* allSpeakers = "All Speakers";
    static constexpr const char* allSpeakersSymbol = "person.3";
    static constexpr const char* emptyText =
        "Speaker profiles appear when a transcript is available. Unattributed passages remain under Unknown speaker.";
    static constexpr const char* loadingText = "Loading speakers\u2026";
    static constexpr const char* noPlayableText =
        "No playable media is available for these passages with the selected microphone.";
    static constexpr const char* groupNote =
        "This group is not an identified individual. Individual summaries require attributed speaker passages.";
    static constexpr const char* editTitle = "Edit Name and Avatar\u2026";
    static constexpr const char* problemSymbol = "exclamationmark.triangle.fill";

    // The editor's texts.
    static constexpr const char* editorHeading = "Name and avatar for this meeting";
    static constexpr const char* avatarLabel = "Avatar";
    static constexpr const char* initialsOption = "Initials";
    static constexpr const char* editorNote =
        "A display label does not verify identity or change transcript attribution.";
    static constexpr const char* cancelTitle = "Cancel";
    static constexpr const char* saveTitle = "Save";

    // The first profile with the selected id; none without a selection or
    // when no profile has it.
    static const MeetingSpeakerProfile* selectedProfile(const std::vector<MeetingSpeakerProfile>& profiles,
                                                        const std::optional<std::string>& selection);
    // The appearance's name when it has a non-empty one, else the
    // transcript's name.
    static std::string displayName(const MeetingSpeakerProfile& profile, const Appearances& appearances);
    // The name of the manifest source with that id, else the id itself.
    static std::string sourceName(const Meeting& meeting, const std::string& sourceID);
    // The first character of each of the first two space-separated pieces,
    // upper-cased: one letter for one word, none for an empty name.
    static std::string initials(const std::string& displayName);
    // The avatar symbol: the appearance's non-empty symbol, else none (the
    // initials show).
    static std::optional<std::string> avatarSymbol(const MeetingSpeakerProfile& profile,
                                                   const Appearances& appearances);
    // The speaker summaries of the selected profile, in their order.
    static std::vector<SummaryDocument> selectedSummaries(const std::vector<SummaryDocument>& summaries,
                                                          const std::optional<std::string>& selection);

    // "<n> attributed passages · Meeting-local labels may be incorrect. …"
    static std::string passagesText(std::int64_t passageCount);
    // The chip's line under the name: "Earlier · <source>" for a historical
    // profile, else the source name.
    static std::string chipSourceLine(const MeetingSpeakerProfile& profile, const std::string& sourceName);
    // "<display name>, <source name>, <n> passages".
    static std::string chipAccessibleName(const std::string& displayName, const std::string& sourceName,
                                          std::int64_t passageCount);

    // The empty-state text shows once loading has ended without profiles.
    static bool showsEmptyText(bool hasProfiles, bool isLoading);
    // A present plan without intervals, once loading has ended.
    static bool showsNoPlayable(const std::optional<SpeakerPlaybackPlan>& plan, bool isLoading);

    // What a selected profile offers below its passage line.
    enum class Offer {
        groupNote,        // not an individual: the group note only
        editAndSummaries, // a current individual: the editor's button, then the summary controls
        nothing,          // an individual known only from an earlier summary
    };
    static Offer offer(const MeetingSpeakerProfile& profile);

    // The section's own problem (a save or a summary request) before the
    // model's.
    static std::optional<std::string> shownProblem(const std::optional<std::string>& section,
                                                   const std::optional<std::string>& model);
    // The name as it is saved: without white space and line breaks at
    // either end.
    static std::string savedName(const std::string& entered);
};

} // namespace mirvak
