/*
 * Finds weighted phrases in text and adds their weights up per signal. Text, phrases and negators
 * all pass through the same tokeniser, so matching is plain string equality on folded words.
 * Preparing orders the phrases longest first and indexes them by first word; matching then walks
 * the text, marks the words it takes and drops negated phrases; scoring sums what is left. A
 * Prepared holds no reference to the lexicon it came from, so it can be built once and used for
 * many texts, while `matches` builds a new one on each call.
 */
#include "MirvakCore/analytics/SentimentLexicon.h"

#include "MirvakCore/platform/Text.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <numeric>

namespace mirvak {

SentimentLexicon::SentimentLexicon(std::string version, std::vector<Entry> entries, std::vector<std::string> negators)
    : version(std::move(version)), entries(std::move(entries)), negators(std::move(negators)) {}

const SentimentLexicon& SentimentLexicon::builtIn() {
    using enum SentimentSignal;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Portuguese phrases stand without diacritics, which is the form folding gives the
    // text: "preocupação" is compared as "preocupacao". The version text is also written out
    // inside SentimentPlanner::fingerprint, so the two have to change together.
    static const SentimentLexicon lexicon(
        "builtin-1",
        {
            {"worried", concern, 0.8},
            {"worry", concern, 0.6},
            {"worries", concern, 0.6},
            {"worrying", concern, 0.7},
            {"concerned", concern, 0.8},
            {"concern", concern, 0.6},
            {"concerns", concern, 0.6},
            {"afraid", concern, 0.6},
            {"nervous", concern, 0.6},
            {"anxious", concern, 0.7},
            {"uneasy", concern, 0.6},
            {"risky", concern, 0.5},
            {"at risk", concern, 0.6},
            {"red flag", concern, 0.6},
            {"behind schedule", concern, 0.6},
            {"blocker", concern, 0.5},
            {"blocked", concern, 0.4},
            {"scary", concern, 0.6},
            {"preocupado", concern, 0.8},
            {"preocupada", concern, 0.8},
            {"preocupacao", concern, 0.7},
            {"preocupa", concern, 0.6},
            {"receio", concern, 0.6},
            {"medo", concern, 0.6},
            {"arriscado", concern, 0.5},
            {"atrasado", concern, 0.4},
            {"atrasada", concern, 0.4},
            {"frustrated", frustration, 0.9},
            {"frustrating", frustration, 0.8},
            {"frustration", frustration, 0.7},
            {"annoying", frustration, 0.7},
            {"annoyed", frustration, 0.8},
            {"irritated", frustration, 0.8},
            {"angry", frustration, 0.8},
            {"fed up", frustration, 0.9},
            {"sick of", frustration, 0.8},
            {"ridiculous", frustration, 0.7},
            {"unacceptable", frustration, 0.8},
            {"waste of time", frustration, 0.8},
            {"still broken", frustration, 0.7},
            {"doesn't work", frustration, 0.5},
            {"again and again", frustration, 0.5},
            {"frustrado", frustration, 0.9},
            {"frustrada", frustration, 0.9},
            {"frustrante", frustration, 0.8},
            {"irritado", frustration, 0.8},
            {"irritada", frustration, 0.8},
            {"absurdo", frustration, 0.7},
            {"inaceitavel", frustration, 0.8},
            {"perda de tempo", frustration, 0.8},
            {"nao funciona", frustration, 0.5},
            {"de novo isso", frustration, 0.6},
            {"chato", frustration, 0.4},
            {"excited", excitement, 0.8},
            {"exciting", excitement, 0.8},
            {"thrilled", excitement, 0.9},
            {"amazing", excitement, 0.7},
            {"awesome", excitement, 0.7},
            {"fantastic", excitement, 0.7},
            {"incredible", excitement, 0.6},
            {"excellent", excitement, 0.6},
            {"love it", excitement, 0.7},
            {"can't wait", excitement, 0.8},
            {"well done", excitement, 0.5},
            {"great", excitement, 0.35},
            {"animado", excitement, 0.8},
            {"animada", excitement, 0.8},
            {"empolgado", excitement, 0.8},
            {"empolgada", excitement, 0.8},
            {"incrivel", excitement, 0.7},
            {"sensacional", excitement, 0.7},
            {"maravilhoso", excitement, 0.7},
            {"excelente", excitement, 0.6},
            {"adorei", excitement, 0.7},
            {"mal posso esperar", excitement, 0.8},
            {"otimo", excitement, 0.4},
            {"muito bom", excitement, 0.4},
            {"confused", confusion, 0.8},
            {"confusing", confusion, 0.7},
            {"unclear", confusion, 0.6},
            {"don't understand", confusion, 0.8},
            {"didn't understand", confusion, 0.8},
            {"don't get it", confusion, 0.7},
            {"doesn't make sense", confusion, 0.7},
            {"makes no sense", confusion, 0.7},
            {"what do you mean", confusion, 0.6},
            {"i'm lost", confusion, 0.7},
            {"not sure what", confusion, 0.5},
            {"not sure how", confusion, 0.5},
            {"confuso", confusion, 0.8},
            {"confusa", confusion, 0.8},
            {"nao entendi", confusion, 0.8},
            {"nao entendo", confusion, 0.8},
            {"como assim", confusion, 0.6},
            {"nao faz sentido", confusion, 0.7},
            {"estou perdido", confusion, 0.7},
            {"estou perdida", confusion, 0.7},
        },
        {"not", "no", "never", "don't", "doesn't", "didn't", "isn't", "wasn't", "aren't", "won't", "can't", "nao",
         "nunca", "nem", "sem"});
    return lexicon;
}

namespace {

// Tests the Unicode general category, so letters and numbers of any script count. Combining marks
// are in neither group: one that is still there after folding ends the token.
bool isLetterOrNumber(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0; }

} // namespace

std::vector<std::string> SentimentLexicon::tokens(std::string_view text) {
    // ASCII text has no diacritics or wide forms to fold, so one pass over the bytes is enough.
    // The rules must stay equal to those of the general path below, because a phrase cut here is
    // compared with words cut there: the entry "nao" has to equal the token made from "não".
    if (text::isAscii(text)) {
        // Folding lower-cases ASCII; letters and digits make the runs.
        std::vector<std::string> result;
        std::string current;
        const auto finish = [&] {
            // One apostrophe is taken off the end, so "dogs'" gives "dogs". A run never starts
            // with an apostrophe, so a letter or digit is still left.
            if (!current.empty() && current.back() == '\'') {
                current.pop_back();
            }
            if (!current.empty()) {
                result.push_back(std::move(current));
            }
            // The move above leaves the string in an unspecified state; clearing it makes it a
            // valid empty start for the next run.
            current.clear();
        };
        for (const char c : text) {
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
                current.push_back(c);
            } else if (c >= 'A' && c <= 'Z') {
                // An apostrophe counts only inside a run that has begun: "don't" stays one token,
                // while the opening quote of "'hello'" is a mere separator.
                current.push_back(static_cast<char>(c - 'A' + 'a'));
            } else if (c == '\'' && !current.empty()) {
                current.push_back(c);
            } else {
                finish();
            }
        }
        // The last word has no separator after it and would be lost without this call.
        finish();
        return result;
    }
    std::u32string points = text::codePoints(text);
    // Done before the cut, so "don’t" typed with a curly apostrophe equals the lexicon's "don't"
    // instead of falling apart into "don" and "t".
    std::replace(points.begin(), points.end(), U'\u2019', U'\'');
    // The folds take and return UTF-8, so the text is encoded for them and decoded again for the
    // test of single characters below.
    const std::u32string normal = text::codePoints(text::folded(text::widthFolded(text::utf8(points))));
    std::vector<std::string> result;
    std::u32string current;
    const auto finish = [&] {
        if (current.empty()) {
            return;
        }
        if (current.back() == U'\'') {
            current.pop_back();
        }
        if (!current.empty()) {
            result.push_back(text::utf8(current));
        }
        current.clear();
    };
    for (const char32_t c : normal) {
        if (isLetterOrNumber(c)) {
            current.push_back(c);
        } else if (c == U'\'' && !current.empty()) {
            current.push_back(c);
        } else {
            finish();
        }
    }
    finish();
    return result;
}

SentimentLexicon::Prepared SentimentLexicon::prepare(const std::vector<Entry>& entries,
                                                     const std::vector<std::string>& negators) {
    Prepared prepared;
    // A negator of several words ends up as several one-word negators, since matching looks at one
    // word at a time.
    for (const std::string& negator : negators) {
        for (std::string& token : tokens(negator)) {
            prepared.negators.insert(std::move(token));
        }
    }
    for (const Entry& entry : entries) {
        std::vector<std::string> phrase = tokens(entry.phrase);
        // An entry of punctuation alone has no first token, and the index below calls front() on
        // every phrase it is given.
        if (!phrase.empty()) {
            prepared.entries.emplace_back(entry, std::move(phrase));
        }
    }
    // Longest first lets a long phrase claim its words before a shorter one inside it can.
    // Stability keeps entries of equal length in list order, which also fixes the order of the
    // matches.
    std::stable_sort(prepared.entries.begin(), prepared.entries.end(),
                     [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
    // Runs after the sort because the index stores positions, which a later reordering would make
    // wrong. Counting upwards keeps each list ascending.
    for (std::size_t e = 0; e < prepared.entries.size(); ++e) {
        prepared.byFirstToken[prepared.entries[e].second.front()].push_back(e);
    }
    return prepared;
}

std::vector<SentimentLexicon::Match> SentimentLexicon::match(const Prepared& prepared, std::string_view text,
                                                             std::int64_t window) {
    const std::vector<std::string> words = tokens(text);
    std::vector<Match> found;
    if (words.empty()) {
        return found;
    }
    const std::size_t n = words.size();
    std::vector<bool> used(n, false);
    // A window of zero or less means no looking back, which turns negation off.
    const std::size_t before = window > 0 ? static_cast<std::size_t>(window) : 0;
    // Only entries whose first token the text holds can match; they are
    // tried in the prepared order all the same.
    std::vector<std::size_t> tried;
    // After `prepare` the index is empty only if there are no entries at all; a Prepared filled in
    // by hand without an index still works through this branch.
    if (prepared.byFirstToken.empty()) {
        tried.resize(prepared.entries.size());
        std::iota(tried.begin(), tried.end(), 0);
    } else {
        for (const std::string& word : words) {
            if (const auto found = prepared.byFirstToken.find(word); found != prepared.byFirstToken.end()) {
                tried.insert(tried.end(), found->second.begin(), found->second.end());
            }
        }
        // Positions were gathered in text order. Sorting them restores the prepared order, longest
        // phrase first, and then repeats are removed: a word that occurs twice in the text added
        // its entries twice.
        std::sort(tried.begin(), tried.end());
        tried.erase(std::unique(tried.begin(), tried.end()), tried.end());
    }
    for (const std::size_t e : tried) {
        const auto& [entry, phrase] = prepared.entries[e];
        const std::size_t k = phrase.size();
        if (k > n) {
            continue;
        }
        std::size_t i = 0;
        while (i + k <= n) {
            // A phrase matches only when all its words are equal and none is taken by an earlier
            // match; otherwise the search moves on by one word.
            if (!std::equal(phrase.begin(), phrase.end(), words.begin() + static_cast<std::ptrdiff_t>(i)) ||
                std::any_of(used.begin() + static_cast<std::ptrdiff_t>(i),
                            used.begin() + static_cast<std::ptrdiff_t>(i + k), [](bool u) { return u; })) {
                ++i;
                continue;
            }
            // The words are taken before negation is checked, so a dropped phrase still blocks
            // shorter ones: in "no red flag" the words "red" and "flag" stay used although no
            // match is recorded.
            std::fill(used.begin() + static_cast<std::ptrdiff_t>(i), used.begin() + static_cast<std::ptrdiff_t>(i + k),
                      true);
            bool negated = false;
            // A phrase that itself starts with a negating word is its own
            // negation ("don't understand"): nothing before it cancels it.
            if (!prepared.negators.contains(phrase.front())) {
                // With a window of 3, "not at all worried" has "worried" at 3 and looks at words 0
                // to 2, finds "not" and drops the match; in "not really at all worried" it stands
                // at 4, looks at 1 to 3 and counts. The comparison with `before` keeps the
                // unsigned subtraction from wrapping near the start. Tokens carry no punctuation,
                // so the look-back also crosses sentence ends.
                for (std::size_t j = i > before ? i - before : 0; j < i; ++j) {
                    negated = negated || prepared.negators.contains(words[j]);
                }
            }
            if (!negated) {
                found.push_back(entry);
            }
            // Jumps past the whole phrase, so occurrences of one entry cannot overlap: "again and
            // again and again" gives one match, not two.
            i += k;
        }
    }
    return found;
}

std::vector<SentimentLexicon::Match> SentimentLexicon::matches(std::string_view text) const {
    return match(prepare(entries, negators), text, negationWindow);
}

SentimentSignalScores SentimentLexicon::scores(const std::vector<Match>& matches) {
    SentimentSignalScores scores;
    for (const Match& match : matches) {
        // "worried" (0.8) and "concerns" (0.6) in one text give concern 1.0 rather than 1.4;
        // signals without a match stay 0.
        scores[match.signal] = std::min(1.0, scores[match.signal] + match.weight);
    }
    return scores;
}

} // namespace mirvak
