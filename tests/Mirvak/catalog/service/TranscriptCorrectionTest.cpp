/*
 * Exercises correcting one passage of a transcript through CatalogService. A correction does not
 * alter the revision it starts from: it is saved as a child revision and then indexed for search.
 * The tests follow that path from the returned document to the file on disk and the search hits,
 * and check which newer revisions block a correction, how speaker names are replaced, and which
 * input is refused before anything is written. Saving and indexing fail separately, so a broken
 * catalog gives a warning and not a lost correction.
 */
#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// `count` is a number of fragments, not of bytes: 240 times "é" makes 480 bytes in UTF-8. The
// tests of the speaker name limits depend on that difference.
std::string repeated(const std::string& fragment, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += fragment;
    }
    return text;
}

// A finished meeting with one machine revision of its microphone source.
class TranscriptCorrectionTest : public test::LibraryFixture {
protected:
    void SetUp() override {
        folder = addMeeting();
        meetingID = meetingAt(folder).id();
        original = revision("R1", meetingID);
        TranscriptArtifacts::save(original, folder);
    }

    static TranscriptDocument revision(const std::string& id, const std::string& meeting) {
        // The first passage has a speaker name and an identity and the second has neither, so one
        // document serves both the tests that keep a speaker and those that remove it.
        TranscriptUtterance first{"u1", 0.5, 2.0, "hello wrold", std::string("Ana"), std::string("speaker-1")};
        TranscriptUtterance second{"u2", 2.5, 4.0, "budget review next week", std::nullopt, std::nullopt};
        TranscriptDocument document(id, meeting, "mic/main", "whisper-small", "en", {first, second});
        // Cuts the date to whole seconds, so 1000.7 becomes 1000 and a child dated one second
        // later gets 1001.
        document.createdAt = Date{std::floor(document.createdAt.secondsSince1970)};
        return document;
    }

    // Left at their defaults, the last two arguments make a correction of the text alone. The call
    // acts on the current `folder`, so a test that switches meetings must reassign it first.
    TranscriptCorrectionResult correct(const std::string& transcriptID, const std::string& utteranceID,
                                       const std::string& text, std::optional<std::string> speaker = std::nullopt,
                                       bool replacesSpeaker = false) {
        return service.saveTranscriptCorrection(folder, transcriptID, utteranceID, text, std::move(speaker),
                                                replacesSpeaker)
            .get();
    }

    // Counts the documents loaded from the folder, whichever meeting they name. A test that puts a
    // foreign revision there has to include it in the expected number.
    std::size_t revisionCount() const { return TranscriptArtifacts::loadAll(folder).size(); }

    CatalogService service{archive()};
    fs::path folder;
    std::string meetingID;
    TranscriptDocument original;
};

TEST_F(TranscriptCorrectionTest, BecomesANewSearchableRevisionNamingItsParent) {
    // The surrounding blanks and the line break are expected to be trimmed, leaving "hello world"
    // in the saved passage.
    const TranscriptCorrectionResult result = correct("R1", "u1", "  hello world\n");
    // The message after << is evaluated only when the expectation fails, that is when a warning
    // exists, so the dereference does not touch an empty optional.
    EXPECT_FALSE(result.indexWarning.has_value()) << *result.indexWarning;

    const TranscriptDocument& saved = result.document;
    ASSERT_TRUE(Uuid::parse(saved.id).has_value());
    // Parsing the id and writing it out again must give the same text, which rules out a valid
    // UUID in a non-canonical spelling.
    EXPECT_EQ(Uuid::parse(saved.id)->text(), saved.id);
    EXPECT_EQ(saved.parentVersionID, "R1");
    EXPECT_EQ(saved.revisionOrigin, TranscriptDocument::RevisionOrigin::userCorrection);
    EXPECT_EQ(saved.utterances[0].text, "hello world");
    EXPECT_EQ(saved.utterances[0].id, "u1");
    EXPECT_EQ(saved.utterances[0].start, 0.5);
    EXPECT_EQ(saved.utterances[0].end, 2.0);
    EXPECT_EQ(saved.utterances[0].speaker, "Ana");
    EXPECT_EQ(saved.utterances[0].speakerID, "speaker-1");
    EXPECT_EQ(saved.utterances[1], original.utterances[1]);
    EXPECT_EQ(saved.model, original.model);
    // Reads the revision back from disk, so the result handed to the caller is shown to be what
    // was stored.
    EXPECT_EQ(TranscriptArtifacts::loadRevision(saved.id, folder), saved);

    const auto hits = service.search("hello world", {}).get();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].transcriptID, saved.id);
    EXPECT_EQ(hits[0].utteranceID, "u1");
    EXPECT_EQ(hits[0].meetingID, meetingID);
    // The misspelled word still stands in R1 on disk, but search no longer finds it once the
    // correction has taken over.
    EXPECT_TRUE(service.search("wrold", {}).get().empty());
}

TEST_F(TranscriptCorrectionTest, AnOutdatedRevisionIsRefusedAndNothingWritten) {
    const TranscriptDocument newer = correct("R1", "u1", "hello world").document;
    // Refused even though it touches a passage the newer revision left alone: what counts is the
    // revision it was made from.
    EXPECT_EQ(catalogMessage([&] { correct("R1", "u2", "budget review next month"); }),
              "A newer revision is available. Open it before making this correction.");
    // R1 and the first correction; the refused one added nothing.
    EXPECT_EQ(revisionCount(), 2u);
    // The newest one can be corrected again, and becomes the parent.
    EXPECT_EQ(correct(newer.id, "u2", "budget review next month").document.parentVersionID, newer.id);
}

// A revision the machine made from the one the user opened by rewording
// alone (the names a transcription writes into the meeting's other tracks,
// dated a second after its parent) takes the correction in its place: the
// passage gets the user's words, the other passages keep the machine's,
// and the correction is dated no earlier than what it builds on. Any other
// newer revision still refuses it. Columns: the case, the revisions made
// since R1 (each a child of the one before), and whether it is accepted.
TEST_F(TranscriptCorrectionTest, ARevisionOnlyRewordedByTheMachineSinceTakesTheCorrection) {
    // Builds a child one second younger than its parent. `change` runs last and may overwrite
    // anything; what it leaves alone, the origin included, is inherited from the parent.
    const auto since = [&](const std::string& id, const TranscriptDocument& parent,
                           const std::function<void(TranscriptDocument&)>& change) {
        TranscriptDocument child = parent;
        child.id = id;
        child.parentVersionID = parent.id;
        child.createdAt = Date{parent.createdAt.secondsSince1970 + 1};
        change(child);
        return child;
    };
    const auto named = [](TranscriptDocument& document) {
        document.utterances[1].text = "budget review with Stefano next week";
    };
    // Each function receives the revision before it and returns its child, so a row describes a
    // chain. The second row makes R1-1, R1-1-named and R1-1-named-again, each the parent of the
    // next.
    const struct {
        const char* name;
        std::vector<std::function<TranscriptDocument(const TranscriptDocument&)>> revisions;
        bool accepted;
    } rows[] = {
        {"names written", {[&](const TranscriptDocument& p) { return since(p.id + "-named", p, named); }}, true},
        {"names written twice",
         {[&](const TranscriptDocument& p) { return since(p.id + "-named", p, named); },
          [&](const TranscriptDocument& p) {
              // This rewords the very passage the user is correcting. The row is still accepted,
              // and the user's "hello world" replaces the machine's "hello Wrold".
              return since(p.id + "-again", p, [](TranscriptDocument& d) { d.utterances[0].text = "hello Wrold"; });
          }},
         true},
        {"speakers labelled",
         {[&](const TranscriptDocument& p) {
             // Changes the origin and a speaker but no text, so it is not a mere rewording and
             // blocks the correction.
             return since(p.id + "-speakers", p, [](TranscriptDocument& d) {
                 d.revisionOrigin = TranscriptDocument::RevisionOrigin::speakerAttribution;
                 d.utterances[1].speaker = "Bo";
             });
         }},
         false},
        {"a passage split", {[&](const TranscriptDocument& p) {
             // Shortens u2 from 2.5–4.0 to 2.5–3.0 and adds u3 for the rest. The origin is
             // inherited, so here the changed passages are what blocks the correction.
             return since(p.id + "-split", p, [](TranscriptDocument& d) {
                 d.utterances[1].end = 3.0;
                 d.utterances.push_back({"u3", 3.0, 4.0, "next week", std::nullopt, std::nullopt});
             });
         }},
         false},
        {"names written, then corrected by the user",
         {[&](const TranscriptDocument& p) { return since(p.id + "-named", p, named); },
          [&](const TranscriptDocument& p) {
              // Only text changes here, as in the accepted rows. The difference is the origin,
              // which marks the words as the user's own and so not to be built over unseen.
              return since(p.id + "-fix", p, [](TranscriptDocument& d) {
                  d.revisionOrigin = TranscriptDocument::RevisionOrigin::userCorrection;
                  d.utterances[1].text = "budget review next month";
              });
          }},
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a meeting of its own, and reassigning `folder` points correct() and
        // revisionCount() at it.
        folder = addMeeting();
        meetingID = meetingAt(folder).id();
        // The position in the table becomes part of the id, so the third row opens R1-2 and the
        // rows sharing this archive do not reuse each other's revision ids.
        const TranscriptDocument opened = revision(std::string("R1-") + std::to_string(&row - rows), meetingID);
        TranscriptArtifacts::save(opened, folder);
        TranscriptDocument newest = opened;
        for (const auto& make : row.revisions) {
            newest = make(newest);
            TranscriptArtifacts::save(newest, folder);
        }
        if (!row.accepted) {
            EXPECT_EQ(catalogMessage([&] { correct(opened.id, "u1", "hello world"); }),
                      "A newer revision is available. Open it before making this correction.");
            // The opened revision plus the ones the row made, for example 1 + 2 = 3 in the last
            // row; the refusal itself must add none.
            EXPECT_EQ(revisionCount(), 1 + row.revisions.size());
            continue;
        }
        const TranscriptDocument saved = correct(opened.id, "u1", "hello world").document;
        // The parent is the newest revision and not the one the user had open, so the chain stays
        // unbroken.
        EXPECT_EQ(saved.parentVersionID, newest.id);
        EXPECT_EQ(saved.utterances[0].text, "hello world");
        EXPECT_EQ(saved.utterances[1].text, newest.utterances[1].text);
        EXPECT_GE(saved.createdAt, newest.createdAt);
        // The last document loaded must be the correction, so it also counts as the newest when
        // the folder is read again.
        EXPECT_EQ(TranscriptArtifacts::loadAll(folder).back().id, saved.id);
        std::vector<std::string> found;
        // Earlier accepted rows left the same words in their own meetings, so hits are filtered by
        // meeting. Exactly one must remain, from the saved revision and not from an ancestor.
        for (const TranscriptSearchHit& hit : service.search("hello world", {}).get()) {
            if (hit.meetingID == meetingID) {
                found.push_back(hit.transcriptID);
            }
        }
        EXPECT_EQ(found, std::vector<std::string>{saved.id});
    }
}

TEST_F(TranscriptCorrectionTest, SpeakerReplacementRules) {
    // A blank name removes the speaker and its identity.
    const TranscriptDocument cleared = correct("R1", "u1", "hello wrold", std::string("   "), true).document;
    EXPECT_FALSE(cleared.utterances[0].speaker.has_value());
    EXPECT_FALSE(cleared.utterances[0].speakerID.has_value());

    // A new name replaces it; the identity of the diarization goes.
    const TranscriptDocument renamed =
        correct(cleared.id, "u1", "hello wrold", repeated("é", 240), true).document;
    EXPECT_EQ(renamed.utterances[0].speaker, repeated("é", 240));

    // Without replacement the given name is ignored and the speaker kept.
    const TranscriptDocument kept = correct(renamed.id, "u1", "hello world", std::string("Ignored"), false).document;
    EXPECT_EQ(kept.utterances[0].speaker, repeated("é", 240));
}

struct Refusal {
    // Also becomes the last part of the test's name in GoogleTest, so it may hold only letters,
    // digits and underscores.
    const char* name;
    std::string utteranceID;
    std::string text;
    std::optional<std::string> speaker;
    bool replacesSpeaker;
    std::string message;
    // Lets GoogleTest print a failing case by its name and not as raw bytes.
    friend void PrintTo(const Refusal& value, std::ostream* out) { *out << value.name; }
};

// TEST_P needs a fixture that carries the parameter. Deriving from the plain fixture reuses its
// meeting and helpers without turning the other tests into parameterized ones.
class CorrectionRefusalTest : public TranscriptCorrectionTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CorrectionRefusalTest, RefusesBeforeWritingAnything) {
    const Refusal& r = GetParam();
    EXPECT_EQ(catalogMessage([&] { correct("R1", r.utteranceID, r.text, r.speaker, r.replacesSpeaker); }), r.message);
    // Only R1 from SetUp may be there after the refusal.
    EXPECT_EQ(revisionCount(), 1u);
}

const std::string badSpeaker = "Use a speaker name of at most 240 characters without control characters";

// SameTextOnceTrimmed also replaces the speaker by the same name, so neither part is a change. The
// name "Ana\n" is refused and not trimmed. In SpeakerOver1000Bytes each flag is one visible
// character made of two code points with 4 bytes each: 240 flags stay within the character limit
// but take 1920 bytes. The blank text trims to nothing and is caught by the rules of the document
// itself.
INSTANTIATE_TEST_SUITE_P(
    Refusals, CorrectionRefusalTest,
    ::testing::Values(
        Refusal{"UnknownPassage", "u9", "text", std::nullopt, false, "The transcript passage is no longer available"},
        Refusal{"SameTextOnceTrimmed", "u1", " hello wrold \n", std::string("Ana"), true,
                "The correction contains no changes"},
        Refusal{"SpeakerWithTrailingLineBreak", "u1", "hello world", std::string("Ana\n"), true, badSpeaker},
        Refusal{"SpeakerWithTab", "u1", "hello world", std::string("A\tna"), true, badSpeaker},
        Refusal{"SpeakerOf241Characters", "u1", "hello world", repeated("a", 241), true, badSpeaker},
        Refusal{"SpeakerOver1000Bytes", "u1", "hello world", repeated("\U0001F1F5\U0001F1F9", 240), true, badSpeaker},
        Refusal{"EmptyTextFailsTheDocumentRules", "u2", "   ", std::nullopt, false,
                "Invalid, duplicate or unordered transcript utterance"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(TranscriptCorrectionTest, UnknownOrForeignRevisionsAndUnfinishedMeetings) {
    EXPECT_EQ(catalogMessage([&] { correct("R9", "u1", "x"); }), "The transcript revision is no longer available");
    // The file lies in this meeting's folder but names another meeting, and is treated as if it
    // did not exist.
    TranscriptArtifacts::save(revision("FOREIGN", "another-meeting"), folder);
    EXPECT_EQ(catalogMessage([&] { correct("FOREIGN", "u1", "x"); }), "The transcript revision is no longer available");

    Meeting meeting = meetingAt(folder);
    // R1 was correctable until now, so the recording state is the only reason for the next
    // refusal.
    meeting.state = SessionState::recording;
    Archive::save(meeting, folder);
    EXPECT_EQ(catalogMessage([&] { correct("R1", "u1", "hello world"); }),
              "Finish recording before correcting its transcript");
    // R1 and the foreign revision saved by this test; none of the refused corrections wrote a
    // third.
    EXPECT_EQ(revisionCount(), 2u);
}

TEST_F(TranscriptCorrectionTest, AnUnopenableCatalogLeavesTheCorrectionSavedWithAWarning) {
    fs::create_directories(service.url()); // a folder where the database file belongs
    const TranscriptCorrectionResult result = correct("R1", "u1", "hello world");
    ASSERT_TRUE(result.indexWarning.has_value());
    // rfind with position 0 can match only at the very start, so a result of 0 means the warning
    // begins with this text. The reason after it is left open.
    EXPECT_EQ(result.indexWarning->rfind("Correction saved. Search indexing needs attention: ", 0), 0u)
        << *result.indexWarning;
    EXPECT_EQ(TranscriptArtifacts::loadRevision(result.document.id, folder), result.document);

    // The failure is not remembered: once the file can be made, the next
    // request opens the catalog.
    fs::remove(service.url());
    // Starts from the correction saved during the failure, which shows that it is a full revision
    // and can be built upon.
    EXPECT_FALSE(correct(result.document.id, "u2", "budget review next month").indexWarning.has_value());
}

} // namespace
} // namespace mirvak
