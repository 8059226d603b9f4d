#include "MirvakCore/explore/PeopleDirectory.h"

#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/explore/ExploreMomentBlock.h"
#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/platform/EnglishWordList.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/WordTagger.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace mirvak::PeopleDirectory {
namespace {

using Role = ExplorePerson::Role;

constexpr std::int64_t bestLineMinimumWords = 6;
constexpr std::int64_t newPersonMeetings = 2;
constexpr std::size_t newPersonMentions = 3;
constexpr std::size_t mentionsPerMeeting = 3;
constexpr double shortestGap = 3600;
constexpr double termWeightFloor = 0.1;

// What is known of one person in one meeting.
struct PersonSeen {
    Role roles;
    double talk = 0;
    std::vector<std::int64_t> mentions;
    std::optional<std::size_t> bestLine;
    std::int64_t bestLineWords = 0;
    // The terms of the person's lines (ExploreBoardParts::Speaker::terms),
    // one list per speaker label of the meeting that is the person.
    std::vector<const std::vector<std::uint32_t>*> spokenTerms;
};

// One person while the corpus is read; meetings by their corpus position.
struct PersonAccumulator {
    std::string name;
    std::optional<std::string> email;
    std::map<std::int64_t, PersonSeen> meetings;
};

// Runs of non-white-space code points.
std::int64_t wordCount(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t index = 0;
    std::int64_t count = 0;
    bool inWord = false;
    while (index < length) {
        UChar32 c;
        U8_NEXT(bytes, index, length, c);
        const bool white = c >= 0 && u_isUWhiteSpace(c);
        count += !white && !inWord ? 1 : 0;
        inWord = !white;
    }
    return count;
}

// Punctuation, spaces and tabs: what a greeting is trimmed of.
bool isGreetingPadding(UChar32 c) { return c == U' ' || c == U'\t' || (c >= 0 && u_ispunct(c)); }

bool isGreeting(std::string_view folded) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(folded.data());
    const auto length = static_cast<std::int32_t>(folded.size());
    std::int32_t begin = 0;
    while (begin < length) {
        std::int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (!isGreetingPadding(c)) {
            break;
        }
        begin = next;
    }
    std::int32_t end = length;
    while (end > begin) {
        std::int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, begin, previous, c);
        if (!isGreetingPadding(c)) {
            break;
        }
        end = previous;
    }
    return greetings().contains(
        folded.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

bool isSelf(const std::set<std::string, std::less<>>& selfNames, std::string_view key) {
    return selfNames.contains(key) || selfNames.contains(firstWord(key));
}

// The parts of one meeting a build reads: the prepared ones, or worked out
// here for a meeting put together field by field.
struct MeetingParts {
    const ExploreBoardParts* parts = nullptr;
    std::unique_ptr<ExploreBoardParts> computed;
    // The keys of the terms the parts' positions and hashes name.
    const ExploreTermList* terms = nullptr;

    explicit MeetingParts(const ExploreMeeting& meeting) : terms(&meeting.features.terms) {
        const ExploreBoardParts& prepared = meeting.prepared.boards;
        // Parts of features or utterances changed after they were made are
        // made again.
        if (prepared.made && prepared.termHashes.size() == meeting.features.terms.size() &&
            prepared.termStarts.size() == meeting.utterances.size() + 1) {
            parts = &prepared;
            return;
        }
        computed = std::make_unique<ExploreBoardParts>();
        computed->displayTitle = meeting.displayTitle();
        computed->speakers = meetingSpeakers(meeting);
        computed->lineMoments = lineMoments(meeting, computed->displayTitle, computed->speakers);
        computed->attendees = meetingAttendees(meeting);
        double total = 0;
        for (const auto& [label, seconds] : meeting.talkTime()) {
            total += seconds;
        }
        computed->totalTalk = total;
        computed->indexTerms(meeting);
        parts = computed.get();
    }

    // The moment of utterance `u` (in the meeting) as people share it, and
    // its offset: the one the parts made, else a new one. Neither the moment
    // nor the utterance is read then: a directory of a whole library only
    // counts references.
    std::pair<ExplorePerson::Moment, double> line(const ExploreMeeting& meeting, std::size_t u) const {
        const std::vector<ExploreBoardParts::LineMoment>& made = parts->lineMoments;
        const auto found = std::lower_bound(made.begin(), made.end(), u,
                                            [](const auto& line, std::size_t at) { return line.utterance < at; });
        if (found != made.end() && found->utterance == u && found->moment) {
            return {found->moment, found->offset};
        }
        const ExploreUtterance& utterance = meeting.utterances[u];
        return {std::make_shared<const ExploreMoment>(ExploreMoment::of(meeting, parts->displayTitle, utterance)),
                utterance.start};
    }
};

// The person's entry for meeting `m`, made when missing. The corpus is
// read in meeting order, so a new meeting mostly goes after all others.
PersonSeen& seenIn(std::map<std::int64_t, PersonSeen>& meetings, std::int64_t m) {
    if (meetings.empty() || std::prev(meetings.end())->first < m) {
        return meetings.emplace_hint(meetings.end(), m, PersonSeen{})->second;
    }
    if (std::prev(meetings.end())->first == m) {
        return std::prev(meetings.end())->second;
    }
    return meetings[m];
}

void mergeInto(PersonAccumulator& target, PersonAccumulator&& source) {
    if (!target.email) {
        target.email = std::move(source.email);
    }
    for (auto& [meeting, seen] : source.meetings) {
        PersonSeen& into = target.meetings[meeting];
        into.roles = into.roles.united(seen.roles);
        into.talk += seen.talk;
        into.mentions.insert(into.mentions.end(), seen.mentions.begin(), seen.mentions.end());
        into.spokenTerms.insert(into.spokenTerms.end(), seen.spokenTerms.begin(), seen.spokenTerms.end());
        if (into.bestLineWords < seen.bestLineWords) {
            into.bestLine = seen.bestLine;
            into.bestLineWords = seen.bestLineWords;
        }
    }
}

// A key of one word joins the only collected key of several words that
// begins with it, when that key is a name the library knows (`known`): a
// name of two words read from the index alone may be two people said one
// after the other, or a name and a word misheard as a name, and a first
// name is nobody's part of it.
void mergeFirstNames(std::unordered_map<std::string, PersonAccumulator>& people,
                     const std::unordered_set<std::string_view>& known) {
    std::unordered_map<std::string_view, std::vector<std::string_view>> byFirstWord;
    std::vector<std::string> single;
    for (const auto& [key, person] : people) {
        if (key.find(' ') != std::string::npos) {
            byFirstWord[firstWord(key)].push_back(key);
        } else {
            single.push_back(key);
        }
    }
    for (const std::string& key : single) {
        const auto candidates = byFirstWord.find(key);
        if (candidates == byFirstWord.end() || candidates->second.size() != 1 ||
            !known.contains(candidates->second.front())) {
            continue;
        }
        const auto source = people.find(key);
        const auto target = people.find(std::string(candidates->second.front()));
        if (source == people.end() || target == people.end()) {
            continue;
        }
        mergeInto(target->second, std::move(source->second));
        people.erase(source);
    }
}

// The pieces of `text` between white space, at most `most`; one more
// than `most` stands for any greater count.
std::vector<std::string_view> piecesOf(std::string_view text, std::size_t most) {
    std::vector<std::string_view> result;
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t at = 0;
    while (at < text.size() && result.size() <= most) {
        while (at < text.size() && isSpace(text[at])) {
            ++at;
        }
        const std::size_t begin = at;
        while (at < text.size() && !isSpace(text[at])) {
            ++at;
        }
        if (at > begin) {
            result.push_back(text.substr(begin, at - begin));
        }
    }
    return result;
}

// The index's sightings of people under the keys that make people. The
// recogniser marks no stop between two people named one after the other
// ("thanks stefano margaret can you …": a thanks, then the next speaker),
// so the index holds such a run as one name of two words; so too a name
// and a word misheard as a name ("margaret will order" heard as "margaret
// willard"). A run of two is one person's name when the library knows
// that name (a speaker or an attendee of any meeting) or when its second
// word never stands alone: no key of one word of the library (speaker,
// attendee, the user, a person of the index, or a capitalised word the
// index holds as a term, such as "Willard" in "we Willard lunch") is that
// word, and no name the library knows begins with it. Otherwise its first
// word is a person mentioned wherever the run is, and so is its second
// unless that stands alone as a term only. A run of two kept as one name
// whose words are neither a name the library knows nor a first name (an
// acronym, a word in no list of names, as in "thank you all" heard as
// "sam que all") is nobody. Ordered by key, a key's own entry before the
// runs that add to it.
class Sightings {
public:
    struct Sighting {
        std::string_view key;
        std::string_view display;
        const std::vector<ExploreEntityIndex::Occurrence>* occurrences = nullptr;
        // The key's own entry, not a word of a split run.
        bool own = false;
    };

    // `known` are the folded names of the library's speakers and
    // attendees; all views must outlive the sightings.
    Sightings(const ExploreEntityIndex& entities, const std::unordered_set<std::string_view>& known,
              const std::set<std::string, std::less<>>& selfNames) {
        // The words that stand alone, and whether each names a person
        // there or is only a capitalised word.
        std::unordered_map<std::string_view, bool> alone;
        const auto addAlone = [&alone](std::string_view name) {
            const std::vector<std::string_view> words = piecesOf(name, 1);
            if (!words.empty()) {
                alone[words.front()] = true;
            }
        };
        for (const std::string_view name : known) {
            addAlone(name);
        }
        for (const std::string& name : selfNames) {
            addAlone(name);
        }
        for (const auto& [key, entry] : entities.entries()) {
            const bool person = entry.kind == ExploreEntityKind::person;
            if ((person || entry.kind == ExploreEntityKind::term) && piecesOf(key, 1).size() == 1) {
                alone[key] = alone[key] || person;
            }
        }
        // A word of a run names somebody when it names a person alone in
        // the library, or when it is a first name: the English analyser
        // reads it as a personal name, and it is neither written as an
        // acronym ("SAM", which the analyser also reads as "Sam") nor one
        // that the English word list holds as an acronym too, which the
        // casing writes as the name after a greeting ("okay mia ont all",
        // a misheard "okay thank you all", written "Okay Mia Ont all").
        std::optional<WordTagger> tagger;
        const auto namesSomebody = [&](std::string_view word, std::string_view shown) {
            if (const auto found = alone.find(word); found != alone.end() && found->second) {
                return true;
            }
            if (ExploreLanguage::isAcronym(shown) || EnglishWordList::system().spellings(word).name) {
                return false;
            }
            if (!tagger) {
                tagger.emplace(std::string("en"));
            }
            return tagger->analysis(std::string(shown)).lexicalClass == WordTagger::LexicalClass::personalName;
        };
        for (const auto& [key, entry] : entities.entries()) {
            if (entry.kind != ExploreEntityKind::person) {
                continue;
            }
            const std::vector<std::string_view> words = piecesOf(key, 2);
            std::vector<std::string_view> displayed = piecesOf(entry.display, 2);
            if (displayed.size() != 2) {
                displayed = words;
            }
            if (words.size() != 2 || known.contains(key) || !alone.contains(words[1])) {
                // Two words misheard as a name ("thank you all" heard as
                // "SAM Que all"), neither of them a name, are nobody.
                if (words.size() == 2 && !known.contains(key) && !namesSomebody(words[0], displayed[0]) &&
                    !namesSomebody(words[1], displayed[1])) {
                    continue;
                }
                list_.push_back({key, entry.display, &entry.occurrences, true});
                continue;
            }
            // The second word is somebody only where it names a person
            // alone: a word misheard as a name ("willard") is nobody.
            list_.push_back({words[0], displayed[0], &entry.occurrences, false});
            if (alone.at(words[1]) && words[1] != words[0]) {
                list_.push_back({words[1], displayed[1], &entry.occurrences, false});
            }
        }
        std::stable_sort(list_.begin(), list_.end(), [](const Sighting& a, const Sighting& b) {
            return a.key != b.key ? a.key < b.key : a.own && !b.own;
        });
    }

    // Calls `visit(key, sightings)` once per key, in key order.
    template <typename Visit>
    void forEachKey(Visit&& visit) const {
        for (std::size_t begin = 0; begin < list_.size();) {
            std::size_t end = begin + 1;
            while (end < list_.size() && list_[end].key == list_[begin].key) {
                ++end;
            }
            visit(list_[begin].key, std::span<const Sighting>(list_.data() + begin, end - begin));
            begin = end;
        }
    }

private:
    std::vector<Sighting> list_;
};

// The terms of the corpus under dense ids, worked out once per build: per
// meeting the ids of its terms (in the order of its features), per id its
// key and weight.
struct CorpusTerms {
    std::vector<std::vector<std::uint32_t>> meetings;
    std::vector<std::string_view> keys;
    std::vector<double> weights;
};

// A term key with the hash its meeting's parts hold.
struct HashedKey {
    std::string_view key;
    std::size_t hash = 0;
    bool operator==(const HashedKey& other) const { return key == other.key; }
};

struct HeldHash {
    std::size_t operator()(const HashedKey& key) const { return key.hash; }
};

CorpusTerms termsOf(const std::vector<MeetingParts>& parts) {
    CorpusTerms result;
    result.meetings.resize(parts.size());
    std::unordered_map<HashedKey, std::uint32_t, HeldHash> ids;
    std::vector<std::int64_t> frequency;
    for (std::size_t m = 0; m < parts.size(); ++m) {
        const ExploreTermList& keys = *parts[m].terms;
        const std::vector<std::size_t>& hashes = parts[m].parts->termHashes;
        result.meetings[m].reserve(keys.size());
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const std::string_view key = keys.key(k);
            const auto [slot, added] =
                ids.try_emplace(HashedKey{key, hashes[k]}, static_cast<std::uint32_t>(result.keys.size()));
            if (added) {
                result.keys.push_back(key);
                frequency.push_back(0);
            }
            ++frequency[slot->second];
            result.meetings[m].push_back(slot->second);
        }
    }
    const double count = static_cast<double>(std::max<std::size_t>(parts.size(), 1));
    result.weights.reserve(frequency.size());
    for (std::int64_t documents : frequency) {
        result.weights.push_back(std::log(count / static_cast<double>(documents)) + termWeightFloor);
    }
    return result;
}

// One person's term weights, in arrays over the corpus's term ids that
// every person reuses; only the ids touched are cleared again. The surface
// of a term is that of the newest meeting that added to it, found by its
// position in that meeting's features once the strongest terms are known.
struct TermScratch {
    std::vector<double> weights;
    std::vector<char> added;
    std::vector<std::pair<std::size_t, std::uint32_t>> namedBy;
    std::vector<std::uint32_t> touched;
    std::vector<char> context;
    std::vector<char> counted;

    explicit TermScratch(std::size_t terms) : weights(terms, 0), added(terms, 0), namedBy(terms) {}

    void add(std::uint32_t id, double weight, std::size_t meeting, std::uint32_t position) {
        // Meetings are visited newest first: the first one names the term.
        if (!added[id]) {
            added[id] = 1;
            touched.push_back(id);
            namedBy[id] = {meeting, position};
        }
        weights[id] += weight;
    }
    void clear() {
        for (std::uint32_t id : touched) {
            weights[id] = 0;
            added[id] = 0;
        }
        touched.clear();
    }
};

struct Build {
    const ExploreCorpus& corpus;
    std::vector<MeetingParts> parts;
    CorpusTerms terms;
    TermScratch scratch;
    std::vector<std::optional<std::vector<std::string>>> owners;

    const std::vector<std::string>& foldedOwners(std::size_t m) {
        if (!owners[m]) {
            std::vector<std::string>& folded = owners[m].emplace();
            for (const ActionItem& item : corpus.meetings()[m]->actionItems) {
                folded.push_back(item.isDone ? std::string() : KeywordTrackers::fold(item.effectiveOwner()));
            }
        }
        return *owners[m];
    }
};

// Each term of the meeting said in an utterance the person spoke, or next
// to one that mentions them, adds its weight once.
void addTerms(const ExploreMeeting& meeting, std::size_t meetingIndex, const ExploreBoardParts& parts,
              const std::vector<std::uint32_t>& terms, const CorpusTerms& corpus, const PersonSeen& seen,
              TermScratch& scratch) {
    const std::size_t count = meeting.utterances.size();
    if (parts.termStarts.size() != count + 1) {
        return;
    }
    scratch.counted.assign(terms.size(), 0);
    const auto add = [&](std::uint32_t position) {
        if (position < terms.size() && !scratch.counted[position]) {
            scratch.counted[position] = 1;
            const std::uint32_t id = terms[position];
            scratch.add(id, corpus.weights[id], meetingIndex, position);
        }
    };
    for (const std::vector<std::uint32_t>* spoken : seen.spokenTerms) {
        for (std::uint32_t position : *spoken) {
            add(position);
        }
    }
    if (seen.mentions.empty()) {
        return;
    }
    scratch.context.assign(count, 0);
    const auto visit = [&](std::int64_t index) {
        if (index < 0 || static_cast<std::size_t>(index) >= count || scratch.context[static_cast<std::size_t>(index)]) {
            return;
        }
        const auto u = static_cast<std::size_t>(index);
        scratch.context[u] = 1;
        for (std::uint32_t k = parts.termStarts[u]; k < parts.termStarts[u + 1]; ++k) {
            add(parts.termPositions[k]);
        }
    };
    for (std::int64_t mention : seen.mentions) {
        visit(mention - 1);
        visit(mention);
        visit(mention + 1);
    }
}

std::vector<std::string> topTermsOf(const ExploreCorpus& meetings, const CorpusTerms& corpus,
                                    const TermScratch& scratch, std::string_view firstName, std::int64_t limit) {
    std::vector<std::pair<std::string_view, std::uint32_t>> ranked;
    for (std::uint32_t id : scratch.touched) {
        const std::string_view key = corpus.keys[id];
        bool holdsName = false;
        std::size_t at = 0;
        while (at <= key.size() && !holdsName) {
            const std::size_t space = std::min(key.find(' ', at), key.size());
            holdsName = key.substr(at, space - at) == firstName;
            at = space + 1;
        }
        if (!holdsName) {
            ranked.emplace_back(key, id);
        }
    }
    std::sort(ranked.begin(), ranked.end(), [&scratch](const auto& a, const auto& b) {
        if (scratch.weights[a.second] != scratch.weights[b.second]) {
            return scratch.weights[a.second] > scratch.weights[b.second];
        }
        return a.first < b.first;
    });
    std::vector<std::string> result;
    for (const auto& [key, id] : ranked) {
        if (static_cast<std::int64_t>(result.size()) >= limit) {
            break;
        }
        const auto [meeting, position] = scratch.namedBy[id];
        const auto& terms = meetings.meetings()[meeting]->features.terms;
        result.emplace_back(terms.term(position).surface);
    }
    return result;
}

std::optional<double> medianGapOf(const std::vector<ExplorePerson::Appearance>& appearances) {
    std::vector<double> starts;
    for (const auto& appearance : appearances) {
        starts.push_back(appearance.startedAt.secondsSince1970);
    }
    std::sort(starts.begin(), starts.end());
    std::vector<double> gaps;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        const double gap = starts[i] - starts[i - 1];
        if (gap > shortestGap) {
            gaps.push_back(gap);
        }
    }
    if (gaps.empty()) {
        return std::nullopt;
    }
    std::sort(gaps.begin(), gaps.end());
    return gaps[(gaps.size() - 1) / 2];
}

// A mention with what orders the mentions: its meeting's start and the
// utterance's offset.
struct MentionPlace {
    Date startedAt;
    double offset = 0;
    ExplorePerson::Moment moment;
};

ExplorePerson personOf(Build& build, const std::string& key, PersonAccumulator& person, std::int64_t termLimit) {
    const auto& meetings = build.corpus.meetings();
    std::string_view firstName = firstWord(key);
    if (firstName.empty()) {
        firstName = key;
    }
    ExplorePerson result;
    result.key = key;
    result.name = person.name;
    result.email = person.email;
    std::vector<MentionPlace> mentions;
    for (const auto& [m, seen] : person.meetings) {
        const auto index = static_cast<std::size_t>(m);
        const ExploreMeeting& meeting = *meetings[index];
        const ExploreBoardParts& parts = *build.parts[index].parts;
        const SharedText& title = parts.displayTitle;
        addTerms(meeting, index, parts, build.terms.meetings[index], build.terms, seen, build.scratch);

        for (std::size_t k = 0; k < seen.mentions.size() && k < mentionsPerMeeting; ++k) {
            const std::int64_t u = seen.mentions[k];
            if (u >= 0 && static_cast<std::size_t>(u) < meeting.utterances.size()) {
                auto [moment, offset] = build.parts[index].line(meeting, static_cast<std::size_t>(u));
                mentions.push_back({meeting.startedAt, offset, std::move(moment)});
            }
        }

        const std::vector<std::string>& owners = build.foldedOwners(index);
        for (std::size_t a = 0; a < meeting.actionItems.size(); ++a) {
            const ActionItem& item = meeting.actionItems[a];
            const std::string& owner = owners[a];
            if (item.isDone || !(owner == key || (!owner.empty() && firstWord(owner) == firstName))) {
                continue;
            }
            result.openItems.push_back(ExploreMoment{meeting.id, title, meeting.startedAt,
                                                     item.sourceID.value_or(std::string()), item.offset.value_or(0),
                                                     item.text, item.effectiveOwner(), std::nullopt});
        }

        ExplorePerson::Appearance appearance;
        appearance.meetingID = meeting.id;
        appearance.meetingTitle = title;
        appearance.startedAt = meeting.startedAt;
        appearance.roles = seen.roles;
        appearance.talkSeconds = seen.talk;
        if (seen.talk > 0 && parts.totalTalk > 0) {
            appearance.talkShare = seen.talk / parts.totalTalk;
        }
        appearance.mentionCount = static_cast<std::int64_t>(seen.mentions.size());
        if (seen.bestLine && *seen.bestLine < meeting.utterances.size()) {
            appearance.line = build.parts[index].line(meeting, *seen.bestLine).first;
        } else if (!seen.mentions.empty() && seen.mentions.front() >= 0 &&
                   static_cast<std::size_t>(seen.mentions.front()) < meeting.utterances.size()) {
            appearance.line = build.parts[index].line(meeting, static_cast<std::size_t>(seen.mentions.front())).first;
        }
        result.roles = result.roles.united(seen.roles);
        result.talkSeconds += seen.talk;
        result.appearances.push_back(std::move(appearance));
    }
    // Visited in corpus order, the appearances mostly come sorted already.
    const auto newerFirst = [](const auto& a, const auto& b) { return b.startedAt < a.startedAt; };
    if (!std::is_sorted(result.appearances.begin(), result.appearances.end(), newerFirst)) {
        std::stable_sort(result.appearances.begin(), result.appearances.end(), newerFirst);
    }
    result.medianGap = medianGapOf(result.appearances);
    result.topTerms = topTermsOf(build.corpus, build.terms, build.scratch, firstName, termLimit);
    build.scratch.clear();
    std::stable_sort(mentions.begin(), mentions.end(), [](const MentionPlace& a, const MentionPlace& b) {
        if (a.startedAt != b.startedAt) {
            return b.startedAt < a.startedAt;
        }
        return b.offset < a.offset;
    });
    result.mentions.reserve(mentions.size());
    for (MentionPlace& mention : mentions) {
        result.mentions.push_back(std::move(mention.moment));
    }
    return result;
}

} // namespace

const std::set<std::string, std::less<>>& greetings() {
    static const auto set = KeywordTrackers::foldedSet<std::set<std::string, std::less<>>>(
        std::array<std::string_view, 20>{"hi", "hello", "hey", "oi", "ola", "bom dia", "boa tarde", "boa noite",
                                         "tudo bem", "thanks", "thank you", "obrigado", "obrigada", "bye", "tchau",
                                         "ciao", "yeah", "yes", "ok", "okay"});
    return set;
}

const std::vector<std::string>& resourceWords() {
    static const std::vector<std::string> list = KeywordTrackers::foldedList(
        std::array<std::string_view, 11>{"room", "sala", "notetaker", "note taker", "recorder", "fireflies", "otter",
                                         "read.ai", "fathom", "calendar", "resource"});
    return list;
}

bool isResourceName(std::string_view folded) {
    return std::any_of(resourceWords().begin(), resourceWords().end(),
                       [folded](const std::string& word) { return KeywordTrackers::containsWholeWord(folded, word); });
}

std::string_view firstWord(std::string_view key) {
    const std::size_t begin = key.find_first_not_of(' ');
    if (begin == std::string_view::npos) {
        return {};
    }
    const std::size_t end = key.find(' ', begin);
    return key.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

std::vector<ExploreBoardParts::Speaker> meetingSpeakers(const ExploreMeeting& meeting) {
    std::vector<ExploreBoardParts::Speaker> result;
    std::unordered_map<std::string, std::size_t> slots;
    std::string scratch;
    for (std::size_t j = 0; j < meeting.utterances.size(); ++j) {
        const ExploreUtterance& utterance = meeting.utterances[j];
        if (utterance.isMine || ExploreCorpusLoader::isPlaceholderSpeaker(utterance.speaker)) {
            continue;
        }
        std::string key = KeywordTrackers::fold(utterance.speaker);
        const auto [slot, added] = slots.try_emplace(key, result.size());
        if (added) {
            result.push_back({std::move(key), utterance.speaker, 0, {}, std::nullopt, 0, {}});
        }
        ExploreBoardParts::Speaker& speaker = result[slot->second];
        speaker.talk += std::max(utterance.end - utterance.start, 0.0);
        speaker.lines.push_back(j);
        const std::int64_t words = wordCount(utterance.text);
        if (words < bestLineMinimumWords || (speaker.bestLine && speaker.bestLineWords >= words)) {
            continue;
        }
        if (!isGreeting(meeting.foldedText(j, scratch))) {
            speaker.bestLine = j;
            speaker.bestLineWords = words;
        }
    }
    return result;
}

std::vector<ExploreBoardParts::LineMoment> lineMoments(const ExploreMeeting& meeting, const SharedText& title,
                                                       const std::vector<ExploreBoardParts::Speaker>& speakers) {
    const std::size_t count = meeting.utterances.size();
    std::vector<char> wanted(count, 0);
    for (const ExploreBoardParts::Speaker& speaker : speakers) {
        if (speaker.bestLine && *speaker.bestLine < count) {
            wanted[*speaker.bestLine] = 1;
        }
    }
    // A key's first three sightings are among the first three of its
    // spellings, so no name is folded here.
    std::unordered_map<std::string_view, std::size_t> sightings;
    for (const ExploreFeatures::Entity& entity : meeting.features.entities) {
        if (entity.kind != ExploreEntityKind::person || entity.utterance < 0 ||
            static_cast<std::size_t>(entity.utterance) >= count) {
            continue;
        }
        if (sightings[entity.text]++ < mentionsPerMeeting) {
            wanted[static_cast<std::size_t>(entity.utterance)] = 1;
        }
    }
    // A line that is a decision of the meeting as well takes the decision's
    // moment; the others are made in one block.
    std::vector<std::size_t> utterances;
    std::vector<std::shared_ptr<const ExploreMoment>> known;
    std::vector<ExploreMoment> moments;
    for (std::size_t u = 0; u < count; ++u) {
        if (!wanted[u]) {
            continue;
        }
        utterances.push_back(u);
        ExploreMoment moment = ExploreMoment::of(meeting, title, meeting.utterances[u]);
        known.push_back(meeting.prepared.decisionMomentEqualTo(u, moment));
        if (!known.back()) {
            moments.push_back(std::move(moment));
        }
    }
    std::vector<std::shared_ptr<const ExploreMoment>> shared = ExploreMomentBlock::share(std::move(moments));
    std::vector<ExploreBoardParts::LineMoment> result;
    result.reserve(utterances.size());
    std::size_t next = 0;
    for (std::size_t k = 0; k < utterances.size(); ++k) {
        std::shared_ptr<const ExploreMoment> moment = known[k] ? std::move(known[k]) : std::move(shared[next++]);
        const double offset = moment->offset;
        result.push_back({utterances[k], offset, std::move(moment)});
    }
    return result;
}

std::vector<ExploreBoardParts::Attendee> meetingAttendees(const ExploreMeeting& meeting) {
    std::vector<ExploreBoardParts::Attendee> result;
    for (const CalendarAttendee& attendee : meeting.attendees) {
        std::string name = attendee.name ? text::trimmed(*attendee.name) : std::string();
        if (name.empty() && attendee.email) {
            const std::string& address = *attendee.email;
            std::size_t at = 0;
            while (at <= address.size() && name.empty()) {
                const std::size_t sign = std::min(address.find('@', at), address.size());
                name = address.substr(at, sign - at);
                at = sign + 1;
            }
        }
        if (name.empty()) {
            continue;
        }
        std::string key = KeywordTrackers::fold(name);
        const bool resource = isResourceName(key);
        result.push_back({std::move(key), std::move(name), attendee.email, resource});
    }
    return result;
}

std::vector<ExplorePerson> build(const ExploreCorpus& corpus, const ExploreEntityIndex* entities,
                                 const std::set<std::string, std::less<>>& selfNames, std::int64_t termLimit) {
    const auto& meetings = corpus.meetings();
    std::optional<ExploreEntityIndex> own;
    if (entities == nullptr) {
        entities = &own.emplace(corpus);
    }
    std::vector<MeetingParts> parts;
    parts.reserve(meetings.size());
    for (const auto& meeting : meetings) {
        parts.emplace_back(*meeting);
    }
    CorpusTerms terms = termsOf(parts);
    const std::size_t termCount = terms.keys.size();
    Build state{corpus, std::move(parts), std::move(terms), TermScratch(termCount),
                std::vector<std::optional<std::vector<std::string>>>(meetings.size())};
    std::unordered_map<std::string, PersonAccumulator> people;
    // The names of the speakers and attendees of every meeting, the user's
    // own included: the people the library knows by name.
    std::unordered_set<std::string_view> known;

    for (std::size_t i = 0; i < meetings.size(); ++i) {
        const ExploreBoardParts& parts = *state.parts[i].parts;
        const auto m = static_cast<std::int64_t>(i);
        for (const ExploreBoardParts::Speaker& speaker : parts.speakers) {
            known.insert(speaker.key);
            if (isSelf(selfNames, speaker.key)) {
                continue;
            }
            // Most keys are there already: their name is not copied again.
            auto slot = people.find(speaker.key);
            if (slot == people.end()) {
                slot = people.emplace(speaker.key, PersonAccumulator{speaker.name, {}, {}}).first;
            }
            PersonAccumulator& person = slot->second;
            PersonSeen& seen = seenIn(person.meetings, m);
            seen.roles.insert(Role::spoke);
            seen.talk += speaker.talk;
            seen.spokenTerms.push_back(&speaker.terms);
            if (speaker.bestLine && (!seen.bestLine || seen.bestLineWords < speaker.bestLineWords)) {
                seen.bestLine = speaker.bestLine;
                seen.bestLineWords = speaker.bestLineWords;
            }
        }
        for (const ExploreBoardParts::Attendee& attendee : parts.attendees) {
            if (!attendee.isResource) {
                known.insert(attendee.key);
            }
            if (isSelf(selfNames, attendee.key) || attendee.isResource) {
                continue;
            }
            auto slot = people.find(attendee.key);
            if (slot == people.end()) {
                slot = people.emplace(attendee.key, PersonAccumulator{attendee.name, attendee.email, {}}).first;
            } else if (!slot->second.email) {
                slot->second.email = attendee.email;
            }
            seenIn(slot->second.meetings, m).roles.insert(Role::attended);
        }
    }

    const Sightings sightingsByKey(*entities, known, selfNames);
    sightingsByKey.forEachKey([&](std::string_view key, std::span<const Sightings::Sighting> sightings) {
        if (isSelf(selfNames, key)) {
            return;
        }
        auto found = people.find(std::string(key));
        if (found == people.end()) {
            // The count of mentions is at hand; the meetings are counted
            // only when it falls short.
            std::size_t mentions = 0;
            for (const Sightings::Sighting& sighting : sightings) {
                mentions += sighting.occurrences->size();
            }
            if (mentions < newPersonMentions) {
                std::set<std::int32_t> meetingsSeen;
                for (const Sightings::Sighting& sighting : sightings) {
                    for (const ExploreEntityIndex::Occurrence& occurrence : *sighting.occurrences) {
                        meetingsSeen.insert(occurrence.meeting);
                    }
                }
                if (static_cast<std::int64_t>(meetingsSeen.size()) < newPersonMeetings) {
                    return;
                }
            }
            found = people.emplace(std::string(key),
                                   PersonAccumulator{std::string(sightings.front().display), std::nullopt, {}})
                        .first;
        }
        std::map<std::int64_t, PersonSeen>& seenByMeeting = found->second.meetings;
        for (const Sightings::Sighting& sighting : sightings) {
            // A meeting's occurrences follow one another: it is looked up once.
            PersonSeen* seen = nullptr;
            std::int64_t seenMeeting = -1;
            for (const ExploreEntityIndex::Occurrence& occurrence : *sighting.occurrences) {
                // An index of another corpus may name meetings this one lacks.
                if (occurrence.meeting < 0 || static_cast<std::size_t>(occurrence.meeting) >= meetings.size()) {
                    continue;
                }
                if (seen == nullptr || seenMeeting != occurrence.meeting) {
                    seen = &seenByMeeting[occurrence.meeting];
                    seenMeeting = occurrence.meeting;
                }
                seen->roles.insert(Role::mentioned);
                seen->mentions.push_back(occurrence.utterance);
            }
        }
        // Mentions of several entries go in utterance order, as one
        // entry's do.
        if (sightings.size() > 1) {
            for (auto& [meeting, seen] : seenByMeeting) {
                std::stable_sort(seen.mentions.begin(), seen.mentions.end());
            }
        }
    });

    mergeFirstNames(people, known);

    const std::int64_t limit = std::max<std::int64_t>(termLimit, 0);
    std::vector<ExplorePerson> result;
    result.reserve(people.size());
    for (auto& [key, person] : people) {
        if (!person.meetings.empty()) {
            result.push_back(personOf(state, key, person, limit));
        }
    }
    std::sort(result.begin(), result.end(), [](const ExplorePerson& a, const ExplorePerson& b) {
        if (a.meetingCount() != b.meetingCount()) {
            return a.meetingCount() > b.meetingCount();
        }
        const Date aSeen = a.lastSeen().value_or(Date{-INFINITY});
        const Date bSeen = b.lastSeen().value_or(Date{-INFINITY});
        if (aSeen != bSeen) {
            return bSeen < aSeen;
        }
        if (a.name != b.name) {
            return a.name < b.name;
        }
        return a.key < b.key;
    });
    return result;
}

} // namespace mirvak::PeopleDirectory
