/*
 * Checks how SummaryDocument turns a model's JSON answer and the evidence it cites into a
 * document, and how a saved document is checked again later. Most tests take the valid fixture
 * answer, change one thing and compare the resulting CatalogError message, with "no error"
 * standing for success. generate binds claims to evidence through ids and quotes, while validate
 * compares the finished document with transcripts supplied by the caller. The last test covers
 * JSON coding, which reads types without applying the rules.
 */
#include "MirvakCore/llm/SummaryDocument.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/llm/SummaryPrompt.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/processing/SpeakerReview.h"
#include "tests/MirvakCore/llm/SummaryFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace mirvak {
namespace {

using test::fixtureEvidence;
using test::revisionA;
using test::revisionB;

// Parsed anew on each call, so a test can edit its copy without affecting another.
nlohmann::json answer() {
    return json::parse(test::validAnswer());
}

// Owner and deadline are null, so a claim built here cannot fail the owner and deadline rule. That
// leaves the citations and the dates or numbers in the text to decide the result.
nlohmann::json claim(std::string text, std::vector<std::pair<std::string, std::string>> citations) {
    nlohmann::json value = {{"text", std::move(text)}, {"owner", nullptr}, {"deadline", nullptr}};
    // Set to an array before the loop, so a claim without citations would still hold [] and not
    // null.
    value["evidence"] = nlohmann::json::array();
    for (auto& [id, quote] : citations) {
        value["evidence"].push_back({{"id", id}, {"quote", quote}});
    }
    return value;
}

// The defaults supply the fixture evidence and an id that meets the id rule. A test that passes
// its own evidence must keep the ids and quotes of the answer resolvable in it, or generate
// refuses the citation.
SummaryDocument generated(const std::string& data, const std::vector<SummaryEvidence>& evidence = fixtureEvidence(),
                          const std::string& id = "summary-1") {
    return SummaryDocument::generate(id, data, evidence, test::fixtureMeetingID, "model.gguf", "model-fp", "input-fp");
}

// The message of the CatalogError the body throws; "no error" when it
// succeeds.
std::string outcome(const std::function<void()>& body) {
    // Another type of exception would leave this helper and fail the test in progress, so decoder
    // failures are tested with EXPECT_THROW instead.
    try {
        body();
    } catch (const CatalogError& error) {
        return error.message();
    }
    return "no error";
}

TEST(SummaryDocumentGenerate, KeepsTheAnswerAndStatesItsProvenance) {
    const SummaryDocument document = generated(test::validAnswer());
    EXPECT_EQ(document.schemaVersion, 1);
    EXPECT_EQ(document.id, "summary-1");
    EXPECT_EQ(document.meetingID, test::fixtureMeetingID);
    EXPECT_EQ(document.model, "model.gguf");
    EXPECT_EQ(document.modelFingerprint, "model-fp");
    EXPECT_EQ(document.inputFingerprint, "input-fp");
    EXPECT_EQ(document.promptVersion, "summary/4");
    // The revision ids appear once each and in evidence order, although several passages come from
    // the same revision.
    EXPECT_EQ(document.transcriptIDs, (std::vector<std::string>{"rev-a", "rev-b"}));
    EXPECT_EQ(document.title, "Budget meeting and travel");
    // generate takes no speaker, so its result stands for the whole meeting and its source id is
    // "all-transcripts". A speaker summary gets its profile id afterwards.
    EXPECT_FALSE(document.speakerProfileID);
    EXPECT_EQ(document.summarySourceID(), "all-transcripts");
    ASSERT_EQ(document.overview.evidence.size(), 2u);
    // A citation in the answer carries an evidence id and a quote. The revision, source, utterance
    // and times come from the evidence item, so the model cannot supply a wrong span.
    EXPECT_EQ(document.overview.evidence[1],
              (SummaryCitation{"rev-b", "app", "b1", 1.5, 5, "travel plans changed"}));
    ASSERT_EQ(document.actions.size(), 1u);
    EXPECT_EQ(document.actions[0].owner, std::optional<std::string>("Maria"));
    EXPECT_EQ(document.actions[0].deadline, std::optional<std::string>("by Friday"));
    EXPECT_EQ(document.questions[0].text, "Can we move the product launch to next month?");
}

TEST(SummaryDocumentGenerate, UncitedEvidenceStillCountsInTranscriptIDs) {
    nlohmann::json only = answer();
    // One citation can name just one revision, so the other id in the expected list must come from
    // the evidence passed in. This matters for validate, which refuses a document when a
    // transcript it was built from is left out.
    only["overview"] = claim("Budget meeting", {{"e0", "budget meeting"}});
    for (const char* list : {"topics", "decisions", "actions", "questions"}) {
        only[list] = nlohmann::json::array();
    }
    EXPECT_EQ(generated(only.dump()).transcriptIDs, (std::vector<std::string>{"rev-a", "rev-b"}));
}

TEST(SummaryDocumentGenerate, Rules) {
    // name, change to the valid answer (or to the call), expected message
    using Change = std::function<void(nlohmann::json&)>;
    const std::string longID(129, 'x');
    // Each row changes the answer or the document id, and the message tells which rule stopped it.
    // Numbers are sought in the quotes and not in the full cited text: "Send 3 reports" fails when
    // e5 is quoted as just "reports", although e5 itself contains the 3. Quotes are matched
    // without regard to letter case or spacing, but punctuation counts. A title of spaces passes
    // while a blank claim text does not.
    const struct {
        const char* name;
        Change change;
        std::string id;
        const char* message;
    } cases[] = {
        {"valid", [](nlohmann::json&) {}, "summary-1", "no error"},
        {"id of 128 characters", [](nlohmann::json&) {}, std::string(128, 'x'), "no error"},
        {"id of non-Latin letters and digits", [](nlohmann::json&) {}, "резюме-٣_要約", "no error"},
        {"empty id", [](nlohmann::json&) {}, "", "Invalid summary inputs"},
        {"id of 129 characters", [](nlohmann::json&) {}, longID, "Invalid summary inputs"},
        {"id with a space", [](nlohmann::json&) {}, "summary 1", "Invalid summary inputs"},
        {"id with a dot", [](nlohmann::json&) {}, "summary.1", "Invalid summary inputs"},
        {"id with a slash", [](nlohmann::json&) {}, "summary/1", "Invalid summary inputs"},
        {"title of spaces", [](nlohmann::json& a) { a["title"] = "   "; }, "summary-1", "no error"},
        {"empty title", [](nlohmann::json& a) { a["title"] = ""; }, "summary-1", "Invalid summary structure"},
        {"title of 200 characters", [](nlohmann::json& a) { a["title"] = std::string(200, 'T'); }, "summary-1",
         "no error"},
        {"title of 201 characters", [](nlohmann::json& a) { a["title"] = std::string(201, 'T'); }, "summary-1",
         "Invalid summary structure"},
        {"10,001 topics",
         [](nlohmann::json& a) {
             // Copied before the list is replaced, as the assignment below destroys the original
             // topic. Each copy is a valid claim, so the count alone can cause the refusal.
             const nlohmann::json topic = a["topics"][0];
             a["topics"] = nlohmann::json::array();
             while (a["topics"].size() < 10'001)
                 a["topics"].push_back(topic);
         },
         "summary-1", "Invalid summary structure"},
        {"overview without evidence", [](nlohmann::json& a) { a["overview"]["evidence"] = nlohmann::json::array(); },
         "summary-1", "A summary claim is missing supporting evidence"},
        {"topic with 2,049 citations",
         [](nlohmann::json& a) {
             // Repeats one valid citation until the list is a single entry over the limit of
             // 2,048. The message is the one for missing evidence, so too many citations and none
             // at all are reported alike.
             auto& evidence = a["topics"][0]["evidence"];
             while (evidence.size() < 2'049)
                 evidence.push_back(evidence[0]);
         },
         "summary-1", "A summary claim is missing supporting evidence"},
        {"topic with 2,048 citations",
         [](nlohmann::json& a) {
             // Exactly at the limit the claim is accepted, which also shows that repeated
             // citations of the same quote are not refused.
             auto& evidence = a["topics"][0]["evidence"];
             while (evidence.size() < 2'048)
                 evidence.push_back(evidence[0]);
         },
         "summary-1", "no error"},
        {"blank claim text", [](nlohmann::json& a) { a["topics"][0]["text"] = " \n "; }, "summary-1",
         "A summary claim is missing supporting evidence"},
        {"claim text of 4,001 characters", [](nlohmann::json& a) { a["topics"][0]["text"] = std::string(4'001, 'x'); },
         "summary-1", "A summary claim is missing supporting evidence"},
        {"unknown evidence id", [](nlohmann::json& a) { a["topics"][0]["evidence"][0]["id"] = "e99"; }, "summary-1",
         "Summary contains an unknown citation or unsupported evidence quote"},
        {"quote not in the cited text", [](nlohmann::json& a) { a["topics"][0]["evidence"][0]["quote"] = "airport"; },
         "summary-1", "Summary contains an unknown citation or unsupported evidence quote"},
        {"blank quote", [](nlohmann::json& a) { a["topics"][0]["evidence"][0]["quote"] = "  "; }, "summary-1",
         "Summary contains an unknown citation or unsupported evidence quote"},
        {"quote with a comma the text lacks",
         [](nlohmann::json& a) { a["topics"][0]["evidence"][0]["quote"] = "revised, sales figures"; }, "summary-1",
         "Summary contains an unknown citation or unsupported evidence quote"},
        {"quote differing in case and spacing",
         [](nlohmann::json& a) { a["topics"][0]["evidence"][0]["quote"] = "REVISED   sales\nfigures"; }, "summary-1",
         "no error"},
        {"weekday not quoted",
         [](nlohmann::json& a) { a["decisions"][0] = claim("We drive on Friday", {{"e3", "drive to the conference"}}); },
         "summary-1", "Summary states a date or number absent from its cited evidence"},
        {"weekday quoted in another letter case",
         [](nlohmann::json& a) { a["decisions"][0] = claim("We drive on FRIDAY", {{"e3", "conference on friday"}}); },
         "summary-1", "no error"},
        {"Portuguese weekday not quoted",
         [](nlohmann::json& a) { a["decisions"][0] = claim("Vamos na sexta-feira", {{"e3", "drive"}}); }, "summary-1",
         "Summary states a date or number absent from its cited evidence"},
        {"number not quoted",
         [](nlohmann::json& a) { a["actions"][0] = claim("Send 4 reports", {{"e5", "send the 3 revised reports"}}); },
         "summary-1", "Summary states a date or number absent from its cited evidence"},
        {"number quoted in another cited item only",
         [](nlohmann::json& a) { a["actions"][0] = claim("Send 3 reports", {{"e3", "drive"}, {"e5", "reports"}}); },
         "summary-1", "Summary states a date or number absent from its cited evidence"},
        {"Q4 glued to letters is not tested",
         [](nlohmann::json& a) { a["actions"][0] = claim("Q4 reports", {{"e5", "reports"}}); }, "summary-1",
         "no error"},
        {"time 10:30 needs both numbers",
         [](nlohmann::json& a) { a["actions"][0] = claim("At 10:30 send 3", {{"e5", "send the 3"}}); }, "summary-1",
         "Summary states a date or number absent from its cited evidence"},
        {"empty owner", [](nlohmann::json& a) { a["actions"][0]["owner"] = ""; }, "summary-1",
         "Summary invented an owner or deadline absent from its quoted evidence"},
        {"owner not quoted", [](nlohmann::json& a) { a["actions"][0]["owner"] = "John"; }, "summary-1",
         "Summary invented an owner or deadline absent from its quoted evidence"},
        {"deadline not quoted", [](nlohmann::json& a) { a["actions"][0]["deadline"] = "next month"; }, "summary-1",
         "Summary invented an owner or deadline absent from its quoted evidence"},
        {"owner named in one of several quotes",
         [](nlohmann::json& a) {
             // The outer braces become a JSON array because their elements are objects, and the
             // inner ones become objects because each part is a pair starting with a string. The
             // owner remains "Maria" from the valid answer and occurs in the second quote alone.
             a["actions"][0]["evidence"] = {{{"id", "e3"}, {"quote", "conference on Friday"}},
                                            {{"id", "e5"}, {"quote", "Maria will send"}}};
             // The valid answer's deadline "by Friday" is not in "conference on Friday", so
             // keeping it would cause a refusal that has nothing to do with the owner.
             a["actions"][0]["deadline"] = nullptr;
             // The new text states no weekday or number, which would have to be quoted as well.
             a["actions"][0]["text"] = "Send the revised reports";
         },
         "summary-1", "no error"},
        {"owner spanning two joined quotes",
         [](nlohmann::json& a) {
             // Neither quote holds the owner by itself. Joined in citation order they read "on
             // Friday. Maria will", which contains "Friday. Maria", so the order of these two
             // entries matters.
             a["actions"][0]["evidence"] = {{{"id", "e3"}, {"quote", "on Friday."}},
                                            {{"id", "e5"}, {"quote", "Maria will"}}};
             a["actions"][0]["owner"] = "Friday. Maria";
             a["actions"][0]["deadline"] = nullptr;
             a["actions"][0]["text"] = "Send reports";
         },
         "summary-1", "no error"},
        // The 300-character overview and the explicit questions are asked
        // for by the schema and checked by the summary jobs; the document
        // rules alone accept both.
        {"overview of 301 characters",
         [](nlohmann::json& a) { a["overview"]["text"] = "Budget meeting " + std::string(286, 'x'); }, "summary-1",
         "no error"},
        {"question the meeting never asked",
         [](nlohmann::json& a) { a["questions"][0]["text"] = "Should the launch move?"; }, "summary-1", "no error"},
    };
    const auto evidence = fixtureEvidence();
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // A fresh answer for each row keeps one row's change from reaching the next.
        nlohmann::json data = answer();
        item.change(data);
        // The answer goes through text again, so generate decodes it as it would a reply from the
        // model.
        EXPECT_EQ(outcome([&] { generated(data.dump(), evidence, item.id); }), item.message);
    }
}

TEST(SummaryDocumentGenerate, NumbersAreComparedAsWritten) {
    std::vector<SummaryEvidence> evidence = fixtureEvidence();
    // Index 5 is the item with id e5, so the quotes below have to be cut from this new sentence.
    // It holds a decimal comma and a thousands comma, which look the same in form.
    evidence[5].text = "Growth was 3,5 percent and 1,500 units.";
    const auto answerWith = [](const std::string& text, const std::string& quote) {
        nlohmann::json data = answer();
        // Replaces the single action of the valid answer, so no older claim there still quotes the
        // former e5 text.
        data["actions"][0] = claim(text, {{"e5", quote}});
        return data.dump();
    };
    // The quote itself is found, but "3.5" is not "3,5": separators are not converted between
    // notations. A claim must repeat the number in the form the speaker's transcript has.
    EXPECT_EQ(outcome([&] { generated(answerWith("Growth of 3.5 percent", "3,5 percent"), evidence); }),
              "Summary states a date or number absent from its cited evidence");
    EXPECT_EQ(outcome([&] { generated(answerWith("Growth of 3,5 percent", "3,5 percent"), evidence); }), "no error");
    EXPECT_EQ(outcome([&] { generated(answerWith("1,500 units", "and 1,500 units"), evidence); }), "no error");
}

TEST(SummaryDocumentGenerate, InputLimits) {
    const auto evidence = fixtureEvidence();
    // Must stay no longer than maximumAnswerBytes, because the padding length below is an unsigned
    // difference and would wrap to a huge value.
    const std::string valid = test::validAnswer();
    // White space after the object keeps the answer valid at any length.
    const std::string exactly = valid + std::string(SummaryDocument::maximumAnswerBytes - valid.size(), ' ');
    EXPECT_EQ(outcome([&] { generated(exactly, evidence); }), "no error");
    // The extra byte is a space, so the JSON still parses and the length alone causes the refusal.
    EXPECT_EQ(outcome([&] { generated(exactly + " ", evidence); }), "Invalid summary inputs");
    EXPECT_EQ(outcome([&] { generated(valid, {}); }), "Invalid summary inputs");
    std::vector<SummaryEvidence> repeated = evidence;
    // Two items named e0 would leave a citation of e0 without a single meaning, so the evidence is
    // refused although the answer is unchanged.
    repeated[1].id = "e0";
    EXPECT_EQ(outcome([&] { generated(valid, repeated); }), "Invalid summary inputs");
}

TEST(SummaryDocumentGenerate, MalformedAnswersFailWithTheDecoderError) {
    const auto evidence = fixtureEvidence();
    nlohmann::json missingQuestions = answer();
    missingQuestions.erase("questions");
    nlohmann::json numberTitle = answer();
    numberTitle["title"] = 3;
    // The four inputs fail in different ways: text that is no JSON, a wrong top-level type, a
    // missing required list and a field of the wrong type. They raise the decoder's exception and
    // not a CatalogError, so callers have to handle both.
    for (const std::string& data : {std::string("not json"), std::string("[]"), missingQuestions.dump(),
                                    numberTitle.dump()}) {
        // Cuts the trace to 40 bytes, as the two dumped answers would otherwise fill the failure
        // output.
        SCOPED_TRACE(data.substr(0, 40));
        EXPECT_THROW(generated(data, evidence), json::DecodingError);
    }
    // Keys the answer types do not list are ignored; a missing owner is absent.
    nlohmann::json extra = answer();
    extra["confidence"] = 0.9;
    extra["topics"][0].erase("owner");
    // An erased owner key reads the same as a null one, whereas a missing list such as "questions"
    // is an error.
    EXPECT_FALSE(generated(extra.dump(), evidence).topics[0].owner);
}

// GoogleTest builds a new fixture object for each test, so changes to the document or transcripts
// do not carry over.
class SummaryDocumentValidate : public ::testing::Test {
protected:
    // Must be declared before the document, whose initializer reads it; members are initialized in
    // declaration order.
    std::vector<TranscriptDocument> transcripts{revisionA(), revisionB()};
    SummaryDocument document = generated(test::validAnswer(), SummaryEvidence::transcripts(transcripts));
};

TEST_F(SummaryDocumentValidate, PassesAgainstItsOwnTranscriptsAndChangesNothing) {
    // Kept to prove that validate does not rewrite the document, for example by filling in fields
    // or updating a fingerprint.
    const SummaryDocument before = document;
    EXPECT_EQ(outcome([&] { document.validate(transcripts); }), "no error");
    EXPECT_EQ(document, before);
    // The transcripts may come in another order.
    EXPECT_EQ(outcome([&] { document.validate({revisionB(), revisionA()}); }), "no error");
}

TEST_F(SummaryDocumentValidate, Refusals) {
    // name, change to the document, to the transcripts, expected message
    const struct {
        const char* name;
        std::function<void(SummaryDocument&)> changeDocument;
        std::function<void(std::vector<TranscriptDocument>&)> changeTranscripts;
        const char* message;
    } cases[] = {
        {"schema version 2", [](SummaryDocument& d) { d.schemaVersion = 2; }, {}, "Summary provenance does not match its transcript inputs"},
        {"empty prompt version", [](SummaryDocument& d) { d.promptVersion.clear(); }, {}, "Summary provenance does not match its transcript inputs"},
        {"older prompt version is not compared", [](SummaryDocument& d) { d.promptVersion = "summary/3"; }, {}, "no error"},
        {"creation time not finite",
         [](SummaryDocument& d) { d.createdAt.secondsSince1970 = std::numeric_limits<double>::infinity(); },
         {},
         "Summary provenance does not match its transcript inputs"},
        {"another meeting", [](SummaryDocument& d) { d.meetingID = "other"; }, {}, "Summary provenance does not match its transcript inputs"},
        {"a transcript left out", {}, [](std::vector<TranscriptDocument>& t) { t.pop_back(); }, "Summary provenance does not match its transcript inputs"},
        {"a corrected revision with a new id", {}, [](std::vector<TranscriptDocument>& t) {
             // The utterances stay as they were; the new id alone breaks the match with the
             // document's transcriptIDs. A correction therefore needs a new summary, even when the
             // text is the same.
             t[0].id = "rev-a-corrected";
             t[0].parentVersionID = "rev-a";
             t[0].revisionOrigin = TranscriptDocument::RevisionOrigin::userCorrection;
         },
         "Summary provenance does not match its transcript inputs"},
        {"a quoted utterance changed under the same id", {}, [](std::vector<TranscriptDocument>& t) {
             // Id and times are untouched, so the cited span still matches and the refusal comes
             // from the quote, which is no longer in the text.
             t[0].utterances[1].text = "Please bring the old sales numbers and the project timeline.";
         },
         "Summary contains an unknown citation or unsupported evidence quote"},
        {"an utterance's end moved by a microsecond", {}, [](std::vector<TranscriptDocument>& t) { t[1].utterances[0].end += 1e-6; }, "Saved summary citation does not match its original span"},
        {"a cited utterance removed", {}, [](std::vector<TranscriptDocument>& t) { t[1].utterances.pop_back(); }, "Saved summary citation does not match its original span"},
        {"a citation moved to another source", [](SummaryDocument& d) { d.topics[0].evidence[0].sourceID = "app"; }, {}, "Saved summary citation does not match its original span"},
        {"an owner edited into the saved file", [](SummaryDocument& d) { d.actions[0].owner = "John"; }, {}, "Summary invented an owner or deadline absent from its quoted evidence"},
        {"an id that breaks the id rule", [](SummaryDocument& d) { d.id = "bad id"; }, {}, "Invalid summary inputs"},
        {"a title over the limit", [](SummaryDocument& d) { d.title = std::string(201, 'T'); }, {}, "Invalid summary structure"},
        {"revisions of two meetings", {}, [](std::vector<TranscriptDocument>& t) { t[1].meetingID = "other"; }, "Summary inputs contain unrelated or duplicate transcripts"},
        {"a speaker summary outside the speaker's passages", [](SummaryDocument& d) { d.speakerProfileID = std::string(64, 'a'); }, {}, "Speaker summary contains passages outside its attributed speaker."},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // Each row works on copies, so the fixture's matching pair stays the starting point for
        // the next one.
        SummaryDocument changed = document;
        std::vector<TranscriptDocument> inputs = transcripts;
        // An empty {} in the table means that this side is unchanged. The test is needed because
        // calling an empty std::function throws std::bad_function_call.
        if (item.changeDocument) {
            item.changeDocument(changed);
        }
        if (item.changeTranscripts) {
            item.changeTranscripts(inputs);
        }
        EXPECT_EQ(outcome([&] { changed.validate(inputs); }), item.message);
    }
}

TEST(SummaryDocumentValidateSpeakers, AttributedRevisionIsItsOwnInput) {
    // Speaker labels change no utterance, but the attributed revision is a
    // revision of its own: a summary of it does not rest on its parent.
    const std::vector<TranscriptDocument> attributed{test::speakerRevision(), revisionB()};
    const SummaryDocument document = generated(test::validAnswer(), SummaryEvidence::transcripts(attributed));
    EXPECT_EQ(document.transcriptIDs, (std::vector<std::string>{"rev-a-speakers", "rev-b"}));
    EXPECT_EQ(outcome([&] { document.validate(attributed); }), "no error");
    // The parent has the same utterances, yet the document names "rev-a-speakers" and is given
    // "rev-a", so the id comparison refuses it.
    EXPECT_EQ(outcome([&] { document.validate({revisionA(), revisionB()}); }),
              "Summary provenance does not match its transcript inputs");
}

TEST(SummaryDocumentValidateSpeakers, SpeakerSummaryRestsOnThatSpeakersPassagesOnly) {
    const TranscriptDocument attributed = test::speakerRevision();
    // The key is derived from an utterance together with its revision, and the same key must be
    // used to select the passages and to label the summary.
    const std::string speaker1 = SpeakerReview::key(attributed.utterances[0], attributed);
    const auto scoped = SpeakerReview::documents({attributed}, speaker1); // a1 and a3
    ASSERT_EQ(scoped.size(), 1u);
    ASSERT_EQ(scoped[0].utterances.size(), 2u);
    nlohmann::json data = answer();
    // The evidence is numbered afresh from the two scoped passages, so a1 is e0 and a3 is e1. The
    // ids in the valid answer refer to the whole meeting and have to be replaced.
    data["overview"] = claim("Budget meeting and the launch", {{"e0", "budget meeting"}, {"e1", "product launch"}});
    // The question about the product launch keeps its text and quote and just points to a3 under
    // its new id.
    data["questions"][0]["evidence"][0]["id"] = "e1";
    for (const char* list : {"topics", "decisions", "actions"}) {
        // These claims cite the numbering of the whole meeting, so they are dropped. Empty lists
        // are accepted here, while the overview must still cite something.
        data[list] = nlohmann::json::array();
    }
    SummaryDocument document = generated(data.dump(), SummaryEvidence::transcripts(scoped));
    // Set after generation and before validate, which applies the speaker rule because this field
    // is present.
    document.speakerProfileID = speaker1;
    EXPECT_EQ(document.summarySourceID(), "speaker:" + speaker1);
    EXPECT_EQ(outcome([&] { document.validate(scoped); }), "no error");
    // The whole revision holds another speaker's passage too.
    EXPECT_EQ(outcome([&] { document.validate({attributed}); }),
              "Speaker summary contains passages outside its attributed speaker.");
}

TEST(SummaryDocumentCoding, RoundTripsAndReadsTypesOnly) {
    SummaryDocument document = generated(test::validAnswer());
    // A fixed time in whole seconds gives a known string to compare and loses nothing when written
    // and read back.
    document.createdAt = Date::parseISO8601("2026-03-02T11:00:00Z");
    nlohmann::json encoded = document;
    // A missing speaker is left out when writing, not written as null. Reading accepts both forms,
    // as the null case below shows.
    EXPECT_FALSE(encoded.contains("speakerProfileID"));
    EXPECT_EQ(encoded["createdAt"], "2026-03-02T11:00:00Z");
    EXPECT_EQ(SummaryDocument::fromJSON(encoded), document);

    // No rule is applied when reading.
    encoded["schemaVersion"] = 7;
    // validate would refuse both this empty title and the schema version 7, so a caller that loads
    // a document must still validate it.
    encoded["title"] = "";
    EXPECT_EQ(SummaryDocument::fromJSON(encoded).schemaVersion, 7);
    encoded["speakerProfileID"] = nullptr;
    EXPECT_FALSE(SummaryDocument::fromJSON(encoded).speakerProfileID);
    // Type rules still hold when reading: a required key that is missing raises the decoder's
    // error, unlike the optional speaker.
    encoded.erase("transcriptIDs");
    EXPECT_THROW(SummaryDocument::fromJSON(encoded), json::DecodingError);
}

} // namespace
} // namespace mirvak
