#include "MirvakCore/explore/DecisionLedger.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/explore/Rediscover.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include <random>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Confidence = ExploreDecision::Confidence;

ExploreUtterance line(std::string id, double start, double end, std::string text) {
    return ExploreUtterance{std::move(id), "app", start, end, std::move(text), "Bo", false};
}

ExploreMeeting fieldsOf(std::string id, double startedAt, std::vector<ExploreUtterance> utterances) {
    ExploreMeeting fields;
    fields.id = std::move(id);
    fields.title = "Planning";
    fields.startedAt = Date{startedAt};
    fields.utterances = std::move(utterances);
    return fields;
}

ExploreMeeting meetingOf(std::string id, double startedAt, std::vector<ExploreUtterance> utterances,
                         std::optional<SummaryDocument> summary = std::nullopt) {
    ExploreMeeting fields = fieldsOf(std::move(id), startedAt, std::move(utterances));
    fields.summary = std::move(summary);
    return ExploreMeeting::make(std::move(fields), ExploreFeatures{});
}

SummaryClaim claim(std::string text, std::vector<SummaryCitation> evidence = {},
                   std::optional<std::string> owner = std::nullopt) {
    return SummaryClaim{std::move(text), std::move(evidence), std::move(owner), std::nullopt};
}

SummaryCitation cite(std::string utteranceID, double start, double end) {
    return SummaryCitation{"rev", "app", std::move(utteranceID), start, end, "quote"};
}

SummaryDocument summaryOf(std::vector<SummaryClaim> decisions) {
    SummaryDocument summary;
    summary.id = "s";
    summary.title = "Notes";
    summary.decisions = std::move(decisions);
    return summary;
}

std::vector<std::string> texts(const std::vector<ExploreDecision>& decisions) {
    std::vector<std::string> result;
    for (const ExploreDecision& decision : decisions) {
        result.push_back(decision.moment->text);
    }
    return result;
}

TEST(DecisionLedger, ClassifiesSentences) {
    struct Case {
        const char* sentence;
        std::optional<Confidence> expected;
    };
    const std::vector<Case> cases = {
        // sentence                                        confidence
        {"We decided it.", std::nullopt},
        {"Have we decided on the vendor?", std::nullopt},
        {"Have we decided on the vendor? \t", std::nullopt},
        {"We decided not to ship it", Confidence::strong},
        {"I don't think we decided that", std::nullopt},
        {"I don\xE2\x80\x99t think we decided that", std::nullopt},
        {"Our team agreed to move the launch", Confidence::possible},
        {"She agreed to move the launch", std::nullopt},
        {"So we just decided to wait", Confidence::possible},
        {"Decidi que vamos esperar a proxima semana", Confidence::possible},
        {"Ficou combinado que o Joao apresenta", Confidence::strong},
        {"Está aprovado o orçamento final", Confidence::strong},
        {"We decidedly moved on with it", std::nullopt},
        {"WE\xE2\x80\x99VE AGREED on the price", Confidence::strong},
        {"Maybe we decided to wait", std::nullopt},
        {"A gente agreed to wait here", Confidence::possible},
        {"Abbiamo deciso di partire domani", Confidence::strong},
        {"Resolvemos esperar mais um pouco", Confidence::possible},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.sentence);
        EXPECT_EQ(DecisionLedger::classify(item.sentence), item.expected);
    }
}

TEST(DecisionLedger, CuesStandAloneAndNegationLooksBackFourWords) {
    const std::vector<std::string> phrases = {"we decided", "decided"};
    EXPECT_EQ(DecisionLedger::firstCue(" we decidedly decided ", phrases), std::nullopt)
        << "only the first occurrence of each phrase is tried";
    EXPECT_EQ(DecisionLedger::firstCue(" we decided, decided ", phrases), (text::ByteRange{1, 11}));
    EXPECT_EQ(DecisionLedger::firstCue(" undecided ", {"decided"}), std::nullopt);
    EXPECT_EQ(DecisionLedger::firstCue(" decided", {"decided"}), (text::ByteRange{1, 8}));
    EXPECT_TRUE(DecisionLedger::isNegated(19, " not one two three we decided "));
    EXPECT_FALSE(DecisionLedger::isNegated(24, " not one two three four we decided "));
    EXPECT_TRUE(DecisionLedger::isNegated(12, " they can't decide "));
    EXPECT_EQ(DecisionLedger::strongCues().size(), 34u);
    EXPECT_EQ(DecisionLedger::weakCues().size(), 7u);
    EXPECT_EQ(DecisionLedger::subjects().size(), 8u);
    EXPECT_EQ(DecisionLedger::negations().size(), 22u);
    EXPECT_EQ(DecisionLedger::fillers().size(), 8u);
}

TEST(DecisionLedger, SummaryAndTranscriptDecisions) {
    const ExploreMeeting meeting = meetingOf(
        "M", 1000,
        {line("u1", 10, 20, "We decided to drop the beta. We decided to drop the beta."),
         line("u2", 30, 40, "The plan is to hire two engineers"), line("u3", 50, 60, "Nothing much happened here")},
        summaryOf({claim("Ship in March"), claim("Ship in March"), claim("Hire two engineers", {cite("u2", 30, 25)}, "Ana")}));
    const std::vector<ExploreDecision> decisions = DecisionLedger::build(ExploreCorpus::of({meeting}, {}));
    ASSERT_EQ(decisions.size(), 5u);
    EXPECT_EQ(texts(decisions), (std::vector<std::string>{"Ship in March", "Ship in March",
                                                          "We decided to drop the beta.",
                                                          "We decided to drop the beta.", "Hire two engineers"}));
    const ExploreDecision& bare = decisions[0];
    EXPECT_EQ(bare.origin, ExploreDecision::Origin::summary);
    EXPECT_EQ(bare.confidence, Confidence::summary);
    EXPECT_EQ(bare.moment->sourceID, "");
    EXPECT_EQ(bare.moment->offset, 0);
    EXPECT_EQ(bare.moment->end, std::nullopt);
    EXPECT_EQ(bare.id(), "M@0#" + ExploreMoment::textHash("Ship in March") + "summary");
    EXPECT_EQ(decisions[1].id(), bare.id()) << "equal claims are not merged";

    EXPECT_EQ(decisions[2].origin, ExploreDecision::Origin::transcript);
    EXPECT_EQ(decisions[2].confidence, Confidence::strong);
    EXPECT_EQ(decisions[2].owner, std::nullopt);
    EXPECT_EQ(decisions[2].moment->offset, 10);
    EXPECT_EQ(decisions[3].moment->offset, 10) << "a repeated sentence takes its first occurrence";
    EXPECT_EQ(decisions[2].id(), decisions[3].id());
    EXPECT_TRUE(decisions[2].id().ends_with("transcript"));

    const ExploreDecision& cited = decisions[4];
    EXPECT_EQ(cited.owner, "Ana");
    EXPECT_EQ(cited.moment->speaker, "Ana");
    EXPECT_EQ(cited.moment->offset, 30);
    EXPECT_EQ(cited.moment->end, 30) << "an end before the start is raised to it";
    EXPECT_EQ(*cited.threadID, cited.moment->id());
    const std::vector<std::string> all = texts(decisions);
    EXPECT_EQ(std::count(all.begin(), all.end(), "The plan is to hire two engineers"), 0)
        << "a cited utterance gives no transcript decision";
}

TEST(DecisionLedger, NewestMeetingFirstThenOffsetWithSummaryBeforeTranscript) {
    const ExploreMeeting older = meetingOf("old", 100, {line("a", 5, 6, "We decided to keep going strong")});
    const ExploreMeeting newer = meetingOf("new", 200,
                                           {line("b", 0, 4, "Let's go with the blue design"),
                                            line("c", 20, 30, "We agreed on the red button too")},
                                           summaryOf({claim("Blue design", {cite("x", 0, 2)}), claim("Late one",
                                                                                                     {cite("y", 25, 26)})}));
    const auto decisions = DecisionLedger::build(ExploreCorpus::of({older, newer}, {}));
    EXPECT_EQ(texts(decisions), (std::vector<std::string>{"Blue design", "Let's go with the blue design",
                                                          "We agreed on the red button too", "Late one",
                                                          "We decided to keep going strong"}));
    EXPECT_TRUE(DecisionLedger::build(ExploreCorpus()).empty());
}

ExploreDecision decisionIn(const std::string& meeting, double startedAt, const std::string& text) {
    const ExploreMeeting owner = fieldsOf(meeting, startedAt, {});
    const ExploreDecision::Moment moment =
        ExploreDecision::share(ExploreMoment::make(owner, "app", 0, text, std::nullopt, std::nullopt));
    ExploreDecision decision{moment, ExploreDecision::Origin::transcript, std::nullopt, Confidence::strong,
                             ExploreDecision::shareID(moment->id())};
    return decision;
}

std::vector<std::string> threadsAfterLinking(std::vector<ExploreDecision> decisions) {
    std::vector<ExploreDecision> scanned = decisions;
    DecisionLedger::linkThreads(decisions);
    DecisionLedger::linkThreadsByScan(scanned);
    std::vector<std::string> result;
    for (std::size_t i = 0; i < decisions.size(); ++i) {
        EXPECT_EQ(*decisions[i].threadID, *scanned[i].threadID) << "indexed and plain linking of " << i;
        result.push_back(*decisions[i].threadID);
    }
    return result;
}

TEST(DecisionLedger, ThreadsLinkRestatementsAcrossMeetings) {
    struct Case {
        const char* name;
        // Newest first: (meeting, day, text).
        std::vector<std::tuple<std::string, double, std::string>> decisions;
        // The decision (index) whose own id each one's thread must be.
        std::vector<std::size_t> heads;
    };
    const std::vector<Case> cases = {
        {"half the words in common joins the older thread",
         {{"B", 2, "alpha bravo charlie echo"}, {"A", 1, "alpha bravo charlie delta"}},
         {1, 1}},
        {"less than half stays apart",
         {{"B", 2, "alpha foxtrot golf hotel"}, {"A", 1, "alpha bravo charlie delta"}},
         {0, 1}},
        {"the same meeting is never linked directly",
         {{"A", 1, "alpha bravo charlie delta"}, {"A", 1, "alpha bravo charlie delta"}},
         {0, 1}},
        {"a small decision keeps its thread yet is adopted",
         {{"C", 3, "alpha bravo"}, {"B", 2, "alpha bravo charlie"}, {"A", 1, "alpha bravo"}},
         {0, 2, 2}},
        {"a chain carries the oldest id",
         {{"C", 3, "charlie delta echo foxtrot golf hotel"},
          {"B", 2, "alpha bravo charlie delta echo foxtrot"},
          {"A", 1, "alpha bravo charlie delta"}},
         {2, 2, 2}},
        {"the oldest match wins over the nearest",
         {{"C", 3, "alpha bravo charlie delta echo foxtrot"}, {"B", 2, "charlie delta echo foxtrot"}, {"A", 1, "alpha bravo charlie delta"}},
         {2, 1, 2}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        std::vector<ExploreDecision> decisions;
        for (const auto& [meeting, day, text] : item.decisions) {
            decisions.push_back(decisionIn(meeting, day * 86400, text));
        }
        std::vector<std::string> expected;
        for (std::size_t head : item.heads) {
            expected.push_back(decisions[head].moment->id());
        }
        EXPECT_EQ(threadsAfterLinking(decisions), expected);
    }
}

TEST(DecisionLedger, BuildThreadsDecisionsOfTwoDays) {
    const ExploreMeeting monday = meetingOf("mon", 86400, {line("a", 0, 9, "We decided alpha bravo charlie delta")});
    const ExploreMeeting tuesday =
        meetingOf("tue", 2 * 86400,
                  {line("b", 0, 9, "We decided alpha bravo charlie echo"), line("c", 10, 19, "We decided alpha bravo charlie echo")});
    const auto decisions = DecisionLedger::build(ExploreCorpus::of({monday, tuesday}, {}));
    ASSERT_EQ(decisions.size(), 3u);
    EXPECT_EQ(*decisions[0].threadID, decisions[2].moment->id());
    EXPECT_EQ(*decisions[1].threadID, decisions[2].moment->id());
    EXPECT_EQ(*decisions[2].threadID, decisions[2].moment->id());
}

TEST(DecisionLedger, IndexedLinkingAgreesWithThePlainScan) {
    std::mt19937 random(7);
    std::vector<std::string> vocabulary;
    for (int w = 0; w < 24; ++w) {
        vocabulary.push_back("w" + std::to_string(100 + w));
    }
    std::vector<ExploreDecision> decisions;
    for (int i = 0; i < 2000; ++i) {
        const int meeting = 400 - i / 5;
        const int words = 1 + static_cast<int>(random() % 6);
        std::string text;
        for (int w = 0; w < words; ++w) {
            text += vocabulary[random() % vocabulary.size()] + " ";
        }
        decisions.push_back(decisionIn("m" + std::to_string(meeting), meeting * 3600.0, text));
    }
    const std::vector<std::string> threads = threadsAfterLinking(decisions);
    std::size_t linked = 0;
    for (std::size_t i = 0; i < decisions.size(); ++i) {
        linked += threads[i] != decisions[i].moment->id() ? 1 : 0;
    }
    EXPECT_GT(linked, 100u) << "the generated decisions must exercise linking";
}

// Decisions that repeat the same few lines, as a library does: one line in
// many meetings, twice in one meeting, in meetings that started together.
// The indexed linking looks once per distinct word set and must still take
// the decision a scan from the end takes.
TEST(DecisionLedger, IndexedLinkingAgreesWithThePlainScanOnRepeatedLines) {
    const std::vector<std::string> lines = {"alpha bravo charlie delta", "alpha bravo charlie", "charlie delta echo",
                                            "alpha bravo charlie delta echo foxtrot", "golf hotel india",
                                            "alpha bravo", "delta echo foxtrot golf"};
    std::mt19937 random(11);
    std::vector<ExploreDecision> decisions;
    for (int i = 0; i < 2000; ++i) {
        const int meeting = 500 - i / 4;
        // Meetings start by threes at one time.
        const double startedAt = (meeting - meeting % 3) * 3600.0;
        decisions.push_back(
            decisionIn("m" + std::to_string(meeting), startedAt, lines[random() % lines.size()]));
    }
    const std::vector<std::string> threads = threadsAfterLinking(decisions);
    std::size_t linked = 0;
    for (std::size_t i = 0; i < decisions.size(); ++i) {
        linked += threads[i] != decisions[i].moment->id() ? 1 : 0;
    }
    EXPECT_GT(linked, 1000u) << "the repeated lines must link";
}

TEST(DecisionLedger, CachedPartsGiveTheLedgerComputedFromScratch) {
    const std::vector<std::string> lines = {
        "We decided to move the launch to March and Maria will own it.",
        "Have we decided on the vendor? I think so.",
        "So we just decided to wait. Our team agreed to move the launch.",
        "Decidimos mudar o lançamento para março.",
        "Nothing was decided today at all",
        "Okay, thanks everyone."};
    std::vector<ExploreMeeting> prepared;
    std::vector<ExploreMeeting> bare;
    for (int m = 0; m < 12; ++m) {
        std::vector<ExploreUtterance> utterances;
        for (int u = 0; u < 8; ++u) {
            utterances.push_back(line("u" + std::to_string(u), u * 10.0, u * 10.0 + 8,
                                      lines[static_cast<std::size_t>(m + u) % lines.size()]));
        }
        ExploreMeeting fields = fieldsOf("m" + std::to_string(m), 1000.0 * (m % 5), utterances);
        if (m % 3 == 0) {
            fields.summary = summaryOf({claim("Move the launch to March", {cite("u1", 10, 18)})});
        }
        bare.push_back(fields);
        prepared.push_back(ExploreMeeting::make(fields, ExploreFeatures{}));
    }
    ASSERT_FALSE(prepared[0].prepared.decisions.empty());
    ASSERT_FALSE(bare[0].isPrepared());
    const ExploreCorpus preparedCorpus = ExploreCorpus::of(prepared, {});
    const ExploreCorpus bareCorpus = ExploreCorpus::of(bare, {});
    const auto cached = DecisionLedger::build(preparedCorpus);
    const auto scratch = DecisionLedger::build(bareCorpus);
    EXPECT_GT(cached.size(), 20u);
    EXPECT_EQ(cached, scratch);

    // Rediscovery offers the same decisions as cards.
    const auto cards = Rediscover::prepare(preparedCorpus, {}, cached).candidates;
    const auto scratchCards = Rediscover::prepare(bareCorpus, {}, scratch).candidates;
    ASSERT_EQ(cards.size(), scratchCards.size());
    std::size_t decisionCards = 0;
    for (std::size_t c = 0; c < cards.size(); ++c) {
        EXPECT_EQ(cards[c].key, scratchCards[c].key);
        EXPECT_EQ(cards[c].moment, scratchCards[c].moment);
        decisionCards += cards[c].kind == ExploreRediscovery::Card::Kind::decision ? 1 : 0;
    }
    EXPECT_GT(decisionCards, 0u);
}

TEST(DecisionLedger, DecisionsShareTheMomentsTheirMeetingMadeOnce) {
    const ExploreMeeting meeting =
        meetingOf("M", 1000,
                  {line("u1", 10, 20, "We decided to drop the beta. We decided to drop the beta."),
                   line("u2", 30, 40, "We decided to drop the beta.")},
                  summaryOf({claim("Ship the beta in March", {cite("u9", 50, 55)}, "Ana")}));
    const ExploreCorpus corpus = ExploreCorpus::of({meeting}, {});
    const auto first = DecisionLedger::build(corpus);
    const auto again = DecisionLedger::build(corpus);
    ASSERT_EQ(texts(first), (std::vector<std::string>{"We decided to drop the beta.", "We decided to drop the beta.",
                                                      "We decided to drop the beta.", "Ship the beta in March"}));
    EXPECT_EQ(first[0].moment, first[1].moment) << "one sentence twice in one utterance: one moment";
    EXPECT_NE(first[1].moment, first[2].moment) << "the same words in another utterance: a moment of its own";
    EXPECT_EQ(first[1].moment->offset, 10);
    EXPECT_EQ(first[2].moment->offset, 30);
    EXPECT_EQ(first[2].moment->meetingTitle, "Planning");
    EXPECT_EQ(first[0].moment, meeting.prepared.decisions[0].moment) << "the meeting's own moment, not a copy";
    EXPECT_EQ(first[3].moment, meeting.prepared.summaryDecisions[0].moment);
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(first[i].moment, again[i].moment) << "every build hands out the same moments";
        EXPECT_EQ(*first[i].threadID, first[i].moment->id()) << "decisions of one meeting are never linked";
        EXPECT_EQ(*first[i].threadID, *again[i].threadID) << "ids are worked out by each build, alike";
    }

    // A meeting whose summary was replaced after its parts were made reads
    // the claims it holds, not the parts of the old ones.
    ExploreMeeting replaced = meeting;
    replaced.summary = summaryOf({claim("Ship the beta in June", {cite("u9", 50, 55)}, "Bo")});
    const auto fresh = DecisionLedger::build(ExploreCorpus::of({replaced}, {}));
    ASSERT_EQ(fresh.size(), 4u);
    EXPECT_EQ(fresh[3].moment->text, "Ship the beta in June");
    EXPECT_EQ(fresh[3].owner, "Bo");
    EXPECT_EQ(*fresh[3].threadID, fresh[3].moment->id());
    EXPECT_EQ(first[3].moment->text, "Ship the beta in March") << "the first ledger keeps what it showed";

    // Parts put together by hand, without moments or words, are made here.
    ExploreMeeting byHand = meeting;
    for (auto& sentence : byHand.prepared.decisions) {
        sentence.sentence = std::string(sentence.wording());
        sentence.moment = nullptr;
        sentence.words = nullptr;
    }
    EXPECT_EQ(DecisionLedger::build(ExploreCorpus::of({byHand}, {})), first);
}

Meeting finishedMeeting(std::string title, double startedAt) {
    Meeting meeting(std::move(title), 0, {{"app", "Zoom", "application"}}, "app");
    meeting.state = SessionState::finalized;
    meeting.startedAt = Date{startedAt};
    return meeting;
}

ExploreCorpusLoader::Session sessionIn(const std::filesystem::path& folder, Meeting meeting,
                                       const std::string& words) {
    std::filesystem::create_directories(folder);
    TranscriptUtterance said;
    said.id = "a1";
    said.start = 3;
    said.end = 9;
    said.text = words;
    said.speaker = "Bo";
    TranscriptArtifacts::save(TranscriptDocument("r-app-" + meeting.id(), meeting.id(), "app", "m", "en", {said}),
                              folder);
    return ExploreCorpusLoader::Session{folder, std::move(meeting)};
}

TEST(DecisionLedger, AnUnchangedMeetingKeepsItsMomentsAndAChangedOneGetsNewOnes) {
    test::TemporaryFolder folder;
    ExploreCorpusLoader::Cache cache;
    std::vector<ExploreCorpusLoader::Session> sessions{
        sessionIn(folder.path() / "one", finishedMeeting("Weekly sync", 1000),
                  "We agreed to move the launch to March."),
        sessionIn(folder.path() / "two", finishedMeeting("Pricing", 2000),
                  "We agreed to move the launch to March, as planned.")};
    const auto first = DecisionLedger::build(ExploreCorpusLoader::corpus(sessions, cache, false));
    ASSERT_EQ(texts(first), (std::vector<std::string>{"We agreed to move the launch to March, as planned.",
                                                      "We agreed to move the launch to March."}));
    EXPECT_EQ(first[0].threadID, first[1].threadID) << "the newer statement joins the older thread";

    sessions[1].meeting = sessions[1].meeting.withTitle("Renamed");
    const auto next = DecisionLedger::build(ExploreCorpusLoader::corpus(sessions, cache, false));
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[1].moment, first[1].moment) << "the unchanged meeting's moment, from the cache";
    EXPECT_NE(next[0].moment, first[0].moment) << "the renamed meeting was read again";
    EXPECT_EQ(next[0].moment->meetingTitle, "Renamed");
    EXPECT_EQ(first[0].moment->meetingTitle, "Pricing") << "the earlier ledger is left as it was";
    EXPECT_EQ(next[0].threadID, next[1].threadID);
    EXPECT_EQ(next[0].id(), first[0].id()) << "the id does not depend on the title";
}

// A transcript sentence is a decision by its cue phrase: the budget move
// said as a plan ("we will move …") is a commitment, not a decision,
// whether the recogniser heard it right or not, and said with a cue it is
// a decision with or without recognition errors elsewhere in it.
TEST(DecisionLedger, ATranscribedDecisionIsFoundByItsCuePhrase) {
    struct Case {
        const char* said;
        std::optional<Confidence> found;
    };
    const std::vector<Case> cases = {
        // transcript sentence                                                                      decision
        {"Great we will new fifty thousand dollars from travel to market tanked starting in April", std::nullopt},
        {"Great, we will move fifty thousand dollars from travel to marketing starting in April.", std::nullopt},
        {"we will move fifty thousand dollars from travel to marketing starting in April", std::nullopt},
        {"Great, we decided to move fifty thousand dollars from travel to marketing starting in April.",
         Confidence::strong},
        {"Great we decided to new fifty thousand dollars from travel to market tanked starting in April",
         Confidence::strong},
        {"Great, the plan is to move fifty thousand dollars from travel to marketing in April.", Confidence::strong},
        {"So they agreed to move fifty thousand dollars from travel to marketing in April.", Confidence::possible},
    };
    test::TemporaryFolder folder;
    int meeting = 0;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.said);
        ExploreCorpusLoader::Cache cache;
        const std::vector<ExploreCorpusLoader::Session> sessions{
            sessionIn(folder.path() / std::to_string(++meeting), finishedMeeting("Budget review", 1000), item.said)};
        const auto decisions = DecisionLedger::build(ExploreCorpusLoader::corpus(sessions, cache, false));
        if (!item.found) {
            EXPECT_TRUE(decisions.empty());
            continue;
        }
        ASSERT_EQ(decisions.size(), 1u);
        EXPECT_EQ(decisions[0].moment->text, item.said);
        EXPECT_EQ(decisions[0].origin, ExploreDecision::Origin::transcript);
        EXPECT_EQ(decisions[0].confidence, *item.found);
    }
}

TEST(ExploreDecision, RawValuesAndTitles) {
    EXPECT_EQ(toString(ExploreDecision::Origin::summary), "summary");
    EXPECT_EQ(parseExploreDecisionOrigin("transcript"), ExploreDecision::Origin::transcript);
    EXPECT_EQ(parseExploreDecisionOrigin("Summary"), std::nullopt);
    EXPECT_EQ(exploreDecisionConfidence(1), Confidence::strong);
    EXPECT_EQ(exploreDecisionConfidence(3), std::nullopt);
    EXPECT_EQ(exploreDecisionConfidence(-1), std::nullopt);
    EXPECT_LT(Confidence::possible, Confidence::strong);
    EXPECT_LT(Confidence::strong, Confidence::summary);
    EXPECT_EQ(title(Confidence::possible), "Possible");
    EXPECT_EQ(title(Confidence::strong), "Said");
    EXPECT_EQ(title(Confidence::summary), "Summary");
}

} // namespace
} // namespace mirvak
