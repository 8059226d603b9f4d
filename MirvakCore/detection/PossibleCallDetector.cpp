/*
 * Matches process identities to a fixed table of applications and times how long each one's audio
 * input stays active. A poll first drops stale entries, then collects the applications active now
 * and updates their stretches, and last picks those active long enough and not dismissed. The
 * activity map lives on between polls and is keyed by the table's spelling of the identity, which
 * dismiss must be given exactly.
 */
#include "MirvakCore/detection/PossibleCallDetector.h"

#include "MirvakCore/detection/DetectionText.h"

#include <array>
#include <cmath>
#include <set>

namespace mirvak {

namespace {

struct Row {
    std::string_view bundleID;
    std::string_view name;
    std::optional<MeetingProvider> provider;
};

// In order: the first row that matches decides.
const std::array<Row, 7> callCapable{{
    {"us.zoom.xos", "Zoom", MeetingProvider::zoom},
    {"com.microsoft.teams2", "Microsoft Teams", MeetingProvider::teams},
    {"com.microsoft.teams", "Microsoft Teams", MeetingProvider::teams},
    {"com.google.Chrome", "Google Chrome", std::nullopt},
    {"com.microsoft.edgemac", "Microsoft Edge", std::nullopt},
    {"com.brave.Browser", "Brave", std::nullopt},
    {"org.chromium.Chromium", "Chromium", std::nullopt},
}};

} // namespace

std::optional<PossibleCall> PossibleCallDetector::app(std::string_view bundleID) {
    std::string identity = detectionText::lowercased(bundleID);
    if (identity == "us.zoom.caphost") {
        identity = "us.zoom.xos";
    }
    for (const Row& row : callCapable) {
        const std::string key = detectionText::lowercased(row.bundleID);
        // The added dot stops a longer name from matching by its beginning:
        // "com.google.chrome.helper" counts as Chrome, "com.google.chromex" does not.
        if (identity == key || identity.starts_with(key + ".")) {
            return PossibleCall{std::string(row.bundleID), std::string(row.name), row.provider};
        }
    }
    return std::nullopt;
}

std::vector<PossibleCall> PossibleCallDetector::observe(const std::vector<AudioProcessSample>& samples, double now) {
    if (!std::isfinite(now)) {
        return {};
    }
    std::erase_if(activity_, [&](const auto& entry) {
        const double last = entry.second.last;
        // An entry last seen after `now` is dropped too, so a clock that runs backwards starts
        // afresh.
        return !(last <= now && now - last < forgetAfter);
    });
    std::map<std::string, PossibleCall> active;
    for (const AudioProcessSample& sample : samples) {
        if (sample.inputActive != true) {
            continue;
        }
        if (std::optional<PossibleCall> call = app(sample.bundleID)) {
            std::string key = call->bundleID;
            // emplace keeps the first call of a key, so several processes of one application count
            // once.
            active.emplace(std::move(key), std::move(*call));
        }
    }
    for (const auto& [key, call] : active) {
        const auto found = activity_.find(key);
        if (found == activity_.end()) {
            activity_.emplace(key, Activity{now, now, false, call});
            continue;
        }
        Activity& existing = found->second;
        // Last seen at 100 and again at 111, a stretch restarts at 111; the dismissed flag stays
        // set.
        if (now - existing.last > longestGap) {
            existing.first = now;
        }
        existing.last = now;
    }
    std::vector<PossibleCall> suggested;
    for (const auto& [key, entry] : activity_) { // map order: by identity
        // An application silent in this poll is not suggested, though its stretch goes on if it
        // returns within longestGap.
        if (active.contains(key) && !entry.dismissed && now - entry.first >= suggestAfter) {
            suggested.push_back(entry.call);
        }
    }
    return suggested;
}

void PossibleCallDetector::dismiss(const std::string& bundleID) {
    if (const auto found = activity_.find(bundleID); found != activity_.end()) {
        found->second.dismissed = true;
    }
}

} // namespace mirvak
