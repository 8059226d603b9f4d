/*
 * Checks how asking for processing of a finished meeting changes its manifest.json, and when the
 * request is turned down. The fixture makes a meeting folder in a temporary library; the tests
 * send requests through PostRecordingProcessing::requestProcessing and compare the manifest with
 * what it held before. A hook that runs ahead of the write lets a test act as a second writer or
 * as a cancelling caller. Refusals are told apart by the exact CatalogError message, so a change
 * of wording fails here too.
 */
#include "MirvakCore/processing/PostRecordingProcessing.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"
#include "tests/MirvakCore/processing/ProcessingTestMeetings.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using namespace test;

// Returns the message of the CatalogError that the body throws. Exceptions of other types pass
// through and fail the test, and a body that finishes gives "(no error)", which equals none of the
// expected messages.
std::string invalidMessage(const std::function<void()>& body) {
    try {
        body();
    } catch (const CatalogError& error) {
        return error.message();
    }
    return "(no error)";
}

// A finished meeting recorded with transcription off, in a library.
class PostRecordingRequestTest : public testing::Test {
protected:
    // Members are built in the order of their declaration, so the temporary folder and the archive
    // exist before the body stores the meeting.
    PostRecordingRequestTest() : meeting(finishedMeeting(optionsWithTranscription(false))) {
        directory = archive.create(meeting);
    }

    // The default time 1700000000 is 2023-11-14T22:13:20Z, the text the tests expect in the
    // manifest. beforeWrite stays empty unless a test wants to step in ahead of the write.
    Meeting request(std::optional<std::string> fingerprint, Date at = Date{1700000000},
                    const std::function<void()>& beforeWrite = {}) {
        return PostRecordingProcessing::requestProcessing(archive, directory, meeting.id(), at, fingerprint,
                                                          beforeWrite);
    }

    std::string manifestText() const { return readFile(directory / "manifest.json"); }
    nlohmann::json manifestObject() const { return json::parse(manifestText()); }

public:
    // Public because the rows in Refusals reach these through a PostRecordingRequestTest
    // reference, and a class derived from the fixture may not use protected members that way.
    TemporaryFolder folder;
    Archive archive{folder.path() / "Library"};
    Meeting meeting;
    fs::path directory;
};

TEST_F(PostRecordingRequestTest, StoresTheRequestAndKeepsUnknownKeys) {
    nlohmann::json object = manifestObject();
    // A key the program does not know, holding a backslash, a slash and a fraction, shows whether
    // the rest of the manifest survives being parsed and written again.
    object["futureKey"] = {{"nested", "kept \\/ as is"}, {"n", 1.5}};
    Archive::encodeJson(object, directory / "manifest.json");

    const Meeting stored = request("fp1");
    ASSERT_TRUE(stored.postRecordingProcessing);
    EXPECT_EQ(stored.postRecordingProcessing->requestedAt.secondsSince1970, 1700000000);
    EXPECT_EQ(stored.postRecordingProcessing->summarySettingsFingerprint, "fp1");
    // A stored request makes canRequest false, yet requestProcessing still accepts a repeat, as
    // RepeatedRequests shows.
    EXPECT_FALSE(PostRecordingProcessing::canRequest(stored));
    EXPECT_EQ(Archive::read(directory), stored);

    // Byte for byte apart from the new key.
    nlohmann::json expected = object;
    // Built from the object saved before the request, so a key lost or altered anywhere in the
    // manifest shows up in the comparison.
    expected["postRecordingProcessing"] = {{"requestedAt", "2023-11-14T22:13:20Z"}, {"summarySettingsFingerprint", "fp1"}};
    EXPECT_EQ(manifestText(), json::pretty(expected));
}

TEST_F(PostRecordingRequestTest, RepeatedRequests) {
    request("fp1");
    const std::string first = manifestText();
    // The same fingerprint writes nothing.
    request("fp1", Date{1800000000}, [] { FAIL() << "nothing is written"; });
    // The repeat passed the later time 1800000000, so an unchanged text also shows that
    // requestedAt did not move.
    EXPECT_EQ(manifestText(), first);

    // Another fingerprint replaces only that key; unknown keys of the
    // stored request survive, and the first time stays.
    nlohmann::json object = manifestObject();
    object["postRecordingProcessing"]["addedLater"] = true;
    Archive::encodeJson(object, directory / "manifest.json");
    const Meeting second = request("fp2", Date{1800000000});
    EXPECT_EQ(second.postRecordingProcessing->requestedAt.secondsSince1970, 1700000000);
    EXPECT_EQ(manifestObject()["postRecordingProcessing"],
              (nlohmann::json{{"requestedAt", "2023-11-14T22:13:20Z"}, {"summarySettingsFingerprint", "fp2"}, {"addedLater", true}}));
    // None removes the key.
    request(std::nullopt);
    EXPECT_FALSE(manifestObject()["postRecordingProcessing"].contains("summarySettingsFingerprint"));
}

TEST_F(PostRecordingRequestTest, AManifestRewrittenMeanwhileIsLeftAlone) {
    std::string changed;
    EXPECT_EQ(invalidMessage([&] {
                  // The hook plays a second writer: it saves a renamed meeting after the request
                  // has begun and before its own write, so the request would otherwise put back
                  // the old title.
                  request("fp1", Date{1700000000}, [&] {
                      Meeting renamed = meeting.withTitle("Renamed elsewhere");
                      renamed.state = SessionState::finalized;
                      Archive::save(renamed, directory);
                      changed = manifestText();
                  });
              }),
              "The meeting changed while processing was being requested. Reload it and try again.");
    // The text was captured inside the hook, so equality shows that the other writer's manifest
    // was not overwritten.
    EXPECT_EQ(manifestText(), changed);
}

TEST_F(PostRecordingRequestTest, CancellationStopsBeforeWriting) {
    const std::string before = manifestText();
    EXPECT_THROW(request("fp1", Date{1}, [] { throw CancellationError(); }), CancellationError);
    EXPECT_EQ(manifestText(), before);
}

TEST_F(PostRecordingRequestTest, Refusals) {
    // Each row prepares its own meeting folder, then asks with the given id
    // and folder; the manifest must stay as it was.
    struct Row {
        const char* name;
        // Brings the folder into the state under test and returns the folder to ask with. The id
        // comes in as the meeting's own and may be changed in place.
        std::function<fs::path(PostRecordingRequestTest&, std::string& id)> prepare;
        const char* message;
    };
    const Row rows[] = {
        {"dotComponent",
         [](auto& t, std::string&) { return t.directory / "."; },
         "Choose the meeting's archive folder directly before requesting processing."},
        {"dotDotComponent",
         [](auto& t, std::string&) { return t.directory / "x" / ".."; },
         "Choose the meeting's archive folder directly before requesting processing."},
        {"outsideTheArchive",
         [](auto& t, std::string&) {
             // The copied manifest makes this folder look like a real meeting, which leaves its
             // location as the reason for the refusal.
             const fs::path outside = t.folder.path() / "elsewhere";
             fs::create_directories(outside);
             fs::copy_file(t.directory / "manifest.json", outside / "manifest.json");
             return outside;
         },
         "Choose a meeting inside the archive and outside Trash before renaming."},
        {"linkedManifest",
         [](auto& t, std::string&) {
             // The link leads to the unchanged manifest, so its content would pass; what fails is
             // that the folder has no regular file of its own.
             fs::rename(t.directory / "manifest.json", t.folder.path() / "real.json");
             fs::create_symlink(t.folder.path() / "real.json", t.directory / "manifest.json");
             return t.directory;
         },
         "The meeting must have its own regular manifest file."},
        {"emptyID",
         [](auto& t, std::string& id) {
             id.clear();
             return t.directory;
         },
         "The meeting at this location has changed. Reload it before requesting processing."},
        {"otherID",
         [](auto& t, std::string& id) {
             id = "someone-else";
             return t.directory;
         },
         "The meeting at this location has changed. Reload it before requesting processing."},
        {"stillRecording",
         [](auto& t, std::string&) {
             Meeting recording = t.meeting;
             // A paused recording counts as unfinished, just as a running one does.
             recording.state = SessionState::paused;
             Archive::save(recording, t.directory);
             return t.directory;
         },
         "Finish recording before transcribing this meeting."},
        {"noAudio",
         [](auto& t, std::string&) {
             Meeting videoOnly = t.meeting;
             // A single meeting_view segment leaves the meeting with saved video but no audio.
             videoOnly.segments = {segmentOf("meeting_view", 0, 5)};
             Archive::save(videoOnly, t.directory);
             return t.directory;
         },
         "This meeting has no saved audio to transcribe."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new meeting for each row, because rows such as linkedManifest leave their folder
        // changed.
        meeting = finishedMeeting(optionsWithTranscription(false));
        directory = archive.create(meeting);
        std::string id = meeting.id();
        const fs::path target = row.prepare(*this, id);
        // Read after prepare, since some rows save a different manifest on purpose.
        const std::string before = readFile(target / "manifest.json");
        EXPECT_EQ(invalidMessage([&] {
                      PostRecordingProcessing::requestProcessing(archive, target, id, Date{1}, "fp", {});
                  }),
                  row.message);
        EXPECT_EQ(readFile(target / "manifest.json"), before);
    }
}

} // namespace
} // namespace mirvak
