#include "MirvakCore/explore/QuestionLedger.h"

#include "MirvakCore/explore/ExploreCharacters.h"
#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/explore/ExploreMomentBlock.h"
#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/explore/SpokenAddress.h"
#include "MirvakCore/explore/TranscriptCasing.h"
#include "MirvakCore/platform/EnglishWordList.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace mirvak::QuestionLedger {
namespace {

// The ledger of a library moves hundreds of thousands of questions.
static_assert(std::is_nothrow_move_constructible_v<ExploreQuestion>);

using WordSet = ExploreLanguage::WordSet;

constexpr std::size_t minimumWords = 4;
constexpr std::size_t maximumWords = 60;
constexpr std::size_t replyCandidates = 6;
constexpr std::size_t minimumSubstantiveWords = 5;
constexpr std::size_t minimumGroupedWords = 3;

using ExploreCharacters::Character;
using KeywordTrackers::foldedList;
using KeywordTrackers::foldedSet;

// A list starts the head when the head is one of its entries or begins
// with one followed by a space.
bool startsHead(const std::vector<std::string>& list, std::string_view head) {
    return std::any_of(list.begin(), list.end(), [head](const std::string& entry) {
        return head == entry || (head.size() > entry.size() && head.starts_with(entry) && head[entry.size()] == ' ');
    });
}

std::string_view trimmedOf(std::string_view text, std::string_view characters) {
    const std::size_t begin = text.find_first_not_of(characters);
    if (begin == std::string_view::npos) {
        return {};
    }
    const std::size_t end = text.find_last_not_of(characters);
    return text.substr(begin, end - begin + 1);
}

bool hasTagEnding(std::string_view folded, bool hasStarter) {
    const std::string_view tail = trimmedOf(folded, "?!. ");
    for (const std::string& ending : tagEndings()) {
        if (!tail.ends_with(ending)) {
            continue;
        }
        const std::string_view before = tail.substr(0, tail.size() - ending.size());
        if (before.ends_with(", ") || (!hasStarter && before.ends_with(' '))) {
            return true;
        }
    }
    return false;
}

bool startsWithLowercaseLetter(std::string_view t) {
    if (t.empty()) {
        return false;
    }
    // In ASCII a byte is a character by itself; else the first character
    // holds the marks after its code point.
    std::string_view first = t.substr(0, 1);
    if (!text::isAscii(t)) {
        const Character character = ExploreCharacters::of(t).front();
        first = t.substr(character.begin, character.end - character.begin);
    }
    return ExploreLanguage::isLetter(first) && ExploreLanguage::isLowercase(first);
}

std::shared_ptr<const WordSet> wordsOf(std::string_view text) {
    return std::make_shared<const WordSet>(ExploreLanguage::contentWords(text));
}

// Where ExploreMoment::of places a sentence of an utterance: its share of
// the utterance's time by characters, or the whole utterance.
std::pair<double, double> placement(const ExploreUtterance& utterance, std::string_view sentence) {
    const std::string_view whole = utterance.text;
    const std::size_t found = whole.find(sentence);
    double offset = utterance.start;
    double end = utterance.end;
    if (found != std::string::npos && utterance.start < utterance.end && !whole.empty()) {
        const auto characters = static_cast<double>(text::characterCount(whole));
        const auto before = static_cast<double>(text::characterCount(std::string_view(whole).substr(0, found)));
        const auto through =
            static_cast<double>(text::characterCount(std::string_view(whole).substr(0, found + sentence.size())));
        offset = utterance.start + (utterance.end - utterance.start) * before / characters;
        end = utterance.start + (utterance.end - utterance.start) * through / characters;
    }
    return {offset, std::max(end, offset)};
}

// The reply search of the question in utterance `index`; `substantive`
// remembers the answer of isSubstantiveReply per utterance.
std::optional<std::size_t> replyTo(const std::vector<ExploreUtterance>& utterances, std::size_t index,
                                   std::vector<std::optional<bool>>& substantive) {
    const ExploreUtterance& question = utterances[index];
    const std::size_t last = std::min(utterances.size() - 1, index + replyCandidates);
    for (std::size_t c = index + 1; c <= last; ++c) {
        const ExploreUtterance& candidate = utterances[c];
        if (question.isMine && candidate.isMine) {
            continue;
        }
        if (!question.isMine && candidate.speaker == question.speaker && !candidate.isMine) {
            continue;
        }
        if (candidate.start - question.end > replyWindow) {
            continue;
        }
        if (!substantive[c]) {
            substantive[c] = isSubstantiveReply(candidate.text);
        }
        if (!*substantive[c]) {
            continue;
        }
        return c;
    }
    return std::nullopt;
}

void addTranscriptQuestions(const ExploreMeeting& meeting, std::vector<ExploreBoardParts::Question>& found) {
    const std::vector<ExploreUtterance>& utterances = meeting.utterances;
    std::vector<std::optional<bool>> substantive(utterances.size());
    // A question asked again in the meeting shares the words of the first.
    std::unordered_map<std::string, std::shared_ptr<const WordSet>> wordsOfSentence;
    std::vector<std::string> scratch;
    std::string folded;
    for (std::size_t i = 0; i < utterances.size(); ++i) {
        const ExploreUtterance& utterance = utterances[i];
        const std::vector<std::string_view> sentences = meeting.sentenceViews(i, scratch);
        const bool lastOfTurn = i + 1 == utterances.size() || utterances[i + 1].speaker != utterance.speaker;
        for (std::size_t s = 0; s < sentences.size(); ++s) {
            const std::string_view sentence = sentences[s];
            const auto asked =
                form(sentence, lastOfTurn && s + 1 == sentences.size(), meeting.foldedSentence(i, sentence, folded));
            if (!asked) {
                continue;
            }
            const auto [offset, end] = placement(utterance, sentence);
            std::shared_ptr<const WordSet>& words = wordsOfSentence[std::string(sentence)];
            if (!words) {
                words = wordsOf(sentence);
            }
            const std::optional<std::size_t> reply = replyTo(utterances, i, substantive);
            found.push_back({static_cast<std::uint32_t>(i), false, *asked,
                             reply ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*reply)) : std::nullopt,
                             sentence, offset, end, words, nullptr, nullptr});
        }
    }
}

void addSummaryQuestions(const ExploreMeeting& meeting, std::vector<ExploreBoardParts::Question>& found) {
    const std::vector<SummaryClaim>& entries = meeting.summary->questions;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const SummaryClaim& entry = entries[e];
        double offset = 0;
        std::optional<double> end;
        if (!entry.evidence.empty()) {
            offset = entry.evidence.front().start;
            end = std::max(entry.evidence.front().start, entry.evidence.front().end);
        }
        // Every entry of the summary is a question, whatever its wording.
        const ExploreQuestionForm asked = form(entry.text, true).value_or(ExploreQuestionForm::open);
        found.push_back({static_cast<std::uint32_t>(e), true, asked, std::nullopt, entry.text, offset, end,
                         wordsOf(entry.text), nullptr, nullptr});
    }
}

// The moments of a part as the ledger hands them out: those of a transcript
// question placed in its utterance and of the utterance that answered, of
// a summary question at its entry's first evidence. None when the part
// points outside the meeting.
struct PartMoments {
    ExploreQuestion::Moment moment;
    ExploreQuestion::Moment reply;
};

// The moment of the question itself; none when the part points outside
// the meeting.
std::optional<ExploreMoment> questionMomentOf(const ExploreMeeting& meeting, const SharedText& title,
                                              const ExploreBoardParts::Question& part) {
    const std::string text(part.wording());
    if (part.fromSummary) {
        if (!meeting.summary || part.source >= meeting.summary->questions.size()) {
            return std::nullopt;
        }
        const SummaryClaim& entry = meeting.summary->questions[part.source];
        return ExploreMoment{meeting.id, title, meeting.startedAt,
                             entry.evidence.empty() ? SharedText() : meeting.sourceNamed(entry.evidence.front().sourceID),
                             part.offset, text, entry.owner, part.end};
    }
    if (part.source >= meeting.utterances.size()) {
        return std::nullopt;
    }
    const ExploreUtterance& utterance = meeting.utterances[part.source];
    return ExploreMoment{meeting.id, title, meeting.startedAt, utterance.sourceID,
                         part.offset, utterance.text.partOrCopy(text), utterance.speaker, part.end};
}

// The moment of the utterance that answered a transcript question, if any.
std::optional<ExploreMoment> replyMomentOf(const ExploreMeeting& meeting, const SharedText& title,
                                           const ExploreBoardParts::Question& part) {
    if (part.fromSummary || !part.reply || *part.reply >= meeting.utterances.size()) {
        return std::nullopt;
    }
    return ExploreMoment::of(meeting, title, meeting.utterances[*part.reply]);
}

std::optional<PartMoments> momentsOf(const ExploreMeeting& meeting, const SharedText& title,
                                     const ExploreBoardParts::Question& part) {
    std::optional<ExploreMoment> moment = questionMomentOf(meeting, title, part);
    if (!moment) {
        return std::nullopt;
    }
    PartMoments made{ExploreQuestion::share(std::move(*moment)), nullptr};
    if (std::optional<ExploreMoment> reply = replyMomentOf(meeting, title, part)) {
        made.reply = ExploreQuestion::share(std::move(*reply));
    }
    return made;
}

// The question of one prepared part, or none when the part points outside
// the meeting. The part's own moments are shared when it has them.
std::optional<ExploreQuestion> questionOf(const ExploreMeeting& meeting, const SharedText& title,
                                          const ExploreBoardParts::Question& part) {
    const bool inMeeting =
        part.fromSummary ? meeting.summary && part.source < meeting.summary->questions.size()
                         : part.source < meeting.utterances.size();
    if (!inMeeting) {
        return std::nullopt;
    }
    ExploreQuestion question;
    question.origin = part.fromSummary ? ExploreQuestion::Origin::summary : ExploreQuestion::Origin::transcript;
    question.form = part.form;
    question.words = part.words;
    if (part.moment) {
        question.moment = part.moment;
        question.reply = part.replyMoment;
        return question;
    }
    PartMoments made = *momentsOf(meeting, title, part);
    question.moment = std::move(made.moment);
    question.reply = std::move(made.reply);
    return question;
}

// A transcript question that may join a group, with its words.
struct Groupable {
    std::size_t question = 0;
    const WordSet* words = nullptr;
};

std::vector<Groupable> groupable(const std::vector<ExploreQuestion>& questions, std::vector<WordSet>& computed) {
    computed.reserve(questions.size());
    std::vector<Groupable> result;
    for (std::size_t q = 0; q < questions.size(); ++q) {
        const ExploreQuestion& question = questions[q];
        if (question.origin != ExploreQuestion::Origin::transcript) {
            continue;
        }
        const WordSet* words = question.words.get();
        if (words == nullptr) {
            computed.push_back(ExploreLanguage::contentWords(question.moment->text));
            words = &computed.back();
        }
        if (words->size() >= minimumGroupedWords) {
            result.push_back({q, words});
        }
    }
    return result;
}

// The groups asked in at least `minimumMeetings` distinct meetings, largest
// first (equal sizes in their order), as positions in `questions`.
std::vector<std::vector<std::uint32_t>> keptPositions(const std::vector<ExploreQuestion>& questions,
                                                      const std::vector<std::vector<std::size_t>>& groups,
                                                      std::int64_t minimumMeetings) {
    std::vector<const std::vector<std::size_t>*> kept;
    for (const std::vector<std::size_t>& group : groups) {
        std::unordered_set<std::string_view> meetings;
        const std::string* previous = nullptr;
        for (std::size_t q : group) {
            // A meeting's questions mostly follow one another.
            const std::string& meeting = questions[q].moment->meetingID;
            if (previous == nullptr || *previous != meeting) {
                meetings.insert(meeting);
                previous = &meeting;
            }
        }
        if (static_cast<std::int64_t>(meetings.size()) >= minimumMeetings) {
            kept.push_back(&group);
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto* a, const auto* b) { return a->size() > b->size(); });
    std::vector<std::vector<std::uint32_t>> result;
    result.reserve(kept.size());
    for (const auto* group : kept) {
        result.emplace_back(group->begin(), group->end());
    }
    return result;
}

// The same groups as copies of their questions.
std::vector<std::vector<ExploreQuestion>> copies(const std::vector<ExploreQuestion>& questions,
                                                 const std::vector<std::vector<std::uint32_t>>& groups) {
    std::vector<std::vector<ExploreQuestion>> result;
    result.reserve(groups.size());
    for (const auto& group : groups) {
        std::vector<ExploreQuestion>& members = result.emplace_back();
        members.reserve(group.size());
        for (std::uint32_t q : group) {
            members.push_back(questions[q]);
        }
    }
    return result;
}

// The words of the groupable questions as ranks in one order of rarity
// (fewest questions first, then first seen), each question's ranks
// ascending, in one array: those of item i are words[starts[slot[i]] ...
// starts[slot[i] + 1]). Items that share one word set share its slice.
struct RankedWords {
    std::vector<std::uint32_t> words;
    std::vector<std::size_t> starts{0};
    std::vector<std::size_t> slot;

    std::span<const std::uint32_t> of(std::size_t item) const {
        const std::size_t s = slot[item];
        return {words.data() + starts[s], starts[s + 1] - starts[s]};
    }
};

RankedWords rankedWords(const std::vector<Groupable>& items) {
    RankedWords result;
    std::unordered_map<const WordSet*, std::size_t> slots;
    std::unordered_map<std::string_view, std::uint32_t> ids;
    std::vector<std::uint32_t> frequency;
    result.slot.reserve(items.size());
    for (const Groupable& item : items) {
        const auto [slot, added] = slots.try_emplace(item.words, result.starts.size() - 1);
        result.slot.push_back(slot->second);
        if (!added) {
            for (std::uint32_t id : std::span<const std::uint32_t>(result.words).subspan(result.starts[slot->second], item.words->size())) {
                ++frequency[id];
            }
            continue;
        }
        for (const std::string& word : *item.words) {
            const auto [known, fresh] = ids.try_emplace(word, static_cast<std::uint32_t>(frequency.size()));
            if (fresh) {
                frequency.push_back(0);
            }
            ++frequency[known->second];
            result.words.push_back(known->second);
        }
        result.starts.push_back(result.words.size());
    }
    std::vector<std::uint32_t> order(frequency.size());
    for (std::uint32_t id = 0; id < order.size(); ++id) {
        order[id] = id;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&frequency](std::uint32_t a, std::uint32_t b) { return frequency[a] < frequency[b]; });
    std::vector<std::uint32_t> rank(frequency.size());
    for (std::uint32_t position = 0; position < order.size(); ++position) {
        rank[order[position]] = position;
    }
    for (std::uint32_t& word : result.words) {
        word = rank[word];
    }
    for (std::size_t s = 0; s + 1 < result.starts.size(); ++s) {
        std::sort(result.words.begin() + static_cast<std::ptrdiff_t>(result.starts[s]),
                  result.words.begin() + static_cast<std::ptrdiff_t>(result.starts[s + 1]));
    }
    return result;
}

// How many of its rarest words a set of `size` words must have indexed or
// probed so that every set with a Jaccard index of at least `threshold`
// (0 < threshold <= 1) shares one of them: such a pair shares at least
// ceil(threshold × size) words, and the rarest shared word lies within the
// first size − that + 1 of each. The bound is taken a little low against
// rounding, which only lengthens the prefix.
std::size_t prefixLength(std::size_t size, double threshold) {
    const double needed = std::ceil(threshold * static_cast<double>(size) - 1e-9);
    const auto shared = static_cast<std::size_t>(std::clamp(needed, 1.0, static_cast<double>(size)));
    return size - shared + 1;
}

// How many tokens from `first` address somebody before the sentence says
// anything, a lead-in like "so" (SpokenAddress::length: an opener, then
// one or two names, and at least one token after them: "Thanks Ana Berg
// can you …"); the loop of `formOf` calls it only where nothing but
// lead-ins and addresses came before. A name is written with a capital but
// not as an acronym, as the transcript writes the names it reads ("SAM" of
// "thank you all" heard as "sam que all" is none; the casing writes a name
// the word list also holds as an acronym as the name where it addresses
// somebody, "So Isis can you …"), or is a word the word list holds in no
// form, which the casing leaves in lower case where it
// cannot tell ("Okay deepak what …"), or is written as the name the word
// list holds beside an ordinary word, a word of the stop list too ("Hi
// Will can you …").
// `written` holds the letter runs of `t` as written once they were
// needed; a `t` whose runs do not line up with the folded tokens
// addresses nobody.
std::size_t addressLength(std::string_view t, const std::vector<std::string_view>& tokens, std::size_t first,
                          std::vector<std::string_view>& written) {
    if (SpokenAddress::openerLength(tokens, first, true) == 0) {
        return 0;
    }
    if (written.empty()) {
        written = ExploreCharacters::letterRuns(t);
    }
    if (written.size() != tokens.size()) {
        return 0;
    }
    const EnglishWordList& list = EnglishWordList::system();
    return SpokenAddress::length(tokens, first, true, [&](std::size_t at) {
        return (ExploreLanguage::isPlausibleName(written[at]) && !ExploreLanguage::isAcronym(written[at])) ||
               TranscriptCasing::isUnlisted(list, tokens[at]) || TranscriptCasing::writesNameBesideWord(list, written[at]);
    });
}

} // namespace

const WordHashSet& leadIns() {
    static const WordHashSet set = foldedSet<WordHashSet>(std::array<std::string_view, 14>{
        "so", "and", "but", "okay", "ok", "well", "um", "uh", "e", "mas", "entao", "ta", "ai", "allora"});
    return set;
}

const WordHashSet& fillerReplies() {
    static const WordHashSet set =
        foldedSet<WordHashSet>(std::array<std::string_view, 17>{"um", "uh", "yeah", "yes", "no", "ok", "okay", "sim", "nao",
                                                                "hum", "hmm", "ah", "eh", "si", "right", "sure", "ta"});
    return set;
}

const std::vector<std::string>& openStarters() {
    static const std::vector<std::string> list = foldedList(std::array<std::string_view, 19>{
        "what", "how", "why", "which", "tell me", "describe", "explain", "o que", "que", "como", "por que", "porque",
        "qual", "quais", "cosa", "come", "perche", "quale", "que es"});
    return list;
}

const std::vector<std::string>& closedStarters() {
    static const std::vector<std::string> list = foldedList(std::array<std::string_view, 39>{
        "can", "could", "would", "should", "will", "do", "does", "did", "is", "are",
        "was", "were", "have", "has", "shall", "may", "might", "who", "when", "where",
        "whose", "quem", "quando", "onde", "quanto", "quantos", "quantas", "sera", "voce", "voces",
        "alguem", "da pra", "tem como", "pode", "podemos", "chi", "dove", "posso", "puoi"});
    return list;
}

const std::vector<std::string>& tagEndings() {
    static const std::vector<std::string> list = foldedList(std::array<std::string_view, 14>{
        "right", "you know", "okay", "ok", "yeah", "correct", "ne", "certo", "sabe", "entendeu", "ta", "beleza",
        "vero", "no"});
    return list;
}

const std::vector<std::string>& auxiliaries() {
    static const std::vector<std::string> list = foldedList(std::array<std::string_view, 13>{
        "can", "could", "would", "should", "will", "do", "does", "did", "is", "are", "have", "has", "shall"});
    return list;
}

const std::vector<std::string>& subjects() {
    static const std::vector<std::string> list = foldedList(std::array<std::string_view, 12>{
        "you", "we", "i", "it", "they", "he", "she", "this", "that", "there", "anyone", "someone"});
    return list;
}

const std::vector<std::string>& whStarters() {
    static const std::vector<std::string> list = foldedList(std::array<std::string_view, 10>{
        "who", "when", "where", "quem", "quando", "onde", "quanto", "sera que", "chi", "dove"});
    return list;
}

namespace {

// `form`, with the fold of the sentence when the caller has it.
std::optional<ExploreQuestionForm> formOf(std::string_view sentence, bool endsTurn,
                                          std::optional<std::string_view> foldedSentence) {
    const std::string t = text::trimmed(sentence);
    const std::size_t words = ExploreCharacters::pieceCount(t);
    if (words < minimumWords || words > maximumWords) {
        return std::nullopt;
    }
    // The caller's fold serves when trimming took nothing away.
    const std::string folded = foldedSentence && t.size() == sentence.size() ? std::string(*foldedSentence)
                                                                             : KeywordTrackers::fold(t);
    const std::vector<std::string_view> tokens = ExploreCharacters::letterRuns(folded);
    std::size_t first = 0;
    std::vector<std::string_view> written;
    for (;;) {
        if (const std::size_t address = addressLength(t, tokens, first, written)) {
            first += address;
        } else if (tokens.size() - first >= 2 && leadIns().contains(std::string(tokens[first]))) {
            ++first;
        } else {
            break;
        }
    }
    std::string head;
    for (std::size_t k = first; k < tokens.size() && k < first + 3; ++k) {
        if (!head.empty()) {
            head += ' ';
        }
        head += tokens[k];
    }
    const bool opens = startsHead(openStarters(), head);
    const bool closes = startsHead(closedStarters(), head);
    const bool asks = t.ends_with('?');

    int score = 0;
    if (opens || closes) {
        score = asks ? 4 : 2;
    } else {
        score = asks ? 2 : 0;
    }
    if (!opens && !closes && startsWithLowercaseLetter(t)) {
        score -= 1;
    }
    if (endsTurn) {
        score += 1;
    }
    if (hasTagEnding(folded, opens || closes)) {
        score -= 3;
    }

    const auto isIn = [](const std::vector<std::string>& list, std::string_view token) {
        return std::find(list.begin(), list.end(), token) != list.end();
    };
    const bool auxSubject =
        tokens.size() - first >= 2 && isIn(auxiliaries(), tokens[first]) && isIn(subjects(), tokens[first + 1]);
    const bool whStart = opens || startsHead(whStarters(), head);
    if (score < 3 || !(asks || whStart || auxSubject)) {
        return std::nullopt;
    }
    return opens ? ExploreQuestionForm::open : ExploreQuestionForm::closed;
}

} // namespace

std::optional<ExploreQuestionForm> form(std::string_view sentence, bool endsTurn) {
    return formOf(sentence, endsTurn, std::nullopt);
}

std::optional<ExploreQuestionForm> form(std::string_view sentence, bool endsTurn, std::string_view folded) {
    return formOf(sentence, endsTurn, folded);
}

bool isSubstantiveReply(std::string_view text) {
    std::size_t counted = 0;
    for (const std::string& word : ExploreLanguage::words(text)) {
        counted += fillerReplies().contains(word) ? 0 : 1;
    }
    return counted >= minimumSubstantiveWords && !ExploreCharacters::endsWithQuestionMark(text);
}

ExploreMoment sentenceMoment(const ExploreMeeting& meeting, const ExploreUtterance& utterance,
                             std::string_view sentence) {
    return ExploreMoment::of(meeting, utterance, sentence);
}

std::vector<ExploreBoardParts::Question> meetingQuestions(const ExploreMeeting& meeting) {
    std::vector<ExploreBoardParts::Question> found;
    addTranscriptQuestions(meeting, found);
    if (meeting.summary) {
        addSummaryQuestions(meeting, found);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.offset < b.offset; });
    // The moments every ledger hands out, made here once in one block of the
    // meeting's; questions answered by one utterance share its moment.
    const SharedText title = meeting.displayTitle();
    std::vector<ExploreMoment> moments;
    std::vector<std::optional<std::size_t>> momentOf(found.size());
    std::vector<std::optional<std::size_t>> replyOf(found.size());
    // Replies that are decisions of the meeting as well take the decision's moment.
    std::vector<ExploreQuestion::Moment> decisionReply(found.size());
    std::unordered_map<std::size_t, std::size_t> replies;
    std::unordered_map<std::size_t, ExploreQuestion::Moment> decisionReplies;
    for (std::size_t q = 0; q < found.size(); ++q) {
        const ExploreBoardParts::Question& part = found[q];
        std::optional<ExploreMoment> moment = questionMomentOf(meeting, title, part);
        if (!moment) {
            continue;
        }
        momentOf[q] = moments.size();
        moments.push_back(std::move(*moment));
        if (part.fromSummary || !part.reply || *part.reply >= meeting.utterances.size()) {
            continue;
        }
        if (const auto known = decisionReplies.find(*part.reply); known != decisionReplies.end()) {
            decisionReply[q] = known->second;
            continue;
        }
        if (const auto slot = replies.find(*part.reply); slot != replies.end()) {
            replyOf[q] = slot->second;
            continue;
        }
        ExploreMoment reply = *replyMomentOf(meeting, title, part);
        if (ExploreQuestion::Moment decision = meeting.prepared.decisionMomentEqualTo(*part.reply, reply)) {
            decisionReplies.emplace(*part.reply, decision);
            decisionReply[q] = std::move(decision);
            continue;
        }
        replies.emplace(*part.reply, moments.size());
        replyOf[q] = moments.size();
        moments.push_back(std::move(reply));
    }
    const std::vector<ExploreQuestion::Moment> shared = ExploreMomentBlock::share(std::move(moments));
    for (std::size_t q = 0; q < found.size(); ++q) {
        ExploreBoardParts::Question& part = found[q];
        if (momentOf[q]) {
            part.moment = shared[*momentOf[q]];
            // The moment holds the wording now.
            part.text = SharedText();
        }
        if (replyOf[q]) {
            part.replyMoment = shared[*replyOf[q]];
        } else if (decisionReply[q]) {
            part.replyMoment = std::move(decisionReply[q]);
        }
    }
    return found;
}

std::vector<ExploreQuestion> build(const ExploreCorpus& corpus) {
    const auto& meetings = corpus.meetings();
    std::vector<ExploreQuestion> result;
    std::size_t prepared = 0;
    for (const auto& meeting : meetings) {
        prepared += meeting->prepared.boards.questions.size();
    }
    result.reserve(prepared);
    std::size_t runStart = 0;
    for (std::size_t m = 0; m < meetings.size(); ++m) {
        const ExploreMeeting& meeting = *meetings[m];
        // The corpus runs newest first, so the order by start is the
        // corpus's; only meetings that started together interleave.
        if (m > 0 && meetings[m - 1]->startedAt != meeting.startedAt) {
            runStart = result.size();
        }
        const bool prepared = meeting.prepared.boards.made;
        const std::vector<ExploreBoardParts::Question> computed =
            prepared ? std::vector<ExploreBoardParts::Question>() : meetingQuestions(meeting);
        const std::vector<ExploreBoardParts::Question>& parts = prepared ? meeting.prepared.boards.questions : computed;
        const SharedText title = prepared ? meeting.prepared.boards.displayTitle : SharedText(meeting.displayTitle());
        const std::size_t meetingStart = result.size();
        for (const ExploreBoardParts::Question& part : parts) {
            if (auto question = questionOf(meeting, title, part)) {
                result.push_back(std::move(*question));
            }
        }
        if (runStart < meetingStart) {
            std::stable_sort(result.begin() + static_cast<std::ptrdiff_t>(runStart), result.end(),
                             [](const ExploreQuestion& a, const ExploreQuestion& b) {
                                 return a.moment->offset < b.moment->offset;
                             });
        }
    }
    return result;
}

std::vector<std::vector<std::uint32_t>> recurringPositions(const std::vector<ExploreQuestion>& questions,
                                                           std::int64_t minimumMeetings, double threshold) {
    std::vector<WordSet> computed;
    const std::vector<Groupable> items = groupable(questions, computed);
    std::vector<std::vector<std::size_t>> groups;
    // A Jaccard index never exceeds 1 and is never below 0: above 1 (or
    // NaN) nothing joins, at 0 or below everything joins the first group.
    if (!(threshold <= 1)) {
        for (const Groupable& item : items) {
            groups.push_back({item.question});
        }
        return keptPositions(questions, groups, minimumMeetings);
    }
    if (threshold <= 0) {
        if (!items.empty()) {
            groups.emplace_back();
            for (const Groupable& item : items) {
                groups.front().push_back(item.question);
            }
        }
        return keptPositions(questions, groups, minimumMeetings);
    }

    const RankedWords ranks = rankedWords(items);
    std::size_t wordCount = 0;
    for (std::uint32_t word : ranks.words) {
        wordCount = std::max<std::size_t>(wordCount, word + 1);
    }
    // Rank to the groups whose seed has it among its prefix words, in the
    // order the groups were opened.
    std::vector<std::vector<std::uint32_t>> postings(wordCount);
    std::vector<std::size_t> seeds;
    std::vector<std::uint32_t> candidates;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::span<const std::uint32_t> own = ranks.of(i);
        const std::size_t prefix = prefixLength(own.size(), threshold);
        candidates.clear();
        for (std::size_t w = 0; w < prefix; ++w) {
            const std::vector<std::uint32_t>& posting = postings[own[w]];
            candidates.insert(candidates.end(), posting.begin(), posting.end());
        }
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        std::optional<std::uint32_t> joined;
        for (std::uint32_t g : candidates) {
            const std::span<const std::uint32_t> seed = ranks.of(seeds[g]);
            const std::size_t shared = ExploreLanguage::sharedCount(own, seed);
            // The same division as ExploreLanguage::overlap.
            const double similarity =
                static_cast<double>(shared) / static_cast<double>(own.size() + seed.size() - shared);
            if (similarity >= threshold) {
                joined = g;
                break;
            }
        }
        if (joined) {
            groups[*joined].push_back(items[i].question);
            continue;
        }
        const auto opened = static_cast<std::uint32_t>(groups.size());
        groups.push_back({items[i].question});
        seeds.push_back(i);
        for (std::size_t w = 0; w < prefix; ++w) {
            postings[own[w]].push_back(opened);
        }
    }
    return keptPositions(questions, groups, minimumMeetings);
}

std::vector<std::vector<ExploreQuestion>> recurring(const std::vector<ExploreQuestion>& questions,
                                                    std::int64_t minimumMeetings, double threshold) {
    return copies(questions, recurringPositions(questions, minimumMeetings, threshold));
}

std::vector<std::vector<ExploreQuestion>> recurringByScan(const std::vector<ExploreQuestion>& questions,
                                                          std::int64_t minimumMeetings, double threshold) {
    std::vector<WordSet> computed;
    const std::vector<Groupable> items = groupable(questions, computed);
    std::vector<std::vector<std::size_t>> groups;
    std::vector<const WordSet*> seeds;
    for (const Groupable& item : items) {
        bool joined = false;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            if (ExploreLanguage::overlap(*item.words, *seeds[g]) >= threshold) {
                groups[g].push_back(item.question);
                joined = true;
                break;
            }
        }
        if (!joined) {
            groups.push_back({item.question});
            seeds.push_back(item.words);
        }
    }
    return copies(questions, keptPositions(questions, groups, minimumMeetings));
}

} // namespace mirvak::QuestionLedger
