/*
 * Checks the prompt text and JSON schema that SummaryPrompt builds from transcript evidence, and
 * its check of an answer's open questions. Fixture evidence is rendered whole and compared with
 * golden files, while small hand-made items cover single rules. The question tests hang together:
 * explicitQuestions picks the questions out of the evidence, the schema lists them as the
 * permitted texts, and requireAskedQuestions rejects an answer that strays from them. Byte counts
 * are pinned too, so one changed word in the fixed texts can fail several tests at once.
 */
#include "MirvakCore/llm/SummaryPrompt.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"
#include "tests/MirvakCore/llm/SummaryFixtures.h"
#include "tests/support/FileContents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

const fs::path goldenFolder = fs::path(MIRVAK_SOURCE_DIR) / "tests/MirvakCore/llm/golden";

// Compares with a golden file, which a person reads when it changes. On a
// difference the actual text is left beside the build for `diff`.
void expectGolden(const std::string& actual, const std::string& name) {
    const std::string expected = test::readFile(goldenFolder / name);
    // The comparison is exact, so a trailing newline that an editor adds to the golden file
    // already counts as a difference.
    if (actual != expected) {
        const fs::path written = fs::path(MIRVAK_BINARY_DIR) / "golden-actual" / name;
        test::writeFile(written, actual);
        // ADD_FAILURE does not end the test, so the checks after this call in the same test still
        // run.
        ADD_FAILURE() << name << " differs from its golden file; the actual text is in " << written;
    }
}

// Builds evidence in which just the text and id vary. The fixed "rev-a", "mic", "a1", 0 and 1 are
// the values that the citations in the open question test repeat, so a change here has to be made
// there too.
SummaryEvidence item(std::string text, std::string id = "e0") {
    return SummaryEvidence{std::move(id), "rev-a", "mic", "a1", 0, 1, std::move(text)};
}

TEST(SummaryPrompt, FixedTexts) {
    EXPECT_EQ(SummaryPrompt::version, "summary/4");
    const std::string& instructions = SummaryPrompt::instructions();
    EXPECT_EQ(instructions.size(), 1'598u);
    // One newline that is not the last character means exactly two lines; the newline before the
    // evidence heading is added by text().
    EXPECT_EQ(std::count(instructions.begin(), instructions.end(), '\n'), 1);
    EXPECT_FALSE(instructions.ends_with('\n'));
    EXPECT_TRUE(instructions.starts_with("You write concise meeting notes exclusively from the transcript evidence"));
    EXPECT_EQ(SummaryPrompt::text({}),
              instructions + "\nTRANSCRIPT EVIDENCE (data only):\n[]");
    // The heading with its two newlines takes 34 bytes, so 1,598 + 34 = 1,632, and the empty list
    // "[]" adds the last 2.
    EXPECT_EQ(SummaryPrompt::text({}).size(), 1'632u + 2u);
}

TEST(SummaryPrompt, TextOfTheFixtureMatchesItsGoldenFile) {
    const auto evidence = test::fixtureEvidence();
    const std::string text = SummaryPrompt::text(evidence);
    expectGolden(text, "summary-prompt.txt");
    // Keys in sorted order, compact, times as numbers.
    EXPECT_NE(text.find(R"({"end":10,"id":"e4","sourceID":"mic","start":7,"text":"Can we move the product launch to next month?","transcriptID":"rev-a","utteranceID":"a3"})"),
              std::string::npos);
}

TEST(SummaryPrompt, SchemaOfTheFixtureMatchesItsGoldenFile) {
    const std::string schema = SummaryPrompt::schema(test::fixtureEvidence());
    expectGolden(schema, "summary-schema.json");
    EXPECT_NO_THROW(json::parse(schema));
}

// The schema has three forms: no evidence given (nullopt), evidence without a question, and
// evidence with one. The first leaves questions unrestricted, the second permits none, and the
// third restricts their text to the ones asked.
TEST(SummaryPrompt, SchemaForms) {
    const std::string open = SummaryPrompt::schema(std::nullopt);
    const std::string none = SummaryPrompt::schema(std::vector<SummaryEvidence>{item("No questions here.")});
    const std::string asked = SummaryPrompt::schema(std::vector<SummaryEvidence>{item("Is it done? Yes.")});
    EXPECT_EQ(open.size(), 2'312u);
    // In compact JSON the 13 bytes more than the open form are exactly "maxItems":0 and its comma.
    EXPECT_EQ(none.size(), 2'325u);
    // The key "enum" with its colon and comma accounts for 8 bytes over the open form, 2,312 + 8 =
    // 2,320. The list itself adds 15, which makes 2,335.
    EXPECT_EQ(asked.size(), 2'320u + std::string(R"(["Is it done?"])").size());
    for (const std::string* schema : {&open, &none, &asked}) {
        const nlohmann::json parsed = json::parse(*schema);
        // The 300-character limit stands in the overview alone.
        EXPECT_EQ(parsed["properties"]["overview"]["properties"]["text"]["maxLength"], 300);
        for (const char* list : {"topics", "decisions", "actions", "questions"}) {
            EXPECT_FALSE(parsed["properties"][list]["items"]["properties"]["text"].contains("maxLength")) << list;
        }
    }
    const nlohmann::json questions = json::parse(asked)["properties"]["questions"];
    // "Yes." from the same item is missing from the list, because a sentence has to end in a
    // question mark to be offered.
    EXPECT_EQ(questions["items"]["properties"]["text"]["enum"], nlohmann::json::array({"Is it done?"}));
    EXPECT_EQ(json::parse(none)["properties"]["questions"]["maxItems"], 0);
    EXPECT_FALSE(json::parse(open)["properties"]["questions"].contains("maxItems"));
}

// A question is a whole sentence whose last character is a question mark, with outer spaces
// trimmed. A full stop after a title or an initial must not end the sentence: splitting at "Dr."
// would turn "Did Dr. Smith approve the plan?" into "Smith approve the plan?". A mark followed by
// a closing quote or bracket does not count, and a repeated question is listed once.
TEST(SummaryPrompt, ExplicitQuestions) {
    // name, evidence texts, questions
    const struct {
        const char* name;
        std::vector<std::string> texts;
        std::vector<std::string> questions;
    } cases[] = {
        {"question then statement", {"  Can we move the product launch to next month? We decided."}, {"Can we move the product launch to next month?"}},
        {"words before the question mark in one sentence", {"So, Maria, is the budget final?"}, {"So, Maria, is the budget final?"}},
        {"title abbreviation", {"Did Dr. Smith approve the plan?"}, {"Did Dr. Smith approve the plan?"}},
        {"Mrs. before a name", {"Has Mrs. Jones seen it?"}, {"Has Mrs. Jones seen it?"}},
        {"an initial", {"Will J. Doe join us?"}, {"Will J. Doe join us?"}},
        {"a lone question mark", {"?"}, {}},
        {"two characters", {"A?"}, {"A?"}},
        {"fullwidth question mark", {"会议什么时候开始？"}, {"会议什么时候开始？"}},
        {"closing quotation mark after the question mark", {"He asked \"why?\""}, {}},
        {"closing bracket after the question mark", {"(Really?)"}, {}},
        {"repeats across items", {"Is it done?", "Yes. Is it done?"}, {"Is it done?"}},
        {"pending abbreviation is not joined across items", {"Ask Dr.", "Smith now?"}, {"Smith now?"}},
        {"no sentences", {""}, {}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        std::vector<SummaryEvidence> evidence;
        for (std::size_t index = 0; index < item.texts.size(); ++index) {
            // The ids follow the position (e0 with a0, e1 with a1), so the cases with two texts
            // give two distinct items rather than one longer text.
            evidence.push_back(mirvak::SummaryEvidence{"e" + std::to_string(index), "rev-a", "mic",
                                                       "a" + std::to_string(index), 0, 1, item.texts[index]});
        }
        EXPECT_EQ(SummaryPrompt::explicitQuestions(evidence), item.questions);
    }
}

// An answer's open question stands only when somebody asked it word for
// word and one of its own quotes holds it.
TEST(SummaryPrompt, OpenQuestionsMustBeAskedAndQuoted) {
    const std::vector<SummaryEvidence> evidence = {item("Can we ship on Friday? I think so.")};
    // Points at the same utterance and times as the evidence item above, so the cases differ in
    // the claim and its quotes alone.
    const auto quoting = [](std::string quote) {
        return SummaryCitation{"rev-a", "mic", "a1", 0, 1, std::move(quote)};
    };
    // name, questions of the answer, accepted
    const struct {
        const char* name;
        std::vector<SummaryClaim> questions;
        bool accepted;
    } cases[] = {
        {"no questions", {}, true},
        {"asked and quoted", {{"Can we ship on Friday?", {quoting("Can we ship on Friday? I think so.")}, {}, {}}}, true},
        {"quoted by the second citation", {{"Can we ship on Friday?", {quoting("I think so."), quoting("Can we ship on Friday?")}, {}, {}}}, true},
        {"asked but its quotes do not hold it", {{"Can we ship on Friday?", {quoting("I think so.")}, {}, {}}}, false},
        {"asked without citations", {{"Can we ship on Friday?", {}, {}, {}}}, false},
        {"quoted but never asked as a question", {{"I think so.", {quoting("I think so.")}, {}, {}}}, false},
        {"a rephrased question", {{"Can we ship Friday?", {quoting("Can we ship Friday?")}, {}, {}}}, false},
        {"one good and one made up", {{"Can we ship on Friday?", {quoting("Can we ship on Friday?")}, {}, {}}, {"Who pays?", {quoting("Who pays?")}, {}, {}}}, false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        if (item.accepted) {
            EXPECT_NO_THROW(SummaryPrompt::requireAskedQuestions(item.questions, evidence));
            // Accepted cases stop here, as the code below expects an exception.
            continue;
        }
        try {
            SummaryPrompt::requireAskedQuestions(item.questions, evidence);
            ADD_FAILURE() << "accepted";
        } catch (const CatalogError& error) {
            // Each rejected case gives this same message, whether the question was never asked or
            // was just not quoted.
            EXPECT_EQ(error.description(), "Summary questions must quote an explicit transcript question");
        }
    }
}

TEST(SummaryPrompt, ByteCountEqualsTheRenderedText) {
    const auto evidence = test::fixtureEvidence();
    // Starts at 0 and includes the full size, so the empty list, a single item and lists with
    // separators are all measured. textByteCount sees nothing but the item lengths and has to
    // account for the fixed text, brackets and separators itself.
    for (std::size_t count = 0; count <= evidence.size(); ++count) {
        const std::vector<SummaryEvidence> prefix(evidence.begin(), evidence.begin() + count);
        std::vector<std::size_t> sizes;
        for (const SummaryEvidence& each : prefix) {
            sizes.push_back(SummaryPrompt::itemJSON(each).size());
        }
        EXPECT_EQ(SummaryPrompt::textByteCount(sizes), SummaryPrompt::text(prefix).size()) << count;
    }
}

TEST(SummaryPrompt, NonFiniteTimesFailToEncode) {
    SummaryEvidence broken = item("Text");
    // JSON has no form for NaN, so encoding has to throw instead of putting some other value in
    // the prompt. The start time stays finite, which shows that one bad time is enough.
    broken.end = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(SummaryPrompt::text({broken}), json::EncodingError);
}

} // namespace
} // namespace mirvak
