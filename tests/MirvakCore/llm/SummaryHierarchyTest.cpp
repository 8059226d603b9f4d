/*
 * Tests how section summaries are reduced to one: their overviews become evidence for a further
 * model answer, and the result is merged back onto the original citations. Helpers build section
 * documents and stand in for the model, so no real model runs. The tests go from the inputs of a
 * step, through combining one answer with its sections, to whole rounds of reduction under a byte
 * budget. The last step gives the result its final identity and validates it against the source
 * revisions.
 */
#include "MirvakCore/llm/SummaryHierarchy.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/llm/SummaryBatcher.h"
#include "MirvakCore/platform/Json.h"
#include "tests/MirvakCore/llm/SummaryFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace mirvak {
namespace {

// Returns the message of a CatalogError, or "no error" when the body completes. The
// std::logic_error thrown by neverCalled below is not caught here, so an unexpected reduce step
// cannot pass for a refusal.
std::string outcome(const std::function<void()>& body) {
    try {
        body();
    } catch (const CatalogError& error) {
        return error.message();
    }
    return "no error";
}

// Builds one claim in the shape of the model's answer, from pairs of evidence id and quote.
// Evidence is set to an array explicitly, so a claim without citations carries an empty list and
// not null.
nlohmann::json claim(const std::string& text, const std::vector<std::pair<std::string, std::string>>& citations) {
    nlohmann::json value = {{"text", text}, {"owner", nullptr}, {"deadline", nullptr}};
    value["evidence"] = nlohmann::json::array();
    for (const auto& [id, quote] : citations) {
        value["evidence"].push_back({{"id", id}, {"quote", quote}});
    }
    return value;
}

// A section summary of the fixture: an overview of `words` repeated, citing
// e0, and one topic citing the given evidence item.
SummaryDocument section(const std::string& id, const std::string& overview, const std::string& topicEvidence = "e2") {
    // Decisions, actions and questions stay as validAnswer() has them, so all sections share
    // those; only the overview text and the topic's citation vary.
    nlohmann::json answer = json::parse(test::validAnswer());
    answer["overview"] = claim(overview, {{"e0", "budget meeting"}});
    // The quote "the" is short on purpose of use: it occurs in both e2 and e3, the two items that
    // the tests pass as topicEvidence.
    answer["topics"] = nlohmann::json::array({claim("Sales figures", {{topicEvidence, "the"}})});
    return SummaryDocument::generate(id, answer.dump(), test::fixtureEvidence(), test::fixtureMeetingID, "model.gguf",
                                     "model-fp", "input-fp");
}

// What a model would answer for a reduce step: an overview citing every
// section it was shown by the first words of its overview.
SummaryDocument reducedAnswer(const std::string& id, const std::vector<SummaryEvidence>& evidence) {
    std::vector<std::pair<std::string, std::string>> citations;
    for (const SummaryEvidence& item : evidence) {
        // Takes the first 14 bytes, or the whole text when it is shorter: "Budget talk" is quoted
        // in full, a long overview as "Budget talk co". The quote is therefore a true prefix of
        // the section's overview, which combine checks later.
        citations.emplace_back(item.id, item.text.substr(0, 14));
    }
    nlohmann::json answer = {{"title", "Reduced"}, {"overview", claim("All sections together", citations)}};
    // The lists are left empty, so the topics found after combining can only have come from the
    // sections.
    for (const char* list : {"topics", "decisions", "actions", "questions"}) {
        answer[list] = nlohmann::json::array();
    }
    return SummaryDocument::generate(id, answer.dump(), evidence, test::fixtureMeetingID, "model.gguf", "model-fp",
                                     "input-fp");
}

TEST(SummaryHierarchy, ReductionInputsNameTheirSections) {
    const auto inputs = SummaryHierarchy::reductionInputs({section("s0", "First part"), section("s1", "Second part")});
    ASSERT_EQ(inputs.size(), 2u);
    // A section's position supplies its identity and its order: index 1 gives "part1" as both id
    // and transcript, with 1 to 2 as its time span. The text is the section's overview, and
    // "overview" takes the place of an utterance id.
    EXPECT_EQ(inputs[1], (SummaryEvidence{"part1", "part1", "section-summary", "overview", 1, 2, "Second part"}));
    EXPECT_TRUE(SummaryHierarchy::reductionInputs({}).empty());
}

TEST(SummaryHierarchy, CombineMergesCitedSections) {
    // s0 and s2 differ only in document id, while s1 has its own overview text and a topic citing
    // e3. That gives the merge both repeats to drop and a distinct topic to keep.
    const std::vector<SummaryDocument> parts = {section("s0", "Budget talk"), section("s1", "Travel talk", "e3"),
                                                section("s2", "Budget talk")};
    const SummaryDocument reduced = reducedAnswer("reduce-0-0", SummaryHierarchy::reductionInputs(parts));
    // Title and overview text come from the reduced answer, but its citations of part0 to part2
    // are replaced by the evidence those sections cite themselves. The merged document thus points
    // at real utterances again.
    const SummaryDocument merged = SummaryHierarchy::combine(reduced, parts, "merged", "job-input");
    EXPECT_EQ(merged.id, "merged");
    EXPECT_EQ(merged.inputFingerprint, "job-input");
    EXPECT_EQ(merged.title, "Reduced");
    EXPECT_EQ(merged.overview.text, "All sections together");
    // Every section cites e0 the same way: one citation after de-duplication.
    ASSERT_EQ(merged.overview.evidence.size(), 1u);
    EXPECT_EQ(merged.overview.evidence[0].utteranceID, "a1");
    // s0 and s2 have the same topic; s1 its own.
    ASSERT_EQ(merged.topics.size(), 2u);
    EXPECT_EQ(merged.topics[1].evidence[0].utteranceID, "b2");
    EXPECT_EQ(merged.transcriptIDs, (std::vector<std::string>{"rev-a", "rev-b"}));
    EXPECT_FALSE(merged.speakerProfileID);

    // Only claims equal in every field are repeats: an empty owner is not
    // an absent one.
    std::vector<SummaryDocument> owned = parts;
    // The third topic now differs from the first in its owner alone, so the count rises from 2 to
    // 3.
    owned[2].topics[0].owner = "";
    EXPECT_EQ(SummaryHierarchy::combine(reduced, owned, "merged", "job-input").topics.size(), 3u);
}

TEST(SummaryHierarchy, CombineRefusals) {
    // name, change to the reduced document or the parts, expected message
    std::vector<SummaryDocument> seven;
    // Seven sections are numbered part0 to part6, which makes part7 in the cases below the first
    // index past the end.
    for (int index = 0; index < 7; ++index) {
        seven.push_back(section("s" + std::to_string(index), "Budget talk"));
    }
    const SummaryDocument reduced = reducedAnswer("reduce-0-0", SummaryHierarchy::reductionInputs(seven));
    const struct {
        const char* name;
        // Each change gets its own copies of the reduced document and the parts. The "valid" row
        // changes nothing and shows that the refusals below stem from the edits; the altered part
        // p[3] sits in the middle, so checking just the first or last section would not find it.
        std::function<void(SummaryDocument&, std::vector<SummaryDocument>&)> change;
        const char* message;
    } cases[] = {
        {"valid", [](SummaryDocument&, std::vector<SummaryDocument>&) {}, "no error"},
        {"quote differing in case and spacing",
         [](SummaryDocument& r, std::vector<SummaryDocument>&) { r.overview.evidence[0].quote = "BUDGET   talk"; },
         "no error"},
        {"no parts", [](SummaryDocument&, std::vector<SummaryDocument>& p) { p.clear(); },
         "Unrelated summary sections cannot be combined"},
        {"a part of another meeting",
         [](SummaryDocument&, std::vector<SummaryDocument>& p) { p[3].meetingID = "other"; },
         "Unrelated summary sections cannot be combined"},
        {"a part of another model",
         [](SummaryDocument&, std::vector<SummaryDocument>& p) { p[3].modelFingerprint = "other"; },
         "Unrelated summary sections cannot be combined"},
        {"citing part7 of seven parts",
         [](SummaryDocument& r, std::vector<SummaryDocument>&) { r.overview.evidence[0].transcriptID = "part7"; },
         "Reduced overview cites an unknown section"},
        {"citing another utterance",
         [](SummaryDocument& r, std::vector<SummaryDocument>&) { r.overview.evidence[0].utteranceID = "topics"; },
         "Reduced overview cites an unknown section"},
        {"a quote the section does not hold",
         [](SummaryDocument& r, std::vector<SummaryDocument>&) { r.overview.evidence[0].quote = "travel"; },
         "Reduced overview cites an unknown section"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        SummaryDocument changed = reduced;
        std::vector<SummaryDocument> parts = seven;
        item.change(changed, parts);
        EXPECT_EQ(outcome([&] { SummaryHierarchy::combine(changed, parts, "merged", "job-input"); }), item.message);
    }
}

TEST(SummaryHierarchy, ReduceShrinksRoundByRoundToOneSection) {
    // Overviews of about 600 bytes: a handful fit one reduce prompt.
    std::string words;
    // The phrase has 22 bytes, so the loop stops after 28 repeats at 616 bytes.
    while (words.size() < 600) {
        words += "Budget talk continues ";
    }
    std::vector<SummaryDocument> sections;
    for (int index = 0; index < 30; ++index) {
        // Odd sections cite e2 and even ones e3, so 30 sections hold just two distinct topics, the
        // number expected after merging.
        sections.push_back(section("section-" + std::to_string(index), words, index % 2 ? "e2" : "e3"));
    }
    std::vector<std::string> steps;
    int checkpoints = 0;
    // The first callback plays the model and records the step ids; the second counts checkpoints.
    const SummaryDocument result = SummaryHierarchy::reduce(
        sections, SummaryBatcher::promptByteBudget, "job-input",
        [&](const std::string& id, const std::vector<SummaryEvidence>& evidence) {
            steps.push_back(id);
            // A step over a single section would not shrink anything, so each one must receive at
            // least two.
            EXPECT_GE(evidence.size(), 2u);
            return reducedAnswer(id, evidence);
        },
        [&] { ++checkpoints; });
    // At least two checkpoints show that one round was not enough for 30 sections. Step ids carry
    // the round first, counted from 0, so after two checkpoints the last step must start with
    // "reduce-1-".
    EXPECT_GE(checkpoints, 2);
    EXPECT_EQ(steps.front(), "reduce-0-0");
    EXPECT_TRUE(steps.back().starts_with("reduce-" + std::to_string(checkpoints - 1) + "-"));
    EXPECT_EQ(result.inputFingerprint, "job-input");
    // All sections' topics, repeats removed: one per distinct cited item.
    EXPECT_EQ(result.topics.size(), 2u);
    EXPECT_EQ(result.overview.evidence.size(), 1u);

    // The transcript list goes in unsorted and with rev-b twice, and must come out sorted without
    // the repeat.
    const SummaryDocument identified = SummaryHierarchy::identify(result, "job-1", "fp", {"rev-b", "rev-a", "rev-b"});
    EXPECT_EQ(identified.id, "job-1");
    EXPECT_EQ(identified.transcriptIDs, (std::vector<std::string>{"rev-a", "rev-b"}));
    EXPECT_EQ(identified.createdAt, result.createdAt);
    // Validation against the source revisions works only because combining has replaced the part
    // ids with transcript and utterance ids.
    EXPECT_NO_THROW(identified.validate({test::revisionA(), test::revisionB()}));
}

TEST(SummaryHierarchy, ReduceRefusals) {
    // Records a failure as soon as a step is requested. The throw is needed as well, since the
    // lambda has no document to return.
    const auto neverCalled = [](const std::string&, const std::vector<SummaryEvidence>&) -> SummaryDocument {
        ADD_FAILURE() << "no reduce step expected";
        throw std::logic_error("unexpected");
    };
    EXPECT_EQ(outcome([&] { SummaryHierarchy::reduce({}, 5'000, "fp", neverCalled); }),
              "No summary sections were produced");
    // One section is the result as it stands.
    const SummaryDocument one = section("s0", "Budget talk");
    // The section was made with "input-fp" while "fp" is passed here, and the result must still
    // equal the section.
    EXPECT_EQ(SummaryHierarchy::reduce({one}, 5'000, "fp", neverCalled), one);
    // Overviews so large that each fills a prompt of its own cannot shrink.
    std::string words;
    // 155 repeats of 22 bytes give 3410 bytes. Two such overviews take 6820, more than the budget
    // of 5000, so no group of two can form and the refusal must come before any model call.
    while (words.size() < 3'400) {
        words += "Budget talk continues ";
    }
    EXPECT_EQ(outcome([&] {
                  SummaryHierarchy::reduce({section("s0", words), section("s1", words), section("s2", words)}, 5'000,
                                           "fp", neverCalled);
              }),
              "Summary model overviews are too large for bounded reduction");
}

} // namespace
} // namespace mirvak
