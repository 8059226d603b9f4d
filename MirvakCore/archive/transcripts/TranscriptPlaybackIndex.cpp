/*
 * Turns a list of timed passages into sorted starts and a tree of largest ends, then answers
 * playback queries from them. The constructor checks the rules the queries rely on, above all that
 * starts never decrease. A lookup first finds how many passages have started, then searches the
 * tree for the latest of those still playing.
 */
#include "MirvakCore/archive/transcripts/TranscriptPlaybackIndex.h"

#include "MirvakCore/archive/library/store/CatalogError.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace mirvak {

namespace {
constexpr std::size_t maximumPassages = 1'000'000;
constexpr double latestTime = 315'576'000; // ten years of 365.25 days
constexpr double minusInfinity = -std::numeric_limits<double>::infinity();
} // namespace

TranscriptPlaybackIndex::TranscriptPlaybackIndex(const std::vector<TranscriptUtterance>& utterances,
                                                 const std::function<void()>& checkCancellation) {
    checkCancellation();
    const std::size_t count = utterances.size();
    if (count > maximumPassages) {
        throw CatalogError::invalid("Too many transcript passages to follow playback.");
    }
    // 5 passages give 8 leaves; none or one gives a single leaf, which is then also the root at
    // entry 1.
    std::size_t leaves = 1;
    while (leaves < count) {
        leaves *= 2;
    }
    leafCount = static_cast<std::int64_t>(leaves);
    maximumEnds.assign(2 * leaves, minusInfinity);
    passageIDs.reserve(count);
    starts.reserve(count);
    // Holds views into the caller's ids, which stay in place for the whole constructor.
    std::unordered_set<std::string_view> seen;
    seen.reserve(count);
    double previousStart = minusInfinity;
    for (std::size_t i = 0; i < count; ++i) {
        checkCancellation();
        const auto& utterance = utterances[i];
        const bool valid = !utterance.id.empty() && seen.insert(utterance.id).second &&
                           std::isfinite(utterance.start) && utterance.start >= 0 &&
                           utterance.start >= previousStart && std::isfinite(utterance.end) &&
                           utterance.start < utterance.end && utterance.end <= latestTime;
        if (!valid) {
            throw CatalogError::invalid("Invalid, duplicate or unordered transcript playback intervals.");
        }
        passageIDs.push_back(utterance.id);
        starts.push_back(utterance.start);
        maximumEnds[leaves + i] = utterance.end;
        previousStart = utterance.start;
    }
    // Runs from the highest inner node down, so both children are final before their parent is
    // computed. With a single leaf the loop does not run.
    for (std::size_t node = leaves - 1; node >= 1; --node) {
        checkCancellation();
        maximumEnds[node] = std::max(maximumEnds[2 * node], maximumEnds[2 * node + 1]);
    }
}

std::optional<std::string> TranscriptPlaybackIndex::passageID(double time) const {
    if (!std::isfinite(time) || time < 0 || starts.empty()) {
        return std::nullopt;
    }
    // Counts a start equal to `time` as started, so started - 1 is the last candidate.
    const auto started = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), time) - starts.begin());
    if (started == 0) {
        return std::nullopt;
    }
    if (auto index = latestPlaying(1, 0, static_cast<std::size_t>(leafCount), started - 1, time)) {
        return passageIDs[*index];
    }
    return std::nullopt;
}

std::optional<std::size_t> TranscriptPlaybackIndex::latestPlaying(std::size_t node, std::size_t low, std::size_t high,
                                                                  std::size_t lastStarted, double time) const {
    // Skips a subtree that begins after the last started passage or in which everything has ended;
    // an end equal to `time` counts as ended.
    if (low > lastStarted || !(maximumEnds[node] > time)) {
        return std::nullopt;
    }
    if (high - low == 1) {
        return low;
    }
    const std::size_t middle = low + (high - low) / 2;
    // The later half goes first, so the first hit is the latest passage. With passages 0–10 and
    // 2–4 at time 6, leaf 1 has ended and the search falls back to leaf 0.
    if (auto found = latestPlaying(2 * node + 1, middle, high, lastStarted, time)) {
        return found;
    }
    return latestPlaying(2 * node, low, middle, lastStarted, time);
}

std::int64_t TranscriptPlaybackIndex::startedCount(double time) const {
    if (!std::isfinite(time)) {
        return 0;
    }
    return std::upper_bound(starts.begin(), starts.end(), time) - starts.begin();
}

} // namespace mirvak
