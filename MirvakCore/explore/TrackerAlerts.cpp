#include "MirvakCore/explore/TrackerAlerts.h"

#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>

namespace mirvak::TrackerAlerts {

std::vector<ExploreTrackerAlert> pending(const std::vector<ExploreTracker>& trackers,
                                         const std::vector<ExploreMeeting>& meetings,
                                         const std::set<std::string>& alreadyNotified) {
    std::vector<ExploreTrackerAlert> alerts;
    for (const ExploreTracker& tracker : trackers) {
        if (!tracker.notifySince) {
            continue;
        }
        std::vector<std::string> terms;
        for (const std::string& term : tracker.terms) {
            std::string prepared = text::trimmed(KeywordTrackers::fold(term));
            if (!prepared.empty()) {
                terms.push_back(std::move(prepared));
            }
        }
        if (terms.empty()) {
            continue;
        }
        for (const ExploreMeeting& meeting : meetings) {
            if (meeting.startedAt.secondsSince1970 < tracker.notifySince->secondsSince1970) {
                continue;
            }
            std::string key = ExploreTrackerAlert::keyOf(tracker.id, meeting.id);
            if (alreadyNotified.contains(key)) {
                continue;
            }
            std::int64_t mentions = 0;
            const ExploreUtterance* first = nullptr;
            std::string scratch;
            for (std::size_t u = 0; u < meeting.utterances.size(); ++u) {
                const ExploreUtterance& utterance = meeting.utterances[u];
                const std::string_view text = meeting.foldedText(u, scratch);
                const bool named = std::any_of(terms.begin(), terms.end(), [&](const std::string& term) {
                    return KeywordTrackers::containsWholeWord(text, term);
                });
                if (named) {
                    ++mentions;
                    if (first == nullptr) {
                        first = &utterance;
                    }
                }
            }
            if (first == nullptr) {
                continue;
            }
            alerts.push_back(ExploreTrackerAlert{std::move(key), tracker.id, tracker.name, meeting.id,
                                                 meeting.displayTitle(), mentions,
                                                 ExploreMoment::of(meeting, *first)});
        }
    }
    return alerts;
}

} // namespace mirvak::TrackerAlerts
