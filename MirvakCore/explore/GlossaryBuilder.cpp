#include "MirvakCore/explore/GlossaryBuilder.h"

#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/explore/KeywordTrackers.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <set>
#include <string_view>

namespace mirvak::GlossaryBuilder {
namespace {

constexpr std::size_t occurrenceLimit = 40;
constexpr std::int64_t termMentions = 3;
constexpr std::int64_t otherMentions = 2;

// The folded display directly followed by each pattern, in pattern order.
std::vector<std::string> definitionNeedles(const std::string& display) {
    const std::string name = KeywordTrackers::fold(display);
    std::vector<std::string> result;
    result.reserve(definitionPatterns().size());
    for (const std::string& pattern : definitionPatterns()) {
        result.push_back(name + pattern);
    }
    return result;
}

bool holdsAny(std::string_view folded, const std::vector<std::string>& needles) {
    return std::any_of(needles.begin(), needles.end(),
                       [&](const std::string& needle) { return folded.find(needle) != std::string_view::npos; });
}

std::optional<ExploreMoment> definitionIn(const ExploreMeeting& meeting, std::size_t utterance,
                                          const std::vector<std::string>& needles) {
    // Folding works character by character, so a sentence can hold a needle
    // only where the whole folded utterance does: most utterances are
    // passed over without being split and folded sentence by sentence.
    if (meeting.isPrepared() && !holdsAny(meeting.prepared.folded[utterance], needles)) {
        return std::nullopt;
    }
    for (const std::string& sentence : meeting.sentences(utterance)) {
        if (holdsAny(KeywordTrackers::fold(sentence), needles)) {
            return ExploreMoment::of(meeting, meeting.utterances[utterance], sentence);
        }
    }
    return std::nullopt;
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
    const std::vector<std::string> needles = definitionNeedles(entry.display);
    std::vector<ExploreMoment> moments;
    std::vector<Date> dates;
    std::optional<ExploreMoment> definition;
    std::set<std::int64_t> meetings;
    for (const ExploreEntityIndex::Occurrence& occurrence : entry.occurrences) {
        // An index of another corpus would point past these meetings; its
        // sightings say nothing of this corpus.
        if (!isInCorpus(occurrence, corpus)) {
            assert(false && "the entity index belongs to another corpus");
            continue;
        }
        meetings.insert(occurrence.meeting);
        const ExploreMeeting& meeting = *corpus.meetings()[static_cast<std::size_t>(occurrence.meeting)];
        if (occurrence.utterance < 0 || static_cast<std::size_t>(occurrence.utterance) >= meeting.utterances.size()) {
            continue;
        }
        const auto utterance = static_cast<std::size_t>(occurrence.utterance);
        dates.push_back(meeting.startedAt);
        moments.push_back(ExploreMoment::of(meeting, meeting.utterances[utterance]));
        if (!definition) {
            definition = definitionIn(meeting, utterance, needles);
        }
    }
    if (moments.empty()) {
        return std::nullopt;
    }
    const auto mentions = static_cast<std::int64_t>(moments.size());
    const bool heardEnough = mentions >= required && (entry.kind != ExploreEntityKind::term || meetings.size() > 1);
    if (!heardEnough && !definition) {
        return std::nullopt;
    }
    ExploreMoment firstSeen = moments.front();
    std::stable_sort(moments.begin(), moments.end(), [](const ExploreMoment& a, const ExploreMoment& b) {
        if (a.meetingStartedAt != b.meetingStartedAt) {
            return b.meetingStartedAt < a.meetingStartedAt;
        }
        return b.offset < a.offset;
    });
    std::vector<std::string> meetingIDs;
    for (const ExploreMoment& moment : moments) {
        if (meetingIDs.empty() || meetingIDs.back() != moment.meetingID) {
            meetingIDs.push_back(moment.meetingID);
        }
    }
    const Date lastSeen = *std::max_element(dates.begin(), dates.end());
    moments.resize(std::min(moments.size(), occurrenceLimit));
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
