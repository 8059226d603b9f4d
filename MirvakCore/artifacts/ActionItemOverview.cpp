/*
 * Gathers the visible action items of many meetings into groups and answers filtered, searched and
 * sorted views of them. `load` reads the documents and sets meetings aside that cannot be read or
 * have not been scanned. The `groupsMatching` overloads leave the loaded groups unchanged and
 * return copies without empty groups. Search exists in two forms: one compares through the
 * locale-aware text search, the other looks for folded words in keys that `searchKeys` can prepare
 * once for many queries.
 */
#include "MirvakCore/artifacts/ActionItemOverview.h"

#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <limits>

namespace mirvak {

namespace {

// Splits at whitespace by code point, not byte, so multi-byte characters stay whole. Runs of
// whitespace give no empty tokens, and a blank search gives none at all.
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

// Both search forms use this text, so they cover the same fields. The spaces keep the end of one
// field from joining the start of the next into a false match.
std::string searchText(const ActionItemMeetingGroup& group, const ActionItem& item) {
    return group.title + " " + item.text + " " + item.effectiveOwner() + " " + item.notes.value_or("");
}

bool matchesTokens(const ActionItemMeetingGroup& group, const ActionItem& item, const std::vector<std::string>& tokens,
                   const std::string& locale) {
    if (tokens.empty()) {
        return true;
    }
    const std::string haystack = searchText(group, item);
    // Every token must occur, but each may come from a different field: one word from the meeting
    // title and another from the notes match together.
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
        // A stop request ends the reading early but is not an error: the groups gathered so far
        // are still sorted and returned.
        if (stop.stop_requested()) {
            break;
        }
        std::optional<ActionItemsDocument> document;
        try {
            document = ActionItemArtifacts::load(input.directory, input.meeting.id());
        } catch (const std::exception& error) {
            // A failure costs only its own meeting; the loop goes on. Both lists grow together
            // here, so their entries correspond by index.
            overview.unreadableMeetingIDs.push_back(input.meeting.id());
            overview.problems.push_back(input.meeting.title() + ": " + describe(error));
            continue;
        }
        if (!document) {
            // Having no document is normal. The meeting is listed as unscanned only when there are
            // transcripts to extract from.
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
                         // Newest meeting first; the id settles equal start times, so the order
                         // doesn't depend on the order of the input.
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
    // The lower `precedence` number comes first. Equal priorities fall through to the due date, so
    // that sort is by priority, then deadline.
    if (sort == ActionItemSort::priority) {
        const int first = precedence(a.effectivePriority());
        const int second = precedence(b.effectivePriority());
        if (first != second) {
            return first < second;
        }
    }
    // Two missing dates also compare equal, so undated items are ordered among themselves by
    // creation time and then id.
    if (a.dueDate == b.dueDate) {
        if (a.createdAt != b.createdAt) {
            return a.createdAt < b.createdAt;
        }
        return a.id < b.id;
    }
    // Stands in for a missing due date, which puts undated items after the dated ones.
    constexpr double distantFuture = std::numeric_limits<double>::max();
    const double first = a.dueDate ? a.dueDate->secondsSince1970 : distantFuture;
    const double second = b.dueDate ? b.dueDate->secondsSince1970 : distantFuture;
    return first < second;
}

// Compares text afresh for each item and token under the search locale. The overload with
// `SearchKeys` does that folding ahead of time.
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
        // `timeline` keeps the order the items have in their group; `comesBefore` has no case for
        // it and would sort by due date.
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

// Folds case, compatibility forms and accents, so plain substring search can ignore them. If ICU
// reports a failure, the text comes back unfolded.
std::string ActionItemOverview::searchKey(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* casefold = icu::Normalizer2::getNFKCCasefoldInstance(status);
    // ICU calls do nothing once `status` holds a failure, so one check after both lookups is
    // enough.
    const icu::Normalizer2* decompose = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // Case folding yields composed characters, so decomposition must follow it to split off the
    // accents. "É" becomes "é", then "e" plus a combining acute, and the loop below leaves "e".
    const icu::UnicodeString folded = decompose->normalize(casefold->normalize(source, status), status);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    icu::UnicodeString bare;
    for (int32_t index = 0; index < folded.length();) {
        const UChar32 c = folded.char32At(index);
        if (u_charType(c) != U_NON_SPACING_MARK) {
            bare.append(c);
        }
        // Steps by code point; adding 1 would land inside a surrogate pair.
        index = folded.moveIndex32(index, 1);
    }
    std::string key;
    bare.toUTF8String(key);
    return key;
}

// The result mirrors `groups` by position: `perGroup[g][i]` belongs to item `i` of group `g`. Keys
// have to be built again whenever groups or items change.
ActionItemOverview::SearchKeys ActionItemOverview::searchKeys() const {
    SearchKeys keys;
    keys.perGroup.reserve(groups.size());
    for (const ActionItemMeetingGroup& group : groups) {
        std::vector<std::string>& items = keys.perGroup.emplace_back();
        items.reserve(group.items.size());
        for (const ActionItem& item : group.items) {
            items.push_back(searchKey(searchText(group, item)));
        }
    }
    return keys;
}

std::vector<ActionItemMeetingGroup> ActionItemOverview::groupsMatching(ActionItemFilter filter, ActionItemFocus focus,
                                                                       std::string_view search, ActionItemSort sort,
                                                                       Date now, const ZonedCalendar& calendar,
                                                                       const SearchKeys& keys) const {
    std::vector<std::string> tokens;
    for (const std::string& token : searchTokens(search)) {
        // Tokens must go through the same folding as the item keys, or "Ação" would not be found
        // in a key holding "acao".
        tokens.push_back(searchKey(token));
    }
    std::vector<ActionItemMeetingGroup> result;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const ActionItemMeetingGroup& group = groups[g];
        // Prepared keys are used only when the group's item count agrees; otherwise each item's
        // key is computed on the spot. Only counts are compared, so the caller must pass keys
        // built from these same groups.
        const std::vector<std::string>* groupKeys =
            g < keys.perGroup.size() && keys.perGroup[g].size() == group.items.size() ? &keys.perGroup[g] : nullptr;
        // Filled field by field, so items are copied only when they pass.
        ActionItemMeetingGroup kept;
        kept.meetingID = group.meetingID;
        kept.title = group.title;
        kept.startedAt = group.startedAt;
        kept.directory = group.directory;
        for (std::size_t i = 0; i < group.items.size(); ++i) {
            const ActionItem& item = group.items[i];
            // These tests come first because the fallback below may have to fold the item's whole
            // text.
            if (!includes(filter, item) || !includes(focus, item, now, calendar)) {
                continue;
            }
            // Named so that it lives as long as `key`, which may refer to it; it stays empty when
            // prepared keys are used.
            const std::string own = groupKeys ? std::string() : searchKey(searchText(group, item));
            const std::string& key = groupKeys ? (*groupKeys)[i] : own;
            // A word that folds to nothing (only ignorable characters)
            // matches nothing, as in the collator's search.
            const bool matches = std::all_of(tokens.begin(), tokens.end(), [&](const std::string& token) {
                return !token.empty() && key.find(token) != std::string::npos;
            });
            if (matches) {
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
