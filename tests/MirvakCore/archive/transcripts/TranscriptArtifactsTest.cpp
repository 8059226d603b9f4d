/*
 * Exercises the life of transcript revisions on real files in a temporary folder: saving, listing,
 * loading, withdrawing, setting aside, restoring, and rendering as WebVTT. revision() builds valid
 * documents, tests bend single fields of them, and invalidMessage() turns a refusal into text that
 * can be compared. The storage tests share a fixture whose meeting folder does not exist until
 * something creates it, and table rows wipe that folder first because a published id cannot be
 * saved twice. Order matters throughout: parents are saved before the children that build on them,
 * and children are set aside before their parents. The WebVTT tests at the end need no folder and
 * work on documents in memory.
 */
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::readFile;
using test::writeFile;

namespace fs = std::filesystem;

// Builds a valid revision of meeting-1 with one utterance. Naming a parent also marks it as a
// user's correction, so a test that wants a machine's child must reset or replace revisionOrigin
// afterwards. The origin decides what a withdrawal takes and how siblings are ordered.
TranscriptDocument revision(std::string id, double createdAt, std::optional<std::string> parent = std::nullopt,
                            std::string sourceID = "microphone") {
    TranscriptDocument document(std::move(id), "meeting-1", std::move(sourceID), "engine", "en",
                                {{"u1", 0, 2, "Café au lait", "Zoë", std::nullopt}});
    document.createdAt = Date{createdAt};
    document.parentVersionID = std::move(parent);
    // Asks the document's own field, since `parent` was moved from on the line above.
    if (document.parentVersionID) {
        document.revisionOrigin = TranscriptDocument::RevisionOrigin::userCorrection;
    }
    return document;
}

// Runs the action and returns the text of the CatalogError it throws. Any other exception passes
// through and fails the calling test, so a wrong kind of error cannot be mistaken for the expected
// refusal.
std::string invalidMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const CatalogError& error) {
        return error.message();
    }
    // Differs from every message the tests expect, so an action that wrongly succeeds shows up as
    // a failed comparison.
    return "(no error)";
}

// The revisions of a track's history tables: who made each one.
using Origin = TranscriptDocument::RevisionOrigin;
// A revision without an origin counts as the machine's work in these tables.
constexpr std::optional<Origin> machine = std::nullopt;
constexpr std::optional<Origin> user = Origin::userCorrection;
// Speaker attribution has an origin of its own but is withdrawn like machine work; `user` is the
// origin that protects a revision and its ancestors.
constexpr std::optional<Origin> speakers = Origin::speakerAttribution;
// One revision of such a table: its id, its parent and who made it.
struct Made {
    std::string id;
    // A row writes `{}` here for a revision without a parent, the first of its lineage.
    std::optional<std::string> parent;
    // Assigned after revision() has run, replacing the user origin that revision() gives to every
    // child.
    std::optional<Origin> origin;
};

// Gives each test a temporary folder of its own, with the paths of one meeting inside it and
// helpers that read back what an operation left on disk.
class TranscriptArtifactsTest : public testing::Test {
protected:
    // Lies two levels down and is not created here, so a test that begins with save() also shows
    // that missing parent folders are made.
    fs::path meeting() const { return folder.path() / "2024" / "meeting"; }
    fs::path transcripts() const { return meeting() / "transcripts"; }

    // Names in transcripts/ that begin with ".staging-".
    std::vector<std::string> stagingLeftovers() const {
        std::vector<std::string> names;
        // Iterating over a missing folder would throw, and a save that failed early may have left
        // no transcripts folder at all.
        if (fs::exists(transcripts())) {
            for (const auto& entry : fs::directory_iterator(transcripts())) {
                if (entry.path().filename().string().starts_with(".staging-")) {
                    names.push_back(entry.path().filename().string());
                }
            }
        }
        return names;
    }

    // Keeps the order of the listing, so comparing the result checks the sorting as well as the
    // ids.
    std::vector<std::string> idsOf(const std::vector<TranscriptDocument>& documents) {
        std::vector<std::string> ids;
        for (const auto& document : documents) {
            ids.push_back(document.id);
        }
        return ids;
    }

    // Declared as a member, so the folder lives exactly as long as the test that uses it.
    test::TemporaryFolder folder;
};

// A saved revision is a folder named after its id holding the JSON document and its subtitles, and
// both ways of reading it give back an equal document.
TEST_F(TranscriptArtifactsTest, SavePublishesDocumentAndSubtitlesThatLoadBack) {
    auto document = revision("rev-1", 1'700'000'000);
    TranscriptArtifacts::save(document, meeting());

    const fs::path published = transcripts() / "rev-1";
    // Parses the file directly rather than through loadRevision(), so an error shared by saving
    // and loading paths cannot hide behind a matching round trip.
    EXPECT_EQ(TranscriptDocument::fromJSON(json::parse(readFile(published / "transcript.json"))), document);
    EXPECT_EQ(readFile(published / "transcript.vtt"), TranscriptArtifacts::vtt(document));
    EXPECT_EQ(TranscriptArtifacts::loadRevision("rev-1", meeting()), document);
    EXPECT_EQ(TranscriptArtifacts::loadAll(meeting()), std::vector{document});
    EXPECT_TRUE(stagingLeftovers().empty());
}

// An id is taken once and for good: saving under it again is refused, the stored bytes stay, and
// no staging folder is left over.
TEST_F(TranscriptArtifactsTest, PublishedRevisionIsNeverReplaced) {
    TranscriptArtifacts::save(revision("rev-1", 100), meeting());
    const std::string original = readFile(transcripts() / "rev-1" / "transcript.json");

    auto other = revision("rev-1", 200);
    // Makes the two documents differ in text as well as in time, so an overwrite would change the
    // file compared below.
    other.utterances[0].text = "Something else";
    EXPECT_EQ(invalidMessage([&] { TranscriptArtifacts::save(other, meeting()); }),
              "Transcript revision already exists");
    EXPECT_EQ(readFile(transcripts() / "rev-1" / "transcript.json"), original);
    EXPECT_TRUE(stagingLeftovers().empty());

    // An empty folder or a stray file under the id counts as taken too.
    fs::create_directories(transcripts() / "rev-2");
    writeFile(transcripts() / "rev-3", "");
    EXPECT_EQ(invalidMessage([&] { TranscriptArtifacts::save(revision("rev-2", 1), meeting()); }),
              "Transcript revision already exists");
    EXPECT_EQ(invalidMessage([&] { TranscriptArtifacts::save(revision("rev-3", 1), meeting()); }),
              "Transcript revision already exists");
    // POSIX rename() lets a folder replace an empty one, so a save that relied on rename() alone
    // to detect a taken id would fill this folder instead of refusing.
    EXPECT_TRUE(fs::is_empty(transcripts() / "rev-2"));
}

// Three saves fail for different reasons, and each must leave neither a folder under the id nor a
// staging folder.
TEST_F(TranscriptArtifactsTest, FailedSaveLeavesNeitherStagingNorRevision) {
    // Valid, but its creation year cannot be written as ISO 8601 text, so
    // the save fails while the staging folder is being filled.
    auto unwritable = revision("rev-1", 1e12);
    // 1e12 seconds are about 31,700 years, which gives a year of five digits where the ISO 8601
    // form has four.
    EXPECT_THROW(TranscriptArtifacts::save(unwritable, meeting()), Error);
    EXPECT_FALSE(fs::exists(transcripts() / "rev-1"));
    EXPECT_TRUE(stagingLeftovers().empty());

    // Text that is not UTF-8 cannot be written as JSON either.
    auto notUTF8 = revision("rev-2", 100);
    // 0xE9 opens a three-byte sequence in UTF-8, but the string ends right after it.
    notUTF8.utterances[0].text = "caf\xE9";
    EXPECT_THROW(TranscriptArtifacts::save(notUTF8, meeting()), Error);
    EXPECT_FALSE(fs::exists(transcripts() / "rev-2"));
    EXPECT_TRUE(stagingLeftovers().empty());

    auto invalid = revision("rev-3", 100);
    invalid.utterances.clear();
    invalid.model = "";
    // Invalid metadata is refused as a CatalogError with a fixed text, unlike the two failures
    // above, which are checked only as an Error.
    EXPECT_EQ(invalidMessage([&] { TranscriptArtifacts::save(invalid, meeting()); }),
              "Invalid transcript metadata");
    EXPECT_FALSE(fs::exists(transcripts() / "rev-3"));
    EXPECT_TRUE(stagingLeftovers().empty());
    // Three failed saves in a row still leave a meeting that lists cleanly as empty, whatever
    // folders they made on the way.
    EXPECT_TRUE(TranscriptArtifacts::loadAll(meeting()).empty());
}

// A meeting without transcripts is an ordinary state: the listing is empty and a single revision
// is nullopt, and neither call throws although the meeting folder itself is missing.
TEST_F(TranscriptArtifactsTest, ListingWithoutTranscriptsIsEmpty) {
    EXPECT_TRUE(TranscriptArtifacts::loadAll(meeting()).empty());
    EXPECT_EQ(TranscriptArtifacts::loadRevision("rev-1", meeting()), std::nullopt);
}

// Listing goes by creation time and then by id, except that a parent is always put ahead of its
// children.
TEST_F(TranscriptArtifactsTest, ListingPutsEachRevisionAfterItsParent) {
    // A correction whose clock ran behind its parent's, a correction of that
    // correction, and a revision of another source in between.
    TranscriptArtifacts::save(revision("machine", 100), meeting());
    TranscriptArtifacts::save(revision("fix-1", 50, "machine"), meeting());
    TranscriptArtifacts::save(revision("fix-2", 60, "fix-1"), meeting());
    TranscriptArtifacts::save(revision("app", 75, std::nullopt, "application"), meeting());
    TranscriptArtifacts::save(revision("b-same-time", 75, std::nullopt, "application"), meeting());
    TranscriptArtifacts::save(revision("a-same-time", 75, std::nullopt, "application"), meeting());

    // By time alone fix-1 (50) would lead and machine (100) would come last. As fix-1 needs its
    // parent first, machine moves ahead of it, and fix-2 (60) follows. The three revisions at 75
    // share a time, so their ids decide: a-same-time, app, b-same-time.
    EXPECT_EQ(idsOf(TranscriptArtifacts::loadAll(meeting())),
              (std::vector<std::string>{"machine", "fix-1", "fix-2", "a-same-time", "app", "b-same-time"}));
}

// A correction a user wrote and a machine revision made from the same
// parent (the names a transcription writes into the meeting's other track,
// saved as the user corrected it): the correction is the newest revision
// of its track whatever the clocks and ids say. Columns: the case, the
// machine sibling's time and id, the correction's time and id, and the
// track's listing expected.
TEST_F(TranscriptArtifactsTest, AUserCorrectionComesAfterAMachineRevisionOfTheSameParent) {
    // Clears the origin that revision() set because a parent was named; left in place, both
    // siblings would be user corrections and the rule under test would not apply.
    const auto machineChild = [](const std::string& id, double time, const std::string& parent) {
        TranscriptDocument child = revision(id, time, parent);
        child.revisionOrigin.reset();
        return child;
    };
    const std::string named = "9f2c41d0e8b7a6f5e4d3c2b1a0f9e8d7c6b5a4f3e2d1c0b9a8f7e6d5c4b3a2f1";
    // Begins with "0" where the sibling's id begins with "9", so breaking a tie by id would list
    // the correction first. That is what the row with equal times guards against.
    const std::string correction = "0C5B0F7E-6A1D-4C5E-9B3A-2D7E8F9A0B1C";
    // In the first row the time (100 before 101) and in the second the id would put the correction
    // ahead of its machine sibling. In the third row time alone already gives the expected order.
    const struct {
        const char* name;
        double machineTime;
        double correctionTime;
        std::vector<std::string> expected;
    } rows[] = {
        {"named a second after the parent, corrected at once", 101, 100, {"machine", named, correction}},
        {"named and corrected in the same second", 101, 101, {"machine", named, correction}},
        {"corrected long after the naming", 101, 500, {"machine", named, correction}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows reuse the same ids, and saving an id that is already published is refused.
        fs::remove_all(meeting());
        TranscriptArtifacts::save(revision("machine", 100), meeting());
        TranscriptArtifacts::save(machineChild(named, row.machineTime, "machine"), meeting());
        TranscriptArtifacts::save(revision(correction, row.correctionTime, "machine"), meeting());
        EXPECT_EQ(idsOf(TranscriptArtifacts::loadAll(meeting())), row.expected);
    }

    // Two corrections beside a machine sibling keep their own order, a
    // revision built on the machine sibling comes after its parent, and
    // another track's revisions keep their places.
    fs::remove_all(meeting());
    TranscriptArtifacts::save(revision("machine", 100), meeting());
    TranscriptArtifacts::save(machineChild("named", 110, "machine"), meeting());
    TranscriptArtifacts::save(revision("fix-b", 102, "machine"), meeting());
    TranscriptArtifacts::save(revision("fix-a", 104, "machine"), meeting());
    TranscriptArtifacts::save(machineChild("labelled", 120, "named"), meeting());
    TranscriptArtifacts::save(revision("app", 105, std::nullopt, "application"), meeting());
    // By time the order would be machine 100, fix-b 102, fix-a 104, app 105, named 110, labelled
    // 120. Both fixes wait for their machine sibling named, which lets app pass them. They then
    // keep their order by time, although their ids would sort the other way round, and labelled
    // stays last.
    EXPECT_EQ(idsOf(TranscriptArtifacts::loadAll(meeting())),
              (std::vector<std::string>{"machine", "app", "named", "fix-b", "fix-a", "labelled"}));
}

// A job's revisions that must not stay: they go with what the machine
// alone built on them (its speaker revision, the names another job wrote
// into it), children first, kept on disk but no longer listed; other
// tracks and ids that are not there are untouched.
TEST_F(TranscriptArtifactsTest, WithdrawingARevisionTakesWhatIsBuiltOnIt) {
    // Withdrawing from a meeting that has no folder, or no transcripts folder, takes nothing and
    // is no error.
    EXPECT_TRUE(TranscriptArtifacts::withdraw({"job"}, meeting()).empty()) << "no meeting folder";
    fs::create_directories(meeting());
    EXPECT_TRUE(TranscriptArtifacts::withdraw({"job"}, meeting()).empty()) << "no transcripts folder";
    EXPECT_FALSE(fs::exists(transcripts())) << "nothing was made to withdraw nothing";

    TranscriptArtifacts::save(revision("job", 100), meeting());
    auto speakers = revision("job-speakers", 101, "job");
    // Replaces the user origin set by revision(); as a user's correction this child would be kept
    // and would hold its parent "job" in place too.
    speakers.revisionOrigin = TranscriptDocument::RevisionOrigin::speakerAttribution;
    TranscriptArtifacts::save(speakers, meeting());
    auto named = revision("named", 102, "job-speakers");
    // Has no origin, like names written in by another job, so it goes although its id is not among
    // those withdrawn.
    named.revisionOrigin.reset();
    TranscriptArtifacts::save(named, meeting());
    TranscriptArtifacts::save(revision("other", 100, std::nullopt, "application"), meeting());
    TranscriptArtifacts::save(revision("other-fix", 104, "other", "application"), meeting());

    // The result names what was really taken: named was not asked for but builds on job, while
    // absent is passed over. Children come first, so a withdrawal cut short would not leave a
    // listed child without its parent, which would fail the whole listing.
    EXPECT_EQ(TranscriptArtifacts::withdraw({"job", "absent"}, meeting()),
              (std::vector<std::string>{"named", "job-speakers", "job"}));
    EXPECT_EQ(idsOf(TranscriptArtifacts::loadAll(meeting())), (std::vector<std::string>{"other", "other-fix"}));
    std::vector<std::string> aside;
    for (const auto& entry : fs::directory_iterator(transcripts())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".set-aside-")) {
            // The prefix ".set-aside-" has 11 characters and the hyphen with its UUID 37. For job
            // the name has 51 characters, and 51 - 11 - 37 = 3 are the id.
            aside.push_back(name.substr(11, name.size() - 11 - 37)); // ".set-aside-<id>-<UUID>"
            EXPECT_TRUE(fs::exists(entry.path() / "transcript.json")) << name;
        }
    }
    // A directory iterator gives entries in no particular order.
    std::sort(aside.begin(), aside.end());
    EXPECT_EQ(aside, (std::vector<std::string>{"job", "job-speakers", "named"}));
    // The revision now lies under a set-aside name, so its id is treated like one that was never
    // there.
    EXPECT_TRUE(TranscriptArtifacts::withdraw({"job"}, meeting()).empty()) << "withdrawn once";
    // The id becomes part of a path, so its form is checked and refused rather than passed over
    // like an unknown id.
    EXPECT_EQ(invalidMessage([&] { TranscriptArtifacts::withdraw({"../job"}, meeting()); }),
              "Invalid transcript revision location");
}

// What a failed job's withdrawal takes and what it leaves: a user's
// correction built on the job's revisions stays, with every revision it
// was made from and what was built on it since, and is then the newest
// of its track; what the machine alone built goes. Each row withdraws
// {"job", "job-speakers"} from the revisions of one microphone track.
// Columns: the case, the revisions (id, parent, who made it) in the order
// they were made, the ids set aside (children first) and the newest
// revision of the track afterwards (empty: none is left).
TEST_F(TranscriptArtifactsTest, WithdrawingKeepsTheUsersCorrectionsAndWhatTheyNeed) {
    // The rows follow one rule: a user's correction keeps itself, its whole chain of parents and
    // everything built on it. In the row "machine work beside the correction", fix keeps job,
    // while job-speakers and named form a branch of their own below job and are taken.
    const struct {
        const char* name;
        std::vector<Made> revisions;
        std::vector<std::string> withdrawn;
        std::string newest;
    } rows[] = {
        {"its revision alone", {{"job", {}, machine}}, {"job"}, ""},
        {"its speaker revision and the names written into it",
         {{"job", {}, machine}, {"job-speakers", "job", speakers}, {"named", "job-speakers", machine}},
         {"named", "job-speakers", "job"},
         ""},
        {"a correction of its revision", {{"job", {}, machine}, {"fix", "job", user}}, {}, "fix"},
        {"a correction of the names written into its speaker revision",
         {{"job", {}, machine}, {"job-speakers", "job", speakers}, {"named", "job-speakers", machine}, {"fix", "named", user}},
         {},
         "fix"},
        {"a correction corrected again", {{"job", {}, machine}, {"fix", "job", user}, {"fix-2", "fix", user}}, {}, "fix-2"},
        {"machine work beside the correction",
         {{"job", {}, machine},
          {"job-speakers", "job", speakers},
          {"named", "job-speakers", machine},
          {"fix", "job", user}},
         {"named", "job-speakers"},
         "fix"},
        {"speakers labelled on the correction since",
         {{"job", {}, machine}, {"fix", "job", user}, {"labelled", "fix", speakers}, {"renamed", "labelled", machine}},
         {},
         "renamed"},
        {"its revision built on an earlier correction",
         {{"earlier", {}, machine}, {"earlier-fix", "earlier", user}, {"job", "earlier-fix", speakers}},
         {"job"},
         "earlier-fix"},
        {"corrected again on top of its revision built on an earlier correction",
         {{"earlier", {}, machine}, {"earlier-fix", "earlier", user}, {"job", "earlier-fix", speakers}, {"fix", "job", user}},
         {},
         "fix"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(meeting());
        // Counts up by one for each revision, so the order in a row is also the order in time:
        // 100, 101, 102 and so on.
        double time = 100;
        for (const Made& made : row.revisions) {
            TranscriptDocument document = revision(made.id, time++, made.parent);
            // Set in every case, also to nullopt, because revision() has marked each child as a
            // user's correction.
            document.revisionOrigin = made.origin;
            TranscriptArtifacts::save(document, meeting());
        }
        // A revision of another track that must survive in each row. It also keeps the listing
        // from being empty when the microphone track loses everything.
        TranscriptArtifacts::save(revision("other", 100, std::nullopt, "application"), meeting());

        // Both ids are asked for in every row, also where job-speakers was never saved; an id that
        // is not there changes nothing.
        EXPECT_EQ(TranscriptArtifacts::withdraw({"job", "job-speakers"}, meeting()), row.withdrawn);
        std::vector<std::string> expected{"other"};
        for (const Made& made : row.revisions) {
            // What was not withdrawn must still be listed, so the expected ids follow from the row
            // and need no column of their own.
            if (std::find(row.withdrawn.begin(), row.withdrawn.end(), made.id) == row.withdrawn.end()) {
                expected.push_back(made.id);
            }
        }
        const std::vector<TranscriptDocument> listed = TranscriptArtifacts::loadAll(meeting());
        std::vector<std::string> ids = idsOf(listed);
        // Compared as sets: this test is about which revisions stay, and the order matters only
        // for the newest one, found below.
        std::sort(ids.begin(), ids.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ids, expected);
        std::string newest;
        // The listing runs from oldest to newest, so the last microphone revision seen is the
        // newest of its track. The text stays empty when none is left.
        for (const TranscriptDocument& document : listed) {
            if (document.sourceID == "microphone") {
                newest = document.id;
            }
        }
        EXPECT_EQ(newest, row.newest);
    }
}

// A meeting folder as an older build's withdrawal left it, which set aside
// everything built on a failed job's revisions, the user's corrections
// too (one `.set-aside-<id>-<UUID>` folder each, children first, as
// `setAside` names them): restoring brings back each correction with what
// it was made from and what was built on it, as a withdrawal now keeps
// them, parents first; what the machine alone made stays set aside. A
// second run restores nothing. Columns: the case, the revisions (id,
// parent, who made it) in the order they were made, the ids the older
// build set aside (children first), what happened after the upgrade, the
// ids restored (parents first), the newest of the microphone track
// afterwards and the ids still set aside.
TEST_F(TranscriptArtifactsTest, RestoringBringsBackTheCorrectionsAnOlderWithdrawalSetAside) {
    // What happened between the older withdrawal and the restoring. Each value other than
    // `nothing` is acted out in the switch below, after the revisions have been set aside.
    enum class Since {
        nothing,
        correctedAgain,    // the user corrected the older text of the track
        parentGone,        // the job's revision is in no folder
        parentUnreadable,  // its set-aside document is not JSON
        parentBackAlready, // a run cut short after restoring it
    };
    // A correction comes back only together with its whole chain of parents, because a listed
    // child without its parent would fail the listing of the meeting. Where the chain is broken,
    // as with parentGone and parentUnreadable, the correction stays aside and the older text
    // remains the newest.
    const struct {
        const char* name;
        std::vector<Made> revisions;
        std::vector<std::string> setAside;
        Since since;
        std::vector<std::string> restored;
        std::string newest;
        std::vector<std::string> leftAside;
    } rows[] = {
        {"a correction of its revision",
         {{"earlier", {}, machine}, {"job", {}, machine}, {"fix", "job", user}},
         {"fix", "job"},
         Since::nothing,
         {"job", "fix"},
         "fix",
         {}},
        {"its revision alone",
         {{"earlier", {}, machine}, {"job", {}, machine}},
         {"job"},
         Since::nothing,
         {},
         "earlier",
         {"job"}},
        {"a correction of the names written into its speaker revision",
         {{"job", {}, machine}, {"job-speakers", "job", speakers}, {"named", "job-speakers", machine}, {"fix", "named", user}},
         {"fix", "named", "job-speakers", "job"},
         Since::nothing,
         {"job", "job-speakers", "named", "fix"},
         "fix",
         {}},
        {"machine work beside the correction",
         {{"job", {}, machine},
          {"job-speakers", "job", speakers},
          {"named", "job-speakers", machine},
          {"fix", "job", user}},
         {"fix", "named", "job-speakers", "job"},
         Since::nothing,
         {"job", "fix"},
         "fix",
         {"job-speakers", "named"}},
        {"speakers labelled on the correction since",
         {{"job", {}, machine}, {"fix", "job", user}, {"labelled", "fix", speakers}, {"renamed", "labelled", machine}},
         {"renamed", "labelled", "fix", "job"},
         Since::nothing,
         {"job", "fix", "labelled", "renamed"},
         "renamed",
         {}},
        {"its revision built on an earlier correction",
         {{"earlier", {}, machine}, {"earlier-fix", "earlier", user}, {"job", "earlier-fix", speakers}, {"fix", "job", user}},
         {"fix", "job"},
         Since::nothing,
         {"job", "fix"},
         "fix",
         {}},
        {"the user corrected the older text since",
         {{"earlier", {}, machine}, {"job", {}, machine}, {"fix", "job", user}},
         {"fix", "job"},
         Since::correctedAgain,
         {"job", "fix"},
         "later-fix",
         {}},
        {"what it was made from is gone",
         {{"earlier", {}, machine}, {"job", {}, machine}, {"fix", "job", user}},
         {"fix"},
         Since::parentGone,
         {},
         "earlier",
         {"fix"}},
        {"what it was made from cannot be read",
         {{"earlier", {}, machine}, {"job", {}, machine}, {"fix", "job", user}},
         {"fix", "job"},
         Since::parentUnreadable,
         {},
         "earlier",
         {"fix", "job"}},
        {"a run cut short after restoring what it was made from",
         {{"earlier", {}, machine}, {"job", {}, machine}, {"fix", "job", user}},
         {"fix", "job"},
         Since::parentBackAlready,
         {"fix"},
         "fix",
         {}},
    };
    // Lists the ids of the set-aside folders in sorted order, leaving out names too short to hold
    // an id and a UUID.
    auto setAsideIDs = [&] {
        std::vector<std::string> ids;
        for (const auto& entry : fs::directory_iterator(transcripts())) {
            const std::string name = entry.path().filename().string();
            // The length test also protects the subtraction below: ".set-aside-notes" has 16
            // characters, and 16 - 11 - 37 would wrap around as an unsigned number and yield
            // "notes" as an id.
            if (name.starts_with(".set-aside-") && name.size() > 11 + 37) {
                ids.push_back(name.substr(11, name.size() - 11 - 37)); // ".set-aside-<id>-<UUID>"
            }
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // Finds a set-aside folder by the start of its name, as the UUID at its end is not known here.
    // Asking for "job" would match a folder of "job-speakers" as well, so use it only in rows that
    // set aside no such longer id. Returns an empty path when nothing matches.
    auto setAsideFolder = [&](const std::string& id) {
        for (const auto& entry : fs::directory_iterator(transcripts())) {
            if (entry.path().filename().string().starts_with(".set-aside-" + id + "-")) {
                return entry.path();
            }
        }
        return fs::path();
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(meeting());
        // Also checks in each row, before anything is saved, that restoring without a meeting
        // folder does nothing and does not throw.
        EXPECT_TRUE(TranscriptArtifacts::restoreSetAsideCorrections(meeting()).empty()) << "no meeting folder";
        double time = 100;
        for (const Made& made : row.revisions) {
            TranscriptDocument document = revision(made.id, time++, made.parent);
            document.revisionOrigin = made.origin;
            TranscriptArtifacts::save(document, meeting());
        }
        TranscriptArtifacts::save(revision("other", 100, std::nullopt, "application"), meeting());
        for (const std::string& id : row.setAside) {
            // An assertion that ends the test, since the expectations below mean nothing unless
            // every listed revision was really moved aside.
            ASSERT_TRUE(TranscriptArtifacts::setAside(id, meeting())) << id;
        }
        // Names beside them that are no set-aside revision.
        fs::create_directories(transcripts() / ".set-aside-notes");
        // A staging folder left by an interrupted save is not a set-aside revision, and neither
        // the restoring nor the listing may stumble over it.
        fs::create_directories(transcripts() / ".staging-LEFT-BY-A-CRASH");
        switch (row.since) {
        case Since::nothing:
            break;
        case Since::correctedAgain:
            // Three revisions were saved at 100, 101 and 102, so this one is made at 103. The
            // restored fix from 102 then comes back as history and does not displace the user's
            // later work as the newest.
            TranscriptArtifacts::save(revision("later-fix", time++, "earlier"), meeting());
            break;
        case Since::parentGone:
            // This row sets aside only fix, so job still lies under its plain id and is deleted
            // from there.
            fs::remove_all(transcripts() / "job");
            break;
        case Since::parentUnreadable:
            // Parsing this document fails, which must not end the restoring with an error: nothing
            // comes back, and both folders stay aside.
            writeFile(setAsideFolder("job") / "transcript.json", "{not json");
            break;
        case Since::parentBackAlready:
            // Puts the folder back under its plain id, where it is listed again. The next run must
            // accept job as a parent already in place and report only fix as restored.
            fs::rename(setAsideFolder("job"), transcripts() / "job");
            break;
        }

        // Compared in order: parents first, so at no point would a restored correction be listed
        // before what it was made from.
        EXPECT_EQ(TranscriptArtifacts::restoreSetAsideCorrections(meeting()), row.restored);
        const std::vector<TranscriptDocument> listed = TranscriptArtifacts::loadAll(meeting());
        std::string newest;
        for (const TranscriptDocument& document : listed) {
            if (document.sourceID == "microphone") {
                newest = document.id;
            }
        }
        EXPECT_EQ(newest, row.newest);
        std::vector<std::string> leftAside = row.leftAside;
        // setAsideIDs() returns sorted ids, while the column may be written in any order.
        std::sort(leftAside.begin(), leftAside.end());
        EXPECT_EQ(setAsideIDs(), leftAside);
        // Carries the prefix but no id and UUID, so it must be left where it is.
        EXPECT_TRUE(fs::is_directory(transcripts() / ".set-aside-notes"));

        EXPECT_TRUE(TranscriptArtifacts::restoreSetAsideCorrections(meeting()).empty()) << "restored once";
        // The second run must leave the listing as it was, order included.
        EXPECT_EQ(idsOf(TranscriptArtifacts::loadAll(meeting())), idsOf(listed));
    }
}

// A revision set aside twice, or set aside while its id is listed again,
// comes back once: the listed revision stays as it is and the set-aside
// copy where it is.
TEST_F(TranscriptArtifactsTest, RestoringNeverDuplicatesOrReplacesARevision) {
    // Job and fix are the two ids used here; fix ends up with two set-aside copies and job with
    // one, beside a new job in the listing.
    TranscriptArtifacts::save(revision("job", 100, std::nullopt), meeting());
    TranscriptArtifacts::save(revision("fix", 101, "job"), meeting());
    ASSERT_TRUE(TranscriptArtifacts::setAside("fix", meeting()));
    // The same revision again, set aside a second time.
    TranscriptArtifacts::save(revision("fix", 101, "job"), meeting());
    ASSERT_TRUE(TranscriptArtifacts::setAside("fix", meeting()));
    // Set aside after its child, the order in which a withdrawal takes them. Its id is then free,
    // which lets the save below succeed.
    ASSERT_TRUE(TranscriptArtifacts::setAside("job", meeting()));
    // The job's revision published again under its id, with other words.
    TranscriptDocument again = revision("job", 102, std::nullopt);
    // Different words tell the newly published revision from the set-aside one of the same id.
    again.utterances[0].text = "Published again";
    TranscriptArtifacts::save(again, meeting());

    // Job is missing from the result because the listed one already serves as the parent, and fix
    // appears once although two copies of it were aside.
    EXPECT_EQ(TranscriptArtifacts::restoreSetAsideCorrections(meeting()), std::vector<std::string>{"fix"});
    const std::vector<TranscriptDocument> listed = TranscriptArtifacts::loadAll(meeting());
    EXPECT_EQ(idsOf(listed), (std::vector<std::string>{"job", "fix"}));
    // Listed first as the parent of fix, although it was made later (102 against 101), and still
    // with its new words.
    EXPECT_EQ(listed[0].utterances[0].text, "Published again");
    std::size_t setAside = 0;
    for (const auto& entry : fs::directory_iterator(transcripts())) {
        setAside += entry.path().filename().string().starts_with(".set-aside-") ? 1 : 0;
    }
    // Three folders were set aside, two of fix and one of job, and one copy of fix came back.
    EXPECT_EQ(setAside, 2u) << "the other copy of the correction and the job's first revision";
    // A copy of fix is still aside, but its id is listed again, so there is nothing left to
    // restore.
    EXPECT_TRUE(TranscriptArtifacts::restoreSetAsideCorrections(meeting()).empty());
}

// The listing passes over names left by an interrupted save and links to folders, where other
// unexpected entries make it fail.
TEST_F(TranscriptArtifactsTest, ListingSkipsStagingFoldersAndLinks) {
    TranscriptArtifacts::save(revision("rev-1", 100), meeting());
    fs::create_directories(transcripts() / ".staging-LEFT-BY-A-CRASH");
    // Broken on purpose: if the listing read this document, it would throw instead of skipping the
    // folder.
    writeFile(transcripts() / ".staging-LEFT-BY-A-CRASH" / "transcript.json", "{");
    // Leads to a valid revision, so following it would meet rev-1 a second time under a name that
    // is not its id.
    fs::create_directory_symlink(transcripts() / "rev-1", transcripts() / "alias");
    EXPECT_EQ(idsOf(TranscriptArtifacts::loadAll(meeting())), std::vector<std::string>{"rev-1"});
    // The ids listed without reading are exactly those read.
    EXPECT_EQ(TranscriptArtifacts::revisionIDs(meeting()), std::vector<std::string>{"rev-1"});
}

// Neither path exists, as nothing was saved; asking for ids is then answered with an empty list,
// as loadAll() does.
TEST_F(TranscriptArtifactsTest, RevisionIDsWithoutTranscripts) {
    EXPECT_TRUE(TranscriptArtifacts::revisionIDs(meeting()).empty());
    EXPECT_TRUE(TranscriptArtifacts::revisionIDs(meeting() / "missing").empty());
}

// One way to break a meeting's transcripts folder and the error the listing must then give.
struct BrokenListingCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    std::string name;
    // Receives the transcripts folder, which already holds the revision "good". Cases that go
    // through save() pass its parent path, the meeting folder.
    std::function<void(const fs::path& transcripts)> arrange;
    std::string expected; // empty: an error that is not CatalogError
};

// Joins the folder helpers of the fixture with GetParam(), so each case runs in a fresh temporary
// folder.
class TranscriptArtifactsBrokenListing : public TranscriptArtifactsTest,
                                         public testing::WithParamInterface<BrokenListingCase> {};

// One broken entry fails the listing as a whole; it must not return the readable revisions and
// silently drop the rest.
TEST_P(TranscriptArtifactsBrokenListing, FailsTheWholeListing) {
    // A valid revision beside the broken one, so that a listing which skipped the broken entry
    // would succeed and be caught by FAIL().
    TranscriptArtifacts::save(revision("good", 1), meeting());
    GetParam().arrange(transcripts());
    try {
        TranscriptArtifacts::loadAll(meeting());
        FAIL() << "the listing succeeded";
    } catch (const CatalogError& error) {
        // Also fails a case whose expected text is empty, as such a case must not end in a
        // CatalogError.
        EXPECT_EQ(error.message(), GetParam().expected);
    } catch (const Error& error) {
        // Fails when a text was expected, because that text must come with a CatalogError; the
        // description then shows what came instead.
        EXPECT_EQ(GetParam().expected, "") << error.description();
    }
}

// Writes a document straight to its place, without the validation and naming that save() applies.
// Tests use it for stored states that save() would not produce: an invalid document, or a folder
// named after another id.
void saveRenamed(const fs::path& transcripts, const TranscriptDocument& document, const std::string& folderName) {
    fs::create_directories(transcripts / folderName);
    writeFile(transcripts / folderName / "transcript.json", json::pretty(document));
}

// The lineage cases go through save() and succeed there: a missing, foreign or circular parent is
// found by the listing, which sees all revisions together.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranscriptArtifactsBrokenListing,
    testing::Values(
        BrokenListingCase{"FolderNamedAfterAnotherID",
                          [](const fs::path& t) { saveRenamed(t, revision("inside", 2), "outside"); },
                          "Transcript directory does not match revision ID"},
        BrokenListingCase{"MissingParent",
                          [](const fs::path& t) { TranscriptArtifacts::save(revision("fix", 2, "gone"), t.parent_path()); },
                          "Transcript correction parent is missing or belongs to another source"},
        BrokenListingCase{"ParentOfAnotherSource",
                          [](const fs::path& t) {
                              // The parent "good" exists but is a microphone revision, while this
                              // correction belongs to the application track.
                              TranscriptArtifacts::save(revision("fix", 2, "good", "application"), t.parent_path());
                          },
                          "Transcript correction parent is missing or belongs to another source"},
        BrokenListingCase{"ParentOfAnotherMeeting",
                          [](const fs::path& t) {
                              auto stranger = revision("stranger", 2);
                              // The folder lies in this meeting and the source is the same; only
                              // the meeting named in the document differs, and that is enough to
                              // make it no valid parent.
                              stranger.meetingID = "meeting-2";
                              TranscriptArtifacts::save(stranger, t.parent_path());
                              TranscriptArtifacts::save(revision("fix", 3, "stranger"), t.parent_path());
                          },
                          "Transcript correction parent is missing or belongs to another source"},
        BrokenListingCase{"TwoRevisionsNamingEachOther",
                          [](const fs::path& t) {
                              // Its parent b does not exist yet, which a save does not mind.
                              TranscriptArtifacts::save(revision("a", 2, "b"), t.parent_path());
                              // Each now has an existing parent of its own source, so the fault
                              // appears only when the chain is followed: a, b and back to a.
                              TranscriptArtifacts::save(revision("b", 3, "a"), t.parent_path());
                          },
                          "Transcript correction lineage contains a cycle"},
        BrokenListingCase{"RevisionNamingItself",
                          [](const fs::path& t) { TranscriptArtifacts::save(revision("self", 2, "self"), t.parent_path()); },
                          "Transcript correction lineage contains a cycle"},
        BrokenListingCase{"InvalidStoredRevision",
                          [](const fs::path& t) {
                              auto bad = revision("bad", 2);
                              // Everything else in the document is valid, so the schema version
                              // alone must cause the refusal.
                              bad.schemaVersion = 2;
                              saveRenamed(t, bad, "bad");
                          },
                          "Invalid transcript metadata"},
        BrokenListingCase{"StoredTextWithNUL",
                          [](const fs::path& t) {
                              auto bad = revision("bad", 2);
                              // The explicit length keeps all three characters; built from the
                              // literal alone, the string would end at the NUL and hold just "a".
                              bad.utterances[0].text = std::string("a\0b", 3);
                              saveRenamed(t, bad, "bad");
                          },
                          "Invalid, duplicate or unordered transcript utterance"},
        BrokenListingCase{"StrayFile", [](const fs::path& t) { writeFile(t / "notes.txt", "hello"); }, ""},
        BrokenListingCase{"UnreadableJSON",
                          [](const fs::path& t) {
                              fs::create_directories(t / "torn");
                              // Cut off after the first field, like a file whose writing was
                              // interrupted. The JSON error reaches the caller as it is, hence the
                              // empty expected text.
                              writeFile(t / "torn" / "transcript.json", "{\"schemaVersion\": 1,");
                          },
                          ""}),
    [](const auto& info) { return info.param.name; });

// Nothing below the meeting folder is followed: a linked `transcripts`
// folder would take a save out of the library and let a listing read
// revisions from elsewhere, a linked document would be read from anywhere.
// Columns: the link planted, the operation, and the refusal; the folder the
// link leads to must stay as it was.
TEST_F(TranscriptArtifactsTest, NoOperationFollowsALinkBelowTheMeetingFolder) {
    const fs::path elsewhere = folder.path() / "elsewhere";
    // A real revision behind the links, so that an operation which followed one would succeed and
    // be reported as "(no error)".
    TranscriptArtifacts::save(revision("rev-1", 1), elsewhere);
    const fs::path outside = elsewhere / "transcripts";
    // Kept to show at the end of each case that the document behind the link was not rewritten.
    const std::string outsideDocument = readFile(outside / "rev-1" / "transcript.json");

    struct Case {
        const char* name;
        std::function<void()> plant;
        std::function<void()> operation;
    };
    const Case cases[] = {
        {"save into a linked transcripts folder", [&] { fs::create_directory_symlink(outside, transcripts()); },
         [&] { TranscriptArtifacts::save(revision("rev-2", 2), meeting()); }},
        {"list a linked transcripts folder", [&] { fs::create_directory_symlink(outside, transcripts()); },
         [&] { TranscriptArtifacts::loadAll(meeting()); }},
        {"load from a linked transcripts folder", [&] { fs::create_directory_symlink(outside, transcripts()); },
         [&] { TranscriptArtifacts::loadRevision("rev-1", meeting()); }},
        {"list a revision whose document is a link",
         [&] {
             // The folders are real here and only the document is a link, so checking the folder
             // alone would not be enough.
             fs::create_directories(transcripts() / "rev-1");
             fs::create_symlink(outside / "rev-1" / "transcript.json", transcripts() / "rev-1" / "transcript.json");
         },
         [&] { TranscriptArtifacts::loadAll(meeting()); }},
        {"load a revision whose document is a link",
         [&] {
             fs::create_directories(transcripts() / "rev-1");
             fs::create_symlink(outside / "rev-1" / "transcript.json", transcripts() / "rev-1" / "transcript.json");
         },
         [&] { TranscriptArtifacts::loadRevision("rev-1", meeting()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all() deletes a link without following it, so clearing away the previous case
        // leaves the linked folder intact.
        fs::remove_all(meeting());
        // Only the meeting folder is made, which leaves the name `transcripts` free for the link
        // or folder that the case plants.
        fs::create_directories(meeting());
        c.plant();
        EXPECT_EQ(invalidMessage(c.operation), "Transcript artifact has an unexpected file type or symbolic link");
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(outside)) {
            names.push_back(entry.path().filename().string());
        }
        // A save that went through the link would have left a second entry here, be it rev-2 or a
        // staging folder.
        EXPECT_EQ(names, std::vector<std::string>{"rev-1"});
        EXPECT_EQ(readFile(outside / "rev-1" / "transcript.json"), outsideDocument);
    }
}

// A FIFO in place of a revision's document used to stall the listing, and
// with it every catalog refresh and request queued behind one. Both readers
// refuse it at once, like any other entry that is not a regular file.
TEST_F(TranscriptArtifactsTest, ADocumentThatIsAFIFOIsRefusedWithoutBlocking) {
    // A valid revision beside the FIFO, so the listing has ordinary work to do as well.
    TranscriptArtifacts::save(revision("good", 1), meeting());
    fs::create_directories(transcripts() / "piped");
    const fs::path pipe = transcripts() / "piped" / "transcript.json";
    test::makeNamedPipe(pipe);
    // Opening a FIFO for reading normally blocks until another process opens it for writing, and
    // here none does. Both readers therefore have to recognise the file type without waiting, and
    // both expectations run inside the guarded call.
    EXPECT_TRUE(test::returnsWithoutWaitingOnPipe(pipe, [&] {
        EXPECT_EQ(invalidMessage([&] { TranscriptArtifacts::loadAll(meeting()); }),
                  "Transcript artifact has an unexpected file type or symbolic link");
        EXPECT_EQ(invalidMessage([&] { TranscriptArtifacts::loadRevision("piped", meeting()); }),
                  "Transcript artifact has an unexpected file type or symbolic link");
    }));
}

// Tells apart the outcomes of loading by id: a malformed id and a damaged or linked revision are
// errors, while a well-formed id that is not there gives nullopt.
TEST_F(TranscriptArtifactsTest, LoadingOneRevisionChecksItsLocation) {
    TranscriptArtifacts::save(revision("rev-1", 1), meeting());
    // None of these may become a path: an empty id would name the transcripts folder itself, and
    // "../rev-1" and "a/b" would leave the level where revisions lie. "rev.1" shows that a dot is
    // refused anywhere in an id.
    for (const char* id : {"", "../rev-1", "rev.1", "a/b", "."}) {
        EXPECT_EQ(invalidMessage([&] { TranscriptArtifacts::loadRevision(id, meeting()); }),
                  "Invalid transcript revision location")
            << id;
    }
    // Consists of permitted letters, so its length of 129 is the only reason for the refusal.
    EXPECT_EQ(invalidMessage([&] { TranscriptArtifacts::loadRevision(std::string(129, 'r'), meeting()); }),
              "Invalid transcript revision location");
    EXPECT_EQ(TranscriptArtifacts::loadRevision("unknown", meeting()), std::nullopt);

    // A folder without a document is not the same as an unknown id: the revision was published, so
    // its missing document is reported.
    fs::create_directories(transcripts() / "empty");
    EXPECT_EQ(invalidMessage([&] { TranscriptArtifacts::loadRevision("empty", meeting()); }),
              "Published transcript revision is missing its document");

    fs::create_directories(transcripts() / "linked");
    // Refused although it leads to a valid document within the same meeting; it is the link that
    // counts, not its target.
    fs::create_symlink(transcripts() / "rev-1" / "transcript.json", transcripts() / "linked" / "transcript.json");
    EXPECT_EQ(invalidMessage([&] { TranscriptArtifacts::loadRevision("linked", meeting()); }),
              "Transcript artifact has an unexpected file type or symbolic link");

    // The listing skips such a link, but someone asking for it by name gets an error.
    fs::create_directory_symlink(transcripts() / "rev-1", transcripts() / "alias");
    EXPECT_EQ(invalidMessage([&] { TranscriptArtifacts::loadRevision("alias", meeting()); }),
              "Transcript artifact has an unexpected file type or symbolic link");

    // The id within the document must agree with the folder, or the caller would receive a
    // different revision from the one asked for.
    saveRenamed(transcripts(), revision("inside", 2), "outside");
    EXPECT_EQ(invalidMessage([&] { TranscriptArtifacts::loadRevision("outside", meeting()); }),
              "Transcript directory does not match revision ID");
}

// Only a missing entry gives false. An entry of the wrong type and a path that cannot be examined
// both throw, so callers cannot take either for absence.
TEST_F(TranscriptArtifactsTest, EntryTestTellsMissingFromWrongTypeFromUnreadable) {
    fs::create_directories(meeting());
    writeFile(meeting() / "file", "x");
    EXPECT_FALSE(TranscriptArtifacts::entryExists(meeting() / "absent", TranscriptArtifacts::EntryType::directory));
    EXPECT_TRUE(TranscriptArtifacts::entryExists(meeting(), TranscriptArtifacts::EntryType::directory));
    EXPECT_TRUE(TranscriptArtifacts::entryExists(meeting() / "file", TranscriptArtifacts::EntryType::regularFile));
    EXPECT_EQ(invalidMessage([&] {
                  TranscriptArtifacts::entryExists(meeting() / "file", TranscriptArtifacts::EntryType::directory);
              }),
              "Transcript artifact has an unexpected file type or symbolic link");
    try {
        TranscriptArtifacts::entryExists(meeting() / "file" / "below", TranscriptArtifacts::EntryType::regularFile);
        FAIL() << "a path below a file was accepted";
    } catch (const PosixError& error) {
        // A file stands where a folder is needed, so the system reports ENOTDIR rather than
        // ENOENT, and the error is passed on instead of being read as "missing".
        EXPECT_EQ(error.code(), ENOTDIR);
        // The error names the full path asked for, not the file that stood in the way.
        EXPECT_EQ(error.path(), (meeting() / "file" / "below").string());
    }
}

// --- WebVTT ------------------------------------------------------------------

TEST(TranscriptWebVTT, MatchesTheGoldenFile) {
    // Rendering does not validate, so this document may hold what a stored
    // revision never could: speakers with control characters, times out of
    // order or not finite.
    TranscriptDocument document("golden", "m", "s", "engine", "en",
                                {
                                    {"1", 0, 1, "a < b & c > d", "Ada & <Bob>", std::nullopt},
                                    {"2", 1, 1.0004, "First line\r\n\r\nSecond line\u2028Third", "Grace\nHopper\t",
                                     "speaker-id-is-not-written"},
                                    {"3", 3723.25, 3725.5, "x --> y", "\a\u200B", std::nullopt},
                                    {"4", 360000.5, 360000.5, "Tom & Jerry", std::nullopt, std::nullopt},
                                    {"5", -5, std::nan(""), "spaced\r\rout\rend", std::nullopt, std::nullopt},
                                });
    // Opened in binary mode, so that line breaks are compared byte for byte. MIRVAK_SOURCE_DIR has
    // to be defined by the build, which makes the test independent of the folder it runs in.
    std::ifstream golden(fs::path(MIRVAK_SOURCE_DIR) / "tests/MirvakCore/archive/transcripts/golden/transcript.vtt",
                         std::ios::binary);
    // Stops here, as the comparison below would otherwise report a rendering fault when only the
    // file is missing.
    ASSERT_TRUE(golden) << "golden file missing";
    std::ostringstream expected;
    expected << golden.rdbuf();
    EXPECT_EQ(TranscriptArtifacts::vtt(document), expected.str());
}

// The header and its blank line are written even when there are no cues.
TEST(TranscriptWebVTT, EmptyDocumentIsOnlyTheHeader) {
    EXPECT_EQ(TranscriptArtifacts::vtt(TranscriptDocument("r", "m", "s", "e", "en", {})), "WEBVTT\n\n");
}

TEST(TranscriptWebVTT, TimestampsAndCappedTimes) {
    // 3,723,004 ms are 1 h (3,600,000), 2 min (120,000), 3 s (3,000) and 4 ms; each part is padded
    // with zeros.
    EXPECT_EQ(TranscriptArtifacts::webVTTTimestamp(3'723'004), "01:02:03.004");
    EXPECT_EQ(TranscriptArtifacts::webVTTTimestamp(0), "00:00:00.000");
    // 315,576,000,000 ms divided by 3,600,000 are 87,660 hours: the hours grow beyond two digits
    // and do not roll over into days.
    EXPECT_EQ(TranscriptArtifacts::webVTTTimestamp(315'576'000'000), "87660:00:00.000");
    const TranscriptUtterance beyond{"u", 1e12, std::numeric_limits<double>::infinity(), "far", {}, {}};
    // The index counts from zero and the cue number from one, so 41 gives 42. Both times are
    // beyond the cap of 87,660 hours; the end is then set one millisecond after the start, so that
    // the cue still has a duration.
    EXPECT_EQ(TranscriptArtifacts::webVTTCue(41, beyond), "42\n87660:00:00.000 --> 87660:00:00.001\nfar\n");
}

TEST(TranscriptWebVTT, SpeakerLabels) {
    // The line separator U+2028 becomes a space, as a label must stay on one line, and the spaces
    // at both ends are trimmed.
    EXPECT_EQ(TranscriptArtifacts::webVTTSpeakerLabel(" North\u2028Star "), "North Star");
    // A control character and an invisible direction mark leave nothing to show, so the label is
    // empty.
    EXPECT_EQ(TranscriptArtifacts::webVTTSpeakerLabel("\x01\u200E"), "");
    // These characters have a meaning in cue text, so they are written as entities.
    EXPECT_EQ(TranscriptArtifacts::webVTTSpeakerLabel("R&D <lead>"), "R&amp;D &lt;lead&gt;");
}

// A line holding "-->" is a timing line to a WebVTT reader, which then drops
// the cue: only the timing line may hold it, whatever a speaker is called.
TEST(TranscriptWebVTT, NoSpeakerNameMakesACueLineHoldTheTimingArrow) {
    // name, speaker, the voice tag the cue's text line starts with
    const struct {
        const char* name;
        const char* speaker;
        // The tag's own ">" is the danger: "Ada--" followed by it would read "Ada-->". A label
        // ending in a dash therefore gets a space before the bracket, even after a single dash,
        // while a ">" inside the name becomes "&gt;". Spaces at the end are trimmed first, so "Ada
        // --  " ends in exactly one.
        const char* tag;
    } rows[] = {
        {"ending in two dashes", "Ada--", "<v Ada-- >"},
        {"only dashes", "---", "<v --- >"},
        {"dashes before trailing space", "Ada --  ", "<v Ada -- >"},
        {"dashes before a line break", "Ada--\n", "<v Ada-- >"},
        {"dashes before a control character", "Ada--\x01", "<v Ada-- >"},
        {"the arrow itself", "-->", "<v --&gt;>"},
        {"the arrow inside", "A-->B", "<v A--&gt;B>"},
        {"one dash", "Ada-", "<v Ada- >"},
        {"a tag of its own", "x--></v><v y--", "<v x--&gt;&lt;/v&gt;&lt;v y-- >"},
        {"dashes first", "--Ada", "<v --Ada>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The texts try the same from the other side: one ends in two dashes, the other is the
        // arrow itself.
        const TranscriptDocument document("r", "m", "s", "e", "en",
                                          {{"u1", 0, 1, "ends in dashes --", row.speaker, std::nullopt},
                                           {"u2", 1, 2, "-->", row.speaker, std::nullopt}});
        std::istringstream lines(TranscriptArtifacts::vtt(document));
        std::string line;
        int timingLines = 0;
        int voiceLines = 0;
        while (std::getline(lines, line)) {
            // Sorts the lines by the arrow alone, as a WebVTT reader would. A line without it
            // counts as a voice line if it starts with the expected tag; headers, cue numbers and
            // blank lines are passed over.
            if (line.find("-->") == std::string::npos) {
                voiceLines += line.starts_with(row.tag) ? 1 : 0;
                continue;
            }
            ++timingLines;
            // The expression must match the whole line, so an arrow within a voice line fails here
            // even if the rest looks like a time.
            EXPECT_THAT(line, testing::MatchesRegex("[0-9:.]+ --> [0-9:.]+")) << line;
        }
        // Two utterances give two timing lines and two voice lines; a tag written differently from
        // the table shows up as a missing voice line.
        EXPECT_EQ(timingLines, 2);
        EXPECT_EQ(voiceLines, 2);
    }
}

// The callback passed to vtt() is asked repeatedly while rendering, and an exception it throws
// ends the rendering and reaches the caller unchanged.
TEST(TranscriptWebVTT, CancellationAbandonsTheRendering) {
    TranscriptDocument document("r", "m", "s", "e", "en", {{"u1", 0, 1, "one", {}, {}}, {"u2", 1, 2, "two", {}, {}}});
    int checks = 0;
    EXPECT_THROW(TranscriptArtifacts::vtt(document,
                                          [&] {
                                              // The first check passes and the second throws, so
                                              // the rendering is abandoned after it has begun
                                              // rather than before.
                                              if (++checks == 2) {
                                                  throw CancellationError();
                                              }
                                          }),
                 CancellationError);
    // No further check follows the one that threw.
    EXPECT_EQ(checks, 2);
}

} // namespace
} // namespace mirvak
