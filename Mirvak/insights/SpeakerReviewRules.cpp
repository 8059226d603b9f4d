/*
 * Answers the questions the speakers section asks when it draws: which profile is selected, what
 * it is called, which texts and controls appear. The functions keep no state and work only on what
 * they are passed. Lookups scan in order and take the first match, and an appearance's empty name
 * or symbol counts as not set, so the transcript's name or the initials take over.
 */
#include "Mirvak/insights/SpeakerReviewRules.h"

#include "MirvakCore/platform/Text.h"

#include <unicode/unistr.h>

#include <fmt/format.h>

namespace mirvak {

namespace {

// The first character of a piece: one code point, upper-cased as ICU does
// it (which may give more than one, as "ß" gives "SS").
std::string upperFirst(const std::string& piece) {
    // Converted to UTF-16 so that `char32At` can read a whole code point, even one stored as a
    // surrogate pair. Combining marks after it are dropped. The caller passes no empty piece.
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(piece);
    icu::UnicodeString first(text.char32At(0));
    first.toUpper();
    std::string result;
    first.toUTF8String(result);
    return result;
}

} // namespace

// The result points into `profiles`, so it is valid only while that vector lives and is not
// changed.
const MeetingSpeakerProfile* SpeakerReviewRules::selectedProfile(const std::vector<MeetingSpeakerProfile>& profiles,
                                                                 const std::optional<std::string>& selection) {
    if (!selection) {
        return nullptr;
    }
    for (const MeetingSpeakerProfile& profile : profiles) {
        if (profile.id == *selection) {
            return &profile;
        }
    }
    return nullptr;
}

std::string SpeakerReviewRules::displayName(const MeetingSpeakerProfile& profile, const Appearances& appearances) {
    const auto found = appearances.find(profile.id);
    if (found != appearances.end() && !found->second.name.empty()) {
        return found->second.name;
    }
    return profile.name;
}

std::string SpeakerReviewRules::sourceName(const Meeting& meeting, const std::string& sourceID) {
    for (const Source& source : meeting.sources) {
        if (source.id == sourceID) {
            return source.name;
        }
    }
    // A source absent from the manifest still gets a readable label this way.
    return sourceID;
}

std::string SpeakerReviewRules::initials(const std::string& displayName) {
    std::string result;
    int pieces = 0;
    std::size_t at = 0;
    // For "  ana maria lopez" the first pass skips to index 2, takes "ana" and continues at 5; the
    // second takes "maria", giving "AM", and the third word is not read. Only spaces separate
    // pieces; a tab stays inside one.
    while (pieces < 2 && at < displayName.size()) {
        const std::size_t start = displayName.find_first_not_of(' ', at);
        // Trailing or repeated spaces are skipped here, so no empty piece is counted; a name of
        // spaces alone gives no initials.
        if (start == std::string::npos) {
            break;
        }
        const std::size_t end = displayName.find(' ', start);
        const std::string piece = displayName.substr(start, end == std::string::npos ? std::string::npos : end - start);
        result += upperFirst(piece);
        // Pieces are counted, not letters, so the result can exceed two characters when
        // upper-casing expands one.
        ++pieces;
        at = end == std::string::npos ? displayName.size() : end;
    }
    return result;
}

std::optional<std::string> SpeakerReviewRules::avatarSymbol(const MeetingSpeakerProfile& profile,
                                                            const Appearances& appearances) {
    const auto found = appearances.find(profile.id);
    if (found != appearances.end() && !found->second.symbol.empty()) {
        return found->second.symbol;
    }
    return std::nullopt;
}

std::vector<SummaryDocument> SpeakerReviewRules::selectedSummaries(const std::vector<SummaryDocument>& summaries,
                                                                   const std::optional<std::string>& selection) {
    std::vector<SummaryDocument> selected;
    if (!selection) {
        return selected;
    }
    for (const SummaryDocument& summary : summaries) {
        // A summary that names no profile is left out, as it matches no selection.
        if (summary.speakerProfileID && *summary.speakerProfileID == *selection) {
            selected.push_back(summary);
        }
    }
    return selected;
}

std::string SpeakerReviewRules::passagesText(std::int64_t passageCount) {
    return fmt::format("{} attributed passages \u00B7 Meeting-local labels may be incorrect. Mixed audio can include "
                       "other voices.",
                       passageCount);
}

std::string SpeakerReviewRules::chipSourceLine(const MeetingSpeakerProfile& profile, const std::string& sourceName) {
    return profile.isHistorical ? "Earlier \u00B7 " + sourceName : sourceName;
}

std::string SpeakerReviewRules::chipAccessibleName(const std::string& displayName, const std::string& sourceName,
                                                   std::int64_t passageCount) {
    return fmt::format("{}, {}, {} passages", displayName, sourceName, passageCount);
}

bool SpeakerReviewRules::showsEmptyText(bool hasProfiles, bool isLoading) { return !hasProfiles && !isLoading; }

// An absent plan is different from an empty one: without a plan there is nothing to report, so the
// text stays hidden.
bool SpeakerReviewRules::showsNoPlayable(const std::optional<SpeakerPlaybackPlan>& plan, bool isLoading) {
    return plan && plan->intervals().empty() && !isLoading;
}

SpeakerReviewRules::Offer SpeakerReviewRules::offer(const MeetingSpeakerProfile& profile) {
    // Checked before the historical flag, so a group from an earlier summary still gets the group
    // note rather than nothing.
    if (!profile.isIndividual) {
        return Offer::groupNote;
    }
    return profile.isHistorical ? Offer::nothing : Offer::editAndSummaries;
}

std::optional<std::string> SpeakerReviewRules::shownProblem(const std::optional<std::string>& section,
                                                            const std::optional<std::string>& model) {
    return section ? section : model;
}

// A name of white space alone becomes empty, which `displayName` treats as no name, so saving it
// brings back the transcript's name.
std::string SpeakerReviewRules::savedName(const std::string& entered) { return text::trimmed(entered); }

} // namespace mirvak
