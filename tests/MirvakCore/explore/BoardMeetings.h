#pragma once

// Small meetings for the tests of the Explore boards: utterances, attendees,
// action items and summaries put together in a line each.

#include "MirvakCore/explore/ExploreMeeting.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirvak::boards {

inline constexpr double day = 86'400;

// An utterance of `speaker` (the user's own when the speaker is "You").
inline ExploreUtterance said(std::string speaker, double start, double end, std::string text) {
    const bool mine = speaker == "You";
    static int next = 0;
    return ExploreUtterance{"u" + std::to_string(next++), mine ? "microphone" : "app", start, end, std::move(text),
                            std::move(speaker), mine};
}

inline CalendarAttendee invited(std::optional<std::string> name, std::optional<std::string> email = std::nullopt) {
    return CalendarAttendee{std::move(name), std::move(email), false};
}

inline ActionItem item(std::string text, std::string owner, bool done = false,
                       std::optional<std::string> assigned = std::nullopt) {
    ActionItem result;
    result.id = "item-" + text;
    result.text = std::move(text);
    result.owner = std::move(owner);
    result.assignedOwner = std::move(assigned);
    result.isDone = done;
    result.sourceID = "app";
    result.offset = 12;
    return result;
}

inline SummaryClaim claim(std::string text, std::optional<std::string> owner = std::nullopt,
                          std::vector<SummaryCitation> evidence = {}) {
    return SummaryClaim{std::move(text), std::move(evidence), std::move(owner), std::nullopt};
}

inline SummaryCitation cited(double start, double end) {
    return SummaryCitation{"rev", "app", "u", start, end, "quote"};
}

// The fields of a meeting; `made` gives it its prepared parts.
struct Fields {
    ExploreMeeting meeting;

    Fields(std::string id, double startedAt, std::vector<ExploreUtterance> utterances = {}) {
        meeting.id = std::move(id);
        meeting.title = "Planning";
        meeting.startedAt = Date{startedAt};
        meeting.duration = 1800;
        meeting.utterances = std::move(utterances);
    }
    Fields& titled(std::string title) {
        meeting.title = std::move(title);
        return *this;
    }
    Fields& event(std::string title) {
        meeting.calendarTitle = std::move(title);
        return *this;
    }
    Fields& lasting(double seconds) {
        meeting.duration = seconds;
        return *this;
    }
    Fields& attendees(std::vector<CalendarAttendee> attendees) {
        meeting.attendees = std::move(attendees);
        return *this;
    }
    Fields& items(std::vector<ActionItem> items) {
        meeting.actionItems = std::move(items);
        return *this;
    }
    Fields& questions(std::vector<SummaryClaim> questions) {
        summary().questions = std::move(questions);
        return *this;
    }
    Fields& decisions(std::vector<SummaryClaim> decisions) {
        summary().decisions = std::move(decisions);
        return *this;
    }
    Fields& overview(std::string text) {
        summary().overview.text = std::move(text);
        return *this;
    }
    Fields& features(ExploreFeatures features) {
        features_ = std::move(features);
        return *this;
    }
    ExploreMeeting made() const { return ExploreMeeting::make(meeting, features_.value_or(ExploreFeatures{})); }
    // The same fields without prepared parts, the features as given.
    ExploreMeeting bare() const {
        ExploreMeeting result = meeting;
        ExploreMeeting::sortUtterances(result.utterances);
        result.features = features_.value_or(ExploreFeatures{});
        return result;
    }

private:
    SummaryDocument& summary() {
        if (!meeting.summary) {
            meeting.summary = SummaryDocument{};
            meeting.summary->id = "summary";
            meeting.summary->title = "Notes";
        }
        return *meeting.summary;
    }
    std::optional<ExploreFeatures> features_;
};

inline ExploreFeatures::Entity person(std::string text, std::int64_t utterance) {
    return ExploreFeatures::Entity{std::move(text), ExploreEntityKind::person, static_cast<std::int32_t>(utterance)};
}

inline ExploreFeatures::Term term(std::string surface, std::vector<std::int64_t> utterances) {
    return ExploreFeatures::Term{std::move(surface), static_cast<std::int64_t>(utterances.size()), std::move(utterances)};
}

} // namespace mirvak::boards
