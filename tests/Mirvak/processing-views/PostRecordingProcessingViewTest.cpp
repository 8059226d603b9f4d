// The post-recording processing panel over a real recorder store and
// library, with a processing coordinator whose queue the test scripts; its
// rules as plain functions; pictures of each state in light and dark.
#include "Mirvak/catalog/PostRecordingRequestPersisting.h"
#include "Mirvak/processing-views/PostRecordingProcessingRules.h"
#include "Mirvak/processing-views/PostRecordingProcessingView.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/app/KeyboardFocus.h"
#include "tests/support/app/ToldNotice.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ScriptedSetupPermissions.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <deque>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
namespace rules = post_recording_rules;
using Offer = PostRecordingProcessing::Offer;
using Progress = PostRecordingProcessing::Progress;

class QueueStandIn : public ProcessingScheduling {
public:
    std::vector<ProcessingJob> jobs;
    std::vector<std::string> problems;
    bool holdRefreshes = false;
    std::deque<Reply<Refresh>> held;

    void refresh(const ProcessingPreferences&, bool, Reply<Refresh> reply) override {
        if (holdRefreshes) {
            held.push_back(std::move(reply));
            return;
        }
        reply(Refresh{jobs, problems, {}});
    }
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

// Writes nothing and fails every request.
class RefusingPersister : public PostRecordingRequestPersisting {
public:
    std::future<ArchiveEntry> persistPostRecordingRequest(ArchiveEntry, std::optional<std::string>) override {
        std::promise<ArchiveEntry> refused;
        refused.set_exception(std::make_exception_ptr(CatalogError::invalid("This meeting has no saved audio to transcribe.")));
        return refused.get_future();
    }
};

ProcessingJob jobOf(const std::string& meetingID, ProcessingKind kind, ProcessingJobState state, const std::string& id) {
    ProcessingJob job;
    job.id = id;
    job.request.meetingID = meetingID;
    job.request.kind = kind;
    job.request.sourceID = "application_audio";
    job.state = state;
    return job;
}

SummaryPreferences serverSummary(const std::string& model) {
    SummaryPreferences summary;
    summary.enabled = true;
    summary.provider = SummaryProvider::aiProvider;
    summary.llm =
        nlohmann::json{{"provider", "openAICompatible"}, {"model", model}, {"baseURL", "http://127.0.0.1:8080/v1"}};
    return summary;
}

SummaryPreferences openAISummary() {
    SummaryPreferences summary;
    summary.enabled = true;
    summary.provider = SummaryProvider::aiProvider;
    summary.llm = nlohmann::json{{"provider", "openAI"}, {"model", "gpt-4o-mini"}};
    return summary;
}

SummaryPreferences summariesOff() {
    SummaryPreferences summary;
    summary.enabled = false;
    return summary;
}

class PostRecordingPanelTest : public testing::Test {
protected:
    PostRecordingPanelTest() { fs::create_directories(libraryRoot()); }
    ~PostRecordingPanelTest() override {
        panel.reset();
        store.reset();
    }

    fs::path libraryRoot() const { return folder.path() / "Library"; }

    // A finished meeting with committed media of its sound, recorded with
    // transcription on unless `edit` says otherwise.
    fs::path addUntranscribed(const std::function<void(Meeting&)>& edit = {}) {
        Meeting meeting("Design review", 10,
                        {Source{"meeting_view", "Meeting window", "video"},
                         Source{"application_audio", "Meeting audio", "audio"}});
        meeting.state = SessionState::finalized;
        RecordingOptions options;
        options.video = true;
        options.applicationAudio = true;
        options.transcription = true;
        meeting.recordingOptions = options;
        meeting.segments = {Segment{"7E57A1D0-0000-4000-8000-000000000001", "application_audio",
                                    "application_audio-0001.mov", 0, 30, 4096, std::string(64, 'a')}};
        if (edit) {
            edit(meeting);
        }
        meetingFolder = Archive(libraryRoot()).create(meeting);
        return meetingFolder;
    }

    void makeStore(ProcessingPreferences preferences, std::shared_ptr<PostRecordingRequestPersisting> persister = {}) {
        RecorderEnvironment environment;
        environment.defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
        environment.uptime = [] { return 1234.5; };
        environment.applicationSupportRoot = folder.path() / "support";
        environment.captureAccessCheck = [] { return false; };
        environment.microphoneAuthorized = [] { return false; };
        environment.makePermissions = [] { return std::make_shared<test::ScriptedSetupPermissions>(); };
        environment.makeProcessing = [this, preferences] {
            ProcessingCoordinator::Services services;
            services.backend = queue;
            services.runner = std::make_shared<IdleRunner>();
            services.save = [](const ProcessingPreferences&) {};
            services.post = [](std::function<void()> work) { work(); };
            coordinator = std::make_shared<ProcessingCoordinator>(preferences, std::move(services));
            return coordinator;
        };
        store = std::make_unique<RecorderStore>(Archive(libraryRoot()), environment, nullptr, nullptr,
                                                std::move(persister));
        store->openSettings = [this](const std::string& tab) { openedSettings.push_back(tab); };
        ASSERT_TRUE(test::processEventsUntil([&] { return store->archiveLoaded(); }));
    }

    ArchiveEntry entry() const {
        for (const ArchiveEntry& listed : store->entries()) {
            if (listed.directory == meetingFolder) {
                return listed;
            }
        }
        ADD_FAILURE() << "the meeting is not listed";
        return ArchiveEntry(meetingFolder, Archive::read(meetingFolder));
    }

    void showPanel(std::vector<TranscriptDocument> transcripts = {}, bool hasSummary = false) {
        panel.reset();
        panel = std::make_unique<PostRecordingProcessingView>(entry(), std::move(transcripts), hasSummary,
                                                              store.get());
        panel->resize(460, panel->sizeHint().height());
    }

    void scan() {
        coordinator->activate(false);
        coordinator->scheduleScan();
        ASSERT_TRUE(test::processEventsUntil([&] { return !coordinator->scanning(); }));
    }

    void setPreferences(const SummaryPreferences& summary, bool automatic = false) {
        ProcessingPreferences preferences = coordinator->preferences();
        preferences.summary = summary;
        preferences.enabled = automatic;
        coordinator->updatePreferences(preferences);
        QCoreApplication::processEvents();
    }

    bool shown(const char* name) const {
        auto* widget = panel->findChild<QWidget*>(name);
        return widget && widget->isVisibleTo(panel.get());
    }
    QString labelText(const char* name) const {
        auto* label = panel->findChild<QLabel*>(name);
        return label ? label->text() : QString();
    }
    QString problemText(const char* name) const {
        auto* label = panel->findChild<ProblemLabel*>(name);
        return label && label->isVisibleTo(panel.get()) ? label->text() : QString();
    }

    // The panel in light and dark, kept as test artifacts.
    void picture(const std::string& name) {
        for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
            Theme theme;
            theme.scheme = scheme;
            panel->setPalette(theme.windowPalette());
            panel->setAutoFillBackground(true);
            panel->adjustSize();
            panel->resize(460, panel->sizeHint().height());
            const std::string file =
                "post-recording-" + name + (scheme == Theme::Scheme::dark ? "-dark" : "-light") + ".png";
            panel->grab().save(QString::fromStdString(test::testArtifact(file).string()));
        }
    }

    test::TemporaryFolder folder;
    fs::path meetingFolder;
    std::shared_ptr<QueueStandIn> queue = std::make_shared<QueueStandIn>();
    std::shared_ptr<ProcessingCoordinator> coordinator;
    std::unique_ptr<RecorderStore> store;
    std::unique_ptr<PostRecordingProcessingView> panel;
    std::vector<std::string> openedSettings;
};

// Columns: the offer, whether the entry's own meeting may be requested,
// the button's title and the explanation.
struct ExplanationCase {
    const char* name;
    Offer offer;
    bool requestable;
    const char* title;
    const char* explanation;
};

TEST(PostRecordingRulesTest, EachRequestOfferHasItsTitleAndExplanation) {
    const std::vector<ExplanationCase> cases = {
        {"transcription off, with summary", Offer::request(true, false), true, "Transcribe & summarize",
         "Transcription was off when this meeting was recorded. You can still transcribe its saved audio and "
         "summarize it."},
        {"transcription off", Offer::request(false, false), true, "Transcribe",
         "Transcription was off when this meeting was recorded. You can still transcribe its saved audio."},
        {"transcript without summary", Offer::request(true, true), false, "Summarize",
         "This meeting has no summary yet. You can summarize just this meeting."},
        {"recorded with transcription off, transcribed since", Offer::request(true, true), true, "Summarize",
         "This meeting has no summary yet. You can summarize just this meeting."},
        {"nothing yet, with summary", Offer::request(true, false), false, "Transcribe & summarize",
         "This meeting has no transcript or summary yet. You can process just this meeting."},
        {"nothing yet", Offer::request(false, false), false, "Transcribe",
         "This meeting has no transcript yet. You can transcribe just this meeting."},
    };
    for (const ExplanationCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rules::actionTitle(c.offer), c.title);
        EXPECT_EQ(rules::explanation(c.offer, c.requestable), c.explanation);
    }
}

// Columns: the progress, whether work may run, a Trash preparation, the text.
struct ProgressCase {
    Progress progress;
    bool canRunWork;
    bool trashing;
    const char* text;
};

TEST(PostRecordingRulesTest, ProgressTextsNameTheWorkAndWhyTheQueueWaits) {
    const std::vector<ProgressCase> cases = {
        {Progress::queued(ProcessingKind::transcription), true, false, "Queued for transcription"},
        {Progress::queued(ProcessingKind::summary), true, false, "Queued for summary"},
        {Progress::queued(ProcessingKind::diarization), true, false, "Queued for speaker identification"},
        {Progress::queued(ProcessingKind::sentiment), true, false, "Queued for sentiment signals"},
        {Progress::queued(ProcessingKind::transcription), false, false,
         "Queued for transcription · Processing paused for recording"},
        {Progress::queued(ProcessingKind::summary), true, true, "Queued for summary · Processing paused for recording"},
        {Progress::running(ProcessingKind::transcription), false, false, "Transcribing this meeting…"},
        {Progress::running(ProcessingKind::summary), true, false, "Summarizing this meeting…"},
        {Progress::running(ProcessingKind::diarization), true, false, "Identifying speakers…"},
        {Progress::running(ProcessingKind::sentiment), true, false, "Processing this meeting…"},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rules::progressText(c.progress, c.canRunWork, c.trashing, "Processing paused for recording"),
                  c.text);
    }
}

// Whether the offer tells of the meeting's transcript being made, so that
// the transcript pane need not say that none was made yet. Columns: the
// offer (none: nothing shown), whether it transcribes.
TEST(PostRecordingRulesTest, OnlyAQueuedOrRunningTranscriptionTranscribes) {
    const std::vector<std::pair<std::optional<Offer>, bool>> cases = {
        {Offer::inProgress(Progress::queued(ProcessingKind::transcription)), true},
        {Offer::inProgress(Progress::running(ProcessingKind::transcription)), true},
        {Offer::inProgress(Progress::running(ProcessingKind::summary)), false},
        {Offer::inProgress(Progress::queued(ProcessingKind::diarization)), false},
        {Offer::failed({"job-1"}), false},
        {Offer::request(true, false), false},
        {Offer::summariesOff(), false},
        {std::nullopt, false},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(rules::transcribes(cases[index].first), cases[index].second);
    }
}

TEST(PostRecordingRulesTest, ConsentIsAskedOnlyBeforeTranscriptTextLeavesTheComputer) {
    SummaryPreferences local = serverSummary("m");
    local.provider = SummaryProvider::local;
    EXPECT_TRUE(rules::needsConsent(Offer::request(true, false), openAISummary()));
    EXPECT_FALSE(rules::needsConsent(Offer::request(false, false), openAISummary()));
    EXPECT_FALSE(rules::needsConsent(Offer::request(true, false), local));
    EXPECT_EQ(rules::consentTitle(Offer::request(true, true)), "Summarize this meeting?");
    EXPECT_EQ(rules::consentMessage(Offer::request(true, false), serverSummary("llama-3")),
              "Its saved audio is transcribed on this computer. The summary sends transcript text to your model "
              "server at 127.0.0.1 (llama-3) without an API key; original audio and video stay on this computer. "
              "Only this meeting is processed; automatic processing settings stay unchanged.");
    EXPECT_EQ(rules::consentMessage(Offer::request(true, true), openAISummary()).rfind("The summary sends", 0), 0u);
}

TEST_F(PostRecordingPanelTest, AMeetingRecordedWithoutTranscriptionIsOfferedAndRequested) {
    addUntranscribed([](Meeting& m) { m.recordingOptions->transcription = false; });
    ProcessingPreferences preferences;
    preferences.summary = summariesOff();
    makeStore(preferences);
    showPanel();
    ASSERT_TRUE(panel->currentOffer());
    EXPECT_TRUE(panel->isVisibleTo(nullptr) || !panel->isHidden());
    EXPECT_EQ(panel->actionButton()->text(), "Transcribe");
    EXPECT_EQ(labelText("postRecordingExplanation").toStdString(),
              "Transcription was off when this meeting was recorded. You can still transcribe its saved audio.");
    EXPECT_TRUE(panel->actionButton()->isEnabled());
    picture("request");

    // Transcription alone starts at once; the manifest holds the request
    // and the queued work shows while a recording holds the queue.
    coordinator->setCaptureBusy(true);
    panel->actionButton()->click();
    ASSERT_TRUE(test::processEventsUntil([&] { return !panel->isRequesting(); }));
    EXPECT_FALSE(panel->problem());
    EXPECT_TRUE(Archive::read(meetingFolder).postRecordingProcessing);
    EXPECT_TRUE(coordinator->requestedMeetingIDs().count(entry().id()));
    panel->setInputs(entry(), {}, false);
    ASSERT_TRUE(panel->currentOffer());
    EXPECT_EQ(panel->currentOffer()->kind, Offer::Kind::inProgress);
    EXPECT_EQ(labelText("postRecordingProgress").toStdString(),
              "Queued for transcription · Processing paused for recording");
    picture("queued-while-recording");

    // Running.
    coordinator->setCaptureBusy(false);
    queue->jobs = {jobOf(entry().id(), ProcessingKind::transcription, ProcessingJobState::running, "job-1")};
    scan();
    EXPECT_EQ(labelText("postRecordingProgress").toStdString(), "Transcribing this meeting…");
    picture("running");
}

// Pressed from the keyboard, the button hands the focus to the work's
// progress, which a screen reader then reads there; a new step is told as
// a notice beside the row. Without that the disabled button gave the
// focus to the window's next control (for the review, its first).
TEST_F(PostRecordingPanelTest, TheFocusGoesFromTheButtonToTheProgressAndEachStepIsTold) {
    addUntranscribed([](Meeting& m) { m.recordingOptions->transcription = false; });
    ProcessingPreferences preferences;
    preferences.summary = summariesOff();
    makeStore(preferences);
    showPanel();
    ASSERT_TRUE(panel->currentOffer());
    QApplication::setActiveWindow(panel.get());
    test::focusFromKeyboard(panel->actionButton());
    ASSERT_TRUE(panel->actionButton()->hasFocus());

    coordinator->setCaptureBusy(true);
    test::pressKey(panel->actionButton(), Qt::Key_Space);
    ASSERT_TRUE(test::processEventsUntil([&] { return !panel->isRequesting(); }));
    panel->setInputs(entry(), {}, false);
    ASSERT_EQ(panel->currentOffer()->kind, Offer::Kind::inProgress);
    QWidget* progress = panel->findChild<QWidget*>("postRecordingProgressRow");
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), progress);
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(progress);
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->text(QAccessible::Name).toStdString(), "Queued for transcription \u00b7 Processing paused for recording");
    const test::FocusChange change = test::focusChangeOf(progress);
    EXPECT_TRUE(change.seen()) << "the progress's focus cannot be seen: " << change;

    coordinator->setCaptureBusy(false);
    queue->jobs = {jobOf(entry().id(), ProcessingKind::transcription, ProcessingJobState::running, "job-1")};
    scan();
    EXPECT_EQ(test::toldBeside(progress), QString("Transcribing this meeting\u2026"));
    EXPECT_EQ(QApplication::focusWidget(), progress);
}

// The setup's ten-second test is recorded as New Recording records, with the
// microphones followed automatically and transcription as the setup left it
// (off while processing is off): its review must say that transcription was
// off, as its transcript notice does, whichever of its tracks holds sound.
TEST_F(PostRecordingPanelTest, ASetupTestRecordedWithTranscriptionOffIsOfferedAsRecordedWithItOff) {
    struct Case {
        const char* name;
        std::vector<const char*> segmentSources;
    };
    const std::vector<Case> cases = {
        {"window, its audio and the microphone", {"meeting_view", "application_audio", "microphone"}},
        {"the microphone alone has sound", {"meeting_view", "microphone"}},
        {"the window's audio alone has sound", {"meeting_view", "application_audio"}},
    };
    int index = 0;
    std::vector<fs::path> folders;
    for (const Case& c : cases) {
        folders.push_back(addUntranscribed([&](Meeting& m) {
            RecordingOptions options;
            options.video = true;
            options.microphone = true;
            options.applicationAudio = true;
            options.transcription = false;
            m.recordingOptions = options;
            m.sources = options.sources(true);
            m.primaryMic = "microphone";
            m.automaticMicrophones = true;
            m.segments.clear();
            for (const char* source : c.segmentSources) {
                m.segments.push_back(Segment{"7E57A1D0-0000-4000-8000-00000000000" + std::to_string(++index), source,
                                             std::string(source) + "-0001.mov", 0, 10, 4096, std::string(64, 'a')});
            }
        }));
    }
    makeStore(ProcessingPreferences());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        meetingFolder = folders[i];
        const ArchiveEntry listed = entry();
        ASSERT_FALSE(listed.meeting.permitsTranscription());
        showPanel();
        ASSERT_TRUE(panel->currentOffer());
        EXPECT_EQ(panel->actionButton()->text(), "Transcribe");
        EXPECT_EQ(labelText("postRecordingExplanation").toStdString(),
                  "Transcription was off when this meeting was recorded. You can still transcribe its saved audio.");
    }
}

TEST_F(PostRecordingPanelTest, AFailedJobOffersRetryWhichWaitsForTheQueueCheck) {
    addUntranscribed([](Meeting& m) {
        m.recordingOptions->transcription = false;
        m.postRecordingProcessing = PostRecordingProcessingRequest{Date{1700000000}, std::nullopt};
    });
    makeStore(ProcessingPreferences());
    queue->jobs = {jobOf(entry().id(), ProcessingKind::transcription, ProcessingJobState::failed, "job-1")};
    queue->problems = {"The speech model could not be loaded."};
    scan();
    showPanel();
    ASSERT_TRUE(panel->currentOffer());
    EXPECT_EQ(panel->currentOffer()->kind, Offer::Kind::failed);
    EXPECT_EQ(problemText("postRecordingFailed").toStdString(), rules::failedText);
    EXPECT_TRUE(panel->retryButton()->isVisibleTo(panel.get()));
    EXPECT_TRUE(panel->retryButton()->isEnabled());
    EXPECT_EQ(labelText("postRecordingCoordinatorProblem").toStdString(), "The speech model could not be loaded.");
    picture("failed");

    // While the queue is checked, Retry waits; the failure stays.
    queue->holdRefreshes = true;
    coordinator->scheduleScan();
    ASSERT_TRUE(coordinator->scanning());
    EXPECT_FALSE(panel->retryButton()->isEnabled());
    EXPECT_EQ(panel->currentOffer()->kind, Offer::Kind::failed);
    EXPECT_EQ(problemText("postRecordingFailed").toStdString(), rules::failedText);
    queue->holdRefreshes = false;
    while (!queue->held.empty()) {
        auto reply = std::move(queue->held.front());
        queue->held.pop_front();
        reply(ProcessingScheduling::Refresh{queue->jobs, queue->problems, {}});
    }
    EXPECT_TRUE(panel->retryButton()->isEnabled());
}

TEST_F(PostRecordingPanelTest, AFailedRequestShowsItsTextAndTheNextActionClearsIt) {
    addUntranscribed([](Meeting& m) { m.recordingOptions->transcription = false; });
    ProcessingPreferences preferences;
    preferences.summary = summariesOff();
    makeStore(preferences, std::make_shared<RefusingPersister>());
    showPanel();
    panel->actionButton()->click();
    ASSERT_TRUE(test::processEventsUntil([&] { return !panel->isRequesting(); }));
    EXPECT_EQ(problemText("postRecordingProblem").toStdString(), "This meeting has no saved audio to transcribe.");
    EXPECT_TRUE(panel->actionButton()->isEnabled());
    picture("request-failed");

    panel->actionButton()->click();
    EXPECT_TRUE(panel->isRequesting());
    EXPECT_FALSE(panel->problem());
    ASSERT_TRUE(test::processEventsUntil([&] { return !panel->isRequesting(); }));
}

TEST_F(PostRecordingPanelTest, SummariesOffPointsToTheProcessingSettings) {
    addUntranscribed();
    ProcessingPreferences preferences;
    preferences.summary = summariesOff();
    makeStore(preferences);
    TranscriptDocument transcript;
    transcript.id = "T1";
    transcript.meetingID = entry().id();
    TranscriptUtterance utterance;
    utterance.text = "Hello";
    transcript.utterances = {utterance};
    showPanel({transcript});
    ASSERT_TRUE(panel->currentOffer());
    EXPECT_EQ(panel->currentOffer()->kind, Offer::Kind::summariesOff);
    EXPECT_EQ(labelText("postRecordingExplanation").toStdString(), rules::summariesOffText);
    auto* link = panel->findChild<QPushButton*>("postRecordingSettingsLink");
    ASSERT_TRUE(link && link->isVisibleTo(panel.get()));
    EXPECT_EQ(link->text(), "Processing settings…");
    link->click();
    EXPECT_EQ(openedSettings, std::vector<std::string>{"Processing"});
    picture("summaries-off");
}

TEST_F(PostRecordingPanelTest, CancellingTheConsentLeavesManifestAndQueueAlone) {
    addUntranscribed([](Meeting& m) { m.recordingOptions->transcription = false; });
    ProcessingPreferences preferences;
    preferences.summary = openAISummary();
    makeStore(preferences);
    showPanel();
    EXPECT_EQ(panel->actionButton()->text(), "Transcribe && summarize"); // one literal "&"
    const std::string before = test::readFile(meetingFolder / "manifest.json");
    panel->actionButton()->click();
    QMessageBox* dialog = panel->consentDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Transcribe & summarize this meeting?");
    EXPECT_NE(dialog->text().indexOf("OpenAI (gpt-4o-mini) with your API key"), -1);
    dialog->grab().save(QString::fromStdString(test::testArtifact("post-recording-consent.png").string()));
    panel->findChild<QPushButton*>("postRecordingConsentCancel")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel->consentDialog());
    EXPECT_FALSE(panel->isRequesting());
    EXPECT_EQ(test::readFile(meetingFolder / "manifest.json"), before);
    EXPECT_TRUE(coordinator->requestedMeetingIDs().empty());
}

// The consent names a destination; the request carries the fingerprint of
// the settings it named, so switching the provider afterwards makes the
// panel ask again instead of sending the transcript to the new one.
TEST_F(PostRecordingPanelTest, ConsentGivenForOneProviderDoesNotCoverAnother) {
    addUntranscribed([](Meeting& m) { m.recordingOptions->transcription = false; });
    ProcessingPreferences preferences;
    preferences.summary = serverSummary("llama-3");
    makeStore(preferences);
    showPanel();
    panel->actionButton()->click();
    ASSERT_TRUE(panel->consentDialog());
    panel->findChild<QPushButton*>("postRecordingConsentConfirm")->click();
    ASSERT_TRUE(test::processEventsUntil([&] { return !panel->isRequesting() && !panel->consentDialog(); }));
    EXPECT_FALSE(panel->problem());
    ASSERT_TRUE(Archive::read(meetingFolder).postRecordingProcessing);
    EXPECT_EQ(Archive::read(meetingFolder).postRecordingProcessing->summarySettingsFingerprint,
              serverSummary("llama-3").settingsFingerprint());

    // Queued work of the request shows while the settings stand …
    queue->jobs = {jobOf(entry().id(), ProcessingKind::transcription, ProcessingJobState::queued, "job-1")};
    scan();
    showPanel();
    ASSERT_TRUE(panel->currentOffer());
    EXPECT_EQ(panel->currentOffer()->kind, Offer::Kind::inProgress);

    // … and after a switch to a paid provider the request is stale: the
    // panel offers the action again, and the retry refuses.
    setPreferences(openAISummary());
    showPanel();
    ASSERT_TRUE(panel->currentOffer());
    EXPECT_EQ(panel->currentOffer()->kind, Offer::Kind::request);
    EXPECT_EQ(panel->actionButton()->text(), "Transcribe && summarize"); // one literal "&"
    picture("stale-request");

    // A change between the dialog and the write is caught too.
    panel->actionButton()->click();
    ASSERT_TRUE(panel->consentDialog());
    setPreferences(serverSummary("other"));
    panel->findChild<QPushButton*>("postRecordingConsentConfirm")->click();
    ASSERT_TRUE(test::processEventsUntil([&] { return !panel->isRequesting() && !panel->consentDialog(); }));
    ASSERT_TRUE(panel->problem());
    EXPECT_EQ(*panel->problem(), "Processing settings changed. Run the action again to confirm the current provider.");
}

TEST_F(PostRecordingPanelTest, NothingIsShownWithoutAnOfferOrACoordinator) {
    // Transcription was on and automatic processing will take it.
    addUntranscribed();
    ProcessingPreferences automatic;
    automatic.enabled = true;
    makeStore(automatic);
    showPanel();
    EXPECT_FALSE(panel->currentOffer());
    EXPECT_TRUE(panel->isHidden());

    PostRecordingProcessingView alone(entry(), {}, false, nullptr);
    EXPECT_FALSE(alone.currentOffer());
    EXPECT_TRUE(alone.isHidden());
}

} // namespace
} // namespace mirvak
