#pragma once

#include "MirvakCore/explore/ExploreBoardParts.h"
#include "MirvakCore/explore/ExploreCorpus.h"
#include "MirvakCore/explore/ExploreQuestion.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace mirvak {

// The questions asked in the meetings of a corpus: transcript sentences
// that read as questions, each with the utterance that answered it when
// somebody else did so soon enough, and the questions of the meetings'
// summaries; and the groups of questions that come back across meetings.
// Pure functions over values; any thread may call them. The word lists are
// folded constants (English, Portuguese, Italian, Spanish) built once,
// thread-safely, on first use.
//
// A letter is a code point with the Alphabetic property (with the marks
// that follow it), white space one with White_Space; folding is
// KeywordTrackers::fold.
namespace QuestionLedger {

// How long after a question's utterance ends a reply may start, in seconds.
inline constexpr double replyWindow = 30.0;

using WordHashSet = std::unordered_set<std::string>;

// Words dropped from the start of a sentence before its opening is read
// (14).
const WordHashSet& leadIns();
// Words that do not count towards a substantive reply (17).
const WordHashSet& fillerReplies();
// Openings of open questions (19), of closed ones (39), the tag endings
// that make a statement look like a question (14), the first words of an
// inverted question (13), their second words (12), and the openings that
// make a sentence a question without a question mark (10).
const std::vector<std::string>& openStarters();
const std::vector<std::string>& closedStarters();
const std::vector<std::string>& tagEndings();
const std::vector<std::string>& auxiliaries();
const std::vector<std::string>& subjects();
const std::vector<std::string>& whStarters();

// Whether a sentence is a question, and of which form:
// 1. t = the sentence trimmed of white space and line breaks; fewer than 4
//    or more than 60 runs of non-white-space: none;
// 2. tokens: runs of letters and "'" of the folded t; leading lead-ins are
//    dropped while two tokens or more remain, and so is an address
//    ("Thanks Ana Berg can you …", SpokenAddress::length: a greeting, a
//    thanks or an opening word, then one or two names while a token
//    remains after them), a name being ExploreLanguage::isPlausibleName
//    and no isAcronym of the run of t as written, or
//    TranscriptCasing::isUnlisted;
// 3. the head is the first three tokens joined by spaces; a list starts it
//    when it equals an entry or begins with an entry and a space: `opens`
//    (open starters), `closes` (closed starters);
// 4. score: 4 when it opens or closes and t ends in "?", 2 when it does
//    either only, else 0; − 1 for a lower-case first letter without an
//    opening; + 1 when the sentence ends the speaker's turn; − 3 for the
//    first tag ending, in list order, that the folded t (without "?", "!",
//    "." and spaces at its ends) ends in after ", ", or after a space
//    when it neither opens nor closes;
// 5. a question when the score is 3 or more and t ends in "?", or it
//    opens or a wh starter starts the head, or its first two tokens are an
//    auxiliary and a subject. Open when it opens, else closed.
std::optional<ExploreQuestionForm> form(std::string_view sentence, bool endsTurn);
// The same with `folded`, KeywordTrackers::fold of the sentence, worked out
// by the caller: used when the sentence is its own trimmed form, else
// folded again.
std::optional<ExploreQuestionForm> form(std::string_view sentence, bool endsTurn, std::string_view folded);

// At least 5 of its words (ExploreLanguage::words) are no filler replies,
// and the text, trimmed of spaces and tabs, does not end in "?".
bool isSubstantiveReply(std::string_view text);

// The moment of one sentence of an utterance (ExploreMoment::of with the
// sentence).
ExploreMoment sentenceMoment(const ExploreMeeting& meeting, const ExploreUtterance& utterance,
                             std::string_view sentence);

// The questions of one meeting, in the order of their offsets (equal
// offsets in the order found):
// 1. per utterance and per sentence (ExploreMeeting::sentences), in order,
//    each sentence that `form` finds a question, ending the turn when it is
//    the utterance's last and the next utterance has another speaker label
//    (or there is none); its reply is the first of the next six utterances
//    that is neither the user's after the user's, nor under the same label
//    when the question is not the user's (unless it is the user's), nor
//    later than `replyWindow` after the question's utterance ends, and is a
//    substantive reply;
// 2. then each entry of the summary's questions, at its first evidence (or
//    offset 0 without source and end), its form `form(text, true)` or open.
std::vector<ExploreBoardParts::Question> meetingQuestions(const ExploreMeeting& meeting);

// Every question of the corpus, newest meeting first, then by offset
// ascending; equal keys in the order found (meetings in corpus order).
// A meeting brings its prepared parts; one put together field by field is
// read here. Questions are never merged: a sentence said twice gives two
// questions with one id. Never fails.
std::vector<ExploreQuestion> build(const ExploreCorpus& corpus);

// The groups of similar transcript questions asked in at least
// `minimumMeetings` distinct meetings, largest first (equal sizes in the
// order they were opened), members in joining order, seed first. Questions
// with fewer than 3 content words take no part; each other question joins
// the earliest-opened group whose seed's content words have a Jaccard
// index of at least `threshold` with its own, or opens a group. Only seeds
// that share a rare enough word with the question are compared (a prefix
// of its words in a fixed order of rarity that every qualifying seed must
// share), which gives the groups of `recurringByScan`.
std::vector<std::vector<ExploreQuestion>> recurring(const std::vector<ExploreQuestion>& questions,
                                                    std::int64_t minimumMeetings, double threshold);
// The same groups as positions in `questions`: what a snapshot keeps, as
// the groups of a whole library hold most of its questions.
std::vector<std::vector<std::uint32_t>> recurringPositions(const std::vector<ExploreQuestion>& questions,
                                                           std::int64_t minimumMeetings, double threshold);
// The same rule by comparing each question with every open group's seed;
// what the indexed grouping must agree with.
std::vector<std::vector<ExploreQuestion>> recurringByScan(const std::vector<ExploreQuestion>& questions,
                                                          std::int64_t minimumMeetings, double threshold);

} // namespace QuestionLedger

} // namespace mirvak
