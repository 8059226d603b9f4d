#include "MirvakCore/explore/ExploreEntityIndex.h"

#include "MirvakCore/explore/KeywordTrackers.h"

#include <array>
#include <set>

namespace mirvak {
namespace {

// What one key collects while the corpus is read.
struct Votes {
    std::array<std::int64_t, allExploreEntityKinds.size()> kinds{};
    std::map<std::string, std::int64_t> surfaces;
    std::vector<ExploreEntityIndex::Occurrence> occurrences;
};

std::size_t slot(ExploreEntityKind kind) { return static_cast<std::size_t>(kind); }

ExploreEntityKind votedKind(const Votes& votes) {
    std::int64_t others = 0;
    for (ExploreEntityKind kind : allExploreEntityKinds) {
        others += kind == ExploreEntityKind::term ? 0 : votes.kinds[slot(kind)];
    }
    const std::int64_t people = votes.kinds[slot(ExploreEntityKind::person)];
    if (others > 0 && people > 0 && 3 * people >= others) {
        return ExploreEntityKind::person;
    }
    // Term votes count only when no other kind has any.
    const bool termsOnly = others == 0;
    ExploreEntityKind best = ExploreEntityKind::term;
    std::int64_t bestVotes = -1;
    for (ExploreEntityKind kind : allExploreEntityKinds) {
        if (kind == ExploreEntityKind::term && !termsOnly) {
            continue;
        }
        const std::int64_t count = votes.kinds[slot(kind)];
        if (count > 0 && count > bestVotes) {
            best = kind;
            bestVotes = count;
        }
    }
    return best;
}

std::string votedDisplay(const Votes& votes) {
    // The map runs in code-point order, so the first of the most seen wins.
    const std::pair<const std::string, std::int64_t>* best = nullptr;
    for (const auto& surface : votes.surfaces) {
        if (best == nullptr || surface.second > best->second) {
            best = &surface;
        }
    }
    return best == nullptr ? std::string() : best->first;
}

} // namespace

std::int64_t ExploreEntityIndex::Entry::meetingCount() const {
    std::set<std::int32_t> meetings;
    for (const Occurrence& occurrence : occurrences) {
        meetings.insert(occurrence.meeting);
    }
    return static_cast<std::int64_t>(meetings.size());
}

ExploreEntityIndex::ExploreEntityIndex(const ExploreCorpus& corpus) {
    std::map<std::string, Votes> votes;
    const auto& meetings = corpus.meetings();
    for (std::size_t i = meetings.size(); i-- > 0;) {
        for (const ExploreFeatures::Entity& entity : meetings[i]->features.entities) {
            Votes& key = votes[KeywordTrackers::fold(entity.text)];
            ++key.kinds[slot(entity.kind)];
            ++key.surfaces[entity.text];
            key.occurrences.push_back(
                {static_cast<std::int32_t>(i), static_cast<std::int32_t>(entity.utterance)});
        }
    }
    for (auto& [key, collected] : votes) {
        // Grown one sighting at a time: the slack is given back.
        collected.occurrences.shrink_to_fit();
        entries_.emplace_hint(entries_.end(), key,
                              Entry{key, votedDisplay(collected), votedKind(collected),
                                    std::move(collected.occurrences)});
    }
}

} // namespace mirvak
