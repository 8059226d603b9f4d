// A clip of a meeting that the real capture worker recorded from a window
// of the test display, end to end: 40 s recorded, a moment saved at 20 s
// through the catalog service and a transcript added, the moment's
// suggestion and playback, a clip planned around it, rendered into a
// temporary folder and placed outside the library the way the clip export
// does; then the same through the artifacts console.

#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/catalog/ClipExporter.h"
#include "Mirvak/catalog/ExportFileReplacement.h"
#include "MirvakCore/archive/library/capture/CaptureRequest.h"
#include "MirvakCore/archive/library/capture/MessageDecoder.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/artifacts/ClipPlanner.h"
#include "MirvakCore/artifacts/MomentPlayback.h"
#include "MirvakCore/artifacts/MomentSuggestion.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "tests/support/Eventually.h"
#include "tests/support/FileContents.h"
#include "tests/support/MediaProbe.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/CapturedMeeting.h"
#include "tests/support/app/ToneAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <unistd.h>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// The least length to record. The times used below, up to the clip's end at 25 s, must lie within
// it.
constexpr double recordedSeconds = 40;

// The clip's audio decoded by the ffmpeg program to 48 kHz mono floats.
std::vector<float> decodedAudio(const fs::path& file) {
    ChildProcess::Options options;
    options.executable = "ffmpeg";
    options.arguments = {"-hide_banner", "-loglevel", "error", "-nostdin", "-i", file.string(),
                         "-vn", "-f", "f32le", "-ac", "1", "-ar", "48000", "-"};
    const ChildProcess::Output output = ChildProcess::run(options);
    // A failed decode is recorded but does not end the test here; the caller's check on the number
    // of samples then stops the measurement.
    EXPECT_TRUE(output.status.succeeded()) << output.standardError;
    std::vector<float> samples(output.standardOutput.size() / sizeof(float));
    std::memcpy(samples.data(), output.standardOutput.data(), samples.size() * sizeof(float));
    return samples;
}

// Runs the console as a separate process on the library at root. The exit status is left to the
// caller, since one call below expects a failure.
ChildProcess::Output console(const fs::path& root, std::vector<std::string> arguments) {
    ChildProcess::Options options;
    options.executable = fs::path(MIRVAK_BINARY_DIR) / "tests" / "artifacts-console";
    options.arguments = {"--library", root.string()};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    return ChildProcess::run(options);
}

// Checks a finished clip of either route. An ASSERT that fails in here ends only this function,
// and the calling test goes on.
void expectClip(const fs::path& file, double duration) {
    const MediaProbe probe = MediaProbe::of(file);
    ASSERT_EQ(probe.streams.size(), 2u);
    for (const auto& stream : probe.streams) {
        SCOPED_TRACE(stream.codecType);
        ASSERT_TRUE(stream.duration);
        if (stream.codecType == "video") {
            EXPECT_EQ(stream.codecName, "h264");
            ASSERT_TRUE(stream.width && stream.height);
            // H.264 in 4:2:0 stores one chroma sample for two pixels each way, so the sides are
            // expected to be even whatever size the recorded window had.
            EXPECT_EQ(*stream.width % 2, 0);
            EXPECT_EQ(*stream.height % 2, 0);
            EXPECT_LE(*stream.width, 1920);
            EXPECT_LE(*stream.height, 1080);
            EXPECT_NEAR(*stream.duration, duration, 1.0 / 15);
        } else {
            EXPECT_EQ(stream.codecName, "aac");
            EXPECT_NEAR(*stream.duration, duration, 1024.0 / 48000);
        }
    }
    const std::vector<float> samples = decodedAudio(file);
    // The slice below reads up to sample 144,000, so a shorter clip must stop here.
    ASSERT_GT(samples.size(), 48000u * 3);
    // Seconds 1 to 3 of the clip. The audio is mono, so a sample's index is simply its time
    // multiplied by 48,000.
    const std::vector<float> middle(samples.begin() + 48000, samples.begin() + 48000 * 3);
    EXPECT_GT(toneAmplitude(middle, 1, 0, 48000, 440), 0.01) << "the meeting window's tone";
}

TEST(ClipOfARecordingTest, SuggestionPlaybackAndAClipAroundAMoment) {
    TemporaryFolder temporary;
    const fs::path root = temporary.path() / "Library";
    const Archive archive(root);
    MeetingSound sound;
    sound.leastSeconds = recordedSeconds;
    sound.title = "Clip review";
    const fs::path folder = recordMeeting(root, sound);
    // The manifest is read once the recording has ended, so it holds the final state and segments
    // that the planner works from.
    const ArchiveEntry entry(folder, Archive::read(folder));
    ASSERT_EQ(entry.meeting.state, SessionState::finalized);
    ASSERT_GE(entry.meeting.duration(), recordedSeconds);

    CatalogService service{archive};
    // The title is empty, so the moment's display title has to come from the transcript's
    // suggestion. The text is what the note search finds later. Waiting with get() also rethrows a
    // failure to save.
    const MomentMarker moment = service.addNote({"MOMENT-1", 20, "", "Clip this part"}, entry).get();
    std::vector<TranscriptUtterance> utterances(2);
    // The moment at 20 s falls within the second utterance, 18 to 23 s, and outside the first, so
    // only the second should give the suggestion.
    utterances[0] = {"u1", 5, 9, "Welcome everyone.", std::nullopt, std::nullopt};
    utterances[1] = {"u2", 18, 23, "We ship the clip exporter on Friday. Then we test it.", std::nullopt,
                     std::nullopt};
    TranscriptArtifacts::save(
        TranscriptDocument("REV-1", entry.id(), "application_audio", "fixture", "en", utterances), folder);

    const auto suggestion = MomentSuggestion::make(moment, entry.id(), TranscriptArtifacts::loadAll(folder));
    ASSERT_TRUE(suggestion);
    // Only the first of the utterance's two sentences becomes the title.
    EXPECT_EQ(suggestion->title, "We ship the clip exporter on Friday.");
    EXPECT_EQ(suggestion->transcriptID, "REV-1");
    EXPECT_EQ(moment.displayTitle(suggestion), suggestion->title);
    const MomentPlayback playback(moment, suggestion, entry.meeting, "");
    EXPECT_EQ(playback.sourceID, "application_audio");
    // Playback begins 10 s before the moment at 20 s, not at the utterance's start at 18 s.
    EXPECT_EQ(playback.start, 10);
    EXPECT_TRUE(playback.hasMedia);

    // The range runs from the utterance's start at 18 s to 5 s after the moment, 20 + 5 = 25. The
    // recording lasts at least 40 s, so its end does not shorten the range.
    const ClipTimeRange range =
        ClipPlanner::suggestedRange(suggestion->start, moment.offset + 5, entry.meeting.duration());
    EXPECT_EQ(range, (ClipTimeRange{18, 25}));
    const ClipPlan plan = ClipPlanner::plan(entry.meeting, folder, range, ClipFormat::video, std::nullopt);
    TemporaryFolder exportFolder;
    const fs::path rendered = exportFolder.path() / "clip.mp4";
    double lastProgress = 0;
    ClipExporter::exportClip(plan, rendered, [&](double value) { lastProgress = value; }, {});
    EXPECT_EQ(lastProgress, 1.0);

    const fs::path destination = temporary.path() / ClipPlanner::suggestedFilename(entry.meeting.title(), 18, ClipFormat::video);
    // The first callback asks the service whether this destination is allowed, and get() turns a
    // refusal into an exception. The second moves the rendered clip to the path it is handed,
    // which need not be the destination itself.
    replaceExportFile(
        destination, [&] { service.validateClipExport(entry, destination).get(); },
        [&](const fs::path& file) { CatalogService::moveRenderedClip(rendered, file); });
    expectClip(destination, plan.duration());
    // The clip was moved, not copied, so nothing stays in the export folder.
    EXPECT_FALSE(fs::exists(rendered));

    // The same through the console.
    const auto suggested = console(root, {"moment-suggest", folder.string()});
    ASSERT_TRUE(suggested.status.succeeded()) << suggested.standardError;
    const auto moments = nlohmann::json::parse(suggested.standardOutput);
    // The console reads the note and the transcript back from the library's files, so this also
    // shows that both were really saved.
    ASSERT_EQ(moments.size(), 1u);
    EXPECT_EQ(moments[0]["displayTitle"], suggestion->title);
    EXPECT_EQ(moments[0]["playback"]["start"], 10.0);

    // The capitals test that case is ignored. The transcript has the word clip too, but the single
    // hit is the note.
    const auto found = console(root, {"note-search", "CLIP", "--locale", "en"});
    ASSERT_TRUE(found.status.succeeded()) << found.standardError;
    const auto hits = nlohmann::json::parse(found.standardOutput);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]["snippet"], "Clip this part");

    const fs::path viaConsole = temporary.path() / "console clip.mp4";
    const auto clipped = console(root, {"clip", folder.string(), "0:18", "0:25", "video", viaConsole.string()});
    ASSERT_TRUE(clipped.status.succeeded()) << clipped.standardError;
    // From 0:18 to 0:25 is 7 s, the same range as the clip made above.
    expectClip(viaConsole, 7);

    // This destination lies inside the library, so the command must fail and write nothing there.
    const auto inside = console(root, {"clip", folder.string(), "0:18", "0:25", "audio", (root / "x.m4a").string()});
    EXPECT_EQ(inside.status.code, 1);
    EXPECT_FALSE(fs::exists(root / "x.m4a"));
}

} // namespace
} // namespace mirvak::test
