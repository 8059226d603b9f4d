#pragma once

#include "MirvakCore/llm/SummaryDocument.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The texts and choices of the summary review (the review's "Meeting
// notes", a speaker's "Speaker notes"), as plain functions so that they are
// tested without a display. `locale` names an ICU locale and `timeZone` an
// ICU zone; empty is the user's.
struct SummaryReviewRules {
    SummaryReviewRules() = delete;

    static constexpr const char* pickerLabel = "Summary revision";
    static constexpr const char* outdatedNotice = "These notes use an earlier attribution or transcript revision.";
    static constexpr const char* outdatedSymbol = "clock.arrow.circlepath";
    static constexpr const char* caution =
        "Generated from transcripts and may contain errors. Play the cited recording to verify.";
    static constexpr const char* noneIdentified = "None identified in the transcript.";
    static constexpr const char* provenanceTitle = "Versions and provenance";
    static constexpr const char* citationSymbol = "play.circle";

    // The revision shown: the first whose id is `selectedID`, else the
    // last; none without summaries.
    static const SummaryDocument* shown(const std::vector<SummaryDocument>& summaries, const std::string& selectedID);
    // The id chosen when the view comes on screen, and when the last id
    // changes while shown: the last summary's, or empty.
    static std::string newestID(const std::vector<SummaryDocument>& summaries);

    // A picker row: the creation time in the locale's short date and short
    // time, " · ", the model.
    static std::string revisionRow(const SummaryDocument& summary, const std::string& locale = {},
                                   const std::string& timeZone = {});
    // Only in speaker-scoped mode, when the current input fingerprint is
    // absent or differs from the summary's.
    static bool showsOutdatedNotice(bool speakerScoped, const std::optional<std::string>& currentInputFingerprint,
                                    const SummaryDocument& summary);

    // The four titled lists, in order.
    struct Section {
        std::string title;
        const std::vector<SummaryClaim>* claims = nullptr;
    };
    static std::vector<Section> sections(const SummaryDocument& summary);

    // "Owner: A · Due: Friday", either part alone, or none.
    static std::optional<std::string> ownerDueLine(const SummaryClaim& claim);
    // "1:05 · quote": the start as m:ss (h:mm:ss from an hour on).
    static std::string citationLabel(const SummaryCitation& citation);
    // "Seek to <source> at the attributed passage" (speaker-scoped) or
    // "… with three seconds of context".
    static std::string citationHelp(const SummaryCitation& citation, bool speakerScoped);
    // Model, prompt, transcripts and the model's SHA-256, one line each.
    static std::vector<std::string> provenance(const SummaryDocument& summary);
};

} // namespace mirvak
