#include "MirvakCore/explore/GlossaryBuilder.h"

#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/explore/KeywordTrackers.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string_view>

namespace mirvak::GlossaryBuilder {
namespace {

constexpr std::size_t occurrenceLimit = 40;
constexpr std::int64_t termMentions = 3;
constexpr std::int64_t otherMentions = 2;

// Whether the folded text holds the folded name directly followed by a
// definition pattern: the name is looked for once, and the patterns only
// where it occurs.
bool holdsDefinition(std::string_view folded, std::string_view name) {
    for (std::size_t at = folded.find(name); at != std::string_view::npos; at = folded.find(name, at + 1)) {
        const std::string_view rest = folded.substr(at + name.size());
        for (const std::string& pattern : definitionPatterns()) {
            if (rest.starts_with(pattern)) {
                return true;
            }
        }
    }
    return false;
}

std::optional<ExploreMoment> definitionIn(const ExploreMeeting& meeting, std::size_t utterance,
                                          std::string_view name) {
    // Folding works character by character, so a sentence can hold a needle
    // only where the whole folded utterance does: most utterances are
    // passed over without being split and folded sentence by sentence.
    if (meeting.isPrepared() && !holdsDefinition(meeting.prepared.folded[utterance], name)) {
        return std::nullopt;
    }
    for (const std::string& sentence : meeting.sentences(utterance)) {
        if (holdsDefinition(KeywordTrackers::fold(sentence), name)) {
            return ExploreMoment::of(meeting, meeting.utterances[utterance], sentence);
        }
    }
    return std::nullopt;
}

// One usable occurrence: the whole utterance of a meeting.
struct Sighting {
    const ExploreMeeting* meeting = nullptr;
    std::size_t utterance = 0;

    // Where ExploreMoment::of places the utterance.
    double offset() const { return meeting->utterances[utterance].start; }
    ExploreMoment moment() const { return ExploreMoment::of(*meeting, meeting->utterances[utterance]); }
};

// Newest meeting first, within a meeting latest first; equal places keep
// their order. The index lists occurrences newest meeting first already,
// so mostly only the runs of one start are sorted.
void sortNewestFirst(std::vector<Sighting>& sightings) {
    const auto laterStart = [](const Sighting& a, const Sighting& b) {
        return b.meeting->startedAt < a.meeting->startedAt;
    };
    const auto later = [&laterStart](const Sighting& a, const Sighting& b) {
        if (a.meeting->startedAt != b.meeting->startedAt) {
            return laterStart(a, b);
        }
        return b.offset() < a.offset();
    };
    if (!std::is_sorted(sightings.begin(), sightings.end(), laterStart)) {
        std::stable_sort(sightings.begin(), sightings.end(), later);
        return;
    }
    for (auto run = sightings.begin(); run != sightings.end();) {
        auto next = run + 1;
        while (next != sightings.end() && next->meeting->startedAt == run->meeting->startedAt) {
            ++next;
        }
        if (next - run > 1) {
            std::stable_sort(run, next, later);
        }
        run = next;
    }
}

bool isInCorpus(const ExploreEntityIndex::Occurrence& occurrence, const ExploreCorpus& corpus) {
    return occurrence.meeting >= 0 && static_cast<std::size_t>(occurrence.meeting) < corpus.meetings().size();
}

} // namespace

const std::vector<std::string>& definitionPatterns() {
    static const std::vector<std::string> list = [] {
        constexpr std::array<std::string_view, 18> literal{
            " stands for ", " means ", " is a ", " is an ", " is the ", " is our ", " refers to ",
            " significa ", " quer dizer ", " e a ", " e o ", " e um ", " e uma ", " e nosso ", " e nossa ",
            " sta per ", " e il ", " e la "};
        std::vector<std::string> folded;
        for (std::string_view pattern : literal) {
            folded.push_back(KeywordTrackers::fold(pattern));
        }
        return folded;
    }();
    return list;
}

std::optional<ExploreGlossaryTerm> term(const ExploreEntityIndex::Entry& entry, const ExploreCorpus& corpus) {
    if (entry.kind == ExploreEntityKind::person || ExploreLanguage::calendarWords().contains(entry.key)) {
        return std::nullopt;
    }
    const std::int64_t required = entry.kind == ExploreEntityKind::term ? termMentions : otherMentions;
    const std::string name = KeywordTrackers::fold(entry.display);
    // The usable occurrences as places; only the moments the term keeps are
    // made, not one per occurrence.
    std::vector<Sighting> sightings;
    std::vector<Date> dates;
    std::optional<ExploreMoment> definition;
    std::optional<std::int64_t> firstMeeting;
    bool severalMeetings = false;
    for (const ExploreEntityIndex::Occurrence& occurrence : entry.occurrences) {
        // An index of another corpus would point past these meetings; its
        // sightings say nothing of this corpus.
        if (!isInCorpus(occurrence, corpus)) {
            assert(false && "the entity index belongs to another corpus");
            continue;
        }
        if (!firstMeeting) {
            firstMeeting = occurrence.meeting;
        } else if (*firstMeeting != occurrence.meeting) {
            severalMeetings = true;
        }
        const ExploreMeeting& meeting = *corpus.meetings()[static_cast<std::size_t>(occurrence.meeting)];
        if (occurrence.utterance < 0 || static_cast<std::size_t>(occurrence.utterance) >= meeting.utterances.size()) {
            continue;
        }
        const auto utterance = static_cast<std::size_t>(occurrence.utterance);
        dates.push_back(meeting.startedAt);
        sightings.push_back({&meeting, utterance});
        if (!definition) {
            definition = definitionIn(meeting, utterance, name);
        }
    }
    if (sightings.empty()) {
        return std::nullopt;
    }
    const auto mentions = static_cast<std::int64_t>(sightings.size());
    const bool heardEnough = mentions >= required && (entry.kind != ExploreEntityKind::term || severalMeetings);
    if (!heardEnough && !definition) {
        return std::nullopt;
    }
    ExploreMoment firstSeen = sightings.front().moment();
    sortNewestFirst(sightings);
    std::vector<std::string> meetingIDs;
    const ExploreMeeting* previous = nullptr;
    for (const Sighting& sighting : sightings) {
        // One meeting is one object of the corpus; only another object can
        // carry another id.
        if (sighting.meeting != previous && (meetingIDs.empty() || meetingIDs.back() != sighting.meeting->id)) {
            meetingIDs.push_back(sighting.meeting->id);
        }
        previous = sighting.meeting;
    }
    const Date lastSeen = *std::max_element(dates.begin(), dates.end());
    std::vector<ExploreMoment> moments;
    moments.reserve(std::min(sightings.size(), occurrenceLimit));
    for (std::size_t k = 0; k < sightings.size() && k < occurrenceLimit; ++k) {
        moments.push_back(sightings[k].moment());
    }
    return ExploreGlossaryTerm{entry.key,
                               entry.display,
                               entry.kind,
                               mentions,
                               std::move(meetingIDs),
                               std::move(firstSeen),
                               lastSeen,
                               std::move(definition),
                               std::move(moments),
                               std::move(dates)};
}

bool precedes(const ExploreGlossaryTerm& a, const ExploreGlossaryTerm& b) {
    if (a.definition.has_value() != b.definition.has_value()) {
        return a.definition.has_value();
    }
    if (a.meetingIDs.size() != b.meetingIDs.size()) {
        return a.meetingIDs.size() > b.meetingIDs.size();
    }
    if (a.mentions != b.mentions) {
        return a.mentions > b.mentions;
    }
    return a.term < b.term;
}

std::vector<ExploreGlossaryTerm> build(const ExploreCorpus& corpus, const ExploreEntityIndex& entities,
                                       std::int64_t limit) {
    std::vector<ExploreGlossaryTerm> terms;
    // The index runs in key order, so terms that tie stay in key order.
    for (const auto& [key, entry] : entities.entries()) {
        if (auto made = term(entry, corpus)) {
            terms.push_back(std::move(*made));
        }
    }
    std::stable_sort(terms.begin(), terms.end(), precedes);
    terms.resize(std::min(terms.size(), static_cast<std::size_t>(std::max<std::int64_t>(limit, 0))));
    return terms;
}

std::vector<ExploreGlossaryTerm> build(const ExploreCorpus& corpus, std::int64_t limit) {
    return build(corpus, ExploreEntityIndex(corpus), limit);
}

} // namespace mirvak::GlossaryBuilder
