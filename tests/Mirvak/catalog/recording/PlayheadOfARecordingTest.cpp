// Notes, moments and a new collection on a meeting that the real capture
// worker recorded from a window of the test display: a moment marked while
// it records, a note past the end clamped to what was committed, the
// meeting in a new collection and found again by its title.

#include "Mirvak/catalog/CatalogService.h"
#include "MirvakCore/archive/library/CaptureRequest.h"
#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/archive/library/MessageDecoder.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "tests/support/Eventually.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include <unistd.h>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

constexpr double recordedSeconds = 5;

// `Mirvak --capture-worker <request>` with its messages collected as the
// recorder decodes them.
class Worker {
public:
    explicit Worker(const fs::path& request, const fs::path& log) {
        ChildProcess::Options options;
        options.executable = MIRVAK_EXECUTABLE;
        options.arguments = {"--capture-worker", request.string()};
        options.standardInput = ChildProcess::Stream::pipe;
        options.standardOutput = ChildProcess::Stream::pipe;
        options.standardErrorFile = log;
        process_ = std::make_unique<ChildProcess>(std::move(options));
        reader_ = std::thread([this] {
            MessageDecoder decoder;
            char chunk[4096];
            for (;;) {
                const ssize_t count = ::read(process_->standardOutputDescriptor(), chunk, sizeof chunk);
                if (count < 0 && errno == EINTR) {
                    continue;
                }
                if (count <= 0) {
                    break;
                }
                for (auto& message : decoder.append(std::string_view(chunk, static_cast<std::size_t>(count)))) {
                    messages_.add(std::move(message));
                }
            }
        });
    }
    ~Worker() {
        if (!process_->tryWait()) {
            process_->kill();
        }
        process_->wait();
        reader_.join();
    }

    // Until a health report shows `seconds` of media written for every
    // source.
    bool waitForMedia(double seconds) {
        return messages_.waitUntil(
            [&](const std::vector<WorkerMessage>& all) {
                return std::any_of(all.begin(), all.end(), [&](const WorkerMessage& m) {
                    return m.kind == "health" && m.health && !m.health->empty() &&
                           std::all_of(m.health->begin(), m.health->end(),
                                       [&](const TrackHealth& h) { return h.writtenThrough >= seconds; });
                });
            },
            std::chrono::seconds(120));
    }
    ExitStatus stop() {
        process_->writeToStandardInput("stop\n");
        return process_->wait();
    }

private:
    std::unique_ptr<ChildProcess> process_;
    std::thread reader_;
    Collected<WorkerMessage> messages_;
};

TEST(PlayheadOfARecordingTest, NotesMomentsAndACollectionOnARealRecording) {
    TemporaryFolder temporary;
    const fs::path root = temporary.path() / "Library";
    const Archive archive(root);
    TestWindow::Options windowOptions;
    windowOptions.width = 320;
    windowOptions.height = 240;
    windowOptions.frameRate = 15;
    windowOptions.toneFrequency = 440;
    TestWindow window(windowOptions);

    const fs::path folder = archive.create(Meeting("Design review", hostUptime(),
                                                   {Source{"meeting_view", "Meeting window", "video"},
                                                    Source{"application_audio", "Meeting audio", "audio"}}));
    CaptureRequest request;
    request.directory = folder;
    request.windowID = window.windowID();
    writeFile(folder / "capture-request.json", json::compact(nlohmann::json(request)));

    CatalogService service{archive};
    MomentMarker marked;
    {
        Worker worker(folder / "capture-request.json", folder / "worker.log");
        ASSERT_TRUE(worker.waitForMedia(recordedSeconds)) << readFile(folder / "worker.log");
        // While it records, a moment can be marked but a note cannot be added.
        const ArchiveEntry recording(folder, Archive::read(folder));
        const double now = hostUptime();
        marked = service.markMoment(recording, now).get();
        EXPECT_DOUBLE_EQ(marked.offset, now - recording.meeting.hostStart);
        EXPECT_GE(marked.offset, recordedSeconds);
        EXPECT_THROW(service.addNote({"early", 1, "", ""}, recording).get(), CatalogError);
        ASSERT_TRUE(worker.stop().succeeded()) << readFile(folder / "worker.log");
    }

    const ArchiveEntry entry(folder, Archive::read(folder));
    ASSERT_EQ(entry.meeting.state, SessionState::finalized);
    double recordedEnd = 0;
    for (const Segment& segment : entry.meeting.segments) {
        recordedEnd = std::max(recordedEnd, segment.start + segment.duration);
    }
    ASSERT_GE(recordedEnd, recordedSeconds);

    const MomentMarker note =
        service.addNote({"NOTE-1", recordedEnd + 1e-5, " Wrap-up ", "Ship on Friday"}, entry).get();
    EXPECT_EQ(note, (MomentMarker{"NOTE-1", recordedEnd, "Wrap-up", "Ship on Friday"}));
    std::vector<MomentMarker> expected{marked, note};
    std::sort(expected.begin(), expected.end(), [](const MomentMarker& a, const MomentMarker& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.id < b.id;
    });
    EXPECT_EQ(service.loadMoments(entry).get(), expected);

    const ArchiveCollections collections = service.createCollection("Client A", entry).get();
    ASSERT_EQ(collections.collections.size(), 1u);
    EXPECT_EQ(collections.collections[0].meetingIDs, std::set<std::string>{entry.id()});

    const std::vector<MeetingEntity> found = service.meetings("design", std::nullopt, std::nullopt).get();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, entry.id());
    EXPECT_EQ(found[0].duration, entry.meeting.duration());
    EXPECT_FALSE(found[0].hasTranscript);
}

} // namespace
} // namespace mirvak::test
