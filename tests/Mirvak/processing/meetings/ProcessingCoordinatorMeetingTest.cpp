// The processing coordinator as the application runs it: the library's own
// queue (ProcessingRepository) and runner starting the real application as
// processing worker, on a Qt event loop, over a meeting the capture worker
// recorded while its window played flite speech. Recording stops and
// resumes the speech helper; a shutdown ends the run and gives the job back.
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/processing/ProcessingRepository.h"
#include "Mirvak/processing/ProcessingRunner.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/SpokenText.h"
#include "tests/support/app/CapturedMeeting.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

const std::string sentence =
    "Please bring the budget to the meeting tomorrow morning. The revised sales figures are ready.";

// Empty for a process that ended while its files were read (the read then
// fails with ESRCH, which the stream reports by throwing).
std::string fileText(const fs::path& file) {
    try {
        std::ifstream input(file);
        return std::string(std::istreambuf_iterator<char>(input), {});
    } catch (const std::ios_base::failure&) {
        return {};
    }
}

struct ProcessInfo {
    pid_t parent = 0;
    char state = '?';
    std::vector<std::string> arguments;
};

ProcessInfo processInfo(pid_t pid) {
    ProcessInfo info;
    const std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) {
        return info;
    }
    info.state = stat[close + 2];
    info.parent = static_cast<pid_t>(std::atoi(stat.c_str() + close + 4));
    const std::string commandLine = fileText("/proc/" + std::to_string(pid) + "/cmdline");
    std::size_t start = 0;
    for (std::size_t end; (end = commandLine.find('\0', start)) != std::string::npos; start = end + 1) {
        info.arguments.push_back(commandLine.substr(start, end - start));
    }
    return info;
}

// The speech helpers this test program started (through the worker and
// the helper supervisor), by process id with their state letter: processes
// run as `<executable> --speech-helper …` below this process.
std::map<pid_t, char> ourSpeechHelpers() {
    std::map<pid_t, ProcessInfo> processes;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos) {
            processes[static_cast<pid_t>(std::stol(name))] = processInfo(static_cast<pid_t>(std::stol(name)));
        }
    }
    std::map<pid_t, char> helpers;
    for (const auto& [pid, info] : processes) {
        if (info.arguments.size() < 2 || info.arguments[1] != "--speech-helper") {
            continue;
        }
        for (pid_t ancestor = info.parent; ancestor > 1;) {
            if (ancestor == ::getpid()) {
                helpers[pid] = info.state;
                break;
            }
            const auto found = processes.find(ancestor);
            ancestor = found == processes.end() ? 0 : found->second.parent;
        }
    }
    return helpers;
}

class LoopTimer : public ProcessingCoordinator::Timer {
public:
    LoopTimer(std::chrono::milliseconds interval, bool repeating, std::function<void()> action) {
        timer_.setInterval(interval);
        timer_.setSingleShot(!repeating);
        QObject::connect(&timer_, &QTimer::timeout, [action = std::move(action)] { action(); });
        timer_.start();
    }

private:
    QTimer timer_;
};

class ProcessingCoordinatorMeetingTest : public testing::Test {
protected:
    void SetUp() override {
        environment.set("XDG_DATA_HOME", (folder.path() / "data").string());
        const fs::path speech = folder.path() / "plain.wav";
        const fs::path voice = folder.path() / "voice.wav";
        ASSERT_TRUE(mirvak::test::speak("slt", sentence, speech));
        ChildProcess::Options pad;
        pad.executable = "ffmpeg";
        pad.arguments = {"-nostdin", "-v", "error", "-y", "-i", speech.string(), "-af", "apad=pad_dur=1",
                         voice.string()};
        ASSERT_TRUE(ChildProcess::run(std::move(pad)).status.succeeded());
        // Long enough that the helper is still at work when the test
        // pauses or stops it right after it appears.
        recordMeeting(root, MeetingSound{voice.string(), 20});
        preferences.enabled = true;
        preferences.transcriptionEngine = TranscriptionEngine::onDeviceSpeech;
        preferences.ffmpegPath = "/usr/bin/ffmpeg";
    }

    // The coordinator as the application builds it, activated.
    void start() {
        auto repository = std::make_shared<ProcessingRepository>(root);
        catalogFile = repository->catalogURL();
        ProcessingCoordinator::Services services;
        services.post = [this](std::function<void()> work) {
            QMetaObject::invokeMethod(&gui, std::move(work), Qt::QueuedConnection);
        };
        services.runner = std::make_shared<ProcessingRunner>(catalogFile, services.post, fs::path(MIRVAK_EXECUTABLE));
        services.backend = repository;
        services.makeTimer = [](std::chrono::milliseconds interval, bool repeating, std::function<void()> action) {
            return std::make_unique<LoopTimer>(interval, repeating, std::move(action));
        };
        coordinator = std::make_unique<ProcessingCoordinator>(preferences, std::move(services));
        coordinator->completed = [this] { ++completions; };
        coordinator->activate(false);
    }
    // Serves the event loop until the run's speech helper works.
    pid_t runningHelper() {
        std::map<pid_t, char> helpers;
        EXPECT_TRUE(processEventsUntil(
            [&] {
                helpers = ourSpeechHelpers();
                return !helpers.empty();
            },
            std::chrono::seconds(120)))
            << "no speech helper was started";
        EXPECT_EQ(helpers.size(), 1u);
        EXPECT_TRUE(coordinator->activeJob());
        return helpers.empty() ? 0 : helpers.begin()->first;
    }
    ProcessingJob jobInCatalog(const std::string& id) {
        for (const ProcessingJob& job : Catalog(catalogFile).processingJobs()) {
            if (job.id == id) {
                return job;
            }
        }
        ADD_FAILURE() << "no job " << id;
        return {};
    }

    TemporaryFolder folder;
    ScopedEnvironment environment;
    fs::path root = folder.path() / "Library";
    fs::path catalogFile;
    ProcessingPreferences preferences;
    QObject gui;
    std::unique_ptr<ProcessingCoordinator> coordinator;
    int completions = 0;
};

TEST_F(ProcessingCoordinatorMeetingTest, ARecordingPausesTheHelperAndTheJobFinishesAfterIt) {
    start();
    const pid_t helper = runningHelper();
    ASSERT_NE(helper, 0);
    const ProcessingJob job = *coordinator->activeJob();
    const fs::path directory = job.request.directory;
    EXPECT_EQ(job.request.sourceID, "application_audio");

    coordinator->setCaptureBusy(true);
    EXPECT_EQ(coordinator->statusText(), "Processing paused for recording");
    EXPECT_TRUE(processEventsUntil([&] { return ourSpeechHelpers()[helper] == 'T'; }))
        << "the speech helper was not stopped";
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(jobInCatalog(job.id).state, ProcessingJobState::running);

    coordinator->setCaptureBusy(false);
    ASSERT_TRUE(processEventsUntil([&] { return completions > 0 && !coordinator->scanning(); },
                                   std::chrono::seconds(300)))
        << fileText(directory / "processing" / "worker-logs" / (job.id + "-" + *job.leaseToken + ".log"));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(coordinator->activeJob());
    EXPECT_EQ(jobInCatalog(job.id).state, ProcessingJobState::succeeded);
    const auto revision = TranscriptArtifacts::loadRevision(job.id, directory);
    ASSERT_TRUE(revision);
    EXPECT_FALSE(revision->utterances.empty());
    EXPECT_TRUE(ourSpeechHelpers().empty());
    coordinator->shutdown();
}

TEST_F(ProcessingCoordinatorMeetingTest, AShutdownDuringAJobEndsItsHelperAndGivesTheJobBack) {
    start();
    ASSERT_NE(runningHelper(), 0);
    const ProcessingJob job = *coordinator->activeJob();
    const fs::path directory = job.request.directory;
    // The claim counted an attempt; a job given back takes it back.
    const std::int64_t attemptsBefore = job.attempts - 1;

    coordinator->shutdown();
    EXPECT_TRUE(processEventsUntil([] { return ourSpeechHelpers().empty(); }, std::chrono::seconds(5)))
        << "a speech helper still runs 5 s after the shutdown";
    ASSERT_TRUE(processEventsUntil([&] { return !coordinator->activeJob(); }, std::chrono::seconds(60)));
    const ProcessingJob returned = jobInCatalog(job.id);
    EXPECT_EQ(returned.state, ProcessingJobState::queued);
    EXPECT_EQ(returned.attempts, attemptsBefore);
    EXPECT_FALSE(returned.leaseToken);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(TranscriptArtifacts::loadRevision(job.id, directory));
}

} // namespace
} // namespace mirvak::test
