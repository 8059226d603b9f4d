// The quote score of single sentences, and the board over small corpora:
// which utterance a mark quotes, the per-meeting and per-speaker limits, the
// repeat check and the citation text.
#include "MirvakCore/explore/QuoteBoard.h"
#include "MirvakCore/analytics/SentimentLexicon.h"
#include "MirvakCore/artifacts/StopWords.h"
#include "MirvakCore/explore/ExploreCharacters.h"
#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/platform/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Origin = ExploreQuote::Origin;

ExploreUtterance line(std::string id, double start, double end, std::string text, std::string speaker = "Ana") {
    return ExploreUtterance{std::move(id), "app", start, end, std::move(text), std::move(speaker), false};
}

MomentMarker mark(std::string id, double offset, std::string title = "", std::string note = "") {
    return MomentMarker{std::move(id), offset, std::move(title), std::move(note)};
}

ExploreMeeting meetingOf(std::string id, double startedAt, std::vector<ExploreUtterance> utterances,
                         std::vector<MomentMarker> moments = {}) {
    ExploreMeeting fields;
    fields.id = std::move(id);
    fields.title = "Weekly sync";
    fields.startedAt = Date{startedAt};
    fields.utterances = std::move(utterances);
    fields.moments = std::move(moments);
    return ExploreMeeting::make(std::move(fields), ExploreFeatures{});
}

std::vector<ExploreQuote> boardOf(std::vector<ExploreMeeting> meetings, std::int64_t perMeeting = 4,
                                  std::int64_t perSpeaker = 2, std::int64_t limit = 150) {
    return QuoteBoard::build(ExploreCorpus::of(std::move(meetings), {}), perMeeting, perSpeaker, limit);
}

std::vector<std::string> textsOf(const std::vector<ExploreQuote>& quotes) {
    std::vector<std::string> result;
    for (const ExploreQuote& quote : quotes) {
        result.push_back(quote.moment.text);
    }
    return result;
}

// A sentence of ten words scoring exactly 1.5 (one emphasis phrase), with
// content words of its own.
std::string plain(const std::string& a, const std::string& b, const std::string& c) {
    return "The key is to ship the " + a + " " + b + " before " + c + ".";
}

// Eleven words scoring 3 (two emphasis phrases).
std::string strong(const std::string& a, const std::string& b, const std::string& c) {
    return "Honestly, the key is to ship the " + a + " " + b + " before " + c + ".";
}

// `plain` with a figure: 2.25.
std::string figured(const std::string& a, const std::string& b, const std::string& c) {
    return "The key is to ship the " + a + " " + b + " before " + c + " 2.";
}

// `count` distinct words that are no stop words ("Plan revenue pipeline
// …"), for sentences of a given length.
std::string wordsOfLength(int count) {
    static const std::vector<std::string> pool = {
        "revenue", "pipeline", "carriers", "billing", "ledger", "harbor", "meadow", "granite", "copper",
        "velvet", "lantern", "orchard", "compass", "glacier", "canyon", "saffron", "walnut", "pepper",
        "timber", "marble", "falcon", "beacon", "cobalt", "amber", "willow", "thistle", "harvest",
        "summit", "voyage", "quarry", "mosaic", "anchor", "prairie", "juniper", "basalt", "cinder",
        "tundra", "lagoon", "kestrel", "spindle", "ember", "fathom"};
    std::string result = "Plan";
    for (int i = 1; i < count; ++i) {
        result += " " + pool.at(static_cast<std::size_t>(i - 1));
    }
    return result;
}

TEST(QuoteBoard, WordListsAreFoldedConstants) {
    EXPECT_EQ(QuoteBoard::emphasisPhrases().size(), 32u);
    EXPECT_EQ(QuoteBoard::fillerPhrases().size(), 11u);
    EXPECT_EQ(QuoteBoard::badOpeners().size(), 22u);
    EXPECT_EQ(&QuoteBoard::badOpeners(), &QuoteBoard::badOpeners());
    for (const std::string& filler : QuoteBoard::fillerPhrases()) {
        EXPECT_EQ(filler.front(), ' ') << filler;
        EXPECT_EQ(filler.back(), ' ') << filler;
    }
}

TEST(QuoteBoard, ScoresSentences) {
    // name | sentence | score
    const struct {
        const char* name;
        std::string sentence;
        double score;
    } cases[] = {
        {"7 words", "3 teams finished budget planning before lunch.", 0},
        {"8 words with a figure", "Our 3 teams finished budget planning before lunch.", 0.75},
        {"40 words", wordsOfLength(39) + " 7.", 0.75},
        {"41 words", wordsOfLength(40) + " 7.", 0},
        {"a question", "Honestly, the key is to ship the smaller version before 2026?", 0},
        {"two emphasis phrases", "Honestly, the key is to ship the smaller version first.", 3},
        {"an opening so", "So our 3 teams finished budget planning before lunch.", 0},
        {"a lower-case start", "our 3 teams finished budget planning before lunch.", 0.25},
        {"you know between spaces", "Our 3 teams you know finished budget planning before lunch.", -0.25},
        {"you know before a comma", "Our 3 teams, you know, finished budget planning before lunch.", 0.75},
        {"an exclamation", "Our 3 teams finished budget planning before lunch!", 1.25},
        {"11 words", "Our 3 teams finished budget planning before lunch and reviewed hiring.", 0.75},
        {"12 words", "Our 3 teams finished budget planning before lunch and reviewed hiring plans.", 1.5},
        {"28 words", wordsOfLength(27) + " 7.", 1.5},
        {"29 words", wordsOfLength(28) + " 7.", 0.75},
        {"mostly stop words", "There were 3 of them and all of us there.", -0.25},
        {"a repeated neighbour", "Our 3 teams finished finished budget planning before lunch.", 0.25},
        {"a sentiment bonus", "Our 3 teams were worried about the launch in Lisbon today.", 0.75 + 1.2 * 0.8},
        {"the bonus capped", "Our 3 teams were worried and frustrated and excited about the launch.", 3},
        {"no bonus below 0.5", "our 3 teams were worried about the launch in Lisbon.", 0.25},
        {"confusion takes no part", "Our 3 teams were confused about the launch in Lisbon today.", 0.75},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(QuoteBoard::score(row.sentence), row.score, 1e-9) << row.sentence;
    }
}

// The score as QuoteBoard.h states it, worked out the plain way: every
// phrase and filler searched for on its own, the pieces counted through
// the shared character rules.
double documentedScore(const std::string& sentence) {
    const std::size_t n = ExploreCharacters::pieceCount(ExploreCharacters::of(sentence));
    if (n < 8 || n > 40 || sentence.ends_with('?')) {
        return 0;
    }
    const std::string padded = " " + KeywordTrackers::fold(sentence) + " ";
    double total = 0;
    for (const std::string& phrase : QuoteBoard::emphasisPhrases()) {
        if (padded.find(" " + phrase + " ") != std::string::npos || padded.find(" " + phrase + ",") != std::string::npos) {
            total += 1.5;
        }
    }
    const auto characters = ExploreLanguage::characters(sentence);
    if (std::any_of(characters.begin(), characters.end(), [](std::string_view c) { return ExploreLanguage::isNumber(c); })) {
        total += 0.75;
    }
    total += sentence.ends_with('!') ? 0.5 : 0;
    total += n >= 12 && n <= 28 ? 0.75 : 0;
    for (const std::string& filler : QuoteBoard::fillerPhrases()) {
        total -= padded.find(filler) != std::string::npos ? 1 : 0;
    }
    const std::vector<std::string> words = ExploreLanguage::words(sentence);
    total -= !words.empty() && QuoteBoard::badOpeners().contains(words.front()) ? 0.75 : 0;
    total -= !characters.empty() && ExploreLanguage::isLowercase(characters.front()) ? 0.5 : 0;
    const auto meaningful = std::count_if(words.begin(), words.end(), [](const std::string& w) { return !StopWords::contains(w); });
    total -= static_cast<double>(meaningful) / static_cast<double>(n) < 0.3 ? 1 : 0;
    total -= std::adjacent_find(words.begin(), words.end()) != words.end() ? 0.5 : 0;
    if (total >= 0.5) {
        const SentimentSignalScores tone = SentimentLexicon::scores(SentimentLexicon::builtIn().matches(sentence));
        total += std::min(1.5, 1.2 * (tone.concern + tone.frustration + tone.excitement));
    }
    return total;
}

// Sentences strung together from the emphasis phrases, the fillers, bad
// openers, numbers, words of feeling and plain words, in both cases, with
// commas and accents, score as the plain reading of the rules does.
TEST(QuoteBoard, ScoresAsTheRulesRead) {
    std::vector<std::string> pieces{"the team", "shipped", "Budget", "planning", "3", "2,5", "worried", "excited",
                                    "finally", "finally", "Lançamento", "orçamento", "HONESTLY,", "you know,", "um",
                                    "like,", "it", "so", "não", "e aí", "isso", "ne", "—", "ｃａｆｅ"};
    for (const std::string& phrase : QuoteBoard::emphasisPhrases()) {
        pieces.push_back(phrase);
        pieces.push_back(phrase + ",");
    }
    for (const std::string& filler : QuoteBoard::fillerPhrases()) {
        pieces.push_back(std::string(text::trimmed(filler)));
    }
    std::uint32_t state = 5;
    const auto next = [&] { return (state = state * 1103515245u + 12345u) >> 8; };
    for (int k = 0; k < 2000; ++k) {
        std::string sentence = next() % 3 == 0 ? "Our" : "we";
        for (std::size_t count = 4 + next() % 22; count > 0; --count) {
            sentence += " " + pieces[next() % pieces.size()];
        }
        sentence += std::array<const char*, 4>{".", "!", "?", ""}[next() % 4];
        SCOPED_TRACE(sentence);
        ASSERT_NEAR(QuoteBoard::score(sentence), documentedScore(sentence), 1e-9);
    }
}

TEST(QuoteBoard, MarksQuoteTheUtteranceUnderThem) {
    const std::string text = "We ship on Friday.";
    // A mark 20 s after the last utterance ends has nothing under it.
    EXPECT_TRUE(boardOf({meetingOf("M", 1000, {line("u1", 0, 10, text)}, {mark("k", 30)})}).empty());

    const std::vector<ExploreQuote> board = boardOf({meetingOf(
        "M", 1000, {line("u1", 90, 110, "The first line."), line("u2", 100.5, 120, "The second line.")},
        {mark("k", 100)})});
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].moment.text, "The second line.") << "the later utterance starting by 101 s wins";
    EXPECT_EQ(board[0].moment.offset, 100.5);
    EXPECT_EQ(board[0].moment.end, 120);
    EXPECT_EQ(board[0].origin, Origin::moment);
    EXPECT_EQ(board[0].score, 10);
    EXPECT_TRUE(board[0].id().ends_with("moment"));
}

TEST(QuoteBoard, NotesOfMarks) {
    // name | title | note | quote's note
    const struct {
        const char* name;
        const char* title;
        const char* note;
        std::optional<std::string> expected;
    } cases[] = {
        {"title and note", " Launch ", "Ship it\n", "Launch \xE2\x80\x94 Ship it"},
        {"note only", "", "Ship it", "Ship it"},
        {"title only", "Launch", "  ", "Launch"},
        {"neither", "", "", std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto board =
            boardOf({meetingOf("M", 1000, {line("u1", 0, 10, "Line.")}, {mark("k", 5, row.title, row.note)})});
        ASSERT_EQ(board.size(), 1u);
        EXPECT_EQ(board[0].note, row.expected);
    }
}

TEST(QuoteBoard, TwoMarksOnOneUtteranceGiveTwoQuotesAndNoCandidates) {
    const std::string best = strong("smaller", "version", "autumn");
    const auto board = boardOf({meetingOf("M", 1000, {line("u1", 0, 10, best), line("u2", 20, 30, "Hello there.")},
                                          {mark("k1", 2, "First"), mark("k2", 4, "", "Second")})});
    ASSERT_EQ(board.size(), 2u);
    EXPECT_EQ(board[0].moment, board[1].moment);
    EXPECT_EQ(board[0].note, "First");
    EXPECT_EQ(board[1].note, "Second");
    EXPECT_EQ(board[0].origin, Origin::moment);
    EXPECT_EQ(board[1].origin, Origin::moment);
}

TEST(QuoteBoard, LimitsPerMeetingAndPerSpeaker) {
    ASSERT_EQ(QuoteBoard::score(strong("copper", "lantern", "winter")), 3);
    ASSERT_EQ(QuoteBoard::score(figured("copper", "lantern", "winter")), 2.25);
    ASSERT_EQ(QuoteBoard::score(plain("copper", "lantern", "winter")), 1.5);

    // Ana says the five best lines; Bo and Cy say lesser ones.
    const ExploreMeeting meeting = meetingOf(
        "M", 1000,
        {line("u1", 0, 5, strong("copper", "lantern", "winter"), "Ana"),
         line("u2", 10, 15, plain("harbor", "meadow", "spring"), "Bo"),
         line("u3", 20, 25, strong("granite", "velvet", "summer"), "Ana"),
         line("u4", 30, 35, figured("orchard", "compass", "autumn"), "Cy"),
         line("u5", 40, 45, strong("glacier", "canyon", "monday"), "Ana"),
         line("u6", 50, 55, figured("saffron", "walnut", "friday"), "Bo"),
         line("u7", 60, 65, strong("timber", "marble", "sunday"), "Ana"),
         line("u8", 70, 75, strong("falcon", "beacon", "tuesday"), "Ana")});
    const auto board = boardOf({meeting});
    EXPECT_EQ(textsOf(board), (std::vector<std::string>{strong("copper", "lantern", "winter"),
                                                        strong("granite", "velvet", "summer"),
                                                        figured("orchard", "compass", "autumn"),
                                                        figured("saffron", "walnut", "friday")}));
    for (const ExploreQuote& quote : board) {
        EXPECT_EQ(quote.origin, Origin::transcript);
        EXPECT_EQ(quote.note, std::nullopt);
        EXPECT_TRUE(quote.id().ends_with("transcript"));
    }
    EXPECT_EQ(boardOf({meeting}, 1, 2).size(), 1u);
    EXPECT_EQ(textsOf(boardOf({meeting}, 4, 1)),
              (std::vector<std::string>{strong("copper", "lantern", "winter"), figured("orchard", "compass", "autumn"),
                                        figured("saffron", "walnut", "friday")}));
}

TEST(QuoteBoard, DropsRepeatsButKeepsMarkedMoments) {
    using ExploreLanguage::contentWords;
    using ExploreLanguage::overlap;
    const std::string said = strong("copper", "lantern", "winter");
    // Against `said`'s six content words: all of them and four more
    // (Jaccard 0.6), the same six, five of seven, three of eight.
    const std::string wider =
        "Honestly, the key is to ship the copper lantern before winter with granite, velvet, meadow and harbor.";
    const std::string again = "Honestly, the key is to ship the copper lantern before winter!";
    const std::string close = strong("copper", "lantern", "spring");
    const std::string apart = plain("copper", "meadow", "spring");
    ASSERT_EQ(overlap(contentWords(said), contentWords(wider)), 0.6);
    ASSERT_EQ(overlap(contentWords(said), contentWords(again)), 1);
    ASSERT_GT(overlap(contentWords(said), contentWords(close)), 0.6);
    ASSERT_LT(overlap(contentWords(said), contentWords(apart)), 0.6);
    ASSERT_GT(QuoteBoard::score(wider), QuoteBoard::score(again));

    const auto board = boardOf({meetingOf("new", 3000, {line("u1", 0, 5, wider), line("u2", 10, 15, said)},
                                          {mark("k1", 12)}),
                                meetingOf("old", 1000,
                                          {line("u1", 0, 5, again, "Bo"), line("u2", 10, 15, close, "Cy"),
                                           line("u3", 20, 25, apart, "Di"), line("u4", 30, 35, said, "Ed")},
                                          {mark("k2", 32)})});
    // The two marked moments say the same and both stay; every transcript
    // line as close as 0.6 to a chosen quote goes, from either meeting.
    EXPECT_EQ(textsOf(board), (std::vector<std::string>{said, said, apart}));
    EXPECT_EQ(board[0].origin, Origin::moment);
    EXPECT_EQ(board[0].moment.meetingID, "new");
    EXPECT_EQ(board[1].origin, Origin::moment);
    EXPECT_EQ(board[1].moment.meetingID, "old");
    EXPECT_EQ(board[2].origin, Origin::transcript);
}

TEST(QuoteBoard, KeepsTheFirstQuotesUpToTheLimit) {
    std::vector<ExploreMeeting> meetings;
    const std::vector<std::string> words = {"copper", "lantern", "harbor", "meadow", "granite", "velvet"};
    for (std::size_t i = 0; i < words.size(); ++i) {
        meetings.push_back(meetingOf("m" + std::to_string(i), 1000.0 * static_cast<double>(i),
                                     {line("u", 0, 5, plain(words[i], "orchard" + std::to_string(i), "tundra"))}));
    }
    const auto all = boardOf(meetings);
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[0].moment.meetingID, "m5") << "equal scores: newer meeting first";
    const auto limited = boardOf(meetings, 4, 2, 4);
    EXPECT_EQ(limited, std::vector<ExploreQuote>(all.begin(), all.begin() + 4));
    EXPECT_TRUE(boardOf(meetings, 4, 2, 0).empty());
}

TEST(QuoteBoard, Citations) {
    ExploreQuote quote;
    quote.moment.meetingTitle = "Weekly sync";
    quote.moment.text = "We ship on Friday.";
    quote.moment.speaker = "Speaker 2";
    quote.moment.offset = 42.9;
    EXPECT_EQ(quote.citation(), "\xE2\x80\x9CWe ship on Friday.\xE2\x80\x9D \xE2\x80\x94 Speaker 2, Weekly sync (0:42)");
    quote.moment.speaker = std::nullopt;
    EXPECT_EQ(quote.citation(), "\xE2\x80\x9CWe ship on Friday.\xE2\x80\x9D \xE2\x80\x94 Weekly sync (0:42)");
    quote.moment.offset = 3725;
    EXPECT_TRUE(quote.citation().ends_with("(1:02:05)"));
}

TEST(QuoteBoard, TranscriptQuotesSitInsideTheirUtterance) {
    const std::string best = strong("copper", "lantern", "winter");
    const auto board = boardOf({meetingOf("M", 1000, {line("u1", 10, 30, "Hello. " + best)})});
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].moment.text, best);
    EXPECT_GT(board[0].moment.offset, 10);
    EXPECT_EQ(board[0].moment.end, 30);
    EXPECT_EQ(board[0].moment.speaker, "Ana");
    EXPECT_EQ(board[0].score, QuoteBoard::score(best));
}

} // namespace
} // namespace mirvak
