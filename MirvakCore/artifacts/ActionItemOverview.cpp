#include "MirvakCore/artifacts/ActionItemOverview.h"

#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <limits>

namespace mirvak {

namespace {

std::string descriptionOf(const std::exception& error) {
    if (const auto* ours = dynamic_cast<const Error*>(&error)) {
        return ours->description();
    }
    return error.what();
}

std::vector<std::string> searchTokens(std::string_view search) {
    std::vector<std::string> tokens;
    std::u32string token;
    for (const char32_t c : text::codePoints(search)) {
        if (text::isWhitespace(c)) {
            if (!token.empty()) {
                tokens.push_back(text::utf8(token));
                token.clear();
            }
        } else {
            token.push_back(c);
        }
    }
    if (!token.empty()) {
        tokens.push_back(text::utf8(token));
    }
    return tokens;
}

bool matchesTokens(const ActionItemMeetingGroup& group, const ActionItem& item, const std::vector<std::string>& tokens,
                   const std::string& locale) {
    if (tokens.empty()) {
        return true;
    }
    const std::string haystack = group.title + " " + item.text + " " + item.effectiveOwner() + " " +
                                 item.notes.value_or("");
    return std::all_of(tokens.begin(), tokens.end(), [&](const std::string& token) {
        return text::containsInsensitive(haystack, token, locale);
    });
}

} // namespace

ActionItemOverview ActionItemOverview::load(const std::vector<Input>& meetings, std::stop_token stop) {
    ActionItemOverview overview;
    for (const Input& input : meetings) {
        if (!isStopped(input.meeting.state)) {
            continue;
        }
        if (stop.stop_requested()) {
            break;
        }
        std::optional<ActionItemsDocument> document;
        try {
            document = ActionItemArtifacts::load(input.directory, input.meeting.id());
        } catch (const std::exception& error) {
            overview.unreadableMeetingIDs.push_back(input.meeting.id());
            overview.problems.push_back(input.meeting.title() + ": " + descriptionOf(error));
            continue;
        }
        if (!document) {
            if (ActionItemArtifacts::hasTranscripts(input.directory)) {
                overview.unscannedMeetingIDs.push_back(input.meeting.id());
            }
            continue;
        }
        std::vector<ActionItem> visible = document->visibleItems();
        if (visible.empty()) {
            continue;
        }
        overview.groups.push_back(
            {input.meeting.id(), input.meeting.title(), input.meeting.startedAt, input.directory, std::move(visible)});
    }
    std::stable_sort(overview.groups.begin(), overview.groups.end(),
                     [](const ActionItemMeetingGroup& a, const ActionItemMeetingGroup& b) {
                         if (a.startedAt != b.startedAt) {
                             return a.startedAt > b.startedAt;
                         }
                         return a.meetingID < b.meetingID;
                     });
    return overview;
}

std::vector<ActionItemMeetingGroup> ActionItemOverview::groupsMatching(ActionItemFilter filter) const {
    std::vector<ActionItemMeetingGroup> result;
    for (const ActionItemMeetingGroup& group : groups) {
        ActionItemMeetingGroup kept = group;
        kept.items.clear();
        for (const ActionItem& item : group.items) {
            if (includes(filter, item)) {
                kept.items.push_back(item);
            }
        }
        if (!kept.items.empty()) {
            result.push_back(std::move(kept));
        }
    }
    return result;
}

bool ActionItemOverview::comesBefore(const ActionItem& a, const ActionItem& b, ActionItemSort sort) {
    if (sort == ActionItemSort::priority) {
        const int first = precedence(a.effectivePriority());
        const int second = precedence(b.effectivePriority());
        if (first != second) {
            return first < second;
        }
    }
    if (a.dueDate == b.dueDate) {
        if (a.createdAt != b.createdAt) {
            return a.createdAt < b.createdAt;
        }
        return a.id < b.id;
    }
    constexpr double distantFuture = std::numeric_limits<double>::max();
    const double first = a.dueDate ? a.dueDate->secondsSince1970 : distantFuture;
    const double second = b.dueDate ? b.dueDate->secondsSince1970 : distantFuture;
    return first < second;
}

std::vector<ActionItemMeetingGroup> ActionItemOverview::groupsMatching(ActionItemFilter filter, ActionItemFocus focus,
                                                               std::string_view search, ActionItemSort sort, Date now,
                                                               const ZonedCalendar& calendar) const {
    const std::vector<std::string> tokens = searchTokens(search);
    const std::string locale = text::searchLocale();
    std::vector<ActionItemMeetingGroup> result;
    for (const ActionItemMeetingGroup& group : groups) {
        ActionItemMeetingGroup kept = group;
        kept.items.clear();
        for (const ActionItem& item : group.items) {
            if (includes(filter, item) && includes(focus, item, now, calendar) &&
                matchesTokens(group, item, tokens, locale)) {
                kept.items.push_back(item);
            }
        }
        if (sort != ActionItemSort::timeline) {
            std::stable_sort(kept.items.begin(), kept.items.end(),
                             [sort](const ActionItem& a, const ActionItem& b) { return comesBefore(a, b, sort); });
        }
        if (!kept.items.empty()) {
            result.push_back(std::move(kept));
        }
    }
    return result;
}

} // namespace mirvak
