#include "MirvakCore/llm/LiveInsightsBoard.h"

#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"
#include "MirvakCore/llm/ActionItemText.h"
#include "MirvakCore/llm/LiveAssistantTranscriptWindow.h"
#include "MirvakCore/llm/LiveInsightsPromptBuilder.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>

namespace mirvak {

namespace {

bool isTrimmedMark(char32_t c) {
    return c == U'-' || c == U'\u2022' || c == U'*' || c == U'\u00B7' || c == U' ';
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string trimmedMarks(std::string_view text) {
    // In ASCII the marks are "-", "*" and the space, one byte each.
    if (isAscii(text)) {
        const std::size_t begin = text.find_first_not_of("-* ");
        if (begin == std::string_view::npos) {
            return {};
        }
        return std::string(text.substr(begin, text.find_last_not_of("-* ") - begin + 1));
    }
    std::u32string points = text::codePoints(text);
    std::size_t begin = 0;
    std::size_t end = points.size();
    while (begin < end && isTrimmedMark(points[begin])) {
        ++begin;
    }
    while (end > begin && isTrimmedMark(points[end - 1])) {
        --end;
    }
    return text::utf8(std::u32string_view(points).substr(begin, end - begin));
}

// The first `count` user-perceived characters of `text`.
std::string prefixCharacters(std::string_view text, std::int64_t count) {
    // Every character takes a byte at least: a text of no more bytes is
    // whole, without asking where its characters end.
    if (static_cast<std::int64_t>(text.size()) <= count) {
        return std::string(text);
    }
    const std::vector<std::size_t> boundaries = characterBoundaries(text);
    const auto characters = static_cast<std::int64_t>(boundaries.size()) - 1;
    if (characters <= count) {
        return std::string(text);
    }
    return std::string(text.substr(0, boundaries[static_cast<std::size_t>(count)]));
}

bool isNumericWord(std::string_view word) {
    // The only numbers in ASCII are its digits.
    if (isAscii(word)) {
        return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
    const std::u32string points = text::codePoints(word);
    return !points.empty() && std::all_of(points.begin(), points.end(), [](char32_t c) {
        return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0;
    });
}

// A match key taken apart once, so that comparing it with many others
// does not split and classify the same words again each time.
struct KeyWords {
    std::string key;
    std::vector<std::string> words;   // unique, sorted
    std::vector<std::string> numbers; // the numeric ones among them, sorted

    // Read as keys are compared (`ActionItemText::comparedKey`).
    explicit KeyWords(std::string_view matchKey) : key(ActionItemText::comparedKey(matchKey)) {
        const std::string_view value = key;
        std::size_t start = 0;
        while (start <= value.size()) {
            const std::size_t space = value.find(' ', start);
            const std::size_t end = space == std::string_view::npos ? value.size() : space;
            if (end > start) {
                words.emplace_back(value.substr(start, end - start));
            }
            if (space == std::string_view::npos) {
                break;
            }
            start = space + 1;
        }
        std::sort(words.begin(), words.end());
        words.erase(std::unique(words.begin(), words.end()), words.end());
        for (const std::string& word : words) {
            if (isNumericWord(word)) {
                numbers.push_back(word);
            }
        }
    }
};

bool matches(const KeyWords& candidate, const KeyWords& existing) {
    if (candidate.key == existing.key) {
        return true;
    }
    if (candidate.words.empty() || existing.words.empty()) {
        return false;
    }
    // A changed number (a date, an amount) makes a different item however
    // much else is shared.
    if (candidate.numbers != existing.numbers) {
        return false;
    }
    std::size_t shared = 0;
    auto a = candidate.words.begin();
    auto b = existing.words.begin();
    while (a != candidate.words.end() && b != existing.words.end()) {
        if (*a < *b) {
            ++a;
        } else if (*b < *a) {
            ++b;
        } else {
            ++shared;
            ++a;
            ++b;
        }
    }
    const std::size_t either = candidate.words.size() + existing.words.size() - shared;
    return static_cast<double>(shared) / static_cast<double>(either) >= 0.7;
}

std::size_t capFor(LiveInsightKind kind) {
    switch (kind) {
    case LiveInsightKind::question:
        return LiveInsightsBoard::maxQuestions;
    case LiveInsightKind::inconsistency:
        return LiveInsightsBoard::maxInconsistencies;
    case LiveInsightKind::followUp:
        return LiveInsightsBoard::maxFollowUps;
    }
    return LiveInsightsBoard::maxFollowUps;
}

const std::vector<LiveInsightsDraft::Item>& draftItems(const LiveInsightsDraft& draft, LiveInsightKind kind) {
    switch (kind) {
    case LiveInsightKind::question:
        return draft.questions;
    case LiveInsightKind::inconsistency:
        return draft.inconsistencies;
    case LiveInsightKind::followUp:
        return draft.followUps;
    }
    return draft.followUps;
}

std::optional<std::string> cleanedOwner(const std::optional<std::string>& owner) {
    if (!owner) {
        return std::nullopt;
    }
    std::string trimmed = text::trimmed(*owner);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return prefixCharacters(trimmed, LiveInsightsBoard::maximumOwnerCharacters);
}

// Step 1 of a model merge: open questions the new draft no longer
// suggests go, so the short list follows the conversation.
void removeStaleQuestions(std::vector<LiveInsight>& items, const LiveInsightsDraft& draft) {
    std::vector<KeyWords> keys;
    for (const LiveInsightsDraft::Item& question : draft.questions) {
        if (const auto cleaned = LiveInsightsBoard::cleanedText(question.text)) {
            keys.emplace_back(ActionItemText::normalizedForMatching(*cleaned));
        }
    }
    if (keys.empty()) {
        return;
    }
    std::erase_if(items, [&](const LiveInsight& item) {
        if (item.kind != LiveInsightKind::question || item.status != LiveInsight::Status::open) {
            return false;
        }
        const KeyWords existing(item.matchKey);
        return std::none_of(keys.begin(), keys.end(), [&](const KeyWords& key) { return matches(key, existing); });
    });
}

// Step 1 of a cues merge. A cues draft reads every row of the transcript,
// and live recognition reads its latest rows again as their audio grows:
// a follow-up drafted from a row's earlier reading that the row no longer
// yields would stay beside the one drafted from its new reading, the same
// sentence twice. Such an open cues follow-up goes when the draft matches
// it no more and each of its times is the start of a row the draft read
// (a row that left the window was not read again). Items the user marked,
// and those a model suggested, stay.
void removeRereadFollowUps(std::vector<LiveInsight>& items, const LiveInsightsDraft& draft,
                           std::span<const LiveTranscriptUpdate> windowLines) {
    std::set<double> rowStarts;
    for (const LiveTranscriptUpdate& line : windowLines) {
        // A cues item cites its row's start as the transcript writes it.
        const std::string cited = LiveAssistantTranscriptWindow::timestamp(line.start);
        if (const auto start = LiveInsightsPromptBuilder::seconds(cited)) {
            rowStarts.insert(*start);
        }
    }
    std::vector<KeyWords> keys;
    for (const LiveInsightsDraft::Item& followUp : draft.followUps) {
        if (const auto cleaned = LiveInsightsBoard::cleanedText(followUp.text)) {
            keys.emplace_back(ActionItemText::normalizedForMatching(*cleaned));
        }
    }
    std::erase_if(items, [&](const LiveInsight& item) {
        if (item.kind != LiveInsightKind::followUp || item.status != LiveInsight::Status::open ||
            item.origin != LiveInsight::Origin::cues || item.timestamps.empty()) {
            return false;
        }
        const bool reread = std::all_of(item.timestamps.begin(), item.timestamps.end(),
                                        [&](double time) { return rowStarts.contains(time); });
        if (!reread) {
            return false;
        }
        const KeyWords existing(item.matchKey);
        return std::none_of(keys.begin(), keys.end(), [&](const KeyWords& key) { return matches(key, existing); });
    });
}

void enforceCap(std::vector<LiveInsight>& items, LiveInsightKind kind) {
    std::size_t shown = 0;
    for (const LiveInsight& item : items) {
        shown += item.kind == kind && item.status != LiveInsight::Status::dismissed ? 1 : 0;
    }
    const std::size_t cap = capFor(kind);
    if (shown <= cap) {
        return;
    }
    std::size_t excess = shown - cap;
    if (kind == LiveInsightKind::question) {
        // Questions beyond the cap leave the board, so they may be
        // suggested again later.
        std::erase_if(items, [&](const LiveInsight& item) {
            if (excess == 0 || item.kind != kind || item.status == LiveInsight::Status::dismissed) {
                return false;
            }
            --excess;
            return true;
        });
        return;
    }
    for (LiveInsight& item : items) {
        if (excess == 0) {
            break;
        }
        if (item.kind == kind && item.status != LiveInsight::Status::dismissed) {
            item.status = LiveInsight::Status::dismissed;
            --excess;
        }
    }
}

void enforceHiddenCap(std::vector<LiveInsight>& items) {
    const auto hidden = static_cast<std::size_t>(std::count_if(
        items.begin(), items.end(), [](const LiveInsight& item) { return item.status == LiveInsight::Status::dismissed; }));
    if (hidden <= LiveInsightsBoard::maxHidden) {
        return;
    }
    std::size_t excess = hidden - LiveInsightsBoard::maxHidden;
    std::erase_if(items, [&](const LiveInsight& item) {
        if (excess == 0 || item.status != LiveInsight::Status::dismissed) {
            return false;
        }
        --excess;
        return true;
    });
}

// An item's text as `LiveInsightsBoard::cleanedText` gives it, with its
// match key: the key of the whole remainder serves as well when nothing
// is cut, so it is worked out only once.
struct CleanedText {
    std::string text;
    std::string key;
};

std::optional<CleanedText> cleanedWithKey(std::string_view value) {
    std::string remainder = trimmedMarks(text::collapsedWhitespace(value));
    if (text::characterCount(remainder) < 6) {
        return std::nullopt;
    }
    std::string key = ActionItemText::normalizedForMatching(remainder);
    if (text::characterCount(key) < 4) {
        return std::nullopt;
    }
    if (text::characterCount(remainder) <= LiveInsightsBoard::maximumTextCharacters) {
        return CleanedText{std::move(remainder), std::move(key)};
    }
    std::string cut = prefixCharacters(remainder, LiveInsightsBoard::maximumTextCharacters);
    if (const std::size_t space = cut.rfind(' '); space != std::string::npos) {
        cut.resize(space);
    }
    cut += "\u2026";
    key = ActionItemText::normalizedForMatching(cut);
    return CleanedText{std::move(cut), std::move(key)};
}

} // namespace

std::optional<std::string> LiveInsightsBoard::cleanedText(std::string_view value) {
    if (auto cleaned = cleanedWithKey(value)) {
        return std::move(cleaned->text);
    }
    return std::nullopt;
}

bool LiveInsightsBoard::keysMatch(std::string_view candidate, std::string_view matchKey) {
    return matches(KeyWords(candidate), KeyWords(matchKey));
}

std::vector<double> LiveInsightsBoard::resolvedTimestamps(const std::vector<std::string>& citations,
                                                          std::span<const LiveTranscriptUpdate> lines) {
    double start = 0;
    double end = 0;
    if (!lines.empty()) {
        start = lines.front().start;
        end = lines.front().end;
        for (const LiveTranscriptUpdate& line : lines) {
            end = std::max(end, line.end);
        }
    }
    const double lower = std::floor(start) - 1;
    const double upper = end + 1;
    std::set<double> times;
    for (const std::string& citation : citations) {
        const auto seconds = LiveInsightsPromptBuilder::seconds(citation);
        if (seconds && *seconds >= lower && *seconds <= upper) {
            times.insert(*seconds);
        }
    }
    std::vector<double> result(times.begin(), times.end());
    if (result.size() > maximumCitedTimes) {
        result.resize(maximumCitedTimes);
    }
    return result;
}

std::vector<LiveInsight> LiveInsightsBoard::visible(LiveInsightKind kind) const {
    std::vector<LiveInsight> result;
    for (const LiveInsight& item : items) {
        if (item.kind == kind && item.status != LiveInsight::Status::dismissed) {
            result.push_back(item);
        }
    }
    if (kind != LiveInsightKind::followUp) {
        std::reverse(result.begin(), result.end());
    }
    return result;
}

bool LiveInsightsBoard::isEmpty() const {
    return std::all_of(items.begin(), items.end(),
                       [](const LiveInsight& item) { return item.status == LiveInsight::Status::dismissed; });
}

bool LiveInsightsBoard::contains(const LiveInsightsDraft::Item& item, LiveInsightKind kind) const {
    const auto cleaned = cleanedText(item.text);
    if (!cleaned) {
        return false;
    }
    const KeyWords key(ActionItemText::normalizedForMatching(*cleaned));
    return std::any_of(items.begin(), items.end(), [&](const LiveInsight& existing) {
        return existing.kind == kind && matches(key, KeyWords(existing.matchKey));
    });
}

void LiveInsightsBoard::setStatus(LiveInsight::Status status, std::string_view id, Date now) {
    const auto found = std::find_if(items.begin(), items.end(), [&](const LiveInsight& item) { return item.id == id; });
    if (found == items.end()) {
        return;
    }
    found->status = status;
    found->updatedAt = now;
}

void LiveInsightsBoard::merge(const LiveInsightsDraft& draft, std::span<const LiveTranscriptUpdate> windowLines,
                              LiveInsight::Origin origin, Date now) {
    if (origin == LiveInsight::Origin::model) {
        removeStaleQuestions(items, draft);
    } else {
        removeRereadFollowUps(items, draft, windowLines);
    }
    // The keys of the board's items, taken apart once for the whole merge
    // and kept in step with `items` as new items are appended.
    std::vector<KeyWords> itemKeys;
    itemKeys.reserve(items.size());
    // Two keys can only match with the same numbers (equal keys have equal
    // numbers too), so each draft item is compared with the items of its
    // kind and numbers only, in the board's order.
    std::map<std::pair<LiveInsightKind, std::vector<std::string>>, std::vector<std::size_t>> comparable;
    for (std::size_t index = 0; index < items.size(); ++index) {
        itemKeys.emplace_back(items[index].matchKey);
        comparable[{items[index].kind, itemKeys.back().numbers}].push_back(index);
    }
    for (const LiveInsightKind kind : allLiveInsightKinds) {
        for (const LiveInsightsDraft::Item& drafted : draftItems(draft, kind)) {
            auto cleaned = cleanedWithKey(drafted.text);
            if (!cleaned) {
                continue;
            }
            std::vector<double> times = resolvedTimestamps(drafted.citations, windowLines);
            // A contradiction nobody can find in the transcript is not shown.
            if (kind == LiveInsightKind::inconsistency && times.empty()) {
                continue;
            }
            const std::string& key = cleaned->key;
            const KeyWords candidate(key);
            auto existing = items.end();
            std::vector<std::size_t>& sameNumbers = comparable[{kind, candidate.numbers}];
            for (const std::size_t index : sameNumbers) {
                if (matches(candidate, itemKeys[index])) {
                    existing = items.begin() + static_cast<std::ptrdiff_t>(index);
                    break;
                }
            }
            if (existing != items.end()) {
                std::set<double> united(existing->timestamps.begin(), existing->timestamps.end());
                united.insert(times.begin(), times.end());
                existing->timestamps.assign(united.begin(), united.end());
                existing->updatedAt = now;
                continue;
            }
            std::optional<std::string> detail;
            if (drafted.detail) {
                detail = cleanedText(*drafted.detail);
            }
            LiveInsight insight;
            insight.id = LiveInsight::identifier(kind, key);
            insight.kind = kind;
            insight.text = std::move(cleaned->text);
            insight.detail = std::move(detail);
            insight.owner = cleanedOwner(drafted.owner);
            insight.timestamps = std::move(times);
            insight.status = LiveInsight::Status::open;
            insight.origin = origin;
            insight.createdAt = now;
            insight.updatedAt = now;
            insight.matchKey = key;
            sameNumbers.push_back(items.size());
            items.push_back(std::move(insight));
            itemKeys.push_back(candidate);
        }
    }
    for (const LiveInsightKind kind : allLiveInsightKinds) {
        enforceCap(items, kind);
    }
    enforceHiddenCap(items);
}

LiveInsightsBoard LiveInsightsBoard::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    LiveInsightsBoard board;
    board.items = json::required<std::vector<LiveInsight>>(value, "items");
    return board;
}

nlohmann::json LiveInsightsBoard::toJSON() const {
    nlohmann::json list = nlohmann::json::array();
    for (const LiveInsight& item : items) {
        list.push_back(item.toJSON());
    }
    nlohmann::json value = nlohmann::json::object();
    value["items"] = std::move(list);
    return value;
}

} // namespace mirvak
