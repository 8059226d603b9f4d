#include "MirvakCore/explore/QuestionLedger.h"

#include "MirvakCore/explore/TranscriptCasing.h"
#include "MirvakCore/platform/EnglishWordList.h"
#include "tests/MirvakCore/explore/BoardMeetings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using namespace boards;
using Form = ExploreQuestionForm;

std::string words(int count, const char* last) {
    std::string text = "Can";
    for (int w = 1; w < count - 1; ++w) {
        text += " we";
    }
    return text + " " + last;
}

TEST(QuestionLedger, TellsQuestionsFromStatements) {
    struct Case {
        std::string sentence;
        bool endsTurn;
        std::optional<Form> form;
    };
    const std::vector<Case> cases = {
        // sentence                                       ends turn  form
        {"So what is the plan for Friday?", false, Form::open},
        {"so, what is the plan?", false, Form::open},
        {"Can you send me the deck?", false, Form::closed},
        {"Can you send me the deck", false, std::nullopt},
        {"Can you send me the deck", true, Form::closed},
        {"We ship on Friday, right?", false, std::nullopt},
        {"We ship on Friday, right?", true, std::nullopt},
        {"Can we ship it right?", false, Form::closed},
        {"Is it ready?", true, std::nullopt},
        {"Is it ready now?", false, Form::closed},
        {words(60, "go?"), false, Form::closed},
        {words(61, "go?"), true, std::nullopt},
        {"What's the plan for the launch?", false, std::nullopt},
        {"What's the plan for the launch?", true, Form::closed},
        {"what's the plan for the launch?", true, std::nullopt},
        {"the budget is late?", false, std::nullopt},
        {"the budget is late?", true, std::nullopt},
        {"Is the budget final, you know?", false, std::nullopt},
        {"Is the budget final, you know?", true, std::nullopt},
        {"Where do we keep the keys", false, std::nullopt},
        {"Where do we keep the keys", true, Form::closed},
        {"  \tTell me about the rollout plan\n", true, Form::open},
        {"Então, como vamos fazer isso?", false, Form::open},
        {"Vocês conseguem mandar amanhã?", false, Form::closed},
        // Somebody addressed by name first, as the transcript writes the
        // names it reads.
        {"Thanks Ana Berg can you give us the numbers first", true, Form::closed},
        {"Thanks Ana Berg can you give us the numbers first", false, std::nullopt},
        {"Thanks, Ana Berg, can you give us the numbers first?", false, Form::closed},
        {"Thank you Marta can we start with the budget", true, Form::closed},
        {"Okay Ravi what is the plan for Friday", true, Form::open},
        {"So Priya where do we stand on hiring", true, Form::closed},
        {"Okay deepak what did the customers say", true, Form::open},
        {"Thanks Ana that helps a lot", true, std::nullopt},
        {"Thanks everyone who joined today", true, std::nullopt},
        {"So Berlin can wait until March", true, std::nullopt},
        {"So EVA Que all good", true, std::nullopt},
        {"So NASA can you give us the dates for the move", true, std::nullopt},
        // Every opener of the casing's.
        {"Hi Ana can you send the deck", true, Form::closed},
        {"Morning Ana what is the plan for Friday", true, Form::open},
        {"Well Connor what do you think about the new office", true, Form::open},
        {"Right Mohammed can you check the budget", true, Form::closed},
        {"Alright Pascal Grace can you give us the dates", true, Form::closed},
        {"Now Ana can you send the deck", true, Form::closed},
        {"Yes Ana can you send the deck", true, Form::closed},
        {"Yeah Ana what is the plan for Friday", true, Form::open},
        {"We did it right Ana can you send the deck", true, std::nullopt},
        {"All right Gene can you send the figures", true, Form::closed},
        {"Thank you so much Hunter can you send the deck", true, Form::closed},
        {"Thanks very much Ana what is the plan for Friday", true, Form::open},
        // A name the word list also holds as a function word, written as
        // the name.
        {"Hi Will can you hear us", true, Form::closed},
        {"We will can you hear us", true, std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.sentence + (row.endsTurn ? " (ends turn)" : ""));
        EXPECT_EQ(QuestionLedger::form(row.sentence, row.endsTurn), row.form);
    }
}

TEST(QuestionLedger, SubstantiveReplies) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Yeah, sure, okay, right, fine.", false},
        {"Why would we do that before Friday?", false},
        {"Do we ship this on Friday ?  \t", false},
        {"Do we ship this on Friday?\n", true},
        {"We can ship it before Friday.", true},
        {"Yes we can ship it", false},
    };
    for (const auto& [text, substantive] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(QuestionLedger::isSubstantiveReply(text), substantive);
    }
}

constexpr const char* answer = "We can send the deck before Friday.";
constexpr const char* filler = "Yeah, sure, okay, right, fine.";

// The reply of the meeting's first question, as the text of its utterance.
std::optional<std::string> replyOf(std::vector<ExploreUtterance> utterances) {
    const auto questions = QuestionLedger::build(ExploreCorpus::of({Fields("m", day, utterances).made()}, {}));
    if (questions.empty()) {
        return "no question";
    }
    if (!questions.front().reply) {
        return std::nullopt;
    }
    return questions.front().reply->text;
}

TEST(QuestionLedger, RepliesComeFromSomebodyElseSoonEnough) {
    const std::string ask = "Can you send me the deck?";
    // Within 30 s of the question's end, not a second later.
    EXPECT_EQ(replyOf({said("Ana", 0, 5, ask), said("Bo", 35, 40, answer)}), answer);
    EXPECT_EQ(replyOf({said("Ana", 0, 5, ask), said("Bo", 35.5, 40, answer)}), std::nullopt);
    // A candidate starting before the question ends is within the window.
    EXPECT_EQ(replyOf({said("Ana", 0, 50, ask), said("Bo", 10, 40, answer)}), answer);
    // The same speaker goes on; the next speaker answers.
    EXPECT_EQ(replyOf({said("Ana", 0, 5, ask), said("Ana", 6, 9, "I need it for the board meeting."),
                       said("Bo", 10, 14, answer)}),
              answer);
    // The user answering the user's own question does not count.
    EXPECT_EQ(replyOf({said("You", 0, 5, ask), said("You", 6, 9, "I need it for the board meeting."),
                       said("Bo", 10, 14, answer)}),
              answer);
    // Fillers and questions are passed over.
    EXPECT_EQ(replyOf({said("Ana", 0, 5, ask), said("Bo", 6, 7, filler),
                       said("Bo", 8, 9, "Why would we do that before Friday?"), said("Cy", 10, 14, answer)}),
              answer);
    // Six candidates at most: the seventh is never taken.
    std::vector<ExploreUtterance> seventh{said("Ana", 0, 5, ask)};
    for (int c = 1; c <= 6; ++c) {
        seventh.push_back(said("Bo", 5.0 + c, 5.5 + c, filler));
    }
    seventh.push_back(said("Bo", 13, 14, answer));
    EXPECT_EQ(replyOf(seventh), std::nullopt);
}

// A question after a thanks or an "okay" and a name, as the on-device
// recogniser hears it and the transcript writes it: the written passage
// ends in "?" and the meeting's questions hold it. Columns: what the row
// shows, the recogniser's words, the names the library knows.
TEST(QuestionLedger, AQuestionToSomebodyNamedIsAQuestion) {
    struct Case {
        const char* name;
        const char* heard;
        std::vector<std::string> known;
    };
    const std::vector<Case> cases = {
        {"thanks and two names the library knows", "thanks tomas brandt can you give us the numbers first", {"Tomas Brandt"}},
        {"thanks and two names it does not know", "thanks deepak okonkwo can you give us the numbers first", {}},
        {"thank you and a name", "thank you harriet could you walk us through the forecast", {}},
        {"okay and a name, then an open question", "okay keiko what did the customers say about pricing", {}},
        {"so and a name the word list also holds as an acronym", "so isis can you give us the dates for the move", {}},
        {"okay and a name the word list does not hold", "okay ronaldo can you tell us about the new people in chicago", {}},
        {"so and two names the word list does not hold", "so ronaldo rebecca what do you think about the salary", {}},
        {"thanks, a name and a name the word list does not hold", "thanks rebecca ronaldo can you send the numbers", {"Rebecca"}},
    };
    ASSERT_FALSE(EnglishWordList::system().empty()) << "hunspell-en-us is in scripts/debian-packages.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string written = TranscriptCasing(EnglishWordList::system(), c.known).passage(c.heard);
        EXPECT_TRUE(written.ends_with('?')) << written;
        const ExploreMeeting meeting =
            Fields("m", day, {said("Ana", 0, 6, written), said("Bo", 7, 12, answer)}).made();
        const auto questions = QuestionLedger::build(ExploreCorpus::of({meeting}, {}));
        EXPECT_EQ(questions.size(), 1u) << written;
        if (questions.size() != 1) {
            continue;
        }
        EXPECT_EQ(questions[0].moment->text, written);
        ASSERT_TRUE(questions[0].reply);
        EXPECT_EQ(questions[0].reply->text, answer);
    }
}

TEST(QuestionLedger, QuestionsOfOneUtteranceShareTheReplySearch) {
    const ExploreMeeting meeting =
        Fields("m", day, {said("Ana", 0, 10, "Can you send me the deck? What is the plan for Friday?"), said("Bo", 11, 15, answer)})
            .made();
    const auto questions = QuestionLedger::build(ExploreCorpus::of({meeting}, {}));
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].form, Form::closed);
    EXPECT_EQ(questions[1].form, Form::open);
    EXPECT_EQ(questions[1].moment->text, "What is the plan for Friday?");
    for (const ExploreQuestion& question : questions) {
        ASSERT_TRUE(question.reply);
        EXPECT_EQ(question.reply->text, answer);
        EXPECT_EQ(question.reply->offset, 11);
        EXPECT_EQ(*question.moment, QuestionLedger::sentenceMoment(meeting, meeting.utterances[0], question.moment->text));
        EXPECT_TRUE(question.id().ends_with("transcript"));
    }
    EXPECT_GT(questions[1].moment->offset, questions[0].moment->offset);
}

TEST(QuestionLedger, PlacesRepeatedSentencesAtTheirFirstOccurrence) {
    const std::string ask = "Can you send me the deck?";
    const auto twice = QuestionLedger::build(
        ExploreCorpus::of({Fields("m", day, {said("Ana", 10, 20, ask + " " + ask)}).made()}, {}));
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(twice[0].id(), twice[1].id());
    EXPECT_EQ(twice[0].moment->offset, 10);

    const auto instant =
        QuestionLedger::build(ExploreCorpus::of({Fields("m", day, {said("Ana", 10, 10, "Hello there. " + ask)}).made()}, {}));
    ASSERT_EQ(instant.size(), 1u);
    EXPECT_EQ(instant[0].moment->offset, 10);
    EXPECT_EQ(instant[0].moment->end, 10);
}

TEST(QuestionLedger, SummaryQuestions) {
    const ExploreMeeting meeting = Fields("m", day, {said("Ana", 5, 9, "Can you send me the deck?")})
                                       .questions({claim("Can we ship the API this week?", "Bo", {cited(20, 24)}),
                                                   claim("Budget owner", "You")})
                                       .made();
    const auto questions = QuestionLedger::build(ExploreCorpus::of({meeting}, {}));
    ASSERT_EQ(questions.size(), 3u);
    // Without evidence: offset 0, first of its meeting, no source or end.
    const ExploreQuestion& owned = questions[0];
    EXPECT_EQ(owned.moment->text, "Budget owner");
    EXPECT_EQ(owned.origin, ExploreQuestion::Origin::summary);
    EXPECT_EQ(owned.form, Form::open) << "an entry the test does not find a question is still one";
    EXPECT_TRUE(owned.askedByYou());
    EXPECT_EQ(owned.moment->offset, 0);
    EXPECT_EQ(owned.moment->sourceID, "");
    EXPECT_EQ(owned.moment->end, std::nullopt);
    EXPECT_FALSE(owned.isAnswered());
    EXPECT_TRUE(owned.id().ends_with("summary"));

    EXPECT_EQ(questions[1].origin, ExploreQuestion::Origin::transcript);
    EXPECT_FALSE(questions[1].askedByYou());
    const ExploreQuestion& withEvidence = questions[2];
    EXPECT_EQ(withEvidence.form, Form::closed);
    EXPECT_EQ(withEvidence.moment->sourceID, "app");
    EXPECT_EQ(withEvidence.moment->offset, 20);
    EXPECT_EQ(withEvidence.moment->end, 24);
    EXPECT_EQ(withEvidence.moment->speaker, "Bo");
}

TEST(QuestionLedger, NewestMeetingFirstThenOffsetAcrossMeetingsOfOneStart) {
    const std::string ask = "Can you send me the deck?";
    const ExploreCorpus corpus = ExploreCorpus::of(
        {Fields("old", day, {said("Ana", 1, 2, ask)}).made(),
         Fields("a", 2 * day, {said("Ana", 10, 12, ask), said("Bo", 30, 32, ask)}).made(),
         Fields("b", 2 * day, {said("Cy", 20, 22, ask)}).made()},
        {});
    std::vector<std::string> order;
    for (const ExploreQuestion& question : QuestionLedger::build(corpus)) {
        order.push_back(question.moment->meetingID + "@" + std::to_string(static_cast<int>(question.moment->offset)));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"a@10", "b@20", "a@30", "old@1"}));
}

std::vector<std::vector<std::string>> texts(const std::vector<std::vector<ExploreQuestion>>& groups) {
    std::vector<std::vector<std::string>> result;
    for (const auto& group : groups) {
        auto& members = result.emplace_back();
        for (const ExploreQuestion& question : group) {
            members.push_back(question.moment->meetingID + ":" + question.moment->text);
        }
    }
    return result;
}

ExploreQuestion asked(std::string meeting, std::string text, double offset = 0) {
    ExploreMoment moment;
    moment.meetingID = std::move(meeting);
    moment.text = std::move(text);
    moment.offset = offset;
    ExploreQuestion question;
    question.moment = ExploreQuestion::share(std::move(moment));
    return question;
}

TEST(QuestionLedger, RecurringQuestionsComeBackInOtherMeetings) {
    const std::vector<ExploreQuestion> questions{
        asked("m1", "When does the billing migration start?"),
        asked("m1", "When does the billing migration start again?"),
        asked("m2", "Can you ship billing?"),
        asked("m2", "When does the billing migration really start?"),
        asked("m3", "Who reviews the security checklist?"),
        asked("m3", "Who reviews the security checklist today?"),
    };
    EXPECT_EQ(texts(QuestionLedger::recurring(questions, 2, 0.6)),
              (std::vector<std::vector<std::string>>{{"m1:When does the billing migration start?",
                                                      "m1:When does the billing migration start again?",
                                                      "m2:When does the billing migration really start?"}}));
    EXPECT_EQ(QuestionLedger::recurringPositions(questions, 2, 0.6),
              (std::vector<std::vector<std::uint32_t>>{{0, 1, 3}}))
        << "the same group, as positions in the questions";
    // Similar questions of one meeting only form no group.
    EXPECT_TRUE(QuestionLedger::recurring({questions[4], questions[5]}, 2, 0.6).empty());
    EXPECT_EQ(QuestionLedger::recurring({questions[4], questions[5]}, 1, 0.6).size(), 1u);
    // Two content words never group, even with themselves.
    EXPECT_TRUE(QuestionLedger::recurring({questions[2], asked("m9", "Can you ship billing?")}, 1, 0.6).empty());
    // Summary questions take no part.
    ExploreQuestion summary = asked("m4", "When does the billing migration start?");
    summary.origin = ExploreQuestion::Origin::summary;
    EXPECT_EQ(QuestionLedger::recurring({questions[0], summary}, 1, 0.6).size(), 1u);
    EXPECT_EQ(QuestionLedger::recurring({questions[0], summary}, 1, 0.6).front().size(), 1u);
}

TEST(QuestionLedger, IndexedGroupingAgreesWithThePlainScan) {
    std::mt19937 random(11);
    std::vector<std::string> vocabulary;
    for (int w = 0; w < 40; ++w) {
        vocabulary.push_back("word" + std::string(1, static_cast<char>('a' + w % 26)) + std::to_string(w));
    }
    std::vector<ExploreQuestion> questions;
    for (int i = 0; i < 5000; ++i) {
        std::string text;
        const int count = 2 + static_cast<int>(random() % 6);
        for (int w = 0; w < count; ++w) {
            // Skewed: low words are common, so some prefixes are long.
            const std::size_t pick = std::min(random() % vocabulary.size(), random() % vocabulary.size());
            text += vocabulary[pick] + " ";
        }
        questions.push_back(asked("m" + std::to_string(i / 7), text + "?"));
        if (i % 3 == 0) {
            questions.back().words =
                std::make_shared<const ExploreLanguage::WordSet>(ExploreLanguage::contentWords(questions.back().moment->text));
        }
    }
    const auto indexed = QuestionLedger::recurring(questions, 2, 0.6);
    EXPECT_GT(indexed.size(), 50u) << "the generated questions must form groups";
    EXPECT_EQ(texts(indexed), texts(QuestionLedger::recurringByScan(questions, 2, 0.6)));
    // Other thresholds, the bounds of the index included, over a part: the
    // plain scan compares every question with every seed.
    const std::vector<ExploreQuestion> part(questions.begin(), questions.begin() + 1500);
    for (double threshold : {0.35, 0.5, 1.0, 0.0, 1.5}) {
        SCOPED_TRACE(threshold);
        EXPECT_EQ(texts(QuestionLedger::recurring(part, 2, threshold)),
                  texts(QuestionLedger::recurringByScan(part, 2, threshold)));
    }
}

// A library's worth of meetings with many speakers, summaries and
// repeated lines.
std::vector<Fields> generatedMeetings(int count) {
    const std::vector<std::string> lines = {
        "Can you send me the deck? What is the plan for Friday?",
        "We can send the deck before Friday.",
        "Yeah, sure, okay, right, fine.",
        "So what is the plan for the launch?",
        "Is the budget final, you know?",
        "Can you send me the deck",
        "Quem vai enviar a proposta revisada?",
        "The dashboard shows revenue per region."};
    const std::vector<std::string> speakers = {"You", "Ana", "Bo", "Others", "Speaker 2"};
    std::vector<Fields> result;
    for (int m = 0; m < count; ++m) {
        std::vector<ExploreUtterance> utterances;
        for (int u = 0; u < 12; ++u) {
            const double start = u * (m % 4 == 0 ? 20.0 : 8.0);
            utterances.push_back(said(speakers[static_cast<std::size_t>(m + u * u) % speakers.size()], start,
                                      start + (u % 5 == 0 ? 0 : 6),
                                      lines[static_cast<std::size_t>(m * 3 + u) % lines.size()]));
        }
        Fields fields("m" + std::to_string(m), day * (m / 3), utterances);
        if (m % 4 == 1) {
            fields.questions({claim("Can we ship the API this week?", "You", {cited(m % 50, m % 50 + 2)}),
                              claim("Budget owner")});
        }
        result.push_back(std::move(fields));
    }
    return result;
}

TEST(QuestionLedger, CachedPartsGiveTheLedgerComputedFromScratch) {
    std::vector<ExploreMeeting> made;
    std::vector<ExploreMeeting> bare;
    for (const Fields& fields : generatedMeetings(300)) {
        made.push_back(fields.made());
        bare.push_back(fields.bare());
    }
    ASSERT_TRUE(made[1].prepared.boards.made);
    ASSERT_FALSE(bare[1].prepared.boards.made);
    const auto cached = QuestionLedger::build(ExploreCorpus::of(made, {}));
    const auto scratch = QuestionLedger::build(ExploreCorpus::of(bare, {}));
    ASSERT_EQ(cached.size(), scratch.size());
    EXPECT_GT(cached.size(), 600u);
    std::size_t answered = 0;
    for (std::size_t q = 0; q < cached.size(); ++q) {
        SCOPED_TRACE(q);
        EXPECT_EQ(*cached[q].moment, *scratch[q].moment);
        ASSERT_EQ(cached[q].isAnswered(), scratch[q].isAnswered());
        if (cached[q].reply) {
            EXPECT_EQ(*cached[q].reply, *scratch[q].reply);
        }
        EXPECT_EQ(cached[q].form, scratch[q].form);
        EXPECT_EQ(cached[q].origin, scratch[q].origin);
        answered += cached[q].isAnswered() ? 1 : 0;
    }
    EXPECT_GT(answered, 100u);
    EXPECT_EQ(texts(QuestionLedger::recurring(cached, 2, 0.6)), texts(QuestionLedger::recurring(scratch, 2, 0.6)));
}

TEST(ExploreQuestion, RawValues) {
    EXPECT_EQ(toString(ExploreQuestion::Origin::summary), "summary");
    EXPECT_EQ(parseExploreQuestionOrigin("transcript"), ExploreQuestion::Origin::transcript);
    EXPECT_EQ(parseExploreQuestionOrigin("Transcript"), std::nullopt);
    EXPECT_EQ(toString(Form::open), "open");
    EXPECT_EQ(parseExploreQuestionForm("closed"), Form::closed);
    EXPECT_EQ(parseExploreQuestionForm("shut"), std::nullopt);
}

} // namespace
} // namespace mirvak
