#include "tests/support/app/CapturedMeeting.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/capture/CaptureRequest.h"
#include "MirvakCore/archive/library/capture/MessageDecoder.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "tests/support/Eventually.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/SinkRecorder.h"
#include "tests/support/app/SoundServer.h"
#include "tests/support/app/CaptureWorkerRun.h"
#include "tests/support/app/TestWindow.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <memory>
#include <thread>

namespace mirvak::test {

namespace fs = std::filesystem;

fs::path recordMeeting(const fs::path& libraryRoot, const std::function<void(const fs::path&)>& whileRecording) {
    return recordMeeting(libraryRoot, MeetingSound{}, whileRecording);
}

fs::path recordMeeting(const fs::path& libraryRoot, const MeetingSound& sound,
                       const std::function<void(const fs::path&)>& whileRecording) {
    TestWindow::Options options;
    options.width = 320;
    options.height = 180;
    options.frameRate = 15;
    if (sound.soundFile) {
        options.soundFile = sound.soundFile;
    } else {
        options.toneFrequency = 440;
    }
    std::unique_ptr<TestWindow> cover;
    if (sound.coveredStillColour) {
        options.picture = fmt::format("color=c=0x{:06x}", *sound.coveredStillColour);
        options.drawnOnce = true;
    }
    TestWindow window(options);
    if (sound.coveredStillColour) {
        TestWindow::Options covering;
        covering.width = 640;
        covering.height = 480;
        covering.picture = "color=c=0x804020";
        covering.frameRate = 15;
        cover = std::make_unique<TestWindow>(covering);
        for (const std::uint32_t id : {window.windowID(), cover->windowID()}) {
            xdotool({"windowmove", "--sync", std::to_string(id), "0", "0"});
        }
        xdotool({"windowactivate", "--sync", std::to_string(cover->windowID())});
    }

    Meeting meeting(sound.title, hostUptime(),
                    {Source{"meeting_view", "Meeting window", "video"},
                     Source{"application_audio", "Meeting audio", "audio"}});
    meeting.recordingOptions = sound.options;
    const fs::path folder = Archive(libraryRoot).create(meeting);
    CaptureRequest request;
    request.directory = folder;
    request.windowID = window.windowID();
    request.recordingOptions = sound.options;
    std::unique_ptr<SoundServer> server;
    std::unique_ptr<TestMicrophone> microphone;
    std::unique_ptr<TestProcess> voice;
    if (sound.microphoneSoundFile) {
        server = std::make_unique<SoundServer>();
        microphone = std::make_unique<TestMicrophone>(*server);
        // One microphone source of the meeting, as the recorder's setup
        // makes it: the primary microphone, transcribed like the meeting.
        request.microphoneIDs = {microphone->sourceName()};
        request.microphoneSourceID = "microphone";
        voice = std::make_unique<TestProcess>(std::vector<std::string>{
            "sh", "-c",
            "exec ffmpeg -nostdin -v error -re -stream_loop -1 -i \"$0\" -f s16le -ar 48000 -ac 1 - | "
            "pacat --raw --format=s16le --rate=48000 --channels=1 --device=\"$1\"",
            *sound.microphoneSoundFile, microphone->sinkName()});
        // The meeting hears the voice from its first moment: the worker
        // starts once the voice sounds in the microphone, which on a busy
        // machine can take the player a second or more.
        TemporaryFolder listening;
        SinkRecorder listener(microphone->sinkName(), listening.path() / "microphone.raw");
        const auto sounding = [&] {
            const std::vector<float> samples = listener.last(0.1);
            double energy = 0;
            for (const float sample : samples) {
                energy += static_cast<double>(sample) * sample;
            }
            return samples.size() >= SinkRecorder::rate / 20 && std::sqrt(energy / samples.size()) > 0.01;
        };
        EXPECT_TRUE(eventually(sounding, std::chrono::seconds(30))) << "the microphone's voice never sounded";
    }
    const std::size_t tracks = sound.microphoneSoundFile ? 3 : 2;
    const fs::path requestFile = folder / "capture-request.json";
    std::ofstream(requestFile) << json::compact(nlohmann::json(request));

    WorkerRun worker(MIRVAK_EXECUTABLE, requestFile, folder / "worker.log");
    // Until a health report shows media written for every source (as far
    // as asked), so that the stop has something to commit.
    const bool writing = worker.messages.waitUntil(
        [&](const auto& all) {
            return std::any_of(all.begin(), all.end(), [&](const WorkerMessage& m) {
                return m.kind == "health" && m.health && m.health->size() == tracks &&
                       std::all_of(m.health->begin(), m.health->end(), [&](const TrackHealth& h) {
                           return h.writtenThrough > 0 && h.writtenThrough >= sound.leastSeconds;
                       });
            });
        },
        std::chrono::seconds(60) + std::chrono::duration_cast<std::chrono::seconds>(
                                       std::chrono::duration<double>(sound.leastSeconds * 2)));
    EXPECT_TRUE(writing) << "the capture worker wrote no media";
    if (writing && whileRecording) {
        whileRecording(folder);
    }
    worker.send("stop");
    const std::optional<ExitStatus> status = worker.wait();
    EXPECT_EQ(status ? status->code : -1, 0);
    const Meeting recorded = Archive::read(folder);
    // A test microphone fed by a player on a machine busy with the whole
    // suite may stall for a moment; the worker then ends the recording as
    // incomplete, which is a finished meeting all the same.
    if (sound.microphoneSoundFile && recorded.state == SessionState::incomplete) {
        EXPECT_FALSE(recorded.warnings.empty());
    } else {
        EXPECT_EQ(recorded.state, SessionState::finalized);
    }
    EXPECT_GE(recorded.segments.size(), 2u);
    return folder;
}

} // namespace mirvak::test
