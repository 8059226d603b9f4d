// The Processing pane and its job list over the real processing
// coordinator, whose queue answers from a list the test holds (held back
// when the test wants a queue check to stay under way), whose runner counts
// its stops and whose saves are counted, as the stored settings would be.
#include "Mirvak/processing-views/ProcessingSettingsView.h"

#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/processing-views/ProcessingJobList.h"
#include "Mirvak/processing-views/ProcessingJobLogsButton.h"
#include "Mirvak/processing-views/SpeakerSettingsView.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <deque>

namespace mirvak {
namespace {

// The queue answers within the call itself, with two exceptions: a refresh while holdRefreshes is
// set, and a speaker summary, which gets no reply at all.
class QueueStandIn : public ProcessingScheduling {
public:
    std::vector<ProcessingJob> jobs;
    bool holdRefreshes = false;
    std::deque<Reply<Refresh>> held;
    std::vector<std::string> retried;

    // The reply carries a copy of jobs as they are when it is sent. A held one therefore brings
    // the list at the time of its release, not at the time of the request.
    void refresh(const ProcessingPreferences&, bool, Reply<Refresh> reply) override {
        if (holdRefreshes) {
            held.push_back(std::move(reply));
            return;
        }
        reply(Refresh{jobs, {}, {}});
    }
    // Needs a held reply: call it only after a refresh came in while holdRefreshes was set. The
    // flag itself stays set, so the next refresh is held again.
    void releaseRefresh() {
        auto reply = std::move(held.front());
        held.pop_front();
        reply(Refresh{jobs, {}, {}});
    }
    void requestSpeakerSummary(const ArchiveEntry&, const std::string&, const SummaryPreferences&, bool,
                               Reply<std::string>) override {}
    // The empty optional means that there is no job to run, so queued jobs in the list are shown
    // but not handed out.
    void claim(Reply<std::optional<ProcessingJob>> reply) override { reply(std::optional<ProcessingJob>()); }
    void returnJob(const ProcessingJob&, Reply<ProcessingDone> reply) override { reply(ProcessingDone{}); }
    // Only the id is noted. The job in the list stays failed until a test changes it and loads the
    // list again.
    void retry(const std::string& jobID, Reply<ProcessingDone> reply) override {
        retried.push_back(jobID);
        reply(ProcessingDone{});
    }
    void workerExited(const ProcessingJob&, int, Reply<ProcessingDone> reply) override { reply(ProcessingDone{}); }
};

class CountingRunner : public ProcessingRunning {
public:
    int stops = 0;
    // The exit callback is dropped, so nothing started here would ever report an end.
    void start(const ProcessingJob&, const ProcessingPreferences&, std::function<void(int)>) override {}
    void send(const std::string&) override {}
    void stop() override { ++stops; }
};

// The rows of the job list draw on these values: the last part of the directory becomes the title,
// "2026-12-18 Weekly sync", and the kind and the source make "Transcription · application_audio".
ProcessingJob job(const std::string& id, ProcessingJobState state, std::optional<std::string> error = std::nullopt) {
    ProcessingJob result;
    result.id = id;
    result.request.kind = ProcessingKind::transcription;
    result.request.sourceID = "application_audio";
    result.request.directory = "/home/user/Mirvak/2026-12-18 Weekly sync";
    result.state = state;
    result.lastError = std::move(error);
    return result;
}

class ProcessingSettingsViewTest : public testing::Test {
protected:
    // Can be called repeatedly in one test. The old view goes first because it holds on to the
    // coordinator that is replaced below. The saves start again from none, but the queue and the
    // runner are kept, so the runner's stops keep adding up and tests compare differences.
    void make(ProcessingPreferences stored = {}) {
        view.reset();
        saved.clear();
        ProcessingCoordinator::Services services;
        services.backend = queue;
        services.runner = runner;
        services.save = [this](const ProcessingPreferences& preferences) {
            saved.push_back(preferences);
        };
        // Work handed to post runs at once on the calling thread, so no background thread is
        // involved.
        services.post = [](std::function<void()> work) { work(); };
        coordinator = std::make_unique<ProcessingCoordinator>(std::move(stored), std::move(services));
        view = std::make_unique<ProcessingSettingsView>(
            *coordinator, catalog, defaults,
            [this](QWidget*, const QString& title) {
                chooserTitles.push_back(title.toStdString());
                return chosen;
            });
        // The height is kept below what the whole pane needs; the wheel test relies on there being
        // something to scroll.
        view->resize(720, 780);
    }
    // The list has to be in place before the coordinator asks for it. The explicit scan makes a
    // second call in the same test fetch the new list as well. After the scan has ended, one more
    // round of events handles what is still pending, so that callers can look at the rows
    // directly.
    void loadJobs(std::vector<ProcessingJob> jobs) {
        queue->jobs = std::move(jobs);
        coordinator->activate(false);
        coordinator->scheduleScan();
        ASSERT_TRUE(test::processEventsUntil([&] { return !coordinator->scanning(); }));
        QCoreApplication::processEvents();
    }
    // Finds hidden widgets too, so a test that cares about visibility has to pass the result to
    // shown(). A missing name is recorded as a test failure here.
    template <class Widget>
    Widget* named(const QString& accessibleName) const {
        for (Widget* widget : view->findChildren<Widget*>()) {
            if (widget->accessibleName() == accessibleName) {
                return widget;
            }
        }
        ADD_FAILURE() << "nothing named " << accessibleName.toStdString();
        return nullptr;
    }
    // Unlike named(), this passes over boxes that are hidden in the view, so finding a toggle also
    // proves that it is on show.
    QCheckBox* toggle(const QString& text) const {
        for (QCheckBox* box : view->findChildren<QCheckBox*>()) {
            if (box->text() == text && box->isVisibleTo(view.get())) {
                return box;
            }
        }
        ADD_FAILURE() << "no toggle " << text.toStdString();
        return nullptr;
    }
    // A null widget counts as not shown, so a check such as shown(button("Retry", row)) being
    // false holds both for a hidden button and for one that does not exist.
    bool shown(QWidget* widget) const { return widget && widget->isVisibleTo(view.get()); }
    // A missing button gives null without a test failure, since some tests expect it to be absent.
    // Without within, the whole view is searched and the first match is taken.
    QPushButton* button(const QString& text, QWidget* within = nullptr) const {
        for (QPushButton* candidate : (within ? within : view.get())->findChildren<QPushButton*>()) {
            if (candidate->text() == text) {
                return candidate;
            }
        }
        return nullptr;
    }

    // Members are destroyed in reverse order: the view goes before the coordinator, catalog and
    // defaults it was given, and the folder goes last.
    test::TemporaryFolder folder;
    UserDefaults defaults{folder.path() / "defaults.json"};
    CatalogService catalog{Archive(folder.path() / "Library")};
    std::shared_ptr<QueueStandIn> queue = std::make_shared<QueueStandIn>();
    std::shared_ptr<CountingRunner> runner = std::make_shared<CountingRunner>();
    // One entry for each save the coordinator makes, so the size tells how often something was
    // written and back() what was written last.
    std::vector<ProcessingPreferences> saved;
    std::vector<std::string> chooserTitles;
    std::optional<std::string> chosen;
    std::unique_ptr<ProcessingCoordinator> coordinator;
    std::unique_ptr<ProcessingSettingsView> view;
};

TEST_F(ProcessingSettingsViewTest, StoredSettingsShowTheirEffectiveValues) {
    // Only a model path is stored, without an engine. The pane then has to show Whisper, while
    // settings with neither fall back to on-device speech.
    ProcessingPreferences whisperModel;
    whisperModel.modelPath = "/models/ggml-base.en.bin";
    ProcessingPreferences olderSummary;
    SummaryPreferences summary;
    // A summary group without a provider counts as local, but an absent group counts as the AI
    // provider. The two cases must not be merged.
    summary.provider.reset();
    olderSummary.summary = summary;
    ProcessingPreferences speakers;
    speakers.diarization = DiarizationPreferences();
    speakers.diarization->enabled = true;
    ProcessingPreferences pythonSpeakers = speakers;
    pythonSpeakers.diarization->engine = DiarizationEngine::python;

    // name | stored | engine shown | rows shown | speaker picker | speaker
    // model | summary provider shown
    struct Case {
        const char* name;
        ProcessingPreferences stored;
        TranscriptionEngine engine;
        const char* row;
        bool speakerPicker;
        DiarizationEngine speakerModel;
        SummaryProvider provider;
    };
    // Each row names one text field that has to be visible for its settings. The speaker model
    // keeps a value even where its picker is hidden, so both are checked: in the first row the
    // picker is not shown but still reads as Core ML.
    const Case cases[] = {
        {"nothing stored", ProcessingPreferences(), TranscriptionEngine::onDeviceSpeech, "FFmpeg executable", false,
         DiarizationEngine::coreML, SummaryProvider::aiProvider},
        {"a Whisper model and no engine", whisperModel, TranscriptionEngine::whisper, "Whisper model", false,
         DiarizationEngine::coreML, SummaryProvider::aiProvider},
        {"a summary group without a provider", olderSummary, TranscriptionEngine::onDeviceSpeech,
         "Summary model (GGUF)", false, DiarizationEngine::coreML, SummaryProvider::local},
        {"speakers on without an engine", speakers, TranscriptionEngine::onDeviceSpeech, "FFmpeg executable", true,
         DiarizationEngine::coreML, SummaryProvider::aiProvider},
        {"the Python speaker runtime", pythonSpeakers, TranscriptionEngine::onDeviceSpeech, "Nemotron Python runtime",
         true, DiarizationEngine::python, SummaryProvider::aiProvider},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        make(row.stored);
        EXPECT_EQ(named<QComboBox>("Transcription model")->currentText(),
                  ProcessingSettingsView::engineText(row.engine));
        EXPECT_TRUE(shown(named<QLineEdit>(row.row)));
        EXPECT_EQ(shown(named<QComboBox>("Speaker model")), row.speakerPicker);
        EXPECT_EQ(named<QComboBox>("Speaker model")->currentText(),
                  ProcessingSettingsView::speakerModelText(row.speakerModel));
        EXPECT_EQ(named<QComboBox>("Summary provider")->currentText(),
                  ProcessingSettingsView::summaryProviderText(row.provider));
        // Checked in both directions: the Whisper field shows for the Whisper engine and is hidden
        // for the others, and likewise the summary model for the local provider.
        EXPECT_EQ(shown(named<QLineEdit>("Whisper model")), row.engine == TranscriptionEngine::whisper);
        EXPECT_EQ(shown(named<QLineEdit>("Summary model (GGUF)")), row.provider == SummaryProvider::local);
        EXPECT_TRUE(saved.empty()) << "showing writes nothing";
    }

    // From here on the view is built from default settings, to check the toggles and the path that
    // a user sees before changing anything.
    make();
    EXPECT_FALSE(toggle("Transcribe finished recordings automatically")->isChecked());
    EXPECT_TRUE(toggle("Show live transcript while recording")->isChecked());
    EXPECT_EQ(named<QLineEdit>("FFmpeg executable")->text().toStdString(), ProcessingPreferences().ffmpegPath);
    EXPECT_FALSE(toggle("Estimate sentiment signals after transcription")->isChecked());
    EXPECT_FALSE(toggle("Summarize after transcription")->isChecked());
    auto labels = view->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
        return label->text().startsWith("When enabled, Mirvak sends finished transcript text to OpenAI (");
    }));
    EXPECT_TRUE(view->findChild<SpeakerSettingsView*>()->toggle()->isChecked()) << "speaker tags are on when unset";
}

// A screen reader switches a check box with its toggle action, which emits
// no clicked(): the switch is saved all the same, and showing the stored
// state again saves nothing.
TEST_F(ProcessingSettingsViewTest, AScreenReadersToggleIsSaved) {
    make();
    QCheckBox* automatic = toggle("Transcribe finished recordings automatically");
    ASSERT_FALSE(automatic->isChecked());
    // Qt keeps and owns this interface, so the test does not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(automatic);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(automatic->isChecked());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved.back().enabled);
    view->refresh();
    EXPECT_EQ(saved.size(), 1u) << "showing the stored state writes nothing";
}

TEST_F(ProcessingSettingsViewTest, ATextFieldHandsItsValueOverOnceWhenTheEditEnds) {
    make();
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // test emits it by hand. The single save shows that the two steps together count as one
    // change.
    named<QComboBox>("Summary provider")->setCurrentIndex(1);
    emit named<QComboBox>("Summary provider")->activated(1);
    ASSERT_EQ(saved.size(), 1u);
    // The provider change above may have stopped the runner already, so only stops after this
    // point are counted.
    const int stopsBefore = runner->stops;
    QLineEdit* field = named<QLineEdit>("Summary executable (llama-cli or llama-server)");
    field->setFocus();
    // With the old text selected, typing replaces it instead of adding to it.
    field->selectAll();
    // These are 26 key presses. Handing over each one would save 26 half-typed paths, so the count
    // must still be 1 before Return and 2 after it.
    QTest::keyClicks(field, "/opt/llama/llama-server-25");
    EXPECT_EQ(saved.size(), 1u) << "typing alone hands nothing over";
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved.back().summarySettings().executablePath, "/opt/llama/llama-server-25");
    EXPECT_LE(runner->stops - stopsBefore, 1);
    // Ending the edit again without a change hands nothing over.
    emit field->editingFinished();
    EXPECT_EQ(saved.size(), 2u);

    // The pane closing ends an edit under way.
    view->show();
    QLineEdit* language = nullptr;
    named<QComboBox>("Transcription model")->setCurrentIndex(1);
    emit named<QComboBox>("Transcription model")->activated(1);
    language = named<QLineEdit>("Language code");
    language->setText("pt");
    // setText clears the field's modified flag, so it is set again to make the text look like
    // something the user typed.
    language->setModified(true);
    // Counted after the engine was picked, so that the save belonging to that choice is not taken
    // for the language's.
    const std::size_t before = saved.size();
    view->hide();
    ASSERT_EQ(saved.size(), before + 1);
    EXPECT_EQ(saved.back().language, "pt");
}

TEST_F(ProcessingSettingsViewTest, WritingOneFieldOfAnAbsentGroupStoresTheWholeGroup) {
    ProcessingPreferences stored;
    stored.transcriptionEngine = TranscriptionEngine::parakeet;
    make(stored);
    QLineEdit* runtime = named<QLineEdit>("Parakeet Python runtime");
    // The field already shows the default path although no group is stored, so the saved value
    // must be "/x" followed by that default.
    runtime->setText("/x" + runtime->text());
    runtime->setModified(true);
    emit runtime->editingFinished();
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_TRUE(saved.back().parakeet);
    EXPECT_EQ(saved.back().parakeet->pythonPath, "/x" + LiveTranscriptionPreferences().pythonPath);
    // The test touched neither the model path nor the live switch; both have to arrive with their
    // defaults because the group is written as a whole.
    EXPECT_EQ(saved.back().parakeet->modelPath, LiveTranscriptionPreferences().modelPath);
    EXPECT_TRUE(saved.back().parakeet->liveEnabled);
}

TEST_F(ProcessingSettingsViewTest, TheChooserWritesOnlyAConfirmedFile) {
    ProcessingPreferences stored;
    stored.transcriptionEngine = TranscriptionEngine::whisper;
    make(stored);
    QPushButton* choose = named<QPushButton>("Choose Whisper model");
    // chosen is still empty, so the chooser opens and returns nothing, and neither the settings
    // nor the field may change.
    choose->click();
    EXPECT_EQ(chooserTitles, std::vector<std::string>{"Whisper model"});
    EXPECT_TRUE(saved.empty()) << "cancelled";
    EXPECT_TRUE(named<QLineEdit>("Whisper model")->text().isEmpty());
    chosen = "/models/ggml-small.bin";
    choose->click();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.back().modelPath, "/models/ggml-small.bin");
    EXPECT_EQ(named<QLineEdit>("Whisper model")->text(), "/models/ggml-small.bin");
}

TEST_F(ProcessingSettingsViewTest, TogglesWriteAtOnceAndLiveInsightsGoesToItsOwnKey) {
    make();
    // The switch is saved on each click, so turning it on and off again makes the two saves that
    // the count below expects.
    toggle("Identify speakers")->click();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved.back().diarizationSettings().enabled);
    EXPECT_TRUE(shown(named<QComboBox>("Speaker model")));
    toggle("Identify speakers")->click();
    EXPECT_FALSE(shown(named<QComboBox>("Speaker model")));

    // The first click writes false because the switch is on when nothing is stored. The value goes
    // to the user defaults, so the number of processing saves stays at 2.
    toggle("Open Live Insights when a recording starts")->click();
    EXPECT_EQ(defaults.boolean("liveInsights.opensAutomatically"), false);
    EXPECT_EQ(saved.size(), 2u) << "not a processing setting";

    view->findChild<SpeakerSettingsView*>()->toggle()->click();
    EXPECT_EQ(defaults.boolean("speakers.enabled"), false);
    view->findChild<SpeakerSettingsView*>()->toggle()->click();
    EXPECT_EQ(defaults.boolean("speakers.enabled"), true);
}

TEST_F(ProcessingSettingsViewTest, TheWheelOverAPickerScrollsThePaneAndChoosesNothingUntilItHasTheFocus) {
    make();
    view->show();
    QScrollArea* scroll = view->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // Without something to scroll, the checks below that the pane moved could not hold.
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the pane is taller than its window";
    auto turnWheelOver = [](QWidget* widget) {
        const QPointF inside(widget->width() / 2.0, widget->height() / 2.0);
        // An angle delta of -120 is one notch downwards. Qt passes a wheel event that a widget
        // ignores on to its parent, which is how a turn over a picker can reach the scroll area.
        QWheelEvent down(inside, widget->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &down);
    };

    // Pickers whose change starts work: another model queues recordings
    // again, another provider may send transcripts elsewhere.
    for (const char* name : {"Transcription model", "Summary provider"}) {
        SCOPED_TRACE(name);
        QComboBox* picker = named<QComboBox>(name);
        // A local index that hides the fixture's chosen, which holds the file for the chooser.
        const int chosen = picker->currentIndex();
        const int scrolled = scroll->verticalScrollBar()->value();
        EXPECT_NE(picker->focusPolicy(), Qt::WheelFocus) << "the wheel would hand it the focus";
        turnWheelOver(picker);
        EXPECT_EQ(picker->currentIndex(), chosen);
        EXPECT_GT(scroll->verticalScrollBar()->value(), scrolled) << "the pane scrolls instead";
        EXPECT_TRUE(saved.empty());
        // Back to the top, so that the next picker starts with room to scroll down and its value
        // can grow.
        scroll->verticalScrollBar()->setValue(0);
    }

    // Once the user put the focus in it, the wheel chooses, as anywhere.
    QComboBox* provider = named<QComboBox>("Summary provider");
    // A widget gets the keyboard focus only in an active window, and activation may take a few
    // events, hence the wait below.
    view->activateWindow();
    provider->setFocus();
    ASSERT_TRUE(test::processEventsUntil([&] { return provider->hasFocus(); }));
    const int chosen = provider->currentIndex();
    turnWheelOver(provider);
    EXPECT_NE(provider->currentIndex(), chosen);
    EXPECT_EQ(saved.size(), 1u);
}

TEST_F(ProcessingSettingsViewTest, TheQueueLineFollowsTheCoordinator) {
    make();
    QPushButton* check = button("Check Queue Now");
    ASSERT_NE(check, nullptr);
    QLabel* symbol = nullptr;
    // The icon label is recognised by its dynamic "symbol" property, as it has no text to look
    // for.
    for (QLabel* label : view->findChildren<QLabel*>()) {
        if (label->property("symbol").isValid()) {
            symbol = label;
        }
    }
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->property("symbol").toString(), "tray");

    // Set before activation, so that the check it starts cannot finish. The coordinator then stays
    // scanning until releaseRefresh(), and the button can be seen disabled in between.
    queue->holdRefreshes = true;
    coordinator->activate(false);
    QCoreApplication::processEvents();
    ASSERT_TRUE(coordinator->scanning());
    EXPECT_FALSE(check->isEnabled());
    queue->releaseRefresh();
    QCoreApplication::processEvents();
    EXPECT_TRUE(check->isEnabled());
}

TEST_F(ProcessingSettingsViewTest, TheJobListShowsTheLastHundredJobsNewestFirst) {
    make();
    ProcessingJobList* list = view->jobList();
    EXPECT_TRUE(shown(list->findChild<QLabel*>()));
    EXPECT_TRUE(list->shownJobIDs().empty());

    std::vector<ProcessingJob> jobs;
    // The highest number is the newest. Of 150 jobs the list keeps job-149 down to job-50, which
    // is 100 rows, and job-0 to job-49 drop out.
    for (int index = 0; index < 150; ++index) {
        jobs.push_back(job("job-" + std::to_string(index), ProcessingJobState::succeeded));
    }
    jobs[149] = job("job-149", ProcessingJobState::failed, "whisper-cli exited with status 1");
    jobs[148] = job("job-148", ProcessingJobState::failed);
    // A queued job may still carry the error of an earlier attempt: its text is shown, but Retry
    // and the logs control are not.
    jobs[147] = job("job-147", ProcessingJobState::queued, "an earlier attempt failed");
    loadJobs(jobs);
    const auto ids = list->shownJobIDs();
    ASSERT_EQ(ids.size(), 100u);
    EXPECT_EQ(ids.front(), "job-149");
    EXPECT_EQ(ids.back(), "job-50");

    // Finds a row through its logs control, which exists even in rows where it is hidden. The cast
    // on the null result gives both returns the same type, which the lambda needs to deduce its
    // own.
    auto rowOf = [&](const std::string& id) {
        // Rows are in the order shown, each with its own log control.
        for (ProcessingJobLogsButton* logs : list->findChildren<ProcessingJobLogsButton*>()) {
            if (logs->job().id == id) {
                return logs->parentWidget();
            }
        }
        return static_cast<QWidget*>(nullptr);
    };
    // name | job | Retry and logs | problem text
    const std::tuple<const char*, std::string, bool, QString> rows[] = {
        {"failed with an error", "job-149", true, "whisper-cli exited with status 1"},
        {"failed without one", "job-148", true, QString()},
        {"queued with a stored error", "job-147", false, "an earlier attempt failed"},
        {"succeeded", "job-100", false, QString()},
    };
    for (const auto& [name, id, failed, problem] : rows) {
        SCOPED_TRACE(name);
        QWidget* row = rowOf(id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(shown(button("Retry", row)), failed);
        EXPECT_EQ(shown(row->findChild<ProcessingJobLogsButton*>()), failed);
        ProblemLabel* error = nullptr;
        for (ProblemLabel* label : row->findChildren<ProblemLabel*>()) {
            // The logs control inside the row has a problem label of its own, so only a direct
            // child of the row is the job's error.
            if (label->parentWidget() == row) {
                error = label;
            }
        }
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(shown(error), !problem.isEmpty());
        EXPECT_EQ(error->text(), problem);
        auto labels = row->findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                                [](QLabel* label) { return label->text() == "2026-12-18 Weekly sync"; }));
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
            return label->text() == QString::fromUtf8("Transcription \u00b7 application_audio");
        }));
    }

    // A job changing state keeps its row.
    QWidget* before = rowOf("job-148");
    jobs[148].state = ProcessingJobState::queued;
    loadJobs(jobs);
    EXPECT_EQ(rowOf("job-148"), before);
    EXPECT_FALSE(shown(button("Retry", before)));

    view->show();
    view->grab().save(QString::fromStdString(test::testArtifact("processing-settings-pane.png").string()));
}

TEST_F(ProcessingSettingsViewTest, RetryDuringAQueueCheckShowsTheCoordinatorsWaitingMessage) {
    make();
    loadJobs({job("job-1", ProcessingJobState::failed, "it failed")});
    // Set only after loadJobs(), which waits for its scan to end and would time out if the refresh
    // were held.
    queue->holdRefreshes = true;
    coordinator->scheduleScan();
    QCoreApplication::processEvents();
    button("Retry", view->jobList())->click();
    QCoreApplication::processEvents();
    // The press during the check must not reach the queue. The user sees the coordinator's message
    // instead, in whichever visible label holds it.
    EXPECT_TRUE(queue->retried.empty());
    bool waiting = false;
    for (ProblemLabel* label : view->findChildren<ProblemLabel*>()) {
        waiting = waiting || (shown(label) && label->text() == ProcessingCoordinator::retryWhileScanningMessage);
    }
    EXPECT_TRUE(waiting);
    // Ends the check before the test is torn down. The queue is destroyed after the coordinator,
    // so a reply still held would outlive the coordinator that asked for it.
    queue->releaseRefresh();
}

} // namespace
} // namespace mirvak
