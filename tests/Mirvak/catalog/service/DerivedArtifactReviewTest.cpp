/*
 * Saves transcript and summary revisions for a meeting, damages them in chosen ways and checks how
 * a review sorts them into valid documents and problem lines. A fault in one revision becomes a
 * line and the review goes on, whereas an entry that is not a live meeting, or a cancellation,
 * ends it with an error. Transcripts are also checked along their chain of correction parents.
 * Summaries are checked against the input snapshot stored when they were queued, so they can stay
 * valid when the transcripts cannot be read. The export path, validatedSummaries, throws where the
 * review would add a line.
 */
#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/llm/SummaryEvidence.h"
#include "MirvakCore/llm/SummaryPlanner.h"
#include "MirvakCore/platform/Error.h"
#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stop_token>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Covers a link as well as a plain file found where a folder belongs.
constexpr const char* linkMessage = "A saved artifact has an unexpected file type or symbolic link.";
// Goes to the revision that names the bad parent; revisions further down the chain get
// brokenAncestry instead.
constexpr const char* missingParent = "Its correction parent is unavailable or belongs to another track.";
// Goes to the members of a loop only. A revision that merely descends from one gets
// brokenAncestry.
constexpr const char* cycle = "Its correction ancestry contains a cycle.";
constexpr const char* brokenAncestry = "Its parent revision has invalid or incomplete ancestry.";

// A service whose review runs `hook` before each revision.
class HookedService : public CatalogService {
public:
    using CatalogService::CatalogService;
    // Set the hook before starting a review, since it is called while the review runs.
    void setHook(std::function<void()> hook) { beforeArtifactReviewRevision_ = std::move(hook); }
};

class DerivedArtifactReviewTest : public test::LibraryFixture {
protected:
    // The table tests also call this by hand after deleting the library, to give the next row a
    // new meeting.
    void SetUp() override { folder = addMeeting("Weekly sync"); }
    ArchiveEntry entry() const { return ArchiveEntry(folder, meetingAt(folder)); }
    DerivedArtifactReview review() { return service.reviewDerivedArtifacts(entry()).get(); }

    // Builds a revision in memory without saving it. A parent makes it a user correction, so the
    // parent id and the origin are set together. Tests add small offsets to the default time to
    // fix the order of creation.
    TranscriptDocument transcript(const std::string& id, std::optional<std::string> parent = std::nullopt,
                                  double createdAt = 1.7e9, const std::string& source = "mic/main") const {
        TranscriptDocument document(id, meetingAt(folder).id(), source, "model", "en",
                                    {{"u1", 0, 4, "The budget meeting starts tomorrow.", std::nullopt, std::nullopt},
                                     {"u2", 5, 9, "Travel plans changed.", std::nullopt, std::nullopt}});
        document.createdAt = Date{createdAt};
        if (parent) {
            document.parentVersionID = *parent;
            document.revisionOrigin = TranscriptDocument::RevisionOrigin::userCorrection;
        }
        return document;
    }
    // Returns the document it was given, so a test can save and pass it on in one expression.
    TranscriptDocument save(TranscriptDocument document) const {
        TranscriptArtifacts::save(document, folder);
        return document;
    }

    // A summary made the way the summary job makes it: the input snapshot
    // queued, then the document generated from an answer over its evidence.
    SummaryDocument addSummary(const std::vector<TranscriptDocument>& inputs, const std::string& id = "S1",
                               const char* createdAt = "2025-03-04T10:00:00Z") const {
        // The catalog is needed for queueing only and lives beside the library. What the review
        // uses later is the snapshot file that enqueue writes into the meeting folder.
        Catalog catalog(base() / "catalog.sqlite");
        SummaryPlanner::enqueue(inputs, folder, "model", "model-fp", catalog);
        // The quote has to occur in the evidence: it is part of segment u1 of the documents built
        // by transcript().
        const std::string answer = R"({"title": "Budget", "overview": {"text": "The budget meeting starts tomorrow.",
            "evidence": [{"id": "e0", "quote": "budget meeting starts tomorrow"}], "owner": null, "deadline": null},
            "topics": [], "decisions": [], "actions": [], "questions": []})";
        // The fingerprint is taken over the same inputs that were queued, which ties the summary
        // to its snapshot file, named after that fingerprint.
        SummaryDocument summary = SummaryDocument::generate(id, answer, SummaryEvidence::transcripts(inputs),
                                                            meetingAt(folder).id(), "model", "model-fp",
                                                            SummaryPlanner::fingerprint(inputs, "summary/4"));
        // Replaced before saving, so that the returned summary equals the stored one and tests
        // control the sort order.
        summary.createdAt = Date::parseISO8601(createdAt);
        SummaryArtifacts::save(summary, folder);
        return summary;
    }
    fs::path summaryFile(const std::string& id = "S1") const { return folder / "summaries" / id / "summary.json"; }
    // Rewrites one member of a stored summary.
    void edit(const std::string& key, const nlohmann::json& value, const std::string& id = "S1") const {
        // Changes the JSON directly instead of going through SummaryArtifacts, so a test can store
        // values that do not belong there.
        nlohmann::json document = Archive::decodeJson(summaryFile(id));
        document[key] = value;
        Archive::encodeJson(document, summaryFile(id));
    }
    static std::vector<std::string> ids(const std::vector<TranscriptDocument>& documents) {
        std::vector<std::string> result;
        for (const TranscriptDocument& document : documents) {
            result.push_back(document.id);
        }
        return result;
    }
    static std::string line(const std::string& id, const std::string& message) {
        return "Transcript revision " + id + ": " + message;
    }

    HookedService service{archive()};
    fs::path folder;
};

TEST_F(DerivedArtifactReviewTest, AMeetingWithoutArtifactsHasFourEmptyLists) {
    EXPECT_EQ(review(), DerivedArtifactReview{});
}

TEST_F(DerivedArtifactReviewTest, Refusals) {
    // name | the entry to review | the message thrown
    struct Case {
        const char* name;
        // Called in the loop after R1 is saved, so the rows that copy or move the folder carry a
        // revision along.
        std::function<ArchiveEntry()> entry;
        std::string message;
    };
    const std::string outside = "Choose a meeting in the live archive before reviewing its derived artifacts.";
    const std::vector<Case> cases = {
        {"the library root", [&] { return ArchiveEntry(root(), meetingAt(folder)); }, outside},
        {"outside the library",
         [&] {
             fs::copy(folder, base() / "outside", fs::copy_options::recursive);
             return ArchiveEntry(base() / "outside", meetingAt(folder));
         },
         outside},
        {"in the trash",
         [&] {
             // The manifest is read before the move, because the folder is no longer at this path
             // afterwards.
             const Meeting meeting = meetingAt(folder);
             return ArchiveEntry(archive().moveToTrash(folder, meeting.id()), meeting);
         },
         outside},
        {"a link inside the library to a meeting outside",
         [&] {
             // The link's path is inside the library but its target is not, so comparing paths
             // without resolving them would let it through.
             fs::copy(folder, base() / "outside", fs::copy_options::recursive);
             fs::create_directory_symlink(base() / "outside", root() / "linked");
             return ArchiveEntry(root() / "linked", meetingAt(folder));
         },
         outside},
        {"the folder now holds another meeting's manifest",
         [&] {
             // Read before the manifest is overwritten, so the entry still describes the meeting
             // that used to be here.
             const Meeting seen = meetingAt(folder);
             fs::copy_file(addMeeting("Other") / "manifest.json", folder / "manifest.json",
                           fs::copy_options::overwrite_existing);
             return ArchiveEntry(folder, seen);
         },
         "The meeting at this location changed. Reload it before reviewing its derived artifacts."},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        save(transcript("R1"));
        const ArchiveEntry target = item.entry();
        EXPECT_EQ(catalogMessage([&] { service.reviewDerivedArtifacts(target).get(); }), item.message);
        // Two rows copy to the same "outside" folder, and fs::copy fails on files that already
        // exist, so each row has to start from an empty place.
        fs::remove_all(root());
        fs::remove_all(base() / "outside");
        SetUp();
    }
}

TEST_F(DerivedArtifactReviewTest, Lineage) {
    // name | revisions (id, parent, created, source) | valid ids in order
    //      | problem lines in order
    struct Revision {
        std::string id;
        std::optional<std::string> parent;
        // Seconds added to a common base time; only the order matters.
        double created;
        std::string source = "mic/main";
    };
    struct Case {
        const char* name;
        std::vector<Revision> revisions;
        std::vector<std::string> valid;
        std::vector<std::string> problems;
    };
    // A names X, which is not in the list, so A has the missing parent, while B and C only inherit
    // the fault. The lines run from the top of the chain down, whichever revision was created
    // first.
    const std::vector<std::string> brokenChain = {line("A", missingParent), line("B", brokenAncestry),
                                                  line("C", brokenAncestry)};
    // Parents come before children regardless of creation time: in the first row B is older than
    // its parent A, yet the result is A, B. In the loop rows A and B name each other and D names
    // A. The expected lines are B, A, D whether D or A is the oldest, so the report does not
    // depend on where the walk enters the loop. In the last row A stays valid, as only B points
    // across tracks.
    const std::vector<Case> cases = {
        {"a correction created before its parent", {{"B", "A", 1}, {"A", {}, 2}}, {"A", "B"}, {}},
        {"oldest first: a missing parent under a chain",
         {{"A", "X", 1}, {"B", "A", 2}, {"C", "B", 3}},
         {},
         brokenChain},
        {"newest first: the same lines", {{"C", "B", 1}, {"B", "A", 2}, {"A", "X", 3}}, {}, brokenChain},
        {"self-parent", {{"A", "A", 1}, {"B", {}, 2}}, {"B"}, {line("A", cycle)}},
        {"a two-revision loop and a revision below it",
         {{"D", "A", 1}, {"A", "B", 2}, {"B", "A", 3}},
         {},
         {line("B", cycle), line("A", cycle), line("D", brokenAncestry)}},
        {"a loop walked first from its own revisions",
         {{"A", "B", 1}, {"B", "A", 2}, {"D", "A", 3}},
         {},
         {line("B", cycle), line("A", cycle), line("D", brokenAncestry)}},
        {"a parent of another track",
         {{"A", {}, 1, "application_audio"}, {"B", "A", 2}},
         {"A"},
         {line("B", missingParent)}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        std::vector<TranscriptDocument> documents;
        for (const Revision& revision : item.revisions) {
            documents.push_back(transcript(revision.id, revision.parent, 1.7e9 + revision.created, revision.source));
        }
        std::vector<std::string> problems;
        // Works on documents in memory, so nothing is saved here. The call fills problems as it
        // runs, which is why they are compared in a separate step afterwards.
        EXPECT_EQ(ids(CatalogService::validatedTranscriptLineage(documents, problems)), item.valid);
        EXPECT_EQ(problems, item.problems);
    }
}

TEST_F(DerivedArtifactReviewTest, ARevisionWhoseParentFailedComesAfterItsParentsLine) {
    save(transcript("A"));
    save(transcript("B", "A", 1.7e9 + 1));
    save(transcript("C", {}, 1.7e9 + 2));
    TranscriptDocument foreign = transcript("D", {}, 1.7e9 + 3, "application_audio");
    foreign.meetingID = "OTHER";
    save(foreign);
    // A can no longer be read, so B's parent is missing from the revisions that did load. B is
    // found only in the ancestry check, which follows the reading of all revisions, so its line
    // comes after D's although B is older. C has no parent and stays valid.
    writeFile(folder / "transcripts" / "A" / "transcript.json", "{");
    // The staging folder must produce no line; exactly three are expected below.
    fs::create_directories(folder / "transcripts" / ".staging");
    const DerivedArtifactReview result = review();
    EXPECT_EQ(ids(result.validTranscripts), std::vector<std::string>{"C"});
    ASSERT_EQ(result.transcriptProblems.size(), 3u);
    EXPECT_TRUE(result.transcriptProblems[0].starts_with("Transcript revision A: ")) << result.transcriptProblems[0];
    EXPECT_EQ(result.transcriptProblems[1],
              line("D", "The transcript does not belong to this meeting and one of its tracks."));
    EXPECT_EQ(result.transcriptProblems[2], line("B", missingParent));
}

TEST_F(DerivedArtifactReviewTest, AnUnreadableTranscriptsFolderIsOneLineAndSummariesAreStillReviewed) {
    const TranscriptDocument input = save(transcript("R1"));
    const SummaryDocument summary = addSummary({input});
    // The real folder is moved away once. The first pass puts an empty file in its place, the
    // second a link to the moved folder, whose content is still intact.
    fs::rename(folder / "transcripts", base() / "transcripts");
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "link" : "file");
        // Removes the file left by the previous pass. On the first pass there is nothing to
        // remove, which is not an error.
        fs::remove_all(folder / "transcripts");
        if (link) {
            fs::create_directory_symlink(base() / "transcripts", folder / "transcripts");
        } else {
            writeFile(folder / "transcripts", "");
        }
        const DerivedArtifactReview result = review();
        EXPECT_EQ(result.transcriptProblems,
                  std::vector<std::string>{std::string("Transcript revisions could not be read: ") + linkMessage});
        EXPECT_TRUE(result.validTranscripts.empty());
        // The summary still passes because its inputs are read from the snapshot and not from the
        // transcripts folder.
        EXPECT_EQ(result.validSummaries, std::vector<SummaryDocument>{summary});
    }
}

TEST_F(DerivedArtifactReviewTest, Summaries) {
    // name | damage after one valid summary S1 of R1 | the problem line
    //      ("" for none: S1 stays valid)
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::string problem;
    };
    const std::string mismatch = "The summary revision does not match this meeting and revision folder.";
    const std::string identity = "Invalid summary input identity.";
    // The fingerprint rows change one property at a time: 63 and 65 digits lie on either side of
    // the 64 expected, and 63 digits plus "x" has the right length but a wrong character.
    const std::vector<Case> cases = {
        {"folder name differs from the id",
         [&] { fs::rename(folder / "summaries" / "S1", folder / "summaries" / "S2"); }, "Summary revision S2: " + mismatch},
        {"fingerprint of 63 digits", [&] { edit("inputFingerprint", std::string(63, 'a')); },
         "Summary revision S1: " + identity},
        {"fingerprint of 65 digits", [&] { edit("inputFingerprint", std::string(65, 'a')); },
         "Summary revision S1: " + identity},
        {"fingerprint with a non-hex digit", [&] { edit("inputFingerprint", std::string(63, 'a') + "x"); },
         "Summary revision S1: " + identity},
        {"fingerprint in upper case",
         [&] {
             const std::string fingerprint = Archive::decodeJson(summaryFile())["inputFingerprint"];
             std::string upper = fingerprint;
             for (char& c : upper) {
                 // The cast is needed because std::toupper is undefined for negative char values.
                 c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             }
             edit("inputFingerprint", upper);
             const fs::path inputs = SummaryPlanner::inputsDirectory(folder);
             // The snapshot is looked up by fingerprint, so its file is renamed as well. Otherwise
             // the row would end at a missing snapshot and never reach the comparison it is meant
             // for.
             fs::rename(inputs / (fingerprint + ".json"), inputs / (upper + ".json"));
         },
         // Past the identity check; the snapshot's own fingerprint is
         // written in lower case.
         "Summary revision S1: Summary transcript snapshot changed"},
        {"another schema version", [&] { edit("schemaVersion", 2); }, "Summary revision S1: " + mismatch},
        {"a linked summary.json",
         [&] {
             // The linked file has the same content as the original, so the link alone is the
             // reason for the refusal.
             fs::copy_file(summaryFile(), base() / "summary.json");
             fs::remove(summaryFile());
             fs::create_symlink(base() / "summary.json", summaryFile());
         },
         std::string("Summary revision S1: ") + linkMessage},
        {"a linked revision folder",
         [&] {
             fs::rename(folder / "summaries" / "S1", base() / "S1");
             fs::create_directory_symlink(base() / "S1", folder / "summaries" / "S1");
         },
         std::string("Summary revision S1: ") + linkMessage},
        {"a linked input folder",
         [&] {
             // Here the summary's own folder is untouched; a link on the way to its inputs is
             // enough to refuse it.
             fs::rename(SummaryPlanner::inputsDirectory(folder), base() / "inputs");
             fs::create_directory_symlink(base() / "inputs", SummaryPlanner::inputsDirectory(folder));
         },
         std::string("Summary revision S1: ") + linkMessage},
        {"a missing snapshot",
         [&] {
             for (const auto& file : fs::directory_iterator(SummaryPlanner::inputsDirectory(folder))) {
                 fs::remove(file.path());
             }
         },
         "*"},
        {"a correction after summarising", [&] { save(transcript("R2", "R1", 1.7e9 + 60)); }, ""},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Kept from before the damage, for comparison in the row that expects S1 to stay valid.
        const SummaryDocument summary = addSummary({save(transcript("R1"))});
        item.damage();
        const DerivedArtifactReview result = review();
        // This is the row that adds R2 as a correction of R1. S1 was made from R1 and its snapshot
        // still holds R1, so a newer revision does not invalidate it.
        if (item.problem.empty()) {
            EXPECT_TRUE(result.summaryProblems.empty());
            EXPECT_EQ(result.validSummaries, std::vector<SummaryDocument>{summary});
        } else {
            EXPECT_TRUE(result.validSummaries.empty());
            ASSERT_EQ(result.summaryProblems.size(), 1u);
            // The asterisk stands for any reason: only the prefix naming the revision is checked.
            if (item.problem == "*") {
                EXPECT_TRUE(result.summaryProblems[0].starts_with("Summary revision S1: "));
            } else {
                EXPECT_EQ(result.summaryProblems[0], item.problem);
            }
            // Reading the summaries for an export refuses the same revision
            // (a linked revision folder it does not list at all).
            const fs::path revision = folder / "summaries" / "S1";
            // fs::exists follows links, so the linked folder needs the second test. The row that
            // renames S1 to S2 is skipped too, since no S1 is left.
            if (fs::exists(revision) && !fs::is_symlink(revision)) {
                EXPECT_THROW(service.validatedSummaries(folder).get(), std::exception);
            }
        }
        EXPECT_TRUE(result.transcriptProblems.empty());
        // Removing the library does not reach the files that rows moved or copied beside it. Left
        // in place, they would get in the way of a later run of the same damage.
        fs::remove_all(root());
        fs::remove_all(base() / "summary.json");
        fs::remove_all(base() / "S1");
        fs::remove_all(base() / "inputs");
        SetUp();
    }
}

TEST_F(DerivedArtifactReviewTest, ASummaryOfAForeignTrackIsRefusedAlsoForExports) {
    // The meeting has no track of this name, although the summary and its snapshot agree with each
    // other.
    const SummaryDocument summary = addSummary({save(transcript("R1", {}, 1.7e9, "other-track"))});
    const DerivedArtifactReview result = review();
    EXPECT_EQ(result.summaryProblems,
              std::vector<std::string>{"Summary revision S1: The summary input contains a track outside this meeting."});
    // The export call throws the bare reason, without the "Summary revision S1: " prefix of the
    // review line.
    EXPECT_EQ(catalogMessage([&] { service.validatedSummaries(folder).get(); }),
              "The summary input contains a track outside this meeting.");
}

TEST_F(DerivedArtifactReviewTest, ValidSummariesAreOrderedByTimeThenId) {
    const TranscriptDocument input = save(transcript("R1"));
    // Saved in the order A, C, B. A is a day later than the others, and C and B share a time, so
    // the id decides between them: B, C, A.
    const SummaryDocument late = addSummary({input}, "A", "2025-03-05T10:00:00Z");
    const SummaryDocument second = addSummary({input}, "C", "2025-03-04T10:00:00Z");
    const SummaryDocument first = addSummary({input}, "B", "2025-03-04T10:00:00Z");
    EXPECT_EQ(review().validSummaries, (std::vector<SummaryDocument>{first, second, late}));
    EXPECT_EQ(service.validatedSummaries(folder).get(), (std::vector<SummaryDocument>{first, second, late}));
}

TEST_F(DerivedArtifactReviewTest, CancellingHalfWayEndsTheReview) {
    save(transcript("R1"));
    save(transcript("R2"));
    // The damaged revision must not end the review by itself; otherwise the hook might not be
    // reached a second time.
    writeFile(folder / "transcripts" / "R1" / "transcript.json", "{");
    std::stop_source stop;
    int revisions = 0;
    service.setHook([&] {
        // The stop arrives just before the second revision is reviewed, after the first has been
        // dealt with. It has to come out as a CancellationError and not as one more problem line.
        if (++revisions == 2) {
            stop.request_stop();
        }
    });
    EXPECT_THROW(service.reviewDerivedArtifacts(entry(), stop.get_token()).get(), CancellationError);
    EXPECT_EQ(revisions, 2);
}

} // namespace
} // namespace mirvak
