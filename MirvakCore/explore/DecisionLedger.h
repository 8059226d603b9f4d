#pragma once

#include "MirvakCore/explore/ExploreCorpus.h"
#include "MirvakCore/explore/ExploreDecision.h"
#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/platform/Text.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// What was decided across the meetings of a corpus: the decision claims of
// each meeting's summary and the transcript sentences that announce a
// decision with a cue phrase (English, Portuguese, Italian), linked into
// threads where a later meeting restates an earlier decision. Pure
// functions over values; any thread may call them. The word lists are
// folded constants built once, thread-safely, on first use.
//
// Matching is plain substring search over folded text (KeywordTrackers::
// fold); a letter is a user-perceived character whose first code point is
// Alphabetic, white space one whose first code point is White_Space.
namespace DecisionLedger {

// Team phrasings, 34, searched in this order.
const std::vector<std::string>& strongCues();
// Weak cues, 7, searched in this order; they count only after a subject
// or at the start of the sentence.
const std::vector<std::string>& weakCues();
// The 8 words (or pairs of words) that make a weak cue a decision.
const ExploreLanguage::WordSet& subjects();
// The 22 negation and hedge words.
const ExploreLanguage::WordSet& negations();
// The 8 words passed over when looking for the subject.
const ExploreLanguage::WordSet& fillers();

// Every decision of the corpus, in this order: meetings newest first, and
// within a meeting by offset ascending, a summary decision before a
// transcript decision at the same offset; then threaded (linkThreads).
// Per meeting, in corpus order:
// 1. each decision claim of its summary, as it is (no deduplication: two
//    equal claims give two decisions with one id), at its first citation's
//    source, start and end, or with an empty source, offset 0 and no end
//    when it has no evidence; the owner is the speaker;
// 2. each sentence (DecisionLedger::classify) of each utterance that no
//    citation of a decision claim cites; the moment spans the sentence's
//    first occurrence in the utterance.
// A loaded meeting brings its classified sentences and its summary's
// decisions with their word sets and moments (ExploreMeeting::PreparedText::
// decisions and summaryDecisions), which the ledger shares instead of
// copying; one put together field by field is classified here. Never fails.
std::vector<ExploreDecision> build(const ExploreCorpus& corpus);

// The sentences of a meeting's utterances that classify as decisions, with
// their content words and moments, from the meeting's prepared sentence
// ranges when it has them. The moments carry the meeting's display title.
std::vector<ExploreMeeting::PreparedText::DecisionSentence> decisionSentences(const ExploreMeeting& meeting);

// The decision claims of a meeting's summary in its order, each with its
// content words and its moment: at the claim's first citation's source,
// start and end (an end before the start raised to it), or with an empty
// source, offset 0 and no end when it has no evidence; the owner is the
// speaker. Empty without a summary.
std::vector<ExploreMeeting::PreparedText::SummaryDecision> summaryDecisions(const ExploreMeeting& meeting);

// Whether one sentence announces a decision:
// 1. fewer than 4 pieces between white space: none;
// 2. ending in "?" once spaces and tabs (not line breaks) are trimmed: none;
// 3. t = " " + the folded sentence (U+2019 as "'") + " ";
// 4. a strong cue (firstCue): none when negated (isNegated), else strong;
//    the weak cues are then not tried;
// 5. a weak cue that is not negated: possible when, of the words before it
//    (runs of letters and "'") with the fillers dropped, the last or the
//    last two joined by a space is a subject, or when t begins with
//    " decidi" or " resolvemos"; else none.
std::optional<ExploreDecision::Confidence> classify(std::string_view sentence);
// The same with `folded`, KeywordTrackers::fold of the sentence, worked out
// by the caller.
std::optional<ExploreDecision::Confidence> classify(std::string_view sentence, std::string_view folded);

// The bytes of the first phrase, in list order, whose first occurrence in
// the padded text `t` is neither preceded nor followed by a letter. Only the
// first occurrence of each phrase counts. None when no phrase matches.
std::optional<text::ByteRange> firstCue(std::string_view t, const std::vector<std::string>& phrases);

// Whether any of the last four words (runs of letters and "'") before byte
// `cueStart` of `t` is a negation or ends in "n't". Words after the cue
// never negate it.
bool isNegated(std::size_t cueStart, std::string_view t);

// Gives each decision of a list sorted newest first the thread of the
// oldest decision it restates: from the oldest decision to the newest, a
// decision with 3 content words or more takes the threadID of the last
// (oldest) decision of another meeting whose content words have a Jaccard
// index of at least 0.5 with its own. Those decisions are found through
// an index of their words, so only decisions that share a word are
// compared.
void linkThreads(std::vector<ExploreDecision>& decisions);
// The same with the content words of each decision given, entry i for
// decision i.
void linkThreads(std::vector<ExploreDecision>& decisions, const std::vector<ExploreLanguage::WordSet>& words);
// The same rule by comparing every decision with every older one; what the
// indexed linking must agree with.
void linkThreadsByScan(std::vector<ExploreDecision>& decisions);

} // namespace DecisionLedger

} // namespace mirvak
