/*
 * Checks ChapterSegmenter from its parts to the whole. The boundary tests feed it hand-made
 * lexicons whose similarities can be worked out on paper, so the expected cut times are exact.
 * Later tests turn transcripts into passages and passages into finished chapters with keywords,
 * title and excerpt. Times are in seconds, and passages are given in order of their start. The
 * last test stops the work at different stages through the callback and expects no result.
 */
#include "MirvakCore/artifacts/ChapterSegmenter.h"
#include "MirvakCore/artifacts/Lexicon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// A lexicon built by hand: token k has term `terms[k]` and sits alone in
// passage k, which starts at `starts[k]`.
struct HandMade {
    Lexicon lexicon;
    std::vector<ChapterPassage> passages;
};

// Both lists must have the same length, since starts[k] is read for each token k.
HandMade handMade(const std::vector<std::size_t>& terms, const std::vector<double>& starts) {
    HandMade made;
    std::size_t termCount = 0;
    // Terms are numbered from 0, so the largest number plus one is the count: {0, 0, 1} gives two
    // terms. This keeps every token's index within the list of terms.
    for (std::size_t term : terms) {
        termCount = std::max(termCount, term + 1);
    }
    for (std::size_t t = 0; t < termCount; ++t) {
        made.lexicon.terms.push_back(Lexicon::Term{"term" + std::to_string(t), "term" + std::to_string(t), false, 0});
    }
    for (std::size_t k = 0; k < terms.size(); ++k) {
        // Token, passage and position share the number k. A boundary found before token k can
        // therefore be read off directly as starts[k].
        made.lexicon.tokens.push_back(Lexicon::Token{terms[k], k});
        made.lexicon.firstToken[k] = k;
        made.lexicon.passagesWithTokens.push_back(k);
        made.passages.push_back(ChapterPassage{starts[k], starts[k] + 1, "word"});
    }
    return made;
}

// With one token in a sequence, each gap between tokens is a possible boundary and small fixtures
// suffice. The depth threshold can be raised to show where a candidate is lost.
ChapterSegmenter oneTokenSequences(double minimumDepth = 0.1) {
    ChapterSegmenter::Configuration configuration;
    configuration.tokensPerSequence = 1;
    configuration.minimumDepth = minimumDepth;
    return ChapterSegmenter(configuration);
}

// Eight starts run from 0 to 700, so token 4 begins at 400.
std::vector<double> everyHundredSeconds(std::size_t count, double first = 0) {
    std::vector<double> starts;
    for (std::size_t k = 0; k < count; ++k) {
        starts.push_back(first + 100.0 * static_cast<double>(k));
    }
    return starts;
}

// Eight one-token sequences, four of term 0 then four of term 1; blocks of
// two sequences (⌊8 / 6⌋ = 1, raised to 2). Gap similarities, gaps 1 to 7:
// 1, 1, 2/√8, 0, 2/√8, 1, 1. Smoothed: 1, 0.9024, 0.5690, 0.4714, 0.5690,
// 0.9024, 1. The only local minimum is index 3; climbing gives peaks at 0
// and 6, so its depth is 2 × (1 − 0.4714) = 1.0572, which is also the
// threshold. The first token after gap 4 is token 4, whose passage starts
// the second chapter.
TEST(ChapterSegmenterBoundaries, EightSequenceDepthFixture) {
    // In a meeting of 800 s the cut at 400 is far from both ends, so only the depth decides
    // whether it is kept.
    const HandMade made = handMade({0, 0, 0, 0, 1, 1, 1, 1}, everyHundredSeconds(8));
    EXPECT_EQ(oneTokenSequences().boundaries(made.lexicon, made.passages, 800, {}), std::vector<double>{400});
    // The depth lies between 1.05 and 1.06.
    EXPECT_EQ(oneTokenSequences(1.05).boundaries(made.lexicon, made.passages, 800, {}), std::vector<double>{400});
    EXPECT_TRUE(oneTokenSequences(1.06).boundaries(made.lexicon, made.passages, 800, {}).empty());
}

TEST(ChapterSegmenterBoundaries, DistanceFromTheEnds) {
    struct Case {
        const char* name;
        double boundaryPassageStart;
        double meetingLength;
        bool accepted;
    };
    // The limit of 90 s is inclusive at both ends. With a length of 800, a cut at 710 leaves 90 s
    // and is kept, while 711 leaves 89 s and is dropped.
    const std::vector<Case> cases = {
        {"89 s after the start", 89, 800, false},
        {"90 s after the start", 90, 800, true},
        {"89 s before the end", 711, 800, false},
        {"90 s before the end", 710, 800, true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // The fifth start is the one under test, because the term changes at token 4.
        std::vector<double> starts = {0, 10, 20, 30, item.boundaryPassageStart};
        // Fills up to eight starts, one second apart: 89 is followed by 90, 91 and 92. The order
        // in time is kept and the later tokens add no other change of term.
        for (double t = item.boundaryPassageStart + 1; starts.size() < 8; t += 1) {
            starts.push_back(t);
        }
        const HandMade made = handMade({0, 0, 0, 0, 1, 1, 1, 1}, starts);
        const std::vector<double> found = oneTokenSequences().boundaries(made.lexicon, made.passages,
                                                                         item.meetingLength, {});
        EXPECT_EQ(found, item.accepted ? std::vector<double>{item.boundaryPassageStart} : std::vector<double>{});
    }
}

// Twenty topics of six tokens, each topic 99 s long: every topic start is
// a candidate 99 s from the next, so the chapter target alone limits them.
TEST(ChapterSegmenterBoundaries, TargetFollowsTheMeetingLength) {
    std::vector<std::size_t> terms;
    std::vector<double> starts;
    for (std::size_t topic = 0; topic < 20; ++topic) {
        for (std::size_t k = 0; k < 6; ++k) {
            terms.push_back(topic);
            // Six tokens at 16.5 s fill the 99 s exactly, so topic t begins at 99 × t without a
            // gap.
            starts.push_back(99.0 * static_cast<double>(topic) + 16.5 * static_cast<double>(k));
        }
    }
    const HandMade made = handMade(terms, starts);
    const ChapterSegmenter segmenter = oneTokenSequences();
    // The expected targets fit ⌊length / 180⌋ + 1: 1980 gives 12 and 1979 gives 11. A target of n
    // chapters means n − 1 boundaries.
    const std::vector<double> long_ = segmenter.boundaries(made.lexicon, made.passages, 1980, {});
    EXPECT_EQ(long_.size(), 11u); // target 12
    for (double boundary : long_) {
        // The starts are whole multiples of 99, which a double holds exactly, so comparing with
        // zero needs no tolerance.
        EXPECT_EQ(std::fmod(boundary, 99.0), 0.0) << boundary;
    }
    EXPECT_EQ(segmenter.boundaries(made.lexicon, made.passages, 1979, {}).size(), 10u); // target 11
    EXPECT_EQ(segmenter.boundaries(made.lexicon, made.passages, 359, {}).size(), 1u);   // target 2
    EXPECT_TRUE(segmenter.boundaries(made.lexicon, made.passages, 179, {}).empty());    // shorter than 2 × 90 s
}

TEST(ChapterSegmenterBoundaries, FewerThanFourSequences) {
    // 60 tokens of 20 make three sequences: no boundary however long.
    std::vector<std::size_t> terms;
    // The term changes at token 30, in the middle of the second sequence. There is a real change
    // of topic, but too few sequences to look for it.
    for (std::size_t k = 0; k < 60; ++k) {
        terms.push_back(k < 30 ? 0 : 1);
    }
    std::vector<double> starts;
    for (std::size_t k = 0; k < 60; ++k) {
        starts.push_back(50.0 * static_cast<double>(k));
    }
    const HandMade made = handMade(terms, starts);
    EXPECT_TRUE(ChapterSegmenter().boundaries(made.lexicon, made.passages, 3000, {}).empty());
    // The 61st token opens a fourth sequence, and that alone is enough for a boundary to be found.
    terms.push_back(1);
    starts.push_back(3000);
    const HandMade more = handMade(terms, starts);
    EXPECT_FALSE(ChapterSegmenter().boundaries(more.lexicon, more.passages, 3100, {}).empty());
}

TEST(ChapterSegmenterPassages, FromTranscripts) {
    // One utterance for each rule: u1 is trimmed, u2 is dropped because its start is not a number,
    // u3 has its end raised from 8 to its start at 10, and u4 is dropped as blank.
    TranscriptDocument microphone("R1", "M", "microphone", "model", "en",
                                  {{"u1", 5, 7, "  Budget first \n", {}, {}},
                                   {"u2", std::nan(""), 9, "lost", {}, {}},
                                   {"u3", 10, 8, "ends before it starts", {}, {}},
                                   {"u4", 11, 12, " \n ", {}, {}}});
    // The negative start is raised to 0. The second utterance starts at 5 like u1, to show the
    // order on a tie.
    TranscriptDocument application("R2", "M", "application_audio", "model", "en",
                                   {{"a1", -2, 3, "early", {}, {}}, {"a2", 5, 6, "same start", {}, {}}});
    const std::vector<ChapterPassage> passages = ChapterSegmenter::passages({microphone, application});
    // Sorted by start across both transcripts. At 5 s the microphone comes first because its
    // transcript was passed first.
    const std::vector<ChapterPassage> expected = {
        {0, 3, "early"}, {5, 7, "Budget first"}, {5, 6, "same start"}, {10, 10, "ends before it starts"}};
    EXPECT_EQ(passages, expected);
}

// Without a duration the length has to come from the passages. At the default spacing a few texts
// cover only 15 or 20 s, so they stay in one chapter and its content can be checked alone.
std::vector<MeetingChapter> chaptersOf(const std::vector<std::string>& texts, std::optional<double> duration,
                                       double spacing = 5) {
    std::vector<ChapterPassage> passages;
    double start = 0;
    for (const std::string& text : texts) {
        passages.push_back(ChapterPassage{start, start + spacing, text});
        start += spacing;
    }
    return ChapterSegmenter().chapters(passages, duration, [] {});
}

TEST(ChapterSegmenterChapters, EmptyAndShortMeetings) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(ChapterSegmenter().chapters({}, 100, [] {}).empty());
    // None of these passages is usable: an empty text, a negative start, and a start or an end
    // that is not a number. When nothing usable remains there are no chapters, even with a
    // duration given.
    EXPECT_TRUE(ChapterSegmenter().chapters({{0, 1, ""}, {-1, 2, "x"}, {nan, 2, "x"}, {1, nan, "x"}}, 100, [] {}).empty());

    // Shorter than 180 s: one chapter from 0 to the meeting's length, even
    // when the first passage starts later and the duration is longer.
    const std::vector<MeetingChapter> one =
        ChapterSegmenter().chapters({{30, 40, "We reviewed the budget and the invoices."}}, 170, [] {});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].start, 0);
    EXPECT_EQ(one[0].end, 170);
    EXPECT_EQ(one[0].id, "chapter-0");
    EXPECT_EQ(one[0].customTitle, std::nullopt);
}

TEST(ChapterSegmenterChapters, KeywordsNeverShareAPrefix) {
    // The last passage adds one more "budget", four against three for "budgetary". The more
    // frequent word comes first and shuts out the longer one.
    const std::vector<MeetingChapter> chapters =
        chaptersOf({"The budget, the budgetary ice and the iceberg.", "The budget, the budgetary ice and the iceberg.",
                    "The budget, the budgetary ice and the iceberg.", "The budget."},
                   std::nullopt);
    ASSERT_EQ(chapters.size(), 1u);
    // budget and budgetary both have keys of four or more characters and
    // one begins with the other; ice has three and is not compared.
    EXPECT_EQ(chapters[0].keywords, (std::vector<std::string>{"budget", "ice", "iceberg"}));
    // Only the first keyword is capitalised, and the last one is joined with an ampersand.
    EXPECT_EQ(chapters[0].generatedTitle, "Budget, ice & iceberg");
}

TEST(ChapterSegmenterChapters, NoTokensGiveAPartTitle) {
    // Both texts consist of filler words, so there is nothing to build a title from. The title
    // falls back to the chapter's number and the excerpt to the first passage.
    const std::vector<MeetingChapter> chapters = chaptersOf({"Uh, okay, yeah.", "Hmm."}, std::nullopt);
    ASSERT_EQ(chapters.size(), 1u);
    EXPECT_TRUE(chapters[0].keywords.empty());
    EXPECT_EQ(chapters[0].generatedTitle, "Part 1");
    EXPECT_EQ(chapters[0].excerpt, "Uh, okay, yeah.");
}

TEST(ChapterSegmenterChapters, ExcerptSentences) {
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        std::string excerpt;
    };
    // A sentence needs six words. The first choice is one that contains a keyword, then the first
    // one long enough, then the first passage. In the first case "budget" is the keyword, but its
    // first sentence has five words and the next has six without it, so the third is taken.
    const std::vector<Case> cases = {
        {"five words never match; a later six-word match does",
         {"The budget budget was short.", "We spoke about many other things.", "The budget numbers look fine today."},
         "The budget numbers look fine today."},
        {"the first sentence of six words is the fallback",
         {"The budget budget was short.", "We spoke about many other things."},
         "We spoke about many other things."},
        {"no long sentence: the first passage whole", {"Budget now.", "Budget fine."}, "Budget now."},
        {"sentences split inside a passage", {"Budget check. The budget numbers look fine today, really."}, "The budget numbers look fine today, really."},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const std::vector<MeetingChapter> chapters = chaptersOf(item.texts, std::nullopt);
        ASSERT_EQ(chapters.size(), 1u);
        EXPECT_EQ(chapters[0].excerpt, item.excerpt);
    }
}

TEST(ChapterSegmenter, Shortened) {
    // 200 characters against a limit of 180. The space after 95 characters is late enough to cut
    // there.
    const std::string cutAtSpace = std::string(95, 'a') + " " + std::string(104, 'b');
    EXPECT_EQ(ChapterSegmenter::shortened(cutAtSpace, 180), std::string(95, 'a') + "\u2026");
    // Here the only space comes after 80 characters, and cutting there would lose too much. The
    // text is cut inside the word instead: 80 + 1 + 99 = 180 characters, with the ellipsis added
    // on top of the limit.
    const std::string keepAll = std::string(80, 'a') + " " + std::string(119, 'b');
    EXPECT_EQ(ChapterSegmenter::shortened(keepAll, 180), std::string(80, 'a') + " " + std::string(99, 'b') + "\u2026");
    EXPECT_EQ(ChapterSegmenter::shortened("  short \n\n text  ", 180), "short text");
    // The first 14 characters end in "budget..", and the trailing dots are removed before the
    // ellipsis is added.
    EXPECT_EQ(ChapterSegmenter::shortened("Well, budget... now, here", 14), "Well, budget\u2026");
    // Characters, not bytes: 180 accented letters fit.
    std::string accented;
    for (int i = 0; i < 180; ++i) {
        accented += "é";
    }
    EXPECT_EQ(ChapterSegmenter::shortened(accented, 180), accented);
}

TEST(ChapterSegmenter, CancellationLeavesNothing) {
    std::vector<std::string> texts;
    // The subject changes after 40 passages, at 400 s of about 800, so the segmenter has a clear
    // boundary to find.
    for (int i = 0; i < 80; ++i) {
        texts.push_back(i < 40 ? "The budget and the invoices need review before the quarter closes."
                               : "Hiring interviews for the engineering candidates start next month.");
    }
    std::vector<ChapterPassage> passages;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        passages.push_back(ChapterPassage{10.0 * static_cast<double>(i), 10.0 * static_cast<double>(i) + 9, texts[i]});
    }
    // Runs once per passage, per gap and per chapter; stop at each stage.
    int total = 0;
    // Counts the checks of a full run. At least two chapters are required below, so that the later
    // stages are known to have run.
    const std::vector<MeetingChapter> complete = ChapterSegmenter().chapters(passages, std::nullopt, [&] { ++total; });
    ASSERT_GE(complete.size(), 2u);
    // 1 and 80 are the first and last passage, 81 is the first check after the passages, and the
    // total is the very last check.
    for (int stopAt : {1, 80, 81, total}) {
        SCOPED_TRACE(stopAt);
        int calls = 0;
        // Starts with one default chapter as a marker. If the call throws, the assignment does not
        // happen and the size stays 1, which is checked at the end.
        std::vector<MeetingChapter> result{MeetingChapter{}};
        EXPECT_THROW(result = ChapterSegmenter().chapters(passages, std::nullopt,
                                                          [&] {
                                                              if (++calls == stopAt) {
                                                                  throw std::runtime_error("stop");
                                                              }
                                                          }),
                     std::runtime_error);
        EXPECT_EQ(result.size(), 1u);
    }
}

} // namespace
} // namespace mirvak
