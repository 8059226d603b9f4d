#include "MirvakCore/explore/DecisionLedger.h"

#include "MirvakCore/explore/ExploreCharacters.h"
#include "MirvakCore/explore/KeywordTrackers.h"

#include <algorithm>
#include <deque>
#include <numeric>
#include <set>
#include <unordered_map>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace mirvak::DecisionLedger {
namespace {

using WordSet = ExploreLanguage::WordSet;

using ExploreCharacters::Character;
using ExploreCharacters::isLetter;
using ExploreCharacters::letterRuns;
using KeywordTrackers::foldedList;
using KeywordTrackers::foldedSet;

// The code point that starts the character ending at byte `position`.
UChar32 characterBefore(std::string_view text, std::size_t position) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    auto index = static_cast<std::int32_t>(position);
    while (index > 0) {
        UChar32 c;
        U8_PREV(bytes, 0, index, c);
        if (c < 0 || !text::isNonBase(static_cast<char32_t>(c))) {
            return c;
        }
    }
    return -1;
}

UChar32 characterAt(std::string_view text, std::size_t position) {
    if (position >= text.size()) {
        return -1;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    auto index = static_cast<std::int32_t>(position);
    UChar32 c;
    U8_NEXT(bytes, index, static_cast<std::int32_t>(text.size()), c);
    return c;
}

bool hasSubjectBefore(std::size_t cueStart, std::string_view t) {
    std::vector<std::string_view> words;
    for (std::string_view word : letterRuns(t.substr(0, cueStart))) {
        if (!fillers().contains(word)) {
            words.push_back(word);
        }
    }
    if (words.empty()) {
        return false;
    }
    if (subjects().contains(words.back())) {
        return true;
    }
    if (words.size() >= 2) {
        const std::string pair = std::string(words[words.size() - 2]) + " " + std::string(words.back());
        return subjects().contains(pair);
    }
    return false;
}

// A decision with the words its thread is linked by. The words stay where
// they are (the meeting's prepared sentences, or `Found::owned` of the
// build) and are never copied.
struct Found {
    ExploreDecision decision;
    const WordSet* words = nullptr;
};

// What one build collects: the decisions, and the word sets it worked out
// itself. A deque never moves what it holds, so the pointers stay valid.
struct Collected {
    std::vector<Found> found;
    std::deque<WordSet> owned;

    const WordSet* own(WordSet words) { return &owned.emplace_back(std::move(words)); }
};

// The title every board shows for a meeting, worked out once per meeting.
std::string titleOf(const ExploreMeeting& meeting) {
    return meeting.prepared.boards.made ? meeting.prepared.boards.displayTitle : meeting.displayTitle();
}

void addSummaryDecisions(const ExploreMeeting& meeting, const std::string& title, Collected& collected) {
    for (const SummaryClaim& claim : meeting.summary->decisions) {
        std::string sourceID;
        double offset = 0;
        std::optional<double> end;
        if (!claim.evidence.empty()) {
            const SummaryCitation& first = claim.evidence.front();
            sourceID = first.sourceID;
            offset = first.start;
            end = first.end;
        }
        if (end && *end < offset) {
            end = offset;
        }
        ExploreDecision decision{
            ExploreMoment{meeting.id, title, meeting.startedAt, std::move(sourceID), offset, claim.text, claim.owner, end},
            ExploreDecision::Origin::summary, claim.owner, ExploreDecision::Confidence::summary, std::string()};
        decision.threadID = decision.moment.id();
        collected.found.push_back({std::move(decision), collected.own(ExploreLanguage::contentWords(claim.text))});
    }
}

std::set<std::string, std::less<>> citedUtterances(const ExploreMeeting& meeting) {
    std::set<std::string, std::less<>> result;
    if (meeting.summary) {
        for (const SummaryClaim& claim : meeting.summary->decisions) {
            for (const SummaryCitation& citation : claim.evidence) {
                result.insert(citation.utteranceID);
            }
        }
    }
    return result;
}

void addTranscriptDecisions(const ExploreMeeting& meeting, const std::string& title, Collected& collected) {
    const auto cited = citedUtterances(meeting);
    const auto add = [&](const ExploreMeeting::PreparedText::DecisionSentence& sentence, const WordSet* words) {
        const ExploreUtterance& utterance = meeting.utterances[sentence.utterance];
        if (!cited.empty() && cited.contains(utterance.id)) {
            return;
        }
        ExploreDecision decision{ExploreMoment::of(meeting, title, utterance, sentence.sentence),
                                 ExploreDecision::Origin::transcript, std::nullopt, sentence.confidence,
                                 std::string()};
        decision.threadID = decision.moment.id();
        collected.found.push_back({std::move(decision), words});
    };
    if (meeting.isPrepared() && meeting.prepared.sentences.size() == meeting.utterances.size()) {
        for (const auto& sentence : meeting.prepared.decisions) {
            if (sentence.utterance < meeting.utterances.size()) {
                add(sentence, &sentence.words);
            }
        }
        return;
    }
    for (auto& sentence : decisionSentences(meeting)) {
        const WordSet* words = collected.own(std::move(sentence.words));
        add(sentence, words);
    }
}

// The decisions' word sets told apart by content, for the indexed linking.
// Decisions that say the same words (a line said in many meetings) share
// one set, so the sets that may head a thread are found once per set, not
// once per decision.
struct DistinctSets {
    // Position to its set.
    std::vector<std::uint32_t> setOf;
    // Set to its word ids, ascending, and to the ascending positions of the
    // decisions that hold it.
    std::vector<std::vector<std::uint32_t>> ids;
    std::vector<std::vector<std::size_t>> positions;
    // Word id to the sets that hold it, ascending.
    std::vector<std::vector<std::uint32_t>> setsWith;
};

struct IdsHash {
    std::size_t operator()(const std::vector<std::uint32_t>& ids) const noexcept {
        std::size_t hash = ids.size();
        for (std::uint32_t id : ids) {
            hash ^= id + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
        }
        return hash;
    }
};

DistinctSets distinctSets(const std::vector<const WordSet*>& words) {
    DistinctSets result;
    std::unordered_map<std::string_view, std::uint32_t> wordIDs;
    std::unordered_map<std::vector<std::uint32_t>, std::uint32_t, IdsHash> setIDs;
    result.setOf.reserve(words.size());
    std::vector<std::uint32_t> own;
    for (std::size_t position = 0; position < words.size(); ++position) {
        own.clear();
        for (const std::string& word : *words[position]) {
            const auto [slot, added] = wordIDs.try_emplace(word, static_cast<std::uint32_t>(result.setsWith.size()));
            if (added) {
                result.setsWith.emplace_back();
            }
            own.push_back(slot->second);
        }
        std::sort(own.begin(), own.end());
        const auto [set, added] = setIDs.try_emplace(own, static_cast<std::uint32_t>(result.ids.size()));
        if (added) {
            result.ids.push_back(own);
            result.positions.emplace_back();
            for (std::uint32_t id : own) {
                result.setsWith[id].push_back(set->second);
            }
        }
        result.positions[set->second].push_back(position);
        result.setOf.push_back(set->second);
    }
    return result;
}

// The sets whose words have a Jaccard index of at least one half with
// those of set `own` (itself among them).
std::vector<std::uint32_t> linkableSets(const DistinctSets& sets, std::uint32_t own) {
    const std::vector<std::uint32_t>& words = sets.ids[own];
    std::vector<std::uint32_t> order = words;
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return sets.setsWith[a].size() < sets.setsWith[b].size();
    });
    // A Jaccard index of at least one half needs at least ceil(n / 2) of
    // the n words shared, so one of any n - ceil(n / 2) + 1 of them is
    // shared by every set that qualifies; the rarest are probed.
    const std::size_t n = order.size();
    order.resize(n - (n + 1) / 2 + 1);
    std::vector<std::uint32_t> candidates;
    for (std::uint32_t word : order) {
        candidates.insert(candidates.end(), sets.setsWith[word].begin(), sets.setsWith[word].end());
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::vector<std::uint32_t> result;
    for (std::uint32_t candidate : candidates) {
        const std::vector<std::uint32_t>& other = sets.ids[candidate];
        const std::size_t shared = ExploreLanguage::sharedCount(words, other);
        const std::size_t all = words.size() + other.size() - shared;
        // The Jaccard index reaches one half exactly when twice the shared
        // words make up the union.
        if (2 * shared >= all) {
            result.push_back(candidate);
        }
    }
    return result;
}

void linkIndexed(std::vector<ExploreDecision>& decisions, const std::vector<const WordSet*>& words);

constexpr std::size_t minimumLinkedWords = 3;
constexpr double linkedOverlap = 0.5;

} // namespace

const std::vector<std::string>& strongCues() {
    static const std::vector<std::string> list = foldedList(std::array<std::string_view, 34>{
        "we decided", "we've decided", "we have decided", "we agreed", "we've agreed", "we have agreed",
        "let's go with", "lets go with", "we're going with", "we are going with", "we'll go with", "we will go with",
        "the decision is", "the decision was", "final decision", "it's settled", "that's settled",
        "we'll move forward with", "we will move forward with", "the plan is", "decidimos", "a gente decidiu",
        "ficou decidido", "fica decidido", "ficou combinado", "fica combinado", "combinamos", "vamos seguir com",
        "concordamos", "foi aprovado", "esta aprovado", "batemos o martelo", "o plano e", "abbiamo deciso"});
    return list;
}

const std::vector<std::string>& weakCues() {
    static const std::vector<std::string> list = foldedList(std::array<std::string_view, 7>{
        "decided to", "decided on", "agreed to", "agreed on", "decidi", "resolvemos", "vamos fazer"});
    return list;
}

const WordSet& subjects() {
    static const WordSet set =
        foldedSet<WordSet>(std::array<std::string_view, 8>{"we", "i", "eu", "nos", "a gente", "gente", "team", "they"});
    return set;
}

const WordSet& negations() {
    static const WordSet set = foldedSet<WordSet>(std::array<std::string_view, 22>{
        "not", "never", "haven't", "hasn't", "didn't", "don't", "if", "maybe", "might", "whether", "should", "nao",
        "talvez", "se", "ainda", "nunca", "sera", "unless", "before", "until", "non", "forse"});
    return set;
}

const WordSet& fillers() {
    static const WordSet set = foldedSet<WordSet>(
        std::array<std::string_view, 8>{"just", "finally", "already", "ja", "entao", "so", "also", "tambem"});
    return set;
}

std::optional<text::ByteRange> firstCue(std::string_view t, const std::vector<std::string>& phrases) {
    for (const std::string& phrase : phrases) {
        const std::size_t found = t.find(phrase);
        if (found == std::string_view::npos || phrase.empty()) {
            continue;
        }
        const std::size_t end = found + phrase.size();
        if (!isLetter(characterBefore(t, found)) && (end == t.size() || !isLetter(characterAt(t, end)))) {
            return text::ByteRange{found, end};
        }
    }
    return std::nullopt;
}

bool isNegated(std::size_t cueStart, std::string_view t) {
    const std::vector<std::string_view> words = letterRuns(t.substr(0, std::min(cueStart, t.size())));
    const std::size_t from = words.size() > 4 ? words.size() - 4 : 0;
    return std::any_of(words.begin() + static_cast<std::ptrdiff_t>(from), words.end(), [](std::string_view word) {
        return negations().contains(word) || word.ends_with("n't");
    });
}

std::optional<ExploreDecision::Confidence> classify(std::string_view sentence) {
    const std::vector<Character> characters = ExploreCharacters::of(sentence);
    if (ExploreCharacters::pieceCount(characters) < 4) {
        return std::nullopt;
    }
    // Questions are never decisions; a line break after the mark is not
    // trimmed, so such a line is read as no question.
    if (ExploreCharacters::endsWithQuestionMark(sentence, characters)) {
        return std::nullopt;
    }

    std::string folded = KeywordTrackers::fold(sentence);
    std::string t;
    t.reserve(folded.size() + 2);
    t.push_back(' ');
    for (std::size_t at = 0; at < folded.size();) {
        if (folded.compare(at, 3, "\xE2\x80\x99") == 0) {
            t.push_back('\'');
            at += 3;
        } else {
            t.push_back(folded[at++]);
        }
    }
    t.push_back(' ');

    if (const auto strong = firstCue(t, strongCues())) {
        if (isNegated(strong->begin, t)) {
            return std::nullopt;
        }
        return ExploreDecision::Confidence::strong;
    }
    const auto weak = firstCue(t, weakCues());
    if (!weak || isNegated(weak->begin, t)) {
        return std::nullopt;
    }
    if (hasSubjectBefore(weak->begin, t)) {
        return ExploreDecision::Confidence::possible;
    }
    if (t.starts_with(" decidi") || t.starts_with(" resolvemos")) {
        return ExploreDecision::Confidence::possible;
    }
    return std::nullopt;
}

std::vector<ExploreMeeting::PreparedText::DecisionSentence> decisionSentences(const ExploreMeeting& meeting) {
    std::vector<ExploreMeeting::PreparedText::DecisionSentence> result;
    for (std::size_t u = 0; u < meeting.utterances.size(); ++u) {
        for (std::string& sentence : meeting.sentences(u)) {
            if (const auto confidence = classify(sentence)) {
                WordSet words = ExploreLanguage::contentWords(sentence);
                result.push_back({u, std::move(sentence), *confidence, std::move(words)});
            }
        }
    }
    return result;
}

std::vector<ExploreDecision> build(const ExploreCorpus& corpus) {
    Collected collected;
    std::size_t expected = 0;
    for (const ExploreCorpus::MeetingPointer& meeting : corpus.meetings()) {
        expected += meeting->prepared.decisions.size() + (meeting->summary ? meeting->summary->decisions.size() : 0);
    }
    collected.found.reserve(expected);
    for (const ExploreCorpus::MeetingPointer& meeting : corpus.meetings()) {
        const std::string title = titleOf(*meeting);
        if (meeting->summary) {
            addSummaryDecisions(*meeting, title, collected);
        }
        addTranscriptDecisions(*meeting, title, collected);
    }
    // Sorting positions instead of the decisions moves each decision once.
    std::vector<Found>& found = collected.found;
    std::vector<std::size_t> order(found.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&found](std::size_t left, std::size_t right) {
        const ExploreMoment& a = found[left].decision.moment;
        const ExploreMoment& b = found[right].decision.moment;
        if (a.meetingStartedAt != b.meetingStartedAt) {
            return b.meetingStartedAt < a.meetingStartedAt;
        }
        return a.offset < b.offset;
    });
    std::vector<ExploreDecision> decisions;
    std::vector<const WordSet*> words;
    decisions.reserve(found.size());
    words.reserve(found.size());
    for (std::size_t position : order) {
        decisions.push_back(std::move(found[position].decision));
        words.push_back(found[position].words);
    }
    linkIndexed(decisions, words);
    return decisions;
}

void linkThreads(std::vector<ExploreDecision>& decisions) {
    std::vector<WordSet> words;
    words.reserve(decisions.size());
    for (const ExploreDecision& decision : decisions) {
        words.push_back(ExploreLanguage::contentWords(decision.moment.text));
    }
    linkThreads(decisions, words);
}

void linkThreads(std::vector<ExploreDecision>& decisions, const std::vector<WordSet>& words) {
    if (decisions.size() != words.size()) {
        linkThreads(decisions);
        return;
    }
    std::vector<const WordSet*> pointers;
    pointers.reserve(words.size());
    for (const WordSet& set : words) {
        pointers.push_back(&set);
    }
    linkIndexed(decisions, pointers);
}

namespace {

void linkIndexed(std::vector<ExploreDecision>& decisions, const std::vector<const WordSet*>& words) {
    const DistinctSets sets = distinctSets(words);
    std::vector<std::optional<std::vector<std::uint32_t>>> linkable(sets.ids.size());
    for (std::size_t i = decisions.size(); i-- > 0;) {
        const std::uint32_t own = sets.setOf[i];
        if (sets.ids[own].size() < minimumLinkedWords) {
            continue;
        }
        if (!linkable[own]) {
            linkable[own] = linkableSets(sets, own);
        }
        // The scan from the end takes the highest position above i of
        // another meeting among the decisions whose words qualify: per
        // qualifying set, its highest such position.
        const std::string& meeting = decisions[i].moment.meetingID;
        std::optional<std::size_t> best;
        for (std::uint32_t set : *linkable[own]) {
            const std::vector<std::size_t>& positions = sets.positions[set];
            for (std::size_t k = positions.size(); k-- > 0 && positions[k] > i;) {
                if (best && positions[k] <= *best) {
                    break;
                }
                if (decisions[positions[k]].moment.meetingID != meeting) {
                    best = positions[k];
                    break;
                }
            }
        }
        if (best) {
            decisions[i].threadID = decisions[*best].threadID;
        }
    }
}

} // namespace

void linkThreadsByScan(std::vector<ExploreDecision>& decisions) {
    std::vector<WordSet> words;
    words.reserve(decisions.size());
    for (const ExploreDecision& decision : decisions) {
        words.push_back(ExploreLanguage::contentWords(decision.moment.text));
    }
    for (std::size_t i = decisions.size(); i-- > 0;) {
        if (words[i].size() < minimumLinkedWords) {
            continue;
        }
        for (std::size_t j = decisions.size(); j-- > i + 1;) {
            if (decisions[j].moment.meetingID != decisions[i].moment.meetingID &&
                ExploreLanguage::overlap(words[i], words[j]) >= linkedOverlap) {
                decisions[i].threadID = decisions[j].threadID;
                break;
            }
        }
    }
}

} // namespace mirvak::DecisionLedger
