#include "MirvakCore/explore/QuoteBoard.h"

#include "MirvakCore/analytics/SentimentLexicon.h"
#include "MirvakCore/artifacts/StopWords.h"
#include "MirvakCore/explore/KeywordTrackers.h"

#include <algorithm>
#include <array>
#include <deque>
#include <unordered_map>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace mirvak::QuoteBoard {
namespace {

using WordSet = ExploreLanguage::WordSet;

constexpr double candidateScore = 1.5;
constexpr double markedMomentScore = 10;
constexpr double repeatOverlap = 0.6;
// How far a mark may lie from the utterance it quotes: the utterance starts
// at most this much after the mark, and ends at most `markAfterEnd` before.
constexpr double markBeforeStart = 1;
constexpr double markAfterEnd = 15;

constexpr std::array<std::string_view, 32> emphasisLiteral{
    "the key", "the point is", "the problem is", "the real", "the most important", "what matters",
    "i think we should", "i believe", "honestly", "the truth is", "the lesson", "the biggest", "my concern",
    "the goal is", "imagine", "the reason", "the thing is", "o ponto e", "o problema e", "o mais importante",
    "o que importa", "eu acho que a gente deveria", "eu acredito", "sinceramente", "a verdade e", "o objetivo e",
    "a licao", "minha preocupacao", "o maior", "o segredo e", "il punto e", "il problema e"};

constexpr std::array<std::string_view, 11> fillerLiteral{" um ", " uh ", " like ", " you know ", " i mean ", " tipo ",
                                                         " ne ", " entao ", " e ai ", " sei la ", " cara "};

constexpr std::array<std::string_view, 22> badOpenerLiteral{
    "so", "that", "it", "this", "and", "but", "because", "which", "they", "he", "she",
    "isso", "entao", "mas", "porque", "ele", "ela", "eles", "aquilo", "tipo", "quindi", "ma"};

using KeywordTrackers::foldedList;

// What the score reads of a sentence's characters in one pass: its pieces
// between white space, whether a number occurs, and its first character
// (a code point with the marks that follow it).
struct Shape {
    std::int64_t pieces = 0;
    bool holdsNumber = false;
    std::string_view first;
};

Shape shapeOf(std::string_view text) {
    Shape shape;
    if (text::isAscii(text)) {
        // No ASCII character is a mark; white space is tab to carriage
        // return and the space; a number is a digit.
        bool inPiece = false;
        for (const char c : text) {
            const bool space = c == ' ' || (c >= '\t' && c <= '\r');
            shape.holdsNumber = shape.holdsNumber || (c >= '0' && c <= '9');
            shape.pieces += !space && !inPiece ? 1 : 0;
            inPiece = !space;
        }
        shape.first = text.substr(0, std::min<std::size_t>(1, text.size()));
        return shape;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t index = 0;
    bool inPiece = false;
    bool firstDone = false;
    while (index < length) {
        const std::int32_t begin = index;
        UChar32 c;
        U8_NEXT(bytes, index, length, c);
        const bool mark = c >= 0 && text::isNonBase(static_cast<char32_t>(c));
        if (!firstDone) {
            if (begin == 0 || mark) {
                shape.first = text.substr(0, static_cast<std::size_t>(index));
            } else {
                firstDone = true;
            }
        }
        if (mark && begin > 0) {
            continue; // a mark belongs to the character before it
        }
        if (c >= 0 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE) {
            shape.holdsNumber = true;
        }
        const bool space = c >= 0 && u_isUWhiteSpace(c);
        if (!space && !inPiece) {
            ++shape.pieces;
        }
        inPiece = !space;
    }
    return shape;
}

bool endsWith(std::string_view text, char c) { return !text.empty() && text.back() == c; }

// The emphasis phrases and the fillers by the first byte of their words,
// so that one pass over the spaces of a sentence finds every one it holds.
class PhraseIndex {
public:
    PhraseIndex() {
        for (std::size_t p = 0; p < emphasisPhrases().size(); ++p) {
            const std::string& phrase = emphasisPhrases()[p];
            if (!phrase.empty()) {
                emphasis_[static_cast<unsigned char>(phrase.front())].push_back(p);
            }
        }
        for (std::size_t f = 0; f < fillerPhrases().size(); ++f) {
            const std::string& filler = fillerPhrases()[f];
            if (filler.size() > 1 && filler.front() == ' ') {
                fillers_[static_cast<unsigned char>(filler[1])].push_back(f);
            } else {
                unspaced_.push_back(f);
            }
        }
    }

    struct Held {
        // How many emphasis phrases the sentence holds between spaces or
        // before a comma, and how many fillers it holds, each once.
        int emphasis = 0;
        int fillers = 0;
    };

    // Of `padded`, " " + the folded sentence + " ".
    Held held(std::string_view padded) const {
        std::array<bool, emphasisLiteral.size()> emphasisFound{};
        std::array<bool, fillerLiteral.size()> fillerFound{};
        Held result;
        for (std::size_t at = padded.find(' '); at != std::string_view::npos; at = padded.find(' ', at + 1)) {
            if (at + 1 >= padded.size()) {
                break;
            }
            const std::string_view after = padded.substr(at + 1);
            for (const std::size_t p : emphasis_[static_cast<unsigned char>(after.front())]) {
                const std::string& phrase = emphasisPhrases()[p];
                if (!emphasisFound[p] && after.size() > phrase.size() && after.starts_with(phrase) &&
                    (after[phrase.size()] == ' ' || after[phrase.size()] == ',')) {
                    emphasisFound[p] = true;
                    ++result.emphasis;
                }
            }
            for (const std::size_t f : fillers_[static_cast<unsigned char>(after.front())]) {
                if (!fillerFound[f] && padded.substr(at).starts_with(fillerPhrases()[f])) {
                    fillerFound[f] = true;
                    ++result.fillers;
                }
            }
        }
        for (const std::size_t f : unspaced_) {
            result.fillers += padded.find(fillerPhrases()[f]) != std::string_view::npos ? 1 : 0;
        }
        return result;
    }

    static const PhraseIndex& shared() {
        static const PhraseIndex index;
        return index;
    }

private:
    std::array<std::vector<std::size_t>, 256> emphasis_;
    std::array<std::vector<std::size_t>, 256> fillers_;
    // Fillers that do not begin with a space (none of the built-in ones):
    // searched for as they are.
    std::vector<std::size_t> unspaced_;
};

// The score of a sentence whose folded form and words are known.
double scoreOf(std::string_view sentence, std::string_view folded, const std::vector<std::string>& words) {
    const Shape shape = shapeOf(sentence);
    const std::int64_t n = shape.pieces;
    if (n < 8 || n > 40 || endsWith(sentence, '?')) {
        return 0;
    }
    std::string padded;
    padded.reserve(folded.size() + 2);
    padded += ' ';
    padded += folded;
    padded += ' ';

    const PhraseIndex::Held held = PhraseIndex::shared().held(padded);
    double total = 1.5 * held.emphasis;
    if (shape.holdsNumber) {
        total += 0.75;
    }
    if (endsWith(sentence, '!')) {
        total += 0.5;
    }
    if (n >= 12 && n <= 28) {
        total += 0.75;
    }
    total -= held.fillers;
    if (!words.empty() && badOpeners().contains(words.front())) {
        total -= 0.75;
    }
    if (!shape.first.empty() && ExploreLanguage::isLowercase(shape.first)) {
        total -= 0.5;
    }
    const auto meaningful =
        std::count_if(words.begin(), words.end(), [](const std::string& word) { return !StopWords::contains(word); });
    if (static_cast<double>(meaningful) / static_cast<double>(n) < 0.3) {
        total -= 1;
    }
    if (std::adjacent_find(words.begin(), words.end()) != words.end()) {
        total -= 0.5;
    }
    if (total >= 0.5) {
        // Preparing the lexicon cuts each of its phrases into tokens and
        // sorts them: done once, not for every sentence scored.
        static const SentimentLexicon::Prepared lexicon =
            SentimentLexicon::prepare(SentimentLexicon::builtIn().entries, SentimentLexicon::builtIn().negators);
        const SentimentSignalScores tone = SentimentLexicon::scores(
            SentimentLexicon::match(lexicon, sentence, SentimentLexicon::builtIn().negationWindow));
        total += std::min(1.5, 1.2 * (tone.concern + tone.frustration + tone.excitement));
    }
    return total;
}

// The utterance a mark quotes: from the last utterance back, the first
// that starts no later than a second after the mark and ends no earlier
// than 15 s before it.
const ExploreUtterance* utteranceUnder(const ExploreMeeting& meeting, const MomentMarker& mark) {
    for (auto it = meeting.utterances.rbegin(); it != meeting.utterances.rend(); ++it) {
        if (it->start <= mark.offset + markBeforeStart && it->end >= mark.offset - markAfterEnd) {
            return &*it;
        }
    }
    return nullptr;
}

std::optional<std::string> noteOf(const MomentMarker& mark) {
    std::string result;
    for (const std::string& part : {text::trimmed(mark.title), text::trimmed(mark.note)}) {
        if (part.empty()) {
            continue;
        }
        if (!result.empty()) {
            result += " \xE2\x80\x94 ";
        }
        result += part;
    }
    if (result.empty()) {
        return std::nullopt;
    }
    return result;
}

// One line of the board before the repeat check: where it comes from and
// what it scores; its moment is made only once it is chosen.
struct Entry {
    const ExploreMeeting* meeting = nullptr;
    ExploreQuote::Origin origin = ExploreQuote::Origin::transcript;
    double score = 0;
    const ExploreUtterance* utterance = nullptr;
    const MomentMarker* mark = nullptr;             // marked moments
    const ExploreQuoteSentence* sentence = nullptr; // transcript quotes
};

const std::vector<ExploreQuoteSentence>& candidatesOf(const ExploreMeeting& meeting,
                                                      std::deque<std::vector<ExploreQuoteSentence>>& scratch) {
    if (meeting.prepared.quotes && meeting.isPrepared()) {
        return *meeting.prepared.quotes;
    }
    scratch.push_back(sentences(meeting));
    return scratch.back();
}

void addMeeting(const ExploreMeeting& meeting, std::int64_t perMeeting, std::int64_t perSpeaker,
                std::deque<std::vector<ExploreQuoteSentence>>& scratch, std::vector<Entry>& board) {
    std::vector<const SharedTextSlice*> used;
    for (const MomentMarker& mark : meeting.moments) {
        const ExploreUtterance* utterance = utteranceUnder(meeting, mark);
        if (!utterance) {
            continue;
        }
        used.push_back(&utterance->id);
        board.push_back({&meeting, ExploreQuote::Origin::moment, markedMomentScore, utterance, &mark, nullptr});
    }
    if (perMeeting <= 0 || perSpeaker <= 0) {
        return;
    }
    std::vector<const ExploreQuoteSentence*> candidates;
    for (const ExploreQuoteSentence& sentence : candidatesOf(meeting, scratch)) {
        if (sentence.utterance >= meeting.utterances.size()) {
            continue;
        }
        const SharedTextSlice& id = meeting.utterances[sentence.utterance].id;
        if (std::none_of(used.begin(), used.end(), [&](const SharedTextSlice* usedID) { return *usedID == id; })) {
            candidates.push_back(&sentence);
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const ExploreQuoteSentence* a, const ExploreQuoteSentence* b) { return a->score > b->score; });
    std::int64_t taken = 0;
    std::vector<std::pair<const std::string*, std::int64_t>> bySpeaker;
    for (const ExploreQuoteSentence* candidate : candidates) {
        if (taken >= perMeeting) {
            break;
        }
        const ExploreUtterance& utterance = meeting.utterances[candidate->utterance];
        auto speaker = std::find_if(bySpeaker.begin(), bySpeaker.end(),
                                    [&](const auto& entry) { return *entry.first == utterance.speaker; });
        if (speaker == bySpeaker.end()) {
            bySpeaker.emplace_back(&utterance.speaker.str(), 0);
            speaker = std::prev(bySpeaker.end());
        }
        if (speaker->second >= perSpeaker) {
            continue;
        }
        ++speaker->second;
        ++taken;
        board.push_back(
            {&meeting, ExploreQuote::Origin::transcript, candidate->score, &utterance, nullptr, candidate});
    }
}

// The chosen quotes' content words, indexed by word.
class ChosenWords {
public:
    bool repeats(const WordSet& words) {
        ++stamp_;
        for (const std::string& word : words) {
            const auto found = index_.find(word);
            if (found == index_.end()) {
                continue;
            }
            for (const std::size_t chosen : found->second) {
                if (seen_[chosen] == stamp_) {
                    continue;
                }
                seen_[chosen] = stamp_;
                if (ExploreLanguage::overlap(words, *sets_[chosen]) >= repeatOverlap) {
                    return true;
                }
            }
        }
        return false;
    }

    void add(const WordSet& words) {
        const std::size_t chosen = sets_.size();
        sets_.push_back(&words);
        seen_.push_back(0);
        for (const std::string& word : words) {
            index_[word].push_back(chosen);
        }
    }

private:
    std::vector<const WordSet*> sets_;
    std::vector<std::uint64_t> seen_;
    std::unordered_map<std::string, std::vector<std::size_t>> index_;
    std::uint64_t stamp_ = 0;
};

} // namespace

const std::vector<std::string>& emphasisPhrases() {
    static const std::vector<std::string> phrases = foldedList(emphasisLiteral);
    return phrases;
}

const std::vector<std::string>& fillerPhrases() {
    static const std::vector<std::string> phrases = foldedList(fillerLiteral);
    return phrases;
}

const ExploreLanguage::WordSet& badOpeners() {
    static const WordSet words = [] {
        WordSet result;
        for (std::string_view word : badOpenerLiteral) {
            result.insert(KeywordTrackers::fold(word));
        }
        return result;
    }();
    return words;
}

double score(std::string_view sentence) {
    return scoreOf(sentence, KeywordTrackers::fold(sentence), ExploreLanguage::words(sentence));
}

std::vector<ExploreQuoteSentence> sentences(const ExploreMeeting& meeting) {
    std::vector<ExploreQuoteSentence> result;
    std::string scratch;
    std::vector<std::string> sentenceScratch;
    for (std::size_t u = 0; u < meeting.utterances.size(); ++u) {
        for (const std::string_view sentence : meeting.sentenceViews(u, sentenceScratch)) {
            // Most utterances are one sentence: their folded text is the
            // one prepared with the meeting.
            const std::string_view folded = meeting.foldedSentence(u, sentence, scratch);
            std::vector<std::string> words = ExploreLanguage::words(sentence);
            const double value = scoreOf(sentence, folded, words);
            if (value >= candidateScore) {
                result.push_back({u, meeting.utterances[u].text.partOrCopy(sentence), value});
            }
        }
    }
    return result;
}

std::vector<ExploreQuote> build(const ExploreCorpus& corpus, std::int64_t perMeeting, std::int64_t perSpeaker,
                                std::int64_t limit) {
    if (limit <= 0) {
        return {};
    }
    std::deque<std::vector<ExploreQuoteSentence>> scratch;
    std::vector<Entry> board;
    for (const ExploreCorpus::MeetingPointer& meeting : corpus.meetings()) {
        addMeeting(*meeting, perMeeting, perSpeaker, scratch, board);
    }
    std::stable_sort(board.begin(), board.end(), [](const Entry& a, const Entry& b) {
        if (a.score != b.score) {
            return a.score > b.score;
        }
        return a.meeting->startedAt > b.meeting->startedAt;
    });

    std::vector<ExploreQuote> result;
    ChosenWords chosen;
    // The content words of the entries looked at, worked out here rather
    // than kept with every candidate of the library: the walk stops at the
    // limit, a small part of the board. A deque, as the chosen ones' words
    // are pointed to.
    std::deque<WordSet> examinedWords;
    for (const Entry& entry : board) {
        if (static_cast<std::int64_t>(result.size()) >= limit) {
            break;
        }
        const bool isMark = entry.origin == ExploreQuote::Origin::moment;
        examinedWords.push_back(
            ExploreLanguage::contentWords(isMark ? std::string_view(entry.utterance->text)
                                                : std::string_view(entry.sentence->sentence)));
        const WordSet& words = examinedWords.back();
        if (!isMark && chosen.repeats(words)) {
            examinedWords.pop_back();
            continue;
        }
        chosen.add(words);
        ExploreQuote quote;
        if (entry.origin == ExploreQuote::Origin::moment) {
            quote.moment = ExploreMoment::of(*entry.meeting, *entry.utterance);
            quote.note = noteOf(*entry.mark);
        } else {
            quote.moment = ExploreMoment::of(*entry.meeting, *entry.utterance, entry.sentence->sentence);
        }
        quote.origin = entry.origin;
        quote.score = entry.score;
        result.push_back(std::move(quote));
    }
    return result;
}

} // namespace mirvak::QuoteBoard
