#pragma once

#include "MirvakCore/llm/LiveInsightsDocument.h"
#include "MirvakCore/platform/Date.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// What the live insights panel shows, as plain values: read from the
// session and the recorder on the GUI thread and handed to the view.
struct LiveInsightsPanelState {
    std::optional<LiveInsightsDocument> document = std::nullopt;
    bool isRefreshing = false;
    std::optional<std::string> engineProblem = std::nullopt;
    std::optional<std::string> refreshProblem = std::nullopt;
    std::optional<std::string> storageProblem = std::nullopt;
    bool isRecording = false;
    bool hasTranscript = false;

    bool operator==(const LiveInsightsPanelState&) const = default;
};

// The decisions of the live insights panel and its rows, kept apart from
// the widgets so that they can be checked without a display. Pure
// functions; GUI thread or not.
struct LiveInsightsPresentation {
    LiveInsightsPresentation() = delete;

    struct StateLine {
        bool showsProgress = false;
        std::string text;
        bool operator==(const StateLine&) const = default;
    };

    struct Section {
        LiveInsightKind kind = LiveInsightKind::question;
        std::string title;
        std::string iconName;     // freedesktop icon name
        std::vector<LiveInsight> items;
        std::string emptyText;    // shown when `items` is empty
        bool titleIsOrange = false;
        bool showsCopyAll = false;
        bool operator==(const Section&) const = default;
    };

    // First rule that holds: refreshing ("Updating…" with the progress
    // indicator); refreshed ("Updated " and the relative date); recording
    // with transcript rows; recording without; not recording.
    static StateLine stateLine(const LiveInsightsPanelState& state, Date now);
    // "2 minutes ago", "now", "in 5 seconds": the long, named relative form
    // of `date` seen from `now`, in the user's language.
    static std::string relativeDate(Date date, Date now);
    // The storage problem wins over the refresh problem; nothing without
    // either.
    static std::optional<std::string> problemLine(const LiveInsightsPanelState& state);
    // The three sections in display order.
    static std::vector<Section> sections(const LiveInsightsPanelState& state);
    // Refresh works with a document and live transcript rows while no
    // refresh runs, even when nothing changed since the last one.
    static bool refreshEnabled(const LiveInsightsPanelState& state);
    // The owner, then the timestamps joined with ", ", the two parts joined
    // with " · "; nothing when the insight has neither.
    static std::optional<std::string> caption(const LiveInsight& insight);
    // The visible follow-ups in board order as a Markdown checklist:
    // "- [x] " for done ones, "- [ ] " otherwise, the text and " (owner)".
    // Empty without a document or follow-ups.
    static std::string followUpsMarkdown(const std::optional<LiveInsightsDocument>& document);

    // The engine label shown after the state text, when the document has one.
    static std::optional<std::string> engineLabel(const LiveInsightsPanelState& state);
    // The checkbox's accessible name for a follow-up.
    static std::string checkboxLabel(const LiveInsight& insight);
};

} // namespace mirvak
