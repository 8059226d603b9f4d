#include "MirvakCore/explore/ExploreEntityIndex.h"

#include "MirvakCore/explore/KeywordTrackers.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

namespace mirvak {
namespace {

// What one key collects while the corpus is read.
struct Votes {
    std::array<std::int64_t, allExploreEntityKinds.size()> kinds{};
    // Person votes that rest on the tagger's reading alone.
    std::int64_t barePeople = 0;
    std::map<std::string, std::int64_t> surfaces;
    std::vector<ExploreEntityIndex::Occurrence> occurrences;
};

std::size_t slot(ExploreEntityKind kind) { return static_cast<std::size_t>(kind); }

// Whether some meeting of `corpus` has a speaker or an attendee with a
// word of the folded `key`.
bool speaksOrAttends(const ExploreCorpus& corpus, const std::string& key,
                     std::optional<std::set<std::string, std::less<>>>& names) {
    if (!names) {
        names.emplace();
        const auto add = [&](std::string_view name) {
            const std::string folded = KeywordTrackers::fold(name);
            for (std::size_t at = 0; at < folded.size();) {
                const std::size_t space = std::min(folded.find(' ', at), folded.size());
                if (space > at) {
                    names->emplace(folded.substr(at, space - at));
                }
                at = space + 1;
            }
        };
        for (const auto& meeting : corpus.meetings()) {
            for (const CalendarAttendee& attendee : meeting->attendees) {
                if (attendee.name) {
                    add(*attendee.name);
                }
            }
            for (const auto& [speaker, seconds] : meeting->talkTime()) {
                add(speaker);
            }
        }
    }
    for (std::size_t at = 0; at < key.size();) {
        const std::size_t space = std::min(key.find(' ', at), key.size());
        if (space > at && names->contains(std::string_view(key).substr(at, space - at))) {
            return true;
        }
        at = space + 1;
    }
    return false;
}

// `personEvidenced`: the person votes may stand against an organisation's.
ExploreEntityKind votedKind(Votes votes, bool personEvidenced) {
    // Where a name stands as an organisation somewhere ("works at
    // Campbell"), mentions that are a person by the tagger's reading
    // alone ("the numbers for Campbell") are no evidence against it.
    if (votes.kinds[slot(ExploreEntityKind::organization)] > 0 && !personEvidenced) {
        votes.kinds[slot(ExploreEntityKind::person)] = 0;
    }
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
        const std::vector<std::string>& bare = meetings[i]->features.barePeople;
        for (const ExploreFeatures::Entity& entity : meetings[i]->features.entities) {
            std::string folded = KeywordTrackers::fold(entity.text);
            const bool barePerson = entity.kind == ExploreEntityKind::person &&
                                    std::binary_search(bare.begin(), bare.end(), folded);
            Votes& key = votes[std::move(folded)];
            ++key.kinds[slot(entity.kind)];
            key.barePeople += barePerson ? 1 : 0;
            ++key.surfaces[entity.text];
            key.occurrences.push_back(
                {static_cast<std::int32_t>(i), static_cast<std::int32_t>(entity.utterance)});
        }
    }
    // Read only for a name that some meeting reads as an organisation and
    // others as a person by the tagger's reading alone.
    std::optional<std::set<std::string, std::less<>>> speakersAndAttendees;
    for (auto& [key, collected] : votes) {
        // Grown one sighting at a time: the slack is given back.
        collected.occurrences.shrink_to_fit();
        const std::int64_t people = collected.kinds[slot(ExploreEntityKind::person)];
        const bool contested = collected.kinds[slot(ExploreEntityKind::organization)] > 0 && people > 0;
        const bool personEvidenced = contested && (collected.barePeople < people ||
                                                   speaksOrAttends(corpus, key, speakersAndAttendees));
        entries_.emplace_hint(entries_.end(), key,
                              Entry{key, votedDisplay(collected), votedKind(collected, personEvidenced || !contested),
                                    std::move(collected.occurrences)});
    }
}

} // namespace mirvak
