/*
 * Exercises exporting a transcript revision as WebVTT to a file the user chose. The fixture saves
 * one revision and fills the destination with older content, so a success must replace that
 * content and a refusal must leave it alone. The tests then alter one thing at a time, such as the
 * stored revision, the manifest, the meeting's place or the destination, and compare the error.
 * Common to them is that the document held in memory is exported only while it still agrees with
 * what the archive has on disk.
 */
#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Used for a stored revision that differs as well as for one that is gone; the two cases are not
// told apart.
const std::string changedRevision =
    "The selected transcript revision changed or was removed. Reload the meeting before exporting.";
const std::string otherTrack =
    "The selected transcript no longer matches this meeting and track. Reload the meeting before exporting.";

class SubtitleExportTest : public test::LibraryFixture {
protected:
    void SetUp() override {
        folder = addMeeting();
        revision = addRevision(folder, "R1", {"welcome everyone", "first item"});
        fs::create_directories(base() / "Exports");
        // Known content at the destination lets the refusal tests detect even a truncated or
        // emptied file.
        writeFile(destination(), "previous export");
    }
    ArchiveEntry entry() const { return ArchiveEntry(folder, meetingAt(folder)); }
    fs::path destination() const { return base() / "Exports" / "sync.vtt"; }
    // The destination is a parameter so that a test can also aim inside the library.
    void exportRevision(const TranscriptDocument& document, const fs::path& to) {
        service.exportSubtitles(document, entry(), to).get();
    }

    CatalogService service{archive()};
    fs::path folder;
    TranscriptDocument revision;
};

TEST_F(SubtitleExportTest, WritesTheRevisionsWebVTT) {
    exportRevision(revision, destination());
    EXPECT_EQ(readFile(destination()), TranscriptArtifacts::vtt(revision));
    EXPECT_EQ(fs::directory_iterator(base() / "Exports")->path(), destination()) << "no temporary file left";
}

TEST_F(SubtitleExportTest, AnOlderRevisionUnchangedOnDiskStillExports) {
    // The correction creates a newer revision and leaves the file of R1 as it was. Exporting
    // therefore does not require the newest revision, only an unchanged one.
    service.saveTranscriptCorrection(folder, "R1", "u1", "welcome, everyone", std::nullopt, false).get();
    exportRevision(revision, destination());
    EXPECT_EQ(readFile(destination()), TranscriptArtifacts::vtt(revision));
}

TEST_F(SubtitleExportTest, ARevisionWhoseFileChangedOnDiskIsRefused) {
    // Another document under the same id: every field counts, not only the id.
    const fs::path file = folder / "transcripts" / "R1" / "transcript.json";
    nlohmann::json stored = json::parse(readFile(file));
    // Only the second passage's text changes; the id, the times and the number of passages stay
    // equal, so a check of the id alone would let this through.
    stored["utterances"][1]["text"] = "first item, revised elsewhere";
    writeFile(file, json::pretty(stored));

    EXPECT_EQ(catalogMessage([&] { exportRevision(revision, destination()); }), changedRevision);
    EXPECT_EQ(readFile(destination()), "previous export");

    // With the folder of R1 removed there is nothing to compare with, which gives the same message
    // as a changed file.
    fs::remove_all(folder / "transcripts" / "R1");
    EXPECT_EQ(catalogMessage([&] { exportRevision(revision, destination()); }), changedRevision);
}

TEST_F(SubtitleExportTest, ATrackTheManifestNoLongerListsIsRefused) {
    Meeting meeting = meetingAt(folder);
    // Takes the track out of the manifest but leaves the revision's own file untouched, so the
    // refusal comes from the manifest and not from the comparison with the stored revision.
    std::erase_if(meeting.sources, [](const Source& source) { return source.id == "mic/main"; });
    Archive::save(meeting, folder);
    EXPECT_EQ(catalogMessage([&] { exportRevision(revision, destination()); }), otherTrack);
    EXPECT_EQ(readFile(destination()), "previous export");
}

TEST_F(SubtitleExportTest, AMeetingMovedToTheTrashIsRefused) {
    const fs::path trashed = service.moveToTrash(entry()).get();
    // The manifest is read from the new place, so this entry is consistent in itself and is
    // refused only for lying in the Trash.
    const ArchiveEntry inTrash(trashed, meetingAt(trashed));
    EXPECT_EQ(catalogMessage([&] { service.exportSubtitles(revision, inTrash, destination()).get(); }),
              "Choose a meeting in the live archive before exporting.");
    // The row the view still shows names a folder that is gone: the read
    // error comes through as it is.
    EXPECT_THROW(service.exportSubtitles(revision, ArchiveEntry(folder, meetingAt(trashed)), destination()).get(),
                 PosixError);
    EXPECT_EQ(readFile(destination()), "previous export");
}

TEST_F(SubtitleExportTest, DestinationsInsideTheLibraryAreRefusedBeforeConverting) {
    const fs::path inside = folder / "subtitles.vtt";
    EXPECT_EQ(catalogMessage([&] { exportRevision(revision, inside); }),
              "Choose an export location outside Mirvak\u2019s archive so saved recordings and notes stay unchanged.");
    EXPECT_FALSE(fs::exists(inside));
    // A leftover temporary file would show up in the meeting's folder, so its entries are searched
    // for the export prefix as well.
    for (const auto& item : fs::directory_iterator(folder)) {
        EXPECT_EQ(item.path().filename().string().find(".mirvak-export-"), std::string::npos);
    }
}

TEST_F(SubtitleExportTest, ACancelledExportWritesNothing) {
    std::stop_source stop;
    // The request is made before the call, so the export is already cancelled when it starts.
    stop.request_stop();
    EXPECT_THROW(service.exportSubtitles(revision, entry(), destination(), stop.get_token()).get(), CancellationError);
    EXPECT_EQ(readFile(destination()), "previous export");
}

TEST_F(SubtitleExportTest, TheSelectionCheckComparesTheCanonicalEncoding) {
    EXPECT_NO_THROW(
        service.checkSubtitleSelection(revision, CatalogService::canonicalEncoding(revision), entry()).get());
    TranscriptDocument edited = revision;
    // Changes the copy in memory and passes the encoding of that same copy. Document and encoding
    // agree with each other, so the refusal can come only from comparing them with the revision on
    // disk.
    edited.utterances[0].speaker = "Ana";
    EXPECT_EQ(catalogMessage([&] {
                  service.checkSubtitleSelection(edited, CatalogService::canonicalEncoding(edited), entry()).get();
              }),
              changedRevision);
}

} // namespace
} // namespace mirvak
