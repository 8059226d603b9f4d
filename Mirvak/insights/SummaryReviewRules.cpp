/*
 * Turns a summary document into the strings and choices of a review screen, keeping no state
 * between calls. The results depend on the arguments alone, except that revisionRow falls back on
 * the user's locale and time zone. shown and newestID treat the last element as the newest, so the
 * caller's order matters. shown and sections hand out pointers into the caller's data, which must
 * outlive them.
 */
#include "Mirvak/insights/SummaryReviewRules.h"

#include "Mirvak/catalog/PlaybackTimestamp.h"

#include <unicode/datefmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace mirvak {

const SummaryDocument* SummaryReviewRules::shown(const std::vector<SummaryDocument>& summaries,
                                                 const std::string& selectedID) {
    for (const SummaryDocument& summary : summaries) {
        if (summary.id == selectedID) {
            return &summary;
        }
    }
    // An id that matches nothing, such as that of a removed summary, falls back to the last one,
    // so null means that the list is empty.
    return summaries.empty() ? nullptr : &summaries.back();
}

std::string SummaryReviewRules::newestID(const std::vector<SummaryDocument>& summaries) {
    return summaries.empty() ? std::string() : summaries.back().id;
}

std::string SummaryReviewRules::revisionRow(const SummaryDocument& summary, const std::string& locale,
                                            const std::string& timeZone) {
    const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kShort, icu::DateFormat::kShort, chosen));
    std::string date;
    if (format) {
        if (!timeZone.empty()) {
            // The format takes ownership of the zone. For an unknown name ICU returns a zone that
            // behaves as GMT, not null.
            format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
        }
        icu::UnicodeString text;
        // ICU counts time in milliseconds: 1.5 seconds become 1500.
        format->format(summary.createdAt.secondsSince1970 * 1000.0, text);
        text.toUTF8String(date);
    } else {
        // Without a format from ICU the row still carries a date.
        date = summary.createdAt.iso8601();
    }
    return date + " \u00B7 " + summary.model;
}

bool SummaryReviewRules::showsOutdatedNotice(bool speakerScoped,
                                             const std::optional<std::string>& currentInputFingerprint,
                                             const SummaryDocument& summary) {
    return speakerScoped && (!currentInputFingerprint || *currentInputFingerprint != summary.inputFingerprint);
}

std::vector<SummaryReviewRules::Section> SummaryReviewRules::sections(const SummaryDocument& summary) {
    return {{"Topics", &summary.topics},
            {"Decisions", &summary.decisions},
            {"Action items", &summary.actions},
            {"Open questions", &summary.questions}};
}

std::optional<std::string> SummaryReviewRules::ownerDueLine(const SummaryClaim& claim) {
    std::string line;
    if (claim.owner) {
        line = "Owner: " + *claim.owner;
    }
    if (claim.deadline) {
        // The separator depends on what the line already holds, so a deadline alone starts with
        // "Due: ". The std::string is needed because two character pointers cannot be added.
        line += (line.empty() ? "" : " \u00B7 ") + std::string("Due: ") + *claim.deadline;
    }
    if (!claim.owner && !claim.deadline) {
        return std::nullopt;
    }
    return line;
}

std::string SummaryReviewRules::citationLabel(const SummaryCitation& citation) {
    return playbackTimestamp(citation.start, false) + " \u00B7 " + citation.quote;
}

std::string SummaryReviewRules::citationHelp(const SummaryCitation& citation, bool speakerScoped) {
    return "Seek to " + citation.sourceID +
           (speakerScoped ? " at the attributed passage" : " with three seconds of context");
}

std::vector<std::string> SummaryReviewRules::provenance(const SummaryDocument& summary) {
    std::string transcripts;
    for (std::size_t index = 0; index < summary.transcriptIDs.size(); ++index) {
        // The ids "a" and "b" give "a, b"; without ids the line is its label alone.
        transcripts += (index == 0 ? "" : ", ") + summary.transcriptIDs[index];
    }
    return {"Model: " + summary.model, "Prompt: " + summary.promptVersion, "Transcripts: " + transcripts,
            "Model SHA-256: " + summary.modelFingerprint};
}

} // namespace mirvak
