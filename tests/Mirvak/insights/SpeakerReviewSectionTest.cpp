// The "Speakers" section offscreen over a real meeting folder, the real
// catalog service and the speaker model: its states kept as pictures for a
// person to look at, the name-and-avatar editor, and the speaker summary
// controls over a real recorder store whose processing coordinator runs
// on a queue the test answers.
#include "Mirvak/insights/SpeakerAppearanceEditor.h"
#include "Mirvak/insights/SpeakerReviewRules.h"
#include "Mirvak/insights/SpeakerReviewSection.h"
#include "Mirvak/insights/SpeakerSummaryControls.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/KeyboardContextMenu.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/Mirvak/insights/InsightsPictures.h"
#include "tests/Mirvak/insights/SpeakerReviewLibrary.h"
#include "tests/support/app/ScriptedSetupPermissions.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <deque>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

QString chipName(QAbstractButton* chip) { return chip->accessibleName().section(',', 0, 0); }

bool visible(const QWidget* widget, const QWidget* in) { return widget && widget->isVisibleTo(in); }

class SpeakerReviewSectionTest : public SpeakerReviewLibrary {
protected:
    void SetUp() override { useScheme(Theme::Scheme::light); }
    void TearDown() override {
        section.reset();
        useScheme(Theme::Scheme::light);
    }

    SpeakerReviewSection& show(std::optional<std::string> selection = std::nullopt,
                               std::optional<SpeakerPlaybackPlan> plan = std::nullopt,
                               std::vector<SummaryDocument> summaries = {}, RecorderStore* store = nullptr) {
        SpeakerReviewSection::Inputs inputs(entry());
        inputs.selection = std::move(selection);
        inputs.playbackPlan = std::move(plan);
        inputs.summaries = std::move(summaries);
        section.reset();
        section = std::make_unique<SpeakerReviewSection>(
            Theme{}, std::move(inputs), model, save,
            [this](const std::optional<std::string>& id) { selected.push_back(id.value_or("all")); },
            [this](const SummaryCitation& citation) { played.push_back(citation); }, store);
        section->resize(720, section->sizeHint().height());
        section->show();
        QApplication::processEvents();
        return *section;
    }
    void select(std::optional<std::string> selection, std::optional<SpeakerPlaybackPlan> plan = std::nullopt) {
        SpeakerReviewSection::Inputs inputs = section->inputs();
        inputs.selection = std::move(selection);
        inputs.playbackPlan = std::move(plan);
        section->setInputs(std::move(inputs));
    }
    // The section in light and dark, kept for a person to look at.
    void pictures(const std::string& name) {
        for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
            useScheme(scheme);
            Theme theme;
            theme.scheme = scheme;
            section->setTheme(theme);
            savePicture(*section, 720,
                        "speakers-" + name + (scheme == Theme::Scheme::dark ? "-dark" : "-light") + ".png");
        }
        useScheme(Theme::Scheme::light);
        section->setTheme(Theme{});
    }

    SpeakerReviewSection::Save save = SpeakerReviewSection::saveOf(service);
    std::unique_ptr<SpeakerReviewSection> section;
    std::vector<std::string> selected;
    std::vector<SummaryCitation> played;
};

TEST_F(SpeakerReviewSectionTest, AMeetingWithoutTranscriptsWhileLoadingAndAfter) {
    model.begin(false);
    SpeakerReviewSection& shown = show();
    EXPECT_TRUE(visible(shown.loadingRow(), &shown));
    EXPECT_FALSE(visible(shown.emptyText(), &shown)) << "loading shows instead of the empty text";
    EXPECT_TRUE(shown.chips().empty());
    EXPECT_TRUE(visible(shown.allSpeakersButton(), &shown));
    pictures("loading");

    load(entry(), {}, {}, std::nullopt);
    EXPECT_FALSE(visible(shown.loadingRow(), &shown));
    EXPECT_TRUE(visible(shown.emptyText(), &shown));
    EXPECT_EQ(shown.emptyText()->text().toStdString(), SpeakerReviewRules::emptyText);
    EXPECT_FALSE(visible(shown.details(), &shown));
    pictures("no-transcripts");

    shown.allSpeakersButton()->click();
    EXPECT_EQ(selected, std::vector<std::string>{"all"});
}

TEST_F(SpeakerReviewSectionTest, ChipsForEveryProfileAndTheSelectedIndividual) {
    service.saveSpeakerProfile({"", "star.fill"}, bruno, entry()).get();
    service.saveSpeakerProfile({"Ana Maria Lima", ""}, ana, entry()).get();
    load(ana);
    SpeakerReviewSection& shown = show(ana, model.plans()->at(""));
    ASSERT_EQ(shown.chips().size(), 3u);
    EXPECT_EQ(shown.chips()[0]->accessibleName(), "Ana Maria Lima, Meeting audio, 2 passages");
    EXPECT_TRUE(shown.chips()[0]->isChecked());
    // A stored symbol with an empty name: the transcript's name, the symbol.
    EXPECT_EQ(chipName(shown.chips()[1]), "Bruno");
    EXPECT_EQ(chipName(shown.chips()[2]), "You") << "the microphone's unattributed passages are the user's";
    EXPECT_EQ(shown.passagesText()->text().toStdString(), SpeakerReviewRules::passagesText(2));
    EXPECT_FALSE(visible(shown.noPlayableText(), &shown));
    EXPECT_FALSE(visible(shown.groupNote(), &shown));
    EXPECT_TRUE(visible(shown.editButton(), &shown));
    EXPECT_FALSE(visible(shown.summaryControls(), &shown)) << "no recorder store: no summary controls";
    pictures("individual");

    shown.chips()[1]->click();
    EXPECT_EQ(selected, std::vector<std::string>{bruno});
    EXPECT_TRUE(shown.chips()[0]->isChecked()) << "the review decides the selection";

    // A screen reader's Toggle chooses the chip as a click does; it reads
    // checked only once the review chose it.
    QAccessibleInterface* chip = QAccessible::queryAccessibleInterface(shown.chips()[2]);
    ASSERT_NE(chip, nullptr);
    ASSERT_NE(chip->actionInterface(), nullptr);
    chip->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(selected, (std::vector<std::string>{bruno, model.profiles().at(2).id}));
    EXPECT_FALSE(shown.chips()[2]->isChecked());
    EXPECT_FALSE(chip->state().checked);
    select(model.profiles().at(2).id);
    ASSERT_EQ(shown.chips().size(), 3u);
    EXPECT_TRUE(shown.chips()[2]->isChecked());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(shown.chips()[2])->state().checked);
}

TEST_F(SpeakerReviewSectionTest, AGroupAHistoricalProfileAndAPlanWithoutPassages) {
    const std::string unknown = SpeakerReview::key(mic.utterances[0], mic);
    load(unknown);
    SpeakerReviewSection& shown = show(unknown, model.plans()->at(""));
    // The user's unattributed microphone passages are no attributed
    // individual, heard only with its microphone.
    EXPECT_TRUE(visible(shown.groupNote(), &shown));
    EXPECT_FALSE(visible(shown.editButton(), &shown));
    EXPECT_TRUE(visible(shown.noPlayableText(), &shown));
    pictures("group-no-playable");

    // While loading, or with no plan, the no-playable text never shows.
    model.begin(true);
    EXPECT_FALSE(visible(shown.noPlayableText(), &shown));
    load(unknown);
    select(unknown, std::nullopt);
    EXPECT_FALSE(visible(shown.noPlayableText(), &shown));

    const std::string earlier(64, 'e');
    SummaryDocument notes;
    notes.id = "SN1";
    notes.meetingID = app.meetingID;
    notes.createdAt = Date{1741079107};
    notes.speakerProfileID = earlier;
    notes.transcriptIDs = {"OLD"};
    notes.title = "Earlier speaker notes";
    notes.overview = SummaryClaim{"Asked about the budget.", {SummaryCitation{"OLD", "application_audio", "o1", 3, 5, "what about the budget"}}, std::nullopt, std::nullopt};
    load(earlier, {notes});
    select(earlier, model.plans()->at(""));
    SpeakerReviewSection::Inputs inputs = shown.inputs();
    inputs.summaries = {notes};
    shown.setInputs(inputs);
    ASSERT_EQ(shown.chips().size(), 4u);
    EXPECT_EQ(shown.chips()[3]->accessibleName(), "Earlier speaker, Meeting audio, 0 passages");
    EXPECT_FALSE(visible(shown.editButton(), &shown));
    EXPECT_FALSE(visible(shown.groupNote(), &shown));
    EXPECT_TRUE(visible(shown.notes(), &shown)) << "speaker notes show for a historical profile too";
    EXPECT_TRUE(visible(shown.notesCaption(), &shown));
    pictures("historical-notes");
    ASSERT_FALSE(shown.notes()->citationButtons().empty());
    shown.notes()->citationButtons().front()->click();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].utteranceID, "o1");

    // A selection matching no profile shows nothing of one.
    select(std::string(64, 'f'));
    EXPECT_FALSE(visible(shown.details(), &shown));
    for (QAbstractButton* chip : shown.chips()) {
        EXPECT_FALSE(chip->isChecked());
    }
}

TEST_F(SpeakerReviewSectionTest, ProblemsOfTheLoadShowInTheSection) {
    service.saveSpeakerProfile({"Ana", ""}, ana, entry()).get();
    load(std::nullopt);
    writeText(folder / "speaker-profiles.json", "{\"" + std::string(63, 'a') + "\": {\"name\": \"A\", \"symbol\": \"\"}}");
    load(ana);
    SpeakerReviewSection& shown = show(ana);
    ASSERT_TRUE(visible(shown.problemLabel(), &shown));
    EXPECT_EQ(shown.problemLabel()->text(),
              "Speaker display preferences could not be read: Invalid meeting speaker profile.");
    EXPECT_EQ(chipName(shown.chips()[0]), "Ana") << "no stored names";
    pictures("problem");
}

// A chip offered "Edit Name and Avatar…" only through the button under
// the selected chip: no context menu from the mouse or the keyboard.
TEST_F(SpeakerReviewSectionTest, AChipsContextMenuEditsItsNameAndAvatar) {
    QObject owner;
    KeyboardContextMenu::install(&owner);
    enum class Way { rightClick,
                     shiftF10,
                     menuKey };
    // Columns: case, how the menu is asked for, whether the chip is the
    // selected one already, whether the menu starts on its entry (from the
    // keyboard: the entry takes the focus, which a screen reader speaks).
    struct Case {
        const char* name;
        Way way;
        bool selectedAlready;
        bool startsOnEntry;
    };
    const Case cases[] = {
        {"right-click on another chip", Way::rightClick, false, false},
        {"Shift+F10 on another chip", Way::shiftF10, false, true},
        {"the Menu key on another chip", Way::menuKey, false, true},
        {"right-click on the selected chip", Way::rightClick, true, false},
    };
    load(ana);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selected.clear();
        SpeakerReviewSection& shown = show(ana);
        const std::string target = c.selectedAlready ? ana : bruno;
        const int index = c.selectedAlready ? 0 : 1;
        QAbstractButton* chip = shown.chips().at(static_cast<std::size_t>(index));
        QApplication::setActiveWindow(&shown);
        chip->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        switch (c.way) {
        case Way::rightClick: {
            QContextMenuEvent click(QContextMenuEvent::Mouse, chip->rect().center(),
                                    chip->mapToGlobal(chip->rect().center()));
            QApplication::sendEvent(chip, &click);
            break;
        }
        case Way::shiftF10: QTest::keyClick(chip, Qt::Key_F10, Qt::ShiftModifier); break;
        case Way::menuKey: QTest::keyClick(chip, Qt::Key_Menu); break;
        }
        QMenu* menu = shown.chipMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions().front()->text().toStdString(), SpeakerReviewRules::editTitle);
        EXPECT_EQ(menu->activeAction(), c.startsOnEntry ? menu->actions().front() : nullptr);
        // Named after the chip's speaker, as a screen reader reads it.
        QAccessibleInterface* told = QAccessible::queryAccessibleInterface(menu);
        ASSERT_NE(told, nullptr);
        EXPECT_EQ(told->text(QAccessible::Name), chip->toolTip());
        EXPECT_FALSE(told->text(QAccessible::Name).isEmpty());
        menu->actions().front()->trigger();
        menu->close();
        if (!c.selectedAlready) {
            // The review makes the chip's profile the selection first.
            EXPECT_EQ(selected, std::vector<std::string>{bruno});
            EXPECT_EQ(shown.editor(), nullptr);
            select(bruno);
        }
        ASSERT_NE(shown.editor(), nullptr) << "the editor opens for the chip's profile";
        EXPECT_EQ(shown.inputs().selection, target);
        shown.editor()->close();
    }
}

TEST_F(SpeakerReviewSectionTest, TheEditorSavesANameAndAvatarAndTheChipFollowsAtOnce) {
    load(ana);
    SpeakerReviewSection& shown = show(ana);
    shown.editButton()->click();
    SpeakerAppearanceEditor* editor = shown.editor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->width(), SpeakerAppearanceEditor::popupWidth);
    EXPECT_EQ(editor->nameField()->placeholderText(), "Ana");
    // Initials, then the five symbols, valued by their names.
    ASSERT_EQ(editor->avatarPicker()->count(), 6);
    EXPECT_EQ(editor->avatarPicker()->itemText(0), "Initials");
    EXPECT_EQ(editor->avatarPicker()->itemData(3).toString(), "star.fill");
    editor->grab().save(QString::fromStdString(testArtifact("speakers-editor-light.png").string()));

    editor->nameField()->setText("  Ana Lima ");
    editor->avatarPicker()->setCurrentIndex(3);
    editor->saveButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return !shown.editor(); }));
    EXPECT_EQ(chipName(shown.chips()[0]), "Ana Lima");
    EXPECT_EQ(model.appearances().at(ana), (SpeakerProfileAppearance{"Ana Lima", "star.fill"}));
    EXPECT_EQ(service.speakerProfiles(entry()).get().at(ana), (SpeakerProfileAppearance{"Ana Lima", "star.fill"}));
    pictures("after-save");
}

TEST_F(SpeakerReviewSectionTest, ARefusedSaveKeepsTheEditorOpenAndCancelStoresNothing) {
    // Cleo is shown but no stored transcript attributes her any more.
    TranscriptDocument shownOnly = app;
    shownOnly.utterances.push_back({"u4", 16, 18, "One more thing.", std::string("Cleo"), std::nullopt});
    const std::string cleo = SpeakerReview::key(shownOnly.utterances[3], shownOnly);
    load(entry(), {shownOnly, mic}, {}, cleo);
    SpeakerReviewSection& shown = show(cleo);
    shown.editButton()->click();
    ASSERT_TRUE(shown.editor());
    shown.editor()->nameField()->setText("Cleo Duarte");
    shown.editor()->saveButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return shown.problem().has_value(); }));
    EXPECT_EQ(shown.problem(), std::optional<std::string>("This speaker is no longer attributed in the current transcript."));
    ASSERT_TRUE(shown.editor()) << "the editor stays open";
    EXPECT_TRUE(shown.editor()->isVisible());
    EXPECT_EQ(shown.editor()->nameField()->text(), "Cleo Duarte") << "with the values entered";
    EXPECT_TRUE(shown.editor()->saveButton()->isEnabled());
    EXPECT_EQ(shown.problemLabel()->text(), "This speaker is no longer attributed in the current transcript.");
    pictures("refused-save");

    shown.editor()->cancelButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return !shown.editor(); }));
    EXPECT_FALSE(fs::exists(folder / "speaker-profiles.json"));
    EXPECT_TRUE(model.appearances().empty());
    // A new selection clears the section's problem.
    select(ana);
    EXPECT_FALSE(shown.problem());
}

// --- Speaker summaries -------------------------------------------------------

// The job queue behind the coordinator: it keeps each speaker request for
// the test to answer and lists the jobs the test puts in.
class SummaryQueue : public ProcessingScheduling {
public:
    struct Request {
        std::string speakerID;
        bool confirmed = false;
        Reply<std::string> reply;
    };
    std::vector<ProcessingJob> jobs;
    std::deque<Request> requests;
    std::vector<std::string> retried;

    void refresh(const ProcessingPreferences&, bool, Reply<Refresh> reply) override { reply(Refresh{jobs, {}, {}}); }
    void requestSpeakerSummary(const ArchiveEntry&, const std::string& speakerID, const SummaryPreferences&,
                               bool confirmed, Reply<std::string> reply) override {
        requests.push_back({speakerID, confirmed, std::move(reply)});
    }
    void claim(Reply<std::optional<ProcessingJob>> reply) override { reply(std::optional<ProcessingJob>()); }
    void returnJob(const ProcessingJob&, Reply<ProcessingDone> reply) override { reply(ProcessingDone{}); }
    void retry(const std::string& id, Reply<ProcessingDone> reply) override {
        retried.push_back(id);
        reply(ProcessingDone{});
    }
    void workerExited(const ProcessingJob&, int, Reply<ProcessingDone> reply) override { reply(ProcessingDone{}); }
};

class IdleRunner : public ProcessingRunning {
public:
    void start(const ProcessingJob&, const ProcessingPreferences&, std::function<void(int)>) override {}
    void send(const std::string&) override {}
    void stop() override {}
};

class SpeakerSummariesTest : public SpeakerReviewSectionTest {
protected:
    void TearDown() override {
        section.reset();
        store.reset();
        SpeakerReviewSectionTest::TearDown();
    }

    // A recorder store whose coordinator keeps its settings in memory.
    void makeStore(SummaryPreferences summary) {
        ProcessingPreferences preferences;
        preferences.summary = summary;
        RecorderEnvironment environment;
        environment.defaults = std::make_shared<UserDefaults>(home.path() / "defaults.json");
        environment.uptime = [] { return 1234.5; };
        environment.applicationSupportRoot = home.path() / "support";
        environment.captureAccessCheck = [] { return false; };
        environment.microphoneAuthorized = [] { return false; };
        environment.makePermissions = [] { return std::make_shared<ScriptedSetupPermissions>(); };
        environment.makeProcessing = [this, preferences] {
            ProcessingCoordinator::Services services;
            services.backend = queue;
            services.runner = std::make_shared<IdleRunner>();
            services.save = [this](const ProcessingPreferences& saved) { this->saved.push_back(saved); };
            services.post = [](std::function<void()> work) { work(); };
            coordinator = std::make_shared<ProcessingCoordinator>(preferences, std::move(services));
            return coordinator;
        };
        store = std::make_unique<RecorderStore>(Archive(root()), environment, nullptr, nullptr, nullptr);
        store->openSettings = [this](const std::string& tab) { openedSettings.push_back(tab); };
        ASSERT_TRUE(processEventsUntil([&] { return store->archiveLoaded(); }));
        coordinator->activate(false);
        rescan();
    }
    void rescan() {
        coordinator->scheduleScan();
        ASSERT_TRUE(processEventsUntil([&] { return !coordinator->scanning(); }));
    }
    SpeakerSummaryControls& controls() { return *section->summaryControls(); }
    ProcessingJob speakerJob(const std::string& id, ProcessingJobState state, const std::string& fingerprint) const {
        ProcessingJob job;
        job.id = id;
        job.state = state;
        job.request.kind = ProcessingKind::summary;
        job.request.meetingID = app.meetingID;
        job.request.sourceID = "speaker:" + ana;
        job.request.inputFingerprint = fingerprint;
        return job;
    }

    std::shared_ptr<SummaryQueue> queue = std::make_shared<SummaryQueue>();
    std::shared_ptr<ProcessingCoordinator> coordinator;
    std::unique_ptr<RecorderStore> store;
    std::vector<ProcessingPreferences> saved;
    std::vector<std::string> openedSettings;
};

SummaryPreferences enabled(std::optional<nlohmann::json> llm = std::nullopt) {
    SummaryPreferences summary;
    summary.enabled = true;
    summary.provider = SummaryProvider::aiProvider;
    summary.llm = std::move(llm);
    return summary;
}

TEST_F(SpeakerSummariesTest, WithSummariesOffOnlyTheEnableTextAndTheSettingsLink) {
    makeStore(SummaryPreferences());
    load(ana);
    SpeakerReviewSection& shown = show(ana, std::nullopt, {}, store.get());
    ASSERT_TRUE(visible(&controls(), &shown));
    EXPECT_TRUE(visible(controls().disabledText(), &shown));
    EXPECT_TRUE(visible(controls().settingsLink(), &shown));
    EXPECT_FALSE(visible(controls().summarizeButton(), &shown));
    EXPECT_FALSE(visible(controls().jobStatus(), &shown));
    EXPECT_FALSE(visible(controls().queueStatus(), &shown));
    pictures("summaries-off");
    controls().settingsLink()->click();
    EXPECT_EQ(openedSettings, std::vector<std::string>{"Processing"});
}

TEST_F(SpeakerSummariesTest, ALocalProviderQueuesAtOnceAndTheJobShowsBeforeTheFingerprintMatches) {
    SummaryPreferences local = enabled();
    local.provider = SummaryProvider::local;
    makeStore(local);
    load(ana);
    SpeakerReviewSection& shown = show(ana, std::nullopt, {}, store.get());
    ASSERT_TRUE(controls().summarizeButton()->isEnabled());
    controls().summarizeButton()->click();
    EXPECT_FALSE(controls().consentDialog()) << "no consent for a local tool";
    ASSERT_EQ(queue->requests.size(), 1u);
    EXPECT_EQ(queue->requests[0].speakerID, ana);
    EXPECT_FALSE(queue->requests[0].confirmed);
    EXPECT_FALSE(controls().summarizeButton()->isEnabled()) << "one request at a time";

    // A reload is under way (no fingerprint yet) when the job is queued.
    model.begin(true);
    queue->jobs = {speakerJob("J1", ProcessingJobState::queued, "a fingerprint of another input")};
    queue->requests[0].reply(std::string("J1"));
    rescan();
    EXPECT_EQ(controls().requestedJob(), std::optional<std::string>("J1"));
    ASSERT_TRUE(visible(controls().jobStatus(), &shown));
    EXPECT_EQ(controls().jobStatus()->text(), "Speaker summary: queued");
    EXPECT_FALSE(visible(controls().retryButton(), &shown));
    EXPECT_TRUE(visible(controls().queueStatus(), &shown));
    pictures("summary-queued");
}

TEST_F(SpeakerSummariesTest, AnAIProviderAsksForConsentNamingIt) {
    // stored configuration | the name in the dialog
    const std::vector<std::pair<std::optional<nlohmann::json>, std::string>> cases = {
        {std::nullopt, "OpenAI"},
        {nlohmann::json{{"provider", "anthropic"}, {"model", "claude-x"}}, "Anthropic"},
        {nlohmann::json{{"provider", "openAICompatible"}, {"model", "qwen3:8b"}, {"baseURL", "http://127.0.0.1:8080/v1"}},
         "the local model server"},
    };
    for (const auto& [llm, name] : cases) {
        SCOPED_TRACE(name);
        section.reset();
        store.reset();
        queue->requests.clear();
        makeStore(enabled(llm));
        load(ana);
        show(ana, std::nullopt, {}, store.get());
        controls().summarizeButton()->click();
        QMessageBox* dialog = controls().consentDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->text().toStdString(), "Summarize this speaker with " + name + "?");
        EXPECT_TRUE(dialog->informativeText().startsWith(
            "Only this profile's attributed transcript text and citation identifiers are sent to "));
        EXPECT_TRUE(queue->requests.empty()) << "nothing is sent before consent";
        if (name == "OpenAI") {
            dialog->grab().save(QString::fromStdString(testArtifact("speakers-consent.png").string()));
            // Cancel closes the dialog and sends nothing.
            dialog->escapeButton()->click();
            ASSERT_TRUE(processEventsUntil([&] { return !controls().consentDialog(); }));
            EXPECT_TRUE(queue->requests.empty());
            controls().summarizeButton()->click();
            dialog = controls().consentDialog();
            ASSERT_TRUE(dialog);
        }
        QAbstractButton* send = nullptr;
        for (QAbstractButton* button : dialog->buttons()) {
            if (button->text() == "Send Attributed Transcript and Summarize") {
                send = button;
            }
        }
        ASSERT_TRUE(send);
        send->click();
        ASSERT_TRUE(processEventsUntil([&] { return queue->requests.size() == 1; }));
        EXPECT_TRUE(queue->requests[0].confirmed);
    }
}

TEST_F(SpeakerSummariesTest, AFailedJobOffersARetryAndASucceededOneOnlyItsState) {
    makeStore(enabled());
    load(ana);
    queue->jobs = {speakerJob("J7", ProcessingJobState::failed, *model.fingerprint())};
    rescan();
    SpeakerReviewSection& shown = show(ana, std::nullopt, {}, store.get());
    EXPECT_EQ(controls().jobStatus()->text(), "Speaker summary: failed");
    ASSERT_TRUE(visible(controls().retryButton(), &shown));
    EXPECT_TRUE(visible(controls().retryNote(), &shown));
    pictures("summary-failed");
    controls().retryButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return !queue->retried.empty(); }));
    EXPECT_EQ(queue->retried, std::vector<std::string>{"J7"});

    queue->jobs = {speakerJob("J7", ProcessingJobState::succeeded, *model.fingerprint())};
    rescan();
    EXPECT_EQ(controls().jobStatus()->text(), "Speaker summary: succeeded");
    EXPECT_FALSE(visible(controls().retryButton(), &shown));
}

TEST_F(SpeakerSummariesTest, ASelectionChangeDuringARequestSetsNeitherJobNorProblem) {
    SummaryPreferences local = enabled();
    local.provider = SummaryProvider::local;
    makeStore(local);
    load(ana);
    SpeakerReviewSection& shown = show(ana, std::nullopt, {}, store.get());
    // name | the queue's answer
    const std::vector<std::pair<const char*, ProcessingOutcome<std::string>>> answers = {
        {"queued", std::string("J9")},
        {"refused", std::make_exception_ptr(CatalogError::invalid("Choose a meeting in the live archive."))},
    };
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        select(ana);
        controls().summarizeButton()->click();
        ASSERT_EQ(queue->requests.size(), 1u);
        select(bruno);
        queue->requests.front().reply(answer);
        queue->requests.clear();
        QApplication::processEvents();
        EXPECT_FALSE(controls().requestedJob());
        EXPECT_FALSE(controls().requesting());
        EXPECT_FALSE(shown.problem());
    }
    // Without a change, a refusal is the section's problem.
    select(ana);
    controls().summarizeButton()->click();
    queue->requests.front().reply(std::make_exception_ptr(CatalogError::invalid("Choose a meeting in the live archive.")));
    EXPECT_EQ(shown.problem(), std::optional<std::string>("Choose a meeting in the live archive."));
}

} // namespace
} // namespace mirvak::test
