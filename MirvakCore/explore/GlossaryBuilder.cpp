#include "MirvakCore/explore/GlossaryBuilder.h"

#include "MirvakCore/explore/CorpusChunks.h"
#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/explore/KeywordTrackers.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

namespace mirvak::GlossaryBuilder {
namespace {

constexpr std::size_t occurrenceLimit = 40;
constexpr std::int64_t termMentions = 3;
constexpr std::int64_t otherMentions = 2;

// Where the definition patterns can begin: the patterns grouped by their
// first two bytes, each with its first eight bytes as one word, so that a
// text is read once for all of them and most candidates are turned down by
// one comparison.
class PatternTable {
public:
    explicit PatternTable(const std::vector<std::string>& patterns) {
        for (const std::string& pattern : patterns) {
            assert(!pattern.empty() && "a definition pattern is never empty");
            if (pattern.empty()) {
                continue;
            }
            std::unique_ptr<Group>& group = groups_[static_cast<unsigned char>(pattern[0])];
            if (!group) {
                group = std::make_unique<Group>();
            }
            if (pattern.size() == 1) {
                group->alone = true;
                continue;
            }
            Candidate candidate{&pattern, 0, 0};
            std::array<unsigned char, sizeof(std::uint64_t)> head{};
            std::array<unsigned char, sizeof(std::uint64_t)> mask{};
            for (std::size_t k = 0; k < head.size() && k < pattern.size(); ++k) {
                head[k] = static_cast<unsigned char>(pattern[k]);
                mask[k] = 0xff;
            }
            std::memcpy(&candidate.head, head.data(), head.size());
            std::memcpy(&candidate.mask, mask.data(), mask.size());
            group->bySecond[static_cast<unsigned char>(pattern[1])].push_back(candidate);
        }
    }

    // Calls `found(at)` once for each byte position of `text` where one of
    // the patterns begins, in ascending order.
    template <typename Found>
    void scan(std::string_view text, Found&& found) const {
        for (std::size_t at = 0; at < text.size(); ++at) {
            const std::unique_ptr<Group>& group = groups_[static_cast<unsigned char>(text[at])];
            if (group && begins(*group, text, at)) {
                found(at);
            }
        }
    }

private:
    struct Candidate {
        const std::string* pattern = nullptr;
        // The first eight bytes (fewer for a shorter pattern) and the mask
        // of those bytes, as memcpy lays them into a word.
        std::uint64_t head = 0;
        std::uint64_t mask = 0;
    };

    struct Group {
        // A pattern of this one byte.
        bool alone = false;
        std::array<std::vector<Candidate>, 256> bySecond;
    };

    static bool begins(const Group& group, std::string_view text, std::size_t at) {
        if (group.alone) {
            return true;
        }
        if (at + 1 >= text.size()) {
            return false;
        }
        const std::vector<Candidate>& candidates = group.bySecond[static_cast<unsigned char>(text[at + 1])];
        if (candidates.empty()) {
            return false;
        }
        const std::string_view rest = text.substr(at);
        if (rest.size() < sizeof(std::uint64_t)) {
            return std::any_of(candidates.begin(), candidates.end(),
                               [rest](const Candidate& candidate) { return rest.starts_with(*candidate.pattern); });
        }
        std::uint64_t word = 0;
        std::memcpy(&word, rest.data(), sizeof word);
        return std::any_of(candidates.begin(), candidates.end(), [rest, word](const Candidate& candidate) {
            const std::string& pattern = *candidate.pattern;
            return (word & candidate.mask) == candidate.head &&
                   (pattern.size() <= sizeof word || rest.starts_with(pattern));
        });
    }

    std::array<std::unique_ptr<Group>, 256> groups_;
};

const PatternTable& patternTable() {
    static const PatternTable table(definitionPatterns());
    return table;
}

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

// One place of a folded utterance where a definition pattern begins.
struct PatternPlace {
    std::size_t utterance = 0;
    std::size_t at = 0;
};

// What a build reads of every meeting for every term, gathered once in
// small arrays: a term's sightings then need no visit to their meetings'
// records. With `scanPatterns`, also where the definition patterns begin
// in the folded utterances of the prepared meetings, found in one read of
// each text for every term at once: a name is defined in an utterance
// exactly where it ends at one of these places, the same answer as looking
// for the name and trying each pattern after it, without a search per term
// and sighting. Most utterances have no place at all.
class CorpusFacts {
public:
    // Whether an utterance holds a name directly followed by a pattern.
    enum class Answer { no,
                        yes,
                        unknown };

    CorpusFacts(const ExploreCorpus& corpus, bool scanPatterns) : corpus_(corpus) {
        const auto& meetings = corpus.meetings();
        starts_.reserve(meetings.size());
        counts_.reserve(meetings.size());
        firstFlags_.reserve(meetings.size() + 1);
        firstFlags_.push_back(0);
        for (const auto& meeting : meetings) {
            starts_.push_back(meeting->startedAt);
            counts_.push_back(meeting->utterances.size());
            const bool scanned = scanPatterns && meeting->isPrepared();
            firstFlags_.push_back(firstFlags_.back() + (scanned ? meeting->utterances.size() : 0));
        }
        if (!scanPatterns) {
            return;
        }
        flags_.assign(firstFlags_.back(), 0);
        places_.resize(meetings.size());
        const PatternTable& table = patternTable();
        CorpusChunks::run(meetings.size(), CorpusChunks::count(meetings.size(), minimumMeetingsPerChunk),
                          [&](std::size_t, std::size_t first, std::size_t last) {
                              for (std::size_t m = first; m < last; ++m) {
                                  scan(m, table);
                              }
                          });
    }

    const ExploreMeeting& meeting(std::size_t m) const { return *corpus_.meetings()[m]; }
    Date startedAt(std::size_t m) const { return starts_[m]; }
    std::size_t utteranceCount(std::size_t m) const { return counts_[m]; }

    // For utterance `u` of meeting `m`; `unknown` for an utterance not read.
    Answer holdsDefinition(std::size_t m, std::size_t u, std::string_view name) const {
        if (!isScanned(m)) {
            return Answer::unknown;
        }
        switch (flags_[firstFlags_[m] + u]) {
        case unread:
            return Answer::unknown;
        case withoutPlace:
            return Answer::no;
        default:
            break;
        }
        std::string scratch;
        const std::string_view folded = meeting(m).foldedText(u, scratch);
        const std::vector<PatternPlace>& places = places_[m];
        const auto before = [](const PatternPlace& place, std::size_t wanted) { return place.utterance < wanted; };
        for (auto place = std::lower_bound(places.begin(), places.end(), u, before);
             place != places.end() && place->utterance == u; ++place) {
            if (place->at >= name.size() && folded.compare(place->at - name.size(), name.size(), name) == 0) {
                return Answer::yes;
            }
        }
        return Answer::no;
    }

private:
    // A chunk of the scan holds at least this many meetings: fewer are not
    // worth a thread.
    static constexpr std::size_t minimumMeetingsPerChunk = 256;
    // How many texts ahead the scan asks for.
    static constexpr std::size_t prefetchDistance = 6;
    // What `flags_` knows of an utterance.
    static constexpr std::uint8_t unread = 0;
    static constexpr std::uint8_t withoutPlace = 1;
    static constexpr std::uint8_t withPlace = 2;

    bool isScanned(std::size_t m) const {
        return !flags_.empty() && firstFlags_[m + 1] - firstFlags_[m] == counts_[m];
    }

    // Reads the utterances the meeting's entities were seen in: only those
    // can be asked about by an index of this corpus. Any other utterance
    // stays unread and is searched directly when asked about.
    void scan(std::size_t m, const PatternTable& table) {
        if (firstFlags_[m + 1] - firstFlags_[m] != counts_[m]) {
            return;
        }
        const ExploreMeeting& read = meeting(m);
        const std::size_t lines = read.utterances.size();
        std::string scratch;
        std::uint8_t* flags = flags_.data() + firstFlags_[m];
        std::vector<PatternPlace>& places = places_[m];
        std::vector<std::size_t> wanted;
        for (const ExploreFeatures::Entity& entity : read.features.entities) {
            if (entity.utterance >= 0 && static_cast<std::size_t>(entity.utterance) < lines &&
                flags[static_cast<std::size_t>(entity.utterance)] == unread) {
                const auto u = static_cast<std::size_t>(entity.utterance);
                flags[u] = withoutPlace;
                wanted.push_back(u);
            }
        }
        for (std::size_t k = 0; k < wanted.size(); ++k) {
            // The lines wanted lie far apart in the meeting's block: reading
            // is bound by fetching them, so the next ones are asked for
            // ahead.
            if (k + prefetchDistance < wanted.size()) {
                const std::string_view ahead = read.utterances[wanted[k + prefetchDistance]].text;
                __builtin_prefetch(ahead.data(), 0, 0);
                __builtin_prefetch(ahead.data() + std::min<std::size_t>(ahead.size(), 64), 0, 0);
            }
            const std::size_t u = wanted[k];
            table.scan(read.foldedText(u, scratch), [&](std::size_t at) {
                places.push_back({u, at});
                flags[u] = withPlace;
            });
        }
        // Entities come in utterance order, mostly: the places are looked
        // up by utterance.
        const auto earlier = [](const PatternPlace& a, const PatternPlace& b) {
            return a.utterance != b.utterance ? a.utterance < b.utterance : a.at < b.at;
        };
        if (!std::is_sorted(places.begin(), places.end(), earlier)) {
            std::sort(places.begin(), places.end(), earlier);
        }
    }

    const ExploreCorpus& corpus_;
    std::vector<Date> starts_;
    std::vector<std::size_t> counts_;
    // Per meeting, its first slot in `flags_`; a meeting not scanned has
    // none.
    std::vector<std::size_t> firstFlags_;
    // Per utterance of a scanned meeting, whether it was read and whether
    // any place lies in it.
    std::vector<std::uint8_t> flags_;
    std::vector<std::vector<PatternPlace>> places_;
};

std::optional<ExploreMoment> definitionIn(const CorpusFacts& facts, std::size_t m, std::size_t utterance,
                                          std::string_view name) {
    const ExploreMeeting& meeting = facts.meeting(m);
    // Folding works character by character, so a sentence can hold a needle
    // only where the whole folded utterance does: most utterances are
    // passed over without being split and folded sentence by sentence.
    switch (facts.holdsDefinition(m, utterance, name)) {
    case CorpusFacts::Answer::no:
        return std::nullopt;
    case CorpusFacts::Answer::yes:
        break;
    case CorpusFacts::Answer::unknown: {
        std::string scratch;
        if (meeting.isPrepared() && !holdsDefinition(meeting.foldedText(utterance, scratch), name)) {
            return std::nullopt;
        }
        break;
    }
    }
    for (const std::string& sentence : meeting.sentences(utterance)) {
        if (holdsDefinition(KeywordTrackers::fold(sentence), name)) {
            return ExploreMoment::of(meeting, meeting.utterances[utterance], sentence);
        }
    }
    return std::nullopt;
}

// One usable occurrence: the whole utterance of a meeting (by its corpus
// position), with the meeting's start and, once worked out, the offset
// where ExploreMoment::of places the utterance.
struct Sighting {
    std::size_t meeting = 0;
    std::size_t utterance = 0;
    Date startedAt;
    double offset = 0;
};

bool laterPlace(const Sighting& a, const Sighting& b) {
    if (a.startedAt != b.startedAt) {
        return b.startedAt < a.startedAt;
    }
    return b.offset < a.offset;
}

// Appends the sightings of [first, last), which all share one meeting
// start, latest offset first; equal offsets keep their order. A run in
// ascending offsets (a meeting's sightings in utterance order) is taken
// back to front a block of equal offsets at a time.
void appendLatestFirst(std::vector<Sighting>::const_iterator first, std::vector<Sighting>::const_iterator last,
                       std::vector<Sighting>& into) {
    const auto ascending = [](const Sighting& a, const Sighting& b) { return a.offset < b.offset; };
    if (!std::is_sorted(first, last, ascending)) {
        const auto from = into.insert(into.end(), first, last);
        std::stable_sort(from, into.end(), laterPlace);
        return;
    }
    for (auto end = last; end != first;) {
        auto begin = end - 1;
        while (begin != first && (begin - 1)->offset == begin->offset) {
            --begin;
        }
        into.insert(into.end(), begin, end);
        end = begin;
    }
}

// A term's sightings in its order (newest meeting first, within a meeting
// latest first, equal places in the index's order, as a stable sort gives
// them): the ids of its runs of one meeting and its first moments.
struct NewestFirst {
    std::vector<std::string> meetingIDs;
    std::vector<Sighting> newest;
};

NewestFirst newestFirst(std::vector<Sighting>& sightings, const CorpusFacts& facts) {
    NewestFirst result;
    std::optional<std::size_t> previous;
    const auto addMeeting = [&](std::size_t m) {
        // One corpus position is one meeting; only another one can carry
        // another id.
        if (previous != m) {
            const std::string& id = facts.meeting(m).id;
            if (result.meetingIDs.empty() || result.meetingIDs.back() != id) {
                result.meetingIDs.push_back(id);
            }
        }
        previous = m;
    };
    const auto add = [&](const Sighting& sighting) {
        addMeeting(sighting.meeting);
        // A passage that says the term twice is one place where it was
        // said: listed once, though both mentions count.
        const auto samePassage = [&](const Sighting& kept) {
            return kept.meeting == sighting.meeting && kept.utterance == sighting.utterance;
        };
        if (result.newest.size() < occurrenceLimit &&
            std::none_of(result.newest.begin(), result.newest.end(), samePassage)) {
            result.newest.push_back(sighting);
        }
    };
    const auto placeAll = [&facts](auto first, auto last) {
        for (auto sighting = first; sighting != last; ++sighting) {
            sighting->offset = facts.meeting(sighting->meeting).utterances[sighting->utterance].start;
        }
    };
    const auto earlierStart = [](const Sighting& a, const Sighting& b) { return a.startedAt < b.startedAt; };
    if (!std::is_sorted(sightings.begin(), sightings.end(), earlierStart)) {
        placeAll(sightings.begin(), sightings.end());
        std::stable_sort(sightings.begin(), sightings.end(), laterPlace);
        std::for_each(sightings.begin(), sightings.end(), add);
        return result;
    }
    // The index lists occurrences oldest meeting first: the runs of one
    // start are taken from the back, each in its own order. A run of one
    // meeting past the first moments only adds that meeting; its offsets
    // are never read.
    std::vector<Sighting> run;
    for (auto end = sightings.end(); end != sightings.begin();) {
        auto begin = end - 1;
        while (begin != sightings.begin() && (begin - 1)->startedAt == begin->startedAt) {
            --begin;
        }
        const std::size_t m = begin->meeting;
        const bool oneMeeting =
            std::all_of(begin, end, [m](const Sighting& sighting) { return sighting.meeting == m; });
        if (oneMeeting && result.newest.size() >= occurrenceLimit) {
            addMeeting(m);
        } else {
            placeAll(begin, end);
            run.clear();
            appendLatestFirst(begin, end, run);
            std::for_each(run.begin(), run.end(), add);
        }
        end = begin;
    }
    return result;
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

namespace {

// The term of one entry, the meetings read through `facts`.
std::optional<ExploreGlossaryTerm> termOf(const ExploreEntityIndex::Entry& entry, const ExploreCorpus& corpus,
                                          const CorpusFacts& facts) {
    if (entry.kind == ExploreEntityKind::person || ExploreLanguage::calendarWords().contains(entry.key)) {
        return std::nullopt;
    }
    const std::int64_t required = entry.kind == ExploreEntityKind::term ? termMentions : otherMentions;
    const std::string name = KeywordTrackers::fold(entry.display);
    // The usable occurrences as places; only the moments the term keeps are
    // made, not one per occurrence.
    std::vector<Sighting> sightings;
    std::vector<Date> dates;
    sightings.reserve(entry.occurrences.size());
    dates.reserve(entry.occurrences.size());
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
        const auto m = static_cast<std::size_t>(occurrence.meeting);
        if (occurrence.utterance < 0 || static_cast<std::size_t>(occurrence.utterance) >= facts.utteranceCount(m)) {
            continue;
        }
        const auto utterance = static_cast<std::size_t>(occurrence.utterance);
        dates.push_back(facts.startedAt(m));
        sightings.push_back({m, utterance, facts.startedAt(m), 0});
        if (!definition) {
            definition = definitionIn(facts, m, utterance, name);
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
    const auto momentOf = [&facts](const Sighting& sighting) {
        const ExploreMeeting& meeting = facts.meeting(sighting.meeting);
        return ExploreMoment::of(meeting, meeting.utterances[sighting.utterance]);
    };
    ExploreMoment firstSeen = momentOf(sightings.front());
    NewestFirst ordered = newestFirst(sightings, facts);
    const Date lastSeen = *std::max_element(dates.begin(), dates.end());
    std::vector<ExploreMoment> moments;
    moments.reserve(ordered.newest.size());
    for (const Sighting& sighting : ordered.newest) {
        moments.push_back(momentOf(sighting));
    }
    return ExploreGlossaryTerm{entry.key,
                               entry.display,
                               entry.kind,
                               mentions,
                               std::move(ordered.meetingIDs),
                               std::move(firstSeen),
                               lastSeen,
                               std::move(definition),
                               std::move(moments),
                               std::move(dates)};
}

} // namespace

std::optional<ExploreGlossaryTerm> term(const ExploreEntityIndex::Entry& entry, const ExploreCorpus& corpus) {
    return termOf(entry, corpus, CorpusFacts(corpus, false));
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
    const CorpusFacts facts(corpus, true);
    std::vector<ExploreGlossaryTerm> terms;
    // The index runs in key order, so terms that tie stay in key order.
    for (const auto& [key, entry] : entities.entries()) {
        if (auto made = termOf(entry, corpus, facts)) {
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
