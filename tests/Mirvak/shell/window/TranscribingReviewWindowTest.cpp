// The review of a finished meeting without a transcript in the real window
// while its transcription runs (a processing queue that the test scripts
// lists the job as running, and nothing ever ends it): the processing
// panel under the transcript pane says "Transcribing this meeting…", and
// the pane above it does not say as well that no transcript was made. A
// screenshot is kept.
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/review/transcript/TranscriptPanel.h"
#include "Mirvak/review/transcript/TranscriptPassageList.h"
#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "tests/Mirvak/shell/window/LibraryWindowFixture.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/MemoryCloudBackup.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// Answers every refresh with the jobs the test set; claims nothing.
class ScriptedQueue : public ProcessingScheduling {
public:
    std::vector<ProcessingJob> jobs;

    void refresh(const ProcessingPreferences&, bool, Reply<Refresh> reply) override { reply(Refresh{jobs, {}, {}}); }
    void requestSpeakerSummary(const ArchiveEntry&, const std::string&, const SummaryPreferences&, bool,
                               Reply<std::string>) override {}
    void claim(Reply<std::optional<ProcessingJob>> reply) override { reply(std::optional<ProcessingJob>()); }
    void returnJob(const ProcessingJob&, Reply<ProcessingDone> reply) override { reply(ProcessingDone{}); }
    void retry(const std::string&, Reply<ProcessingDone> reply) override { reply(ProcessingDone{}); }
    void workerExited(const ProcessingJob&, int, Reply<ProcessingDone> reply) override { reply(ProcessingDone{}); }
};

class IdleRunner : public ProcessingRunning {
public:
    void start(const ProcessingJob&, const ProcessingPreferences&, std::function<void(int)>) override {}
    void send(const std::string&) override {}
    void stop() override {}
};

class TranscribingReviewWindowTest : public LibraryWindowFixture {
protected:
    void SetUp() override {
        // Recorded with transcription on; nothing transcribed yet.
        Meeting meeting("Design review", 10, {{"application_audio", "Meeting audio", "audio"}});
        meeting.state = SessionState::finalized;
        RecordingOptions options;
        options.applicationAudio = true;
        options.transcription = true;
        meeting.recordingOptions = options;
        meeting.segments = {Segment{"7E57A1D0-0000-4000-8000-000000000001", "application_audio",
                                    "application_audio-0001.mov", 0, 30, 4096, std::string(64, 'a')}};
        const fs::path created = Archive(library).create(meeting);
        meetingID = Archive::read(created).id();
        ProcessingJob job;
        job.id = "job-1";
        job.request.meetingID = meetingID;
        job.request.kind = ProcessingKind::transcription;
        job.request.sourceID = "application_audio";
        job.state = ProcessingJobState::running;
        queue->jobs = {job};

        ASSERT_NO_FATAL_FAILURE(launch(1, [this](MirvakApp::Options& options) {
            options.makeStore = [this](const fs::path& root) {
                RecorderEnvironment environment;
                environment.makeCloudUploads = memoryCloudBackup();
                environment.defaults = defaults;
                environment.applicationSupportRoot = folder.path() / "support";
                environment.captureAccessCheck = [] { return false; };
                environment.microphoneAuthorized = [] { return false; };
                environment.makeProcessing = [this] {
                    ProcessingCoordinator::Services services;
                    services.backend = queue;
                    services.runner = std::make_shared<IdleRunner>();
                    services.save = [](const ProcessingPreferences&) {};
                    ProcessingPreferences preferences;
                    preferences.enabled = true;
                    return std::make_shared<ProcessingCoordinator>(preferences, std::move(services));
                };
                return std::make_unique<RecorderStore>(Archive(root), environment, nullptr, loginItem);
            };
        }));
    }

    std::shared_ptr<ScriptedQueue> queue = std::make_shared<ScriptedQueue>();
    std::string meetingID;
};

TEST_F(TranscribingReviewWindowTest, ThePaneLeavesTheWordToTheRunningTranscription) {
    window->resize(1500, 950);
    store->processing()->scheduleScan();
    store->openReview(store->entries().front());
    ReviewView* review = nullptr;
    QLabel* progress = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        review = window->findChild<ReviewView*>();
        TranscriptPanel* panel = review ? review->transcriptPanel() : nullptr;
        if (!panel || !panel->isVisible() || !panel->processingOffer()->isVisible()) {
            return false;
        }
        progress = panel->processingOffer()->findChild<QLabel*>("postRecordingProgress");
        return progress && progress->isVisible() && progress->text() == "Transcribing this meeting\u2026";
    })) << "the panel under the transcript pane tells of the running transcription";
    // What the pane lists above the panel, once the offer it shows has
    // reached the pane (handed on in a later turn of the event loop).
    for (int turn = 0; turn < 10; ++turn) {
        QApplication::processEvents();
    }
    QAbstractItemModel* passages = review->transcriptPanel()->passageList()->model();
    std::vector<std::string> listed;
    for (int row = 0; row < passages->rowCount(); ++row) {
        listed.push_back(passages->index(row, 0).data(Qt::DisplayRole).toString().toStdString());
    }
    EXPECT_TRUE(listed.empty()) << testing::PrintToString(listed);
    screenshot("real-review-transcribing.png");
}

} // namespace
} // namespace mirvak::test
