/*
 * Drives SummaryBatcher::partition with small evidence lists and checks the batches it returns or
 * the CatalogError message it raises. Budgets are prompt bytes, so the tests measure with
 * SummaryPrompt::text, either to derive a budget that just fits chosen items or to check a
 * finished batch. The cases run from refused input, through greedy packing in order, to the
 * cutting of a text too long for one prompt. Joining the batches again shows that nothing was lost
 * or moved.
 */
#include "MirvakCore/llm/SummaryBatcher.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/llm/SummaryPrompt.h"
#include "MirvakCore/platform/Text.h"
#include "tests/MirvakCore/llm/SummaryFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace mirvak {
namespace {

// The fixed "a1" is the utterance id, which pieces of a split text must keep while their own id
// changes. Tests vary just the id and text, the two values that splitting rewrites.
SummaryEvidence passage(std::string id, std::string text) {
    return SummaryEvidence{std::move(id), "rev-a", "mic", "a1", 0, 1, std::move(text)};
}

// Turns success into the string "no error", so accepted and refused cases can share one table. An
// exception that is not a CatalogError passes through and fails the running test.
std::string outcome(const std::function<void()>& body) {
    try {
        body();
    } catch (const CatalogError& error) {
        return error.message();
    }
    return "no error";
}

// Measures the whole prompt, fixed wording and item fields included, because that is what the
// budget limits. Summing the text lengths would give too small a number.
std::size_t promptBytes(const std::vector<SummaryEvidence>& batch) {
    return SummaryPrompt::text(batch).size();
}

// The bytes of a one-item prompt beside which `text` would stand.
std::int64_t budgetFor(const SummaryEvidence& item) {
    return static_cast<std::int64_t>(promptBytes({item}));
}

std::string joinedText(const std::vector<std::vector<SummaryEvidence>>& batches) {
    std::string joined;
    for (const auto& batch : batches) {
        for (const SummaryEvidence& item : batch) {
            joined += item.text;
        }
    }
    return joined;
}

// A meeting of the given length: one utterance every five seconds, cycling
// through the sentences the speech tests speak.
std::vector<SummaryEvidence> meetingEvidence(double seconds) {
    const std::vector<std::string> sentences = {
        "The quarterly budget meeting starts tomorrow morning.",
        "Please bring the revised sales figures and the project timeline.",
        "Our travel plans changed because the airport was closed.",
        "We will drive to the conference on Friday.",
        "Can we move the product launch to next month?",
    };
    std::vector<TranscriptUtterance> utterances;
    // For 1,800 seconds the starts run from 0 to 1795, which gives 360 utterances, u0 to u359. The
    // size is read before the push, so an utterance's id number also picks its sentence: u7 gets
    // sentence 7 % 5 = 2.
    for (double start = 0; start < seconds; start += 5) {
        TranscriptUtterance utterance;
        utterance.id = "u" + std::to_string(utterances.size());
        utterance.start = start;
        utterance.end = start + 4.5;
        utterance.text = sentences[utterances.size() % sentences.size()];
        utterances.push_back(std::move(utterance));
    }
    return SummaryEvidence::transcripts(
        {TranscriptDocument("rev-long", test::fixtureMeetingID, "mic", "model", "en", std::move(utterances))});
}

TEST(SummaryBatcher, Refusals) {
    // name, evidence, budget, expected message
    const auto evidence = test::fixtureEvidence();
    auto repeated = evidence;
    repeated[2].id = "e0";
    auto emptyText = evidence;
    emptyText[1].text = "";
    // The two budgets at 180'000 and 180'001 mark both sides of the upper limit. Budget 1 lies
    // inside the permitted range, so it passes the input check and fails later with a different
    // message.
    const struct {
        const char* name;
        std::vector<SummaryEvidence> evidence;
        std::int64_t budget;
        const char* message;
    } cases[] = {
        {"budget 0", evidence, 0, "Invalid summary batch inputs or budget"},
        {"budget above the cloud budget", evidence, 180'001, "Invalid summary batch inputs or budget"},
        {"no evidence", {}, 5'000, "Invalid summary batch inputs or budget"},
        {"repeated id", repeated, 5'000, "Invalid summary batch inputs or budget"},
        {"empty text", emptyText, 5'000, "Invalid summary batch inputs or budget"},
        {"budget 1 is accepted but nothing fits beside the fields", evidence, 1,
         "Summary source metadata exceeds the inference budget"},
        {"the cloud budget", evidence, 180'000, "no error"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(outcome([&] { SummaryBatcher::partition(item.evidence, item.budget); }), item.message);
    }
}

TEST(SummaryBatcher, PacksInOrderWithinTheBudget) {
    const auto evidence = test::fixtureEvidence();
    EXPECT_EQ(SummaryBatcher::partition(evidence, 180'000), std::vector<std::vector<SummaryEvidence>>{evidence});

    // Each item fits alone, no two together: one batch per item.
    std::int64_t largest = 0;
    for (const SummaryEvidence& item : evidence) {
        largest = std::max(largest, budgetFor(item));
    }
    const auto single = SummaryBatcher::partition(evidence, largest);
    ASSERT_EQ(single.size(), evidence.size());
    for (std::size_t index = 0; index < evidence.size(); ++index) {
        EXPECT_EQ(single[index], std::vector<SummaryEvidence>{evidence[index]});
    }

    // A budget of exactly the first two items keeps them together.
    const auto firstTwo = static_cast<std::int64_t>(promptBytes({evidence[0], evidence[1]}));
    // Just the first batch is checked, as the sizes of the remaining items decide how they group.
    const auto pairs = SummaryBatcher::partition(evidence, firstTwo);
    EXPECT_EQ(pairs[0], (std::vector<SummaryEvidence>{evidence[0], evidence[1]}));
}

TEST(SummaryBatcher, ThirtyMinuteMeetingGivesBoundedPrompts) {
    const auto evidence = meetingEvidence(30 * 60);
    const auto batches = SummaryBatcher::partition(evidence, SummaryBatcher::promptByteBudget);
    EXPECT_GT(batches.size(), 1u);
    std::vector<SummaryEvidence> flattened;
    for (std::size_t index = 0; index < batches.size(); ++index) {
        // The literal 5'000, not the constant passed to partition, makes the test fail if the
        // constant is raised and batches grow past it.
        EXPECT_LE(promptBytes(batches[index]), 5'000u) << index;
        // Packing is greedy: the next item would not have fitted.
        if (index + 1 < batches.size()) {
            auto grown = batches[index];
            grown.push_back(batches[index + 1].front());
            EXPECT_GT(promptBytes(grown), 5'000u) << index;
        }
        flattened.insert(flattened.end(), batches[index].begin(), batches[index].end());
    }
    // Equality with the input also proves that no utterance was split, since a piece would carry a
    // new id.
    EXPECT_EQ(flattened, evidence);
}

TEST(SummaryBatcher, LongUtteranceIsSplitAtScalarBoundaries) {
    // 12 KB of accented letters, emoji and a combining mark, with spaces.
    std::string text;
    // One round adds 36 bytes in UTF-8, so the loop stops after 334 rounds at 12,024 bytes. With
    // 5,000 bytes at most per prompt that needs three batches or more.
    while (text.size() < 12'000) {
        text += "Prévision ☕ of the año e\u0301 \U0001F680 ";
    }
    const SummaryEvidence long12k = passage("u1", text);
    const auto batches = SummaryBatcher::partition({long12k}, SummaryBatcher::promptByteBudget);
    ASSERT_GT(batches.size(), 2u);
    // The counter runs on across batches, because pieces are numbered per utterance and not per
    // batch.
    std::size_t k = 0;
    for (const auto& batch : batches) {
        EXPECT_LE(promptBytes(batch), 5'000u);
        for (const SummaryEvidence& piece : batch) {
            EXPECT_EQ(piece.id, "u1-part-" + std::to_string(k++));
            EXPECT_TRUE(text::isValidUtf8(piece.text));
            EXPECT_EQ(piece.utteranceID, "a1");
        }
    }
    // The pieces must join to the exact input, so the space at a cut stays in the text and is not
    // trimmed.
    EXPECT_EQ(joinedText(batches), text);
}

TEST(SummaryBatcher, CutsAtTheLargestFitOrAfterASpaceInItsSecondHalf) {
    // A budget for exactly ten scalars of one-byte text in one piece.
    const std::int64_t tenScalars = budgetFor(passage("u1-part-0", std::string(10, 'x')));
    // The batches are flattened because the cases concern where the text is cut, not how the
    // pieces are grouped.
    const auto pieceTexts = [&](const std::string& text) {
        std::vector<std::string> texts;
        for (const auto& batch : SummaryBatcher::partition({passage("u1", text)}, tenScalars)) {
            for (const SummaryEvidence& piece : batch) {
                texts.push_back(piece.text);
            }
        }
        return texts;
    };
    // name, text, pieces
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"no white space", "abcdefghijklmnopqrstuvwxy", {"abcdefghij", "klmnopqrst", "uvwxy"}},
        {"space in the second half", "abcdefg hijklmnopqrs", {"abcdefg ", "hijklmnopq", "rs"}},
        {"only space in the first half", "ab cdefghijklmnopqrstu", {"ab cdefghi", "jklmnopqrs", "tu"}},
    };
    // In "abcdefg hijklmnopqrs" the first ten scalars end at "i" and the space is the eighth, so
    // the cut moves back to just after it. In "ab cdefghijklmnopqrstu" the space is the third,
    // which would leave too short a piece, so the full ten are taken.
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(pieceTexts(item.text), item.pieces);
    }
}

TEST(SummaryBatcher, PieceIDsAvoidInputIDs) {
    const std::string text(9'000, 'x');
    const auto batches =
        SummaryBatcher::partition({passage("u1", text), passage("u1-part-0", "short"), passage("u1-part-0-split", "s")},
                                  SummaryBatcher::promptByteBudget);
    std::vector<std::string> ids;
    for (const auto& batch : batches) {
        for (const SummaryEvidence& item : batch) {
            ids.push_back(item.id);
        }
    }
    ASSERT_GE(ids.size(), 4u);
    // "u1-part-0" and "u1-part-0-split" are both input ids, so the suffix is added twice. Part 1
    // meets no clash and keeps its plain name.
    EXPECT_EQ(ids[0], "u1-part-0-split-split");
    EXPECT_EQ(ids[1], "u1-part-1");
}

TEST(SummaryBatcher, FieldsAloneOverTheBudgetAreRefused) {
    SummaryEvidence heavy = passage("u1", "text");
    // Splitting can shorten the text but not the source id, so a refusal is the one possible
    // outcome here.
    heavy.sourceID = std::string(4'000, 's');
    EXPECT_EQ(outcome([&] { SummaryBatcher::partition({heavy}, 5'000); }),
              "Summary source metadata exceeds the inference budget");
}

} // namespace
} // namespace mirvak
