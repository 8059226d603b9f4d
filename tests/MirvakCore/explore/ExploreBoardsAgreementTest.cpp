// The quote board and the topic trends read the parts each loaded meeting
// keeps (its quote candidates and topic counts). Over 300 generated
// meetings, boards built from those parts must equal boards built from
// meetings without them, which work everything out on the spot.
#include "MirvakCore/explore/QuoteBoard.h"
#include "MirvakCore/explore/TopicTrends.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// The pool mixes English and Portuguese, and long lines with a one-word one. Lines are drawn by
// index, so adding, removing or reordering them changes the meetings that the fixed seed gives.
const std::vector<std::string>& lines() {
    static const std::vector<std::string> pool = {
        "Honestly, the key is to ship the billing API before the Q3 review.",
        "The point is that the onboarding flow is too long for new customers.",
        "We decided to move the launch to March and Maria Silva will own the rollout.",
        "I think we should hire two engineers for the platform team this quarter!",
        "So the budget review is late again, you know, and that worries me.",
        "My concern is the security review of the 2FA change for the platform group.",
        "O ponto é que o orçamento de marketing precisa de uma revisão até sexta.",
        "Sinceramente, a verdade é que o painel mostra a receita por região.",
        "Okay, thanks everyone, let's wrap up and follow up by email.",
        "What is the plan for the pricing proposal to Microsoft?",
        "The dashboard shows revenue per region. Lisbon is growing fast, and the key is the churn rate.",
        "the biggest risk is the vendor contract, and I'm frustrated with the delays.",
        "Imagine the roadmap with three releases and one marketing campaign in 2026.",
        "Yes.",
    };
    return pool;
}

std::vector<ExploreMeeting> generated(int count) {
    // A fixed seed repeats the same meetings on each run. The standard leaves the distribution's
    // algorithm to the library, so another standard library may draw others.
    std::mt19937 random(20260515);
    // The size must not be zero, since size - 1 would wrap around.
    auto pick = [&](std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size - 1)(random); };
    const std::vector<std::string> speakers = {"You", "Ana", "Speaker 2", "Bo"};
    const std::vector<std::string> topics = {"Budget review for marketing", "Hiring plan", "Launch of the billing API",
                                             "Churn", "AI"};
    std::vector<ExploreMeeting> result;
    for (int m = 0; m < count; ++m) {
        ExploreMeeting fields;
        fields.id = "m" + std::to_string(m);
        fields.title = "Weekly sync";
        // Each meeting starts eight hours (28,800 seconds) before the one made ahead of it, so 300
        // of them reach back just under 100 days.
        fields.startedAt = Date{1'770'000'000.0 - m * 86'400.0 / 3};
        const int utterances = 4 + static_cast<int>(pick(12));
        for (int u = 0; u < utterances; ++u) {
            std::string text = lines()[pick(lines().size())];
            // About one utterance in four holds two lines from the pool, which can be the same
            // line twice.
            if (pick(4) == 0) {
                text += " " + lines()[pick(lines().size())];
            }
            const std::string& speaker = speakers[pick(speakers.size())];
            // Utterances last ten seconds with two between them: the fourth (u = 3) runs from 36
            // to 46.
            fields.utterances.push_back({"u" + std::to_string(u), "app", u * 12.0, u * 12.0 + 10, text, speaker,
                                         speaker == "You"});
        }
        if (pick(3) == 0) {
            // The offset falls on a multiple of 12 up to 228, so it can lie past the last
            // utterance: a meeting of four ends at 46.
            fields.moments.push_back({"k" + std::to_string(m), 12.0 * static_cast<double>(pick(20)), "Mark", ""});
        }
        if (pick(2) == 0) {
            SummaryDocument summary;
            summary.id = "s" + std::to_string(m);
            // The bound is drawn again at each test of the loop, which gives one to three topics.
            // Drawing it once beforehand would shift every later draw. A topic can repeat within a
            // summary.
            for (std::size_t t = 0; t < 1 + pick(3); ++t) {
                summary.topics.push_back({topics[pick(topics.size())], {}, std::nullopt, std::nullopt});
            }
            fields.summary = summary;
        }
        result.push_back(ExploreMeeting::make(std::move(fields)));
    }
    return result;
}

TEST(ExploreBoardsAgreement, CachedPartsGiveTheBoardsOfMeetingsWithout) {
    const std::vector<ExploreMeeting> loaded = generated(300);
    std::vector<ExploreMeeting> withoutParts;
    std::vector<ExploreMeeting> unprepared;
    for (const ExploreMeeting& meeting : loaded) {
        // Without these parts the cached corpus would not differ from the others in what is
        // compared, and the last loop would dereference nothing.
        ASSERT_TRUE(meeting.prepared.quotes);
        ASSERT_TRUE(meeting.prepared.topics);
        ExploreMeeting bare = meeting;
        bare.prepared.quotes.reset();
        bare.prepared.topics.reset();
        // This copy has to be taken before the next line clears the rest: it lacks only the two
        // parts, while the unprepared one keeps nothing in prepared.
        withoutParts.push_back(bare);
        bare.prepared = {};
        unprepared.push_back(std::move(bare));
    }
    const ExploreCorpus cached = ExploreCorpus::of(loaded, {});
    const ExploreCorpus fresh = ExploreCorpus::of(withoutParts, {});
    const ExploreCorpus raw = ExploreCorpus::of(unprepared, {});

    const auto quotes = QuoteBoard::build(cached, 4, 2, 150);
    // Empty boards would also be equal, so a minimum size keeps the comparisons below meaningful.
    EXPECT_GT(quotes.size(), 50u) << "the generated library should fill the board";
    EXPECT_EQ(QuoteBoard::build(fresh, 4, 2, 150), quotes);
    EXPECT_EQ(QuoteBoard::build(raw, 4, 2, 150), quotes);

    const ZonedCalendar calendar = ZonedCalendar::make("Europe/Lisbon", "en_GB");
    // One day after the newest meeting's start, so that all the meetings lie in the past.
    const Date now{1'770'000'000.0 + 86'400};
    const auto topics = TopicTrends::build(cached, now, calendar, 12, 2, 80);
    EXPECT_GT(topics.size(), 10u);
    EXPECT_EQ(TopicTrends::build(fresh, now, calendar, 12, 2, 80), topics);
    EXPECT_EQ(TopicTrends::build(raw, now, calendar, 12, 2, 80), topics);

    // Whole parts are compared here, meeting by meeting, so a mismatch is reported with the id of
    // its meeting and not just as two unequal boards.
    for (const ExploreMeeting& meeting : loaded) {
        EXPECT_EQ(*meeting.prepared.quotes, QuoteBoard::sentences(meeting)) << meeting.id;
        EXPECT_EQ(*meeting.prepared.topics, TopicTrends::mentions(meeting)) << meeting.id;
    }
}

} // namespace
} // namespace mirvak
