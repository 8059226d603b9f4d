/*
 * Reconciles a new extraction with the saved items and defines their order. `merge` walks the new
 * items in turn, lets each claim at most one saved item through `bestMatch`, then adds the
 * unclaimed saved items worth keeping and the new items without a counterpart. Claimed ids are
 * carried along in a set, so the order of the new items can decide who gets which counterpart.
 */
#include "MirvakCore/artifacts/ActionItemMerge.h"

#include "MirvakCore/platform/Uuid.h"

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace {

std::set<std::string> wordSet(const std::string& key) {
    std::set<std::string> words;
    std::size_t start = 0;
    while (start <= key.size()) {
        // `find` gives `npos` after the last space; `min` turns that into the key's end, and the
        // next `start` then lies past it and ends the loop. Empty pieces between double spaces are
        // skipped.
        const std::size_t end = std::min(key.find(' ', start), key.size());
        if (end > start) {
            words.insert(key.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

double distance(const ActionItem& a, const ActionItem& b) {
    return std::fabs(a.offset.value_or(0) - b.offset.value_or(0));
}

// Any of these marks is enough to keep a saved item whose sentence the new extraction no longer
// yields.
bool userTouched(const ActionItem& item) {
    return item.isDone || item.isUserEdited || item.isDismissed || item.hasPlanningDetails();
}

ActionItem continued(const ActionItem& saved, const ActionItem& fresh) {
    // Starting from the saved copy preserves the id, creation time and the user's marks. Position
    // and match key are always renewed, so the next merge compares with the latest transcript.
    ActionItem merged = saved;
    merged.sourceID = fresh.sourceID;
    merged.offset = fresh.offset;
    merged.matchKey = fresh.matchKey;
    merged.owner = fresh.owner;
    if (!saved.isUserEdited) {
        merged.text = fresh.text;
        merged.dueDate = fresh.dueDate;
    }
    return merged;
}

} // namespace

double ActionItemMerge::wordSimilarity(const std::string& a, const std::string& b) {
    const std::set<std::string> first = wordSet(a);
    const std::set<std::string> second = wordSet(b);
    std::size_t shared = 0;
    for (const std::string& word : first) {
        shared += second.count(word);
    }
    // Shared words sit in both sets, so they are subtracted once. "send report today" and "send
    // report friday" share 2 of 4 words, giving 0.5, which just reaches `minimumSimilarity`.
    const std::size_t all = first.size() + second.size() - shared;
    if (all == 0) {
        return 0;
    }
    return static_cast<double>(shared) / static_cast<double>(all);
}

std::optional<std::size_t> ActionItemMerge::bestMatch(const ActionItem& item, const std::vector<ActionItem>& saved,
                                                      const std::set<std::string>& usedIDs) {
    std::vector<std::size_t> candidates;
    for (std::size_t index = 0; index < saved.size(); ++index) {
        if (!usedIDs.contains(saved[index].id) && saved[index].sourceID == item.sourceID) {
            candidates.push_back(index);
        }
    }
    std::optional<std::size_t> exact;
    for (const std::size_t index : candidates) {
        // An equal key has no distance limit, unlike the similar ones below. The strict comparison
        // keeps the earlier saved item when two are equally near.
        if (saved[index].matchKey == item.matchKey &&
            (!exact || distance(saved[index], item) < distance(saved[*exact], item))) {
            exact = index;
        }
    }
    if (exact) {
        return exact;
    }
    const std::string key = item.matchKey.value_or("");
    std::optional<std::size_t> best;
    double bestSimilarity = 0;
    double bestDistance = 0;
    for (const std::size_t index : candidates) {
        const double d = distance(saved[index], item);
        // NaN needs its own test, since `d > maximumSimilarDistance` is false for it and would let
        // the item through.
        if (std::isnan(d) || d > maximumSimilarDistance) {
            continue;
        }
        const double similarity = wordSimilarity(key, saved[index].matchKey.value_or(""));
        if (similarity < minimumSimilarity) {
            continue;
        }
        // Similarity outranks nearness: 0.8 at 2 seconds beats 0.6 at 0 seconds. On a full tie the
        // earlier candidate stays.
        if (!best || similarity > bestSimilarity || (similarity == bestSimilarity && d < bestDistance)) {
            best = index;
            bestSimilarity = similarity;
            bestDistance = d;
        }
    }
    return best;
}

std::vector<ActionItem> ActionItemMerge::merge(const std::vector<ActionItem>& existing,
                                               const std::vector<ActionItem>& extracted) {
    std::vector<ActionItem> result;
    std::vector<ActionItem> saved;
    for (const ActionItem& item : existing) {
        if (item.origin == ActionItem::Origin::manual) {
            result.push_back(item);
        } else {
            saved.push_back(item);
        }
    }
    std::set<std::string> used;
    std::vector<ActionItem> fresh;
    for (const ActionItem& item : extracted) {
        const auto counterpart = bestMatch(item, saved, used);
        if (!counterpart) {
            fresh.push_back(item);
            continue;
        }
        // Marks the saved item as claimed, which hides it from later `bestMatch` calls and from
        // the leftovers pass below.
        used.insert(saved[*counterpart].id);
        result.push_back(continued(saved[*counterpart], item));
    }
    for (const ActionItem& item : saved) {
        if (!used.contains(item.id) && userTouched(item)) {
            result.push_back(item);
        }
    }
    // Filled only after manual, continued and retained items are all in `result`. A new item's id
    // can be among them when the saved item bearing it was claimed by another sentence.
    std::set<std::string> taken;
    for (const ActionItem& item : result) {
        taken.insert(item.id);
    }
    for (ActionItem& item : fresh) {
        if (taken.contains(item.id)) {
            item.id = "x-" + Uuid::random().text();
        }
        result.push_back(std::move(item));
    }
    return ordered(std::move(result));
}

bool ActionItemMerge::comesBefore(const ActionItem& a, const ActionItem& b) {
    if (a.offset.has_value() != b.offset.has_value()) {
        return a.offset.has_value();
    }
    // Past the first test both offsets are present or both absent, so checking `a` is enough to
    // read `b`.
    if (a.offset && *a.offset != *b.offset) {
        return *a.offset < *b.offset;
    }
    if (a.createdAt != b.createdAt) {
        return a.createdAt < b.createdAt;
    }
    return a.id < b.id;
}

std::vector<ActionItem> ActionItemMerge::ordered(std::vector<ActionItem> items) {
    std::stable_sort(items.begin(), items.end(), comesBefore);
    return items;
}

} // namespace mirvak
