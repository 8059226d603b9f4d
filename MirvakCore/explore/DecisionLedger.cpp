#include "MirvakCore/explore/DecisionLedger.h"

#include "MirvakCore/explore/ExploreCharacters.h"
#include "MirvakCore/explore/ExploreMomentBlock.h"
#include "MirvakCore/explore/KeywordTrackers.h"

#include <algorithm>
#include <limits>
#include <memory>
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

using DecisionSentence = ExploreMeeting::PreparedText::DecisionSentence;
using SummaryDecision = ExploreMeeting::PreparedText::SummaryDecision;

// What one build collects, entry i for decision i: the decisions, the
// words their threads are linked by and the position of their meeting's
// id among the corpus's ids. The words stay where they are (the meetings'
// prepared parts, or `owned` for the parts the build worked out itself)
// and are never copied.
struct Collected {
    std::vector<ExploreDecision> decisions;
    std::vector<const WordSet*> words;
    std::vector<std::uint32_t> meetings;
    std::vector<std::shared_ptr<const WordSet>> owned;

    void add(ExploreDecision decision, const WordSet* set, std::uint32_t meeting) {
        decisions.push_back(std::move(decision));
        words.push_back(set);
        meetings.push_back(meeting);
    }
    const WordSet* own(std::shared_ptr<const WordSet> set) { return owned.emplace_back(std::move(set)).get(); }

    // Orders the decisions from `begin` on, of meetings that started
    // together, by offset, keeping the order found at equal offsets: the
    // order of the whole ledger, which already runs newest meeting first.
    void orderRun(std::size_t begin);
};

void Collected::orderRun(std::size_t begin) {
    const auto earlier = [this](std::size_t a, std::size_t b) {
        return decisions[a].moment->offset < decisions[b].moment->offset;
    };
    bool sorted = true;
    for (std::size_t p = begin + 1; p < decisions.size() && sorted; ++p) {
        sorted = !earlier(p, p - 1);
    }
    if (sorted) {
        return;
    }
    std::vector<std::size_t> order(decisions.size() - begin);
    std::iota(order.begin(), order.end(), begin);
    std::stable_sort(order.begin(), order.end(), earlier);
    std::vector<ExploreDecision> movedDecisions;
    std::vector<const WordSet*> movedWords;
    std::vector<std::uint32_t> movedMeetings;
    movedDecisions.reserve(order.size());
    movedWords.reserve(order.size());
    movedMeetings.reserve(order.size());
    for (std::size_t p : order) {
        movedDecisions.push_back(std::move(decisions[p]));
        movedWords.push_back(words[p]);
        movedMeetings.push_back(meetings[p]);
    }
    std::move(movedDecisions.begin(), movedDecisions.end(), decisions.begin() + static_cast<std::ptrdiff_t>(begin));
    std::copy(movedWords.begin(), movedWords.end(), words.begin() + static_cast<std::ptrdiff_t>(begin));
    std::copy(movedMeetings.begin(), movedMeetings.end(), meetings.begin() + static_cast<std::ptrdiff_t>(begin));
}

// The title every board shows for a meeting.
SharedText titleOf(const ExploreMeeting& meeting) {
    return meeting.prepared.boards.made ? meeting.prepared.boards.displayTitle : SharedText(meeting.displayTitle());
}

// Whether the meeting's prepared summary decisions belong to its summary's
// decision claims, one for one.
bool preparedFor(const std::vector<SummaryDecision>& prepared, const std::vector<SummaryClaim>& claims) {
    if (prepared.size() != claims.size()) {
        return false;
    }
    for (std::size_t c = 0; c < claims.size(); ++c) {
        if (!prepared[c].moment || !prepared[c].words ||
            prepared[c].moment->text != claims[c].text) {
            return false;
        }
    }
    return true;
}

void addSummaryDecisions(const ExploreMeeting& meeting, std::uint32_t ordinal, Collected& collected) {
    const std::vector<SummaryClaim>& claims = meeting.summary->decisions;
    const bool prepared = preparedFor(meeting.prepared.summaryDecisions, claims);
    const std::vector<SummaryDecision> computed = prepared ? std::vector<SummaryDecision>() : summaryDecisions(meeting);
    const std::vector<SummaryDecision>& parts = prepared ? meeting.prepared.summaryDecisions : computed;
    for (std::size_t c = 0; c < parts.size(); ++c) {
        const WordSet* words = prepared ? parts[c].words.get() : collected.own(parts[c].words);
        // The owner is the moment's speaker: its text is held once.
        std::optional<SharedText> owner;
        if (claims[c].owner) {
            const bool spoken = parts[c].moment && parts[c].moment->speaker &&
                                *parts[c].moment->speaker == *claims[c].owner;
            owner = spoken ? *parts[c].moment->speaker : SharedText(*claims[c].owner);
        }
        collected.add({parts[c].moment, ExploreDecision::Origin::summary, std::move(owner),
                       ExploreDecision::Confidence::summary, nullptr},
                      words, ordinal);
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

void addTranscriptDecisions(const ExploreMeeting& meeting, std::uint32_t ordinal, Collected& collected) {
    const bool prepared = meeting.isPrepared() && meeting.prepared.sentences.size() == meeting.utterances.size();
    const std::vector<DecisionSentence> computed =
        prepared ? std::vector<DecisionSentence>() : decisionSentences(meeting);
    const std::vector<DecisionSentence>& sentences = prepared ? meeting.prepared.decisions : computed;
    const auto cited = citedUtterances(meeting);
    std::optional<SharedText> title;
    for (const DecisionSentence& sentence : sentences) {
        if (sentence.utterance >= meeting.utterances.size()) {
            continue;
        }
        const ExploreUtterance& utterance = meeting.utterances[sentence.utterance];
        if (!cited.empty() && cited.contains(utterance.id)) {
            continue;
        }
        ExploreDecision decision{sentence.moment, ExploreDecision::Origin::transcript, std::nullopt,
                                 sentence.confidence, nullptr};
        // A sentence put together by hand brings neither moment nor words.
        if (!decision.moment) {
            if (!title) {
                title = titleOf(meeting);
            }
            decision.moment = ExploreDecision::share(ExploreMoment::of(meeting, *title, utterance, sentence.wording()));
        }
        const WordSet* words = sentence.words ? (prepared ? sentence.words.get() : collected.own(sentence.words))
                                              : collected.own(std::make_shared<const WordSet>(
                                                    ExploreLanguage::contentWords(sentence.wording())));
        collected.add(std::move(decision), words, ordinal);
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
    // Decisions of one sentence share its word set: each set is read once.
    std::unordered_map<const WordSet*, std::uint32_t> setOfPointer;
    result.setOf.reserve(words.size());
    std::vector<std::uint32_t> own;
    for (std::size_t position = 0; position < words.size(); ++position) {
        const auto [known, first] = setOfPointer.try_emplace(words[position], 0);
        if (first) {
            own.clear();
            for (const std::string& word : *words[position]) {
                const auto [slot, added] =
                    wordIDs.try_emplace(word, static_cast<std::uint32_t>(result.setsWith.size()));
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
            known->second = set->second;
        }
        result.positions[known->second].push_back(position);
        result.setOf.push_back(known->second);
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

// Links the threads of `decisions` by the words of each, entry i for
// decision i; decisions whose `meetings` entries are equal are of one
// meeting. A decision without a thread id that heads its thread gets its
// moment's id; the ids of one call share one block.
void linkIndexed(std::vector<ExploreDecision>& decisions, const std::vector<const WordSet*>& words,
                 const std::vector<std::uint32_t>& meetings);

// Each decision's meeting as the position of its id among the ids met.
std::vector<std::uint32_t> meetingOrdinals(const std::vector<ExploreDecision>& decisions) {
    std::unordered_map<std::string_view, std::uint32_t> ordinals;
    std::vector<std::uint32_t> result;
    result.reserve(decisions.size());
    for (const ExploreDecision& decision : decisions) {
        result.push_back(
            ordinals.try_emplace(decision.moment->meetingID, static_cast<std::uint32_t>(ordinals.size())).first->second);
    }
    return result;
}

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
    return classify(sentence, KeywordTrackers::fold(sentence));
}

std::optional<ExploreDecision::Confidence> classify(std::string_view sentence, std::string_view folded) {
    if (ExploreCharacters::pieceCount(sentence) < 4) {
        return std::nullopt;
    }
    // Questions are never decisions; a line break after the mark is not
    // trimmed, so such a line is read as no question.
    if (ExploreCharacters::endsWithQuestionMark(sentence)) {
        return std::nullopt;
    }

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

std::vector<DecisionSentence> decisionSentences(const ExploreMeeting& meeting) {
    std::vector<DecisionSentence> result;
    const SharedText title = titleOf(meeting);
    // A sentence said again in the meeting shares the words of the first.
    std::unordered_map<std::string, std::shared_ptr<const WordSet>> wordsOfSentence;
    std::vector<ExploreMoment> moments;
    std::vector<std::size_t> momentOf;
    std::vector<std::string> scratch;
    std::string folded;
    for (std::size_t u = 0; u < meeting.utterances.size(); ++u) {
        const std::size_t utteranceStart = result.size();
        for (const std::string_view sentence : meeting.sentenceViews(u, scratch)) {
            const auto confidence = classify(sentence, meeting.foldedSentence(u, sentence, folded));
            if (!confidence) {
                continue;
            }
            DecisionSentence found{static_cast<std::uint32_t>(u), *confidence, SharedText(sentence), nullptr, nullptr};
            // A sentence said twice in one utterance is placed at its first
            // occurrence both times: one moment.
            std::optional<std::size_t> moment;
            for (std::size_t k = utteranceStart; k < result.size() && !moment; ++k) {
                if (result[k].sentence == found.sentence) {
                    moment = momentOf[k];
                    found.words = result[k].words;
                }
            }
            if (!moment) {
                std::shared_ptr<const WordSet>& words = wordsOfSentence[found.sentence];
                if (!words) {
                    words = std::make_shared<const WordSet>(ExploreLanguage::contentWords(found.sentence));
                }
                found.words = words;
                moment = moments.size();
                moments.push_back(ExploreMoment::of(meeting, title, meeting.utterances[u], found.sentence));
            }
            momentOf.push_back(*moment);
            result.push_back(std::move(found));
        }
    }
    const std::vector<std::shared_ptr<const ExploreMoment>> shared = ExploreMomentBlock::share(std::move(moments));
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i].moment = shared[momentOf[i]];
        // The moment holds the sentence now.
        result[i].sentence = SharedText();
    }
    return result;
}

std::vector<SummaryDecision> summaryDecisions(const ExploreMeeting& meeting) {
    std::vector<SummaryDecision> result;
    if (!meeting.summary) {
        return result;
    }
    const SharedText title = titleOf(meeting);
    std::vector<ExploreMoment> moments;
    moments.reserve(meeting.summary->decisions.size());
    result.reserve(meeting.summary->decisions.size());
    for (const SummaryClaim& claim : meeting.summary->decisions) {
        SharedText sourceID;
        double offset = 0;
        std::optional<double> end;
        if (!claim.evidence.empty()) {
            const SummaryCitation& first = claim.evidence.front();
            sourceID = meeting.sourceNamed(first.sourceID);
            offset = first.start;
            end = first.end;
        }
        if (end && *end < offset) {
            end = offset;
        }
        moments.push_back(
            ExploreMoment{meeting.id, title, meeting.startedAt, std::move(sourceID), offset, claim.text, claim.owner, end});
        result.push_back({std::make_shared<const WordSet>(ExploreLanguage::contentWords(claim.text)), nullptr});
    }
    const std::vector<std::shared_ptr<const ExploreMoment>> shared = ExploreMomentBlock::share(std::move(moments));
    for (std::size_t c = 0; c < result.size(); ++c) {
        result[c].moment = shared[c];
    }
    return result;
}

std::vector<ExploreDecision> build(const ExploreCorpus& corpus) {
    const auto& meetings = corpus.meetings();
    Collected collected;
    std::size_t expected = 0;
    for (const ExploreCorpus::MeetingPointer& meeting : meetings) {
        expected += meeting->prepared.decisions.size() + (meeting->summary ? meeting->summary->decisions.size() : 0);
    }
    collected.decisions.reserve(expected);
    collected.words.reserve(expected);
    collected.meetings.reserve(expected);
    std::unordered_map<std::string_view, std::uint32_t> ordinals;
    ordinals.reserve(meetings.size());
    // The corpus runs newest first, so the ledger's order is the corpus's
    // with the decisions of meetings that started together ordered by
    // offset.
    std::size_t runStart = 0;
    for (std::size_t m = 0; m < meetings.size(); ++m) {
        const ExploreMeeting& meeting = *meetings[m];
        if (m > 0 && meetings[m - 1]->startedAt != meeting.startedAt) {
            collected.orderRun(runStart);
            runStart = collected.decisions.size();
        }
        const std::uint32_t ordinal =
            ordinals.try_emplace(meeting.id, static_cast<std::uint32_t>(ordinals.size())).first->second;
        if (meeting.summary) {
            addSummaryDecisions(meeting, ordinal, collected);
        }
        addTranscriptDecisions(meeting, ordinal, collected);
    }
    collected.orderRun(runStart);
    linkIndexed(collected.decisions, collected.words, collected.meetings);
    return std::move(collected.decisions);
}

void linkThreads(std::vector<ExploreDecision>& decisions) {
    std::vector<WordSet> words;
    words.reserve(decisions.size());
    for (const ExploreDecision& decision : decisions) {
        words.push_back(ExploreLanguage::contentWords(decision.moment->text));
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
    linkIndexed(decisions, pointers, meetingOrdinals(decisions));
}

namespace {

void linkIndexed(std::vector<ExploreDecision>& decisions, const std::vector<const WordSet*>& words,
                 const std::vector<std::uint32_t>& meetings) {
    const DistinctSets sets = distinctSets(words);
    std::vector<std::optional<std::vector<std::uint32_t>>> linkable(sets.ids.size());
    // The decision each one restates, worked out before any id is shared.
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> target(decisions.size(), none);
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
        const std::uint32_t meeting = meetings[i];
        std::optional<std::size_t> best;
        for (std::uint32_t set : *linkable[own]) {
            const std::vector<std::size_t>& positions = sets.positions[set];
            for (std::size_t k = positions.size(); k-- > 0 && positions[k] > i;) {
                if (best && positions[k] <= *best) {
                    break;
                }
                if (meetings[positions[k]] != meeting) {
                    best = positions[k];
                    break;
                }
            }
        }
        if (best) {
            target[i] = *best;
        }
    }
    // Only the heads of threads need ids of their own: the loaded meetings
    // keep none, and a thread shares its head's.
    std::size_t heads = 0;
    for (std::size_t i = 0; i < decisions.size(); ++i) {
        heads += target[i] == none && !decisions[i].threadID ? 1 : 0;
    }
    auto ids = std::make_shared<std::vector<std::string>>();
    ids->reserve(heads);
    // From the oldest, so that each target is final when it is taken.
    for (std::size_t i = decisions.size(); i-- > 0;) {
        if (target[i] != none) {
            decisions[i].threadID = decisions[target[i]].threadID;
        } else if (!decisions[i].threadID) {
            // Room for every head was reserved: the strings never move.
            decisions[i].threadID = ExploreDecision::ID(ids, &ids->emplace_back(decisions[i].moment->id()));
        }
    }
}

} // namespace

void linkThreadsByScan(std::vector<ExploreDecision>& decisions) {
    std::vector<WordSet> words;
    words.reserve(decisions.size());
    for (const ExploreDecision& decision : decisions) {
        words.push_back(ExploreLanguage::contentWords(decision.moment->text));
    }
    for (std::size_t i = decisions.size(); i-- > 0;) {
        if (words[i].size() < minimumLinkedWords) {
            continue;
        }
        for (std::size_t j = decisions.size(); j-- > i + 1;) {
            if (decisions[j].moment->meetingID != decisions[i].moment->meetingID &&
                ExploreLanguage::overlap(words[i], words[j]) >= linkedOverlap) {
                decisions[i].threadID = decisions[j].threadID;
                break;
            }
        }
    }
}

} // namespace mirvak::DecisionLedger
