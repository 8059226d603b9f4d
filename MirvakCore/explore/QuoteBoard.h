#pragma once

#include "MirvakCore/explore/ExploreCorpus.h"
#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/explore/ExploreQuote.h"
#include "MirvakCore/explore/ExploreQuoteSentence.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Lines worth keeping from the meetings of a corpus: the utterance under
// every marked moment, and the emphatic, self-contained transcript
// sentences that the quote score favours, a few per meeting and per
// speaker, without repeats. Pure functions over values; any thread may
// call them. The word lists are folded constants built once, thread-safely,
// on first use, and compared with folded text (KeywordTrackers::fold).
namespace QuoteBoard {

// The 32 phrases that make a line emphatic (English, Portuguese, Italian).
const std::vector<std::string>& emphasisPhrases();
// The 11 fillers, each with one space before and after it.
const std::vector<std::string>& fillerPhrases();
// The 22 words a line that leans on what came before begins with.
const ExploreLanguage::WordSet& badOpeners();

// The score of one sentence; only 1.5 or more makes it a candidate, and it
// may be negative. With n its pieces between white space:
// - 0 for fewer than 8 or more than 40 pieces, and for a "?" ending;
// - +1.5 for each emphasis phrase that " " + the folded sentence + " "
//   holds between spaces or followed by a comma;
// - +0.75 for a number, +0.5 for a "!" ending, +0.75 for 12 to 28 pieces;
// - −1 for each filler held; −0.75 for a bad opener as the first word
//   (ExploreLanguage::words); −0.5 for a lower-case first character; −1
//   when the words that are no stop words, repeats counted, make less than
//   0.3 of n; −0.5 once for two equal neighbouring words;
// - then, when the total is 0.5 or more, + the smaller of 1.5 and 1.2 times
//   the built-in sentiment lexicon's concern, frustration and excitement
//   of the sentence.
double score(std::string_view sentence);

// The candidates of a meeting's utterances: every sentence
// (ExploreMeeting::sentences) scoring 1.5 or more, in utterance and
// sentence order, with its content words. What a loaded meeting keeps in
// its prepared texts.
std::vector<ExploreQuoteSentence> sentences(const ExploreMeeting& meeting);

// The quotes of the corpus, best first, at most `limit` (none for 0 or
// less). Per meeting, in corpus order:
// 1. each marked moment whose utterance is found (from the last utterance
//    back, the first starting at most 1 s after the mark and ending at most
//    15 s before it) gives a quote of that whole utterance, score 10, with
//    the mark's title and note; the utterance gives no candidates;
// 2. the candidates of its other utterances (the prepared ones of a loaded
//    meeting), best first (stable), are taken while fewer than
//    `perMeeting` come from the meeting and fewer than `perSpeaker` from the
//    candidate's speaker; marked moments count towards neither.
// All of them sorted by score, then newer meeting first (stable); a
// transcript quote is then passed over when an earlier chosen quote shares
// content words with it at a Jaccard index of 0.6 or more (two empty sets
// are not alike); marked moments are never passed over. Chosen quotes are
// found through an index of their words, so only quotes that share a word
// are compared.
std::vector<ExploreQuote> build(const ExploreCorpus& corpus, std::int64_t perMeeting, std::int64_t perSpeaker,
                                std::int64_t limit);

} // namespace QuoteBoard

} // namespace mirvak
