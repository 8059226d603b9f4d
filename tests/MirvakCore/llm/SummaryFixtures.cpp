/*
 * Builds the sample meeting that the summary tests share: two overlapping revisions, a
 * speaker-labelled copy, their evidence and a model answer citing it. The revisions feed
 * SummaryEvidence::transcripts, whose numbering by start time yields the ids e0 to e5 used in the
 * answer. Sentences, times and ids therefore belong together, and a change to one has to be
 * carried through to the answer and to the tests that name those ids.
 */
#include "tests/MirvakCore/llm/SummaryFixtures.h"

#include "MirvakCore/platform/Date.h"

namespace mirvak::test {

namespace {

// Sets no speaker; speakerRevision() adds the labels on its own copy.
TranscriptUtterance utterance(std::string id, double start, double end, std::string text) {
    TranscriptUtterance value;
    value.id = std::move(id);
    value.start = start;
    value.end = end;
    value.text = std::move(text);
    return value;
}

TranscriptDocument revision(std::string id, std::string source, std::vector<TranscriptUtterance> utterances) {
    TranscriptDocument document(std::move(id), fixtureMeetingID, std::move(source), "pocketsphinx-en-us", "en",
                                std::move(utterances));
    // A fixed time keeps separate calls from differing by the clock; the planner tests compare a
    // loaded snapshot with freshly built revisions.
    document.createdAt = Date::parseISO8601("2026-03-02T10:00:00Z");
    return document;
}

} // namespace

TranscriptDocument revisionA() {
    return revision("rev-a", "mic",
                    {
                        utterance("a1", 0, 3, "The quarterly budget meeting starts tomorrow morning."),
                        utterance("a2", 3, 7, "Please bring the revised sales figures and the project timeline."),
                        utterance("a3", 7, 10, "Can we move the product launch to next month?"),
                    });
}

TranscriptDocument revisionB() {
    return revision("rev-b", "app",
                    {
                        utterance("b1", 1.5, 5, "Our travel plans changed because the airport was closed."),
                        utterance("b2", 5, 8, "We will drive to the conference on Friday."),
                        utterance("b3", 8, 12, "Maria will send the 3 revised reports by Friday."),
                    });
}

TranscriptDocument speakerRevision() {
    TranscriptDocument document = revisionA();
    document.id = "rev-a-speakers";
    document.parentVersionID = "rev-a";
    document.revisionOrigin = TranscriptDocument::RevisionOrigin::speakerAttribution;
    // One label per utterance of revisionA(). The loop below is bounded by the utterances, so a
    // fourth sentence there needs a fourth label here.
    const char* speakers[] = {"Speaker 1", "Speaker 2", "Speaker 1"};
    for (std::size_t index = 0; index < document.utterances.size(); ++index) {
        document.utterances[index].speaker = speakers[index];
    }
    return document;
}

std::vector<SummaryEvidence> fixtureEvidence() {
    return SummaryEvidence::transcripts({revisionA(), revisionB()});
}

// Each quote is copied word for word from the sentence behind its id, and the owner "Maria" and
// deadline "by Friday" both occur in e5. The raw string ends at the first closing parenthesis
// followed by a double quote, so the JSON must not contain that pair.
std::string validAnswer() {
    return R"({
  "title": "Budget meeting and travel",
  "overview": {"text": "The budget meeting starts tomorrow; travel plans changed.",
               "evidence": [{"id": "e0", "quote": "budget meeting starts tomorrow"},
                            {"id": "e1", "quote": "travel plans changed"}],
               "owner": null, "deadline": null},
  "topics": [{"text": "Revised sales figures", "evidence": [{"id": "e2", "quote": "revised sales figures"}],
              "owner": null, "deadline": null}],
  "decisions": [{"text": "Drive to the conference on Friday",
                 "evidence": [{"id": "e3", "quote": "We will drive to the conference on Friday."}],
                 "owner": null, "deadline": null}],
  "actions": [{"text": "Send the 3 revised reports", "evidence": [{"id": "e5", "quote": "Maria will send the 3 revised reports by Friday"}],
               "owner": "Maria", "deadline": "by Friday"}],
  "questions": [{"text": "Can we move the product launch to next month?",
                 "evidence": [{"id": "e4", "quote": "Can we move the product launch to next month?"}],
                 "owner": null, "deadline": null}]
})";
}

} // namespace mirvak::test
