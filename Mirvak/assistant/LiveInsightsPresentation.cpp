/*
 * Turns a snapshot of the live insights panel's state into the strings, flags and item lists the
 * view shows. The functions keep no mutable state and leave their input unchanged, so they can be
 * called in any order. A missing document is read as an empty board, which lets the sections and
 * their placeholder texts come out without special cases. Wording follows from which fields are
 * set: a running refresh, a stored refresh date or a reported problem each select a text. Only the
 * relative date depends on something outside the arguments, the default ICU locale.
 */
#include "Mirvak/assistant/LiveInsightsPresentation.h"

#include "MirvakCore/llm/LiveAssistantTranscriptWindow.h"

#include <cmath>
#include <memory>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

namespace mirvak {

namespace {

// The static board makes the returned reference valid without a document. With one, the reference
// points into `state` and must not outlive it.
const LiveInsightsBoard& boardOf(const LiveInsightsPanelState& state) {
    static const LiveInsightsBoard empty;
    return state.document ? state.document->board : empty;
}

// The largest unit that is at least one whole step, as a relative
// formatter with named forms words it: "now", "2 minutes ago", "yesterday".
std::pair<double, URelativeDateTimeUnit> relativeAmount(double seconds) {
    const double magnitude = std::fabs(seconds);
    // Negative amounts lie in the past. A date 150 seconds before now gives magnitude 150, matches
    // the 60-second step, floors 2.5 to 2 and returns {-2, minute}.
    const double sign = seconds < 0 ? -1 : 1;
    struct Step {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    // Sorted from largest to smallest because the first match wins; in another order a day would
    // come out as 24 hours. Months count 30 days and years 365, so 360 days is 12 months, not a
    // year.
    static const Step steps[] = {
        {365.0 * 86400, UDAT_REL_UNIT_YEAR}, {30.0 * 86400, UDAT_REL_UNIT_MONTH}, {7.0 * 86400, UDAT_REL_UNIT_WEEK},
        {86400, UDAT_REL_UNIT_DAY},          {3600, UDAT_REL_UNIT_HOUR},          {60, UDAT_REL_UNIT_MINUTE},
    };
    for (const Step& step : steps) {
        if (magnitude >= step.seconds) {
            return {sign * std::floor(magnitude / step.seconds), step.unit};
        }
    }
    // Below one minute whole seconds remain. Anything under one second floors to zero, which the
    // formatter words as "now".
    return {sign * std::floor(magnitude), UDAT_REL_UNIT_SECOND};
}

} // namespace

std::string LiveInsightsPresentation::relativeDate(Date date, Date now) {
    const auto [amount, unit] = relativeAmount(date.secondsSince1970 - now.secondsSince1970);
    UErrorCode status = U_ZERO_ERROR;
    // A null number format lets ICU use the locale's own. ICU reports failure through `status`
    // instead of throwing, so it is tested before and after formatting; on failure the result is
    // an empty string.
    icu::RelativeDateTimeFormatter formatter(icu::Locale::getDefault(), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString text;
    if (U_SUCCESS(status)) {
        // `format` picks named forms such as "yesterday" for -1 day, where `formatNumeric` would
        // write "1 day ago".
        formatter.format(amount, unit, text, status);
    }
    if (U_FAILURE(status)) {
        return {};
    }
    std::string result;
    text.toUTF8String(result);
    return result;
}

LiveInsightsPresentation::StateLine LiveInsightsPresentation::stateLine(const LiveInsightsPanelState& state, Date now) {
    if (state.isRefreshing) {
        return {true, "Updating\u2026"};
    }
    // Tested before the recording flags, so a meeting whose recording has ended still shows when
    // its insights were last refreshed. A document without a refresh date falls through to the
    // hints below.
    if (state.document && state.document->refreshedAt) {
        return {false, "Updated " + relativeDate(*state.document->refreshedAt, now)};
    }
    if (state.isRecording && state.hasTranscript) {
        return {false, "The first insights appear after a few sentences."};
    }
    if (state.isRecording) {
        return {false, "Waiting for live transcript words\u2026"};
    }
    return {false, "Live insights appear while recording with the live transcript on."};
}

std::optional<std::string> LiveInsightsPresentation::problemLine(const LiveInsightsPanelState& state) {
    // Both problems can be set at once. The hidden refresh problem shows up again once a save
    // succeeds and clears the storage problem, unless a refresh has cleared it by then.
    if (state.storageProblem) {
        return state.storageProblem;
    }
    return state.refreshProblem;
}

std::optional<std::string> LiveInsightsPresentation::engineLabel(const LiveInsightsPanelState& state) {
    if (!state.document) {
        return std::nullopt;
    }
    return state.document->engine;
}

std::vector<LiveInsightsPresentation::Section>
LiveInsightsPresentation::sections(const LiveInsightsPanelState& state) {
    const LiveInsightsBoard& board = boardOf(state);
    Section questions;
    questions.kind = LiveInsightKind::question;
    questions.title = "Suggested questions";
    questions.iconName = "dialog-question";
    questions.items = board.visible(LiveInsightKind::question);
    // The engine's own message takes the place of the hint here, while the inconsistencies section
    // below uses a fixed short text, so the message isn't shown twice.
    questions.emptyText =
        state.engineProblem.value_or("Questions you could ask appear as the conversation develops.");

    Section inconsistencies;
    inconsistencies.kind = LiveInsightKind::inconsistency;
    inconsistencies.title = "Inconsistencies";
    inconsistencies.iconName = "dialog-warning";
    inconsistencies.items = board.visible(LiveInsightKind::inconsistency);
    inconsistencies.emptyText =
        state.engineProblem ? "Needs an on-device language model." : "No contradictions noticed so far.";
    inconsistencies.titleIsOrange = !inconsistencies.items.empty();

    Section followUps;
    followUps.kind = LiveInsightKind::followUp;
    followUps.title = "Follow-ups";
    followUps.iconName = "view-list-details";
    followUps.items = board.visible(LiveInsightKind::followUp);
    // Independent of `engineProblem`, since the session drafts follow-ups from cue rules when no
    // model is available.
    followUps.emptyText = "Tasks and commitments mentioned in the call appear here.";
    followUps.showsCopyAll = !followUps.items.empty();

    return {std::move(questions), std::move(inconsistencies), std::move(followUps)};
}

bool LiveInsightsPresentation::refreshEnabled(const LiveInsightsPanelState& state) {
    // Matches what the session's `refresh()` needs: it returns early without a document or while a
    // refresh runs, and a manual request counts as a change only when there are rows.
    return !state.isRefreshing && state.document && state.hasTranscript;
}

std::optional<std::string> LiveInsightsPresentation::caption(const LiveInsight& insight) {
    std::vector<std::string> parts;
    if (insight.owner) {
        parts.push_back(*insight.owner);
    }
    if (!insight.timestamps.empty()) {
        std::string times;
        for (std::size_t index = 0; index < insight.timestamps.size(); ++index) {
            if (index > 0) {
                times += ", ";
            }
            times += LiveAssistantTranscriptWindow::timestamp(insight.timestamps[index]);
        }
        parts.push_back(std::move(times));
    }
    if (parts.empty()) {
        return std::nullopt;
    }
    // At most two parts are ever pushed, the owner and the joined times, so indexing the first two
    // covers every case.
    return parts.size() == 1 ? parts[0] : parts[0] + " \u00B7 " + parts[1];
}

std::string LiveInsightsPresentation::followUpsMarkdown(const std::optional<LiveInsightsDocument>& document) {
    if (!document) {
        return {};
    }
    std::string markdown;
    for (const LiveInsight& insight : document->board.visible(LiveInsightKind::followUp)) {
        // The separator goes before each entry but the first, so the checklist has no trailing
        // newline. Testing the string works because every entry starts with a checkbox marker and
        // is never empty.
        if (!markdown.empty()) {
            markdown += '\n';
        }
        markdown += insight.status == LiveInsight::Status::done ? "- [x] " : "- [ ] ";
        markdown += insight.text;
        if (insight.owner) {
            markdown += " (" + *insight.owner + ")";
        }
    }
    return markdown;
}

std::string LiveInsightsPresentation::checkboxLabel(const LiveInsight& insight) {
    // Names the action a click performs, not the current state: a done follow-up reads "Mark as
    // not done".
    return insight.status == LiveInsight::Status::done ? "Mark as not done" : "Mark as done";
}

} // namespace mirvak
