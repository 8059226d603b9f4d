#include "Mirvak/processing-views/ProcessingSettingsView.h"

#include "Mirvak/assistant/LiveInsightsSession.h"
#include "Mirvak/processing-views/ProcessingJobList.h"
#include "Mirvak/processing-views/SpeakerSettingsView.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/settings/SettingsPaneStyle.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "MirvakCore/llm/LLMError.h"
#include "MirvakCore/llm/SummaryProviderHandOver.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "Mirvak/ui/UserToggle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace mirvak {

namespace {

QGroupBox* group(const QString& title, QWidget* parent, QVBoxLayout*& column) {
    auto* box = new QGroupBox(title, parent);
    column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(14);
    return box;
}

// A widget holding a column, for blocks shown and hidden together.
QWidget* block(QWidget* parent, QVBoxLayout*& column, int spacing) {
    auto* widget = new QWidget(parent);
    column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return widget;
}

std::optional<std::string> chooseWithDialog(QWidget* parent, const QString& title) {
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().front().toStdString();
}

const char* const kOnDeviceCaption =
    "Runs pocketsphinx with its English model on this computer. Nothing to install: on first use Mirvak copies the "
    "installed model to ~/.local/share/Mirvak/OnDeviceSpeech and verifies it; after that, transcription works "
    "offline. No audio is uploaded. Live text is provisional and updates in short chunks. Selecting a different "
    "model also queues existing eligible recordings; earlier transcript revisions are kept.";
const char* const kParakeetCaption =
    "Parakeet v3 detects language automatically, including Portuguese and English. Live text is provisional and "
    "updates in short chunks after warm-up. Changes apply to the next recording or resume. Requires a Parakeet "
    "Python runtime that you install yourself. Selecting a different model also queues existing eligible "
    "recordings; earlier transcript revisions are kept.";
const char* const kWhisperCaption =
    "Whisper uses a whisper.cpp-compatible model file. New recordings transcribe the selected microphone and meeting "
    "audio. Older recordings use their saved primary microphone. No audio is uploaded.";
const char* const kLiveInsightsCaption =
    "A floating panel suggests questions, points out inconsistencies and lists follow-ups from the live transcript. "
    "It runs on this computer; nothing is uploaded. Without an on-device language model, only follow-ups are found. "
    "You can always open it from the tray menu.";
const char* const kDiarizationCaption =
    "Adds anonymous speaker labels to finished meeting-audio transcripts after transcription. Overlapping voices "
    "remain marked as uncertain; existing names and corrections are preserved. No audio is uploaded.";
const char* const kBuiltInSpeakersCaption =
    "Runs Mirvak's own speaker separation on this computer, for at most eight speakers. Nothing to download. "
    "Enabling this also queues existing transcripts; finished speaker revisions are kept. Original transcript "
    "revisions remain available if diarization fails.";
const char* const kPythonSpeakersCaption =
    "Requires a Nemotron Python runtime that you install yourself. Enabling this also queues existing transcripts. "
    "Original transcript revisions remain available if diarization fails.";
const char* const kSentimentCaption =
    "Flags moments that may show concern, frustration, excitement, or confusion, using word choice, on-device "
    "language analysis, and voice pitch and energy compared with each speaker's usual voice. Signals can be wrong "
    "and are not a judgement of anyone's feelings. Runs on this computer after transcription and speaker "
    "identification; nothing is uploaded. Turning this off keeps existing results.";
const char* const kLocalSummaryCaption =
    "Notes include clickable transcript evidence. Owners and deadlines remain unspecified unless stated in the "
    "transcript. Choose llama-server to keep the model loaded for the whole summary job. Choose a local GGUF model; "
    "Qwen3-8B Q4_K_M has passed the included short-meeting test.";
const char* const kQueueCaption =
    "Finished-recording processing pauses during capture or serious thermal pressure. Live previews run separately "
    "and may skip ahead to protect recording. An AI provider request already sent may finish and be billed; further "
    "requests and publication wait. Turning processing off stops the worker. Interrupted cloud summaries require a "
    "manual retry.";

} // namespace

QString ProcessingSettingsView::engineText(TranscriptionEngine engine) {
    switch (engine) {
    case TranscriptionEngine::onDeviceSpeech:
        return QString::fromUtf8("On-device speech \u00b7 pocketsphinx (English)");
    case TranscriptionEngine::whisper:
        return QStringLiteral("Whisper");
    case TranscriptionEngine::parakeet:
        return QString::fromUtf8("Parakeet v3 \u00b7 Python runtime (legacy)");
    }
    return {};
}

QString ProcessingSettingsView::speakerModelText(DiarizationEngine engine) {
    switch (engine) {
    case DiarizationEngine::coreML:
        return QStringLiteral("On-device speakers (built in)");
    case DiarizationEngine::python:
        return QString::fromUtf8("Nemotron 3 \u00b7 Python (legacy runtime)");
    }
    return {};
}

QString ProcessingSettingsView::summaryProviderText(SummaryProvider provider) {
    switch (provider) {
    case SummaryProvider::aiProvider:
        return QString::fromUtf8("AI provider (Settings \u2192 AI)");
    case SummaryProvider::local:
        return QStringLiteral("Local model (llama.cpp)");
    }
    return {};
}

ProcessingSettingsView::ProcessingSettingsView(ProcessingCoordinator& processing, CatalogService& catalogService,
                                               UserDefaults& defaults, ChooseFile chooseFile, QWidget* parent)
    : QWidget(parent), processing_(processing), catalogService_(catalogService), defaults_(defaults),
      chooseFile_(chooseFile ? std::move(chooseFile) : ChooseFile(&chooseWithDialog)) {
    QVBoxLayout* column = settings_style::scrollingColumn(this);
    QWidget* content = column->parentWidget();
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(22);

    column->addWidget(settings_style::title(tr("Processing"), content));
    column->addWidget(settings_style::secondary(
        tr("Transcribe finished recordings on this computer. Originals remain available if processing fails."),
        content));
    enabled_ = new QCheckBox(tr("Transcribe finished recordings automatically"), content);
    onUserToggled(enabled_, this,
            [this](bool on) { change([on](ProcessingPreferences& p) { p.enabled = on; }); });
    column->addWidget(enabled_);
    column->addWidget(new SpeakerSettingsView(defaults_, content));

    // The Live Insights switch is one setting shown under two engines.
    const bool opens = LiveInsightsSession::opensAutomatically(&defaults_);
    auto liveInsights = [this, opens](QWidget* parent) {
        QVBoxLayout* blockColumn = nullptr;
        QWidget* widget = block(parent, blockColumn, 4);
        auto* toggle = new QCheckBox(tr("Open Live Insights when a recording starts"), widget);
        setCheckedQuietly(toggle, opens);
        opensLiveInsights_.push_back(toggle);
        onUserToggled(toggle, this, [this](bool on) {
            defaults_.setBoolean(LiveInsightsSession::opensAutomaticallyKey, on);
            for (QCheckBox* other : opensLiveInsights_) {
                setCheckedQuietly(other, on);
            }
        });
        blockColumn->addWidget(toggle);
        blockColumn->addWidget(settings_style::caption(tr(kLiveInsightsCaption), widget));
        return widget;
    };

    // Transcription runtime.
    QVBoxLayout* runtime = nullptr;
    column->addWidget(group(tr("Transcription runtime"), content, runtime));
    QWidget* runtimeBox = runtime->parentWidget();
    engine_ = new QComboBox(runtimeBox);
    engine_->setAccessibleName(tr("Transcription model"));
    for (TranscriptionEngine engine : allTranscriptionEngines) {
        engine_->addItem(engineText(engine), static_cast<int>(engine));
    }
    connect(engine_, &QComboBox::activated, this, [this](int index) {
        const auto engine = static_cast<TranscriptionEngine>(engine_->itemData(index).toInt());
        change([engine](ProcessingPreferences& p) { p.transcriptionEngine = engine; });
    });
    auto* engineLine = new QHBoxLayout;
    engineLine->addWidget(new QLabel(tr("Transcription model"), runtimeBox));
    engineLine->addWidget(engine_, 1);
    runtime->addLayout(engineLine);

    QVBoxLayout* onDevice = nullptr;
    onDeviceBlock_ = block(runtimeBox, onDevice, 14);
    onDeviceLive_ = new QCheckBox(tr("Show live transcript while recording"), onDeviceBlock_);
    onUserToggled(onDeviceLive_, this, [this](bool on) {
        change([on](ProcessingPreferences& p) {
            OnDeviceSpeechPreferences group = p.onDeviceSpeech.value_or(OnDeviceSpeechPreferences());
            group.liveEnabled = on;
            p.onDeviceSpeech = group;
        });
    });
    onDevice->addWidget(onDeviceLive_);
    liveInsightsOnDevice_ = liveInsights(onDeviceBlock_);
    onDevice->addWidget(liveInsightsOnDevice_);
    onDevice->addWidget(settings_style::caption(tr(kOnDeviceCaption), onDeviceBlock_));
    runtime->addWidget(onDeviceBlock_);

    QVBoxLayout* parakeet = nullptr;
    parakeetBlock_ = block(runtimeBox, parakeet, 14);
    parakeetLive_ = new QCheckBox(tr("Show live transcript while recording"), parakeetBlock_);
    onUserToggled(parakeetLive_, this, [this](bool on) {
        change([on](ProcessingPreferences& p) {
            LiveTranscriptionPreferences group = p.liveTranscriptionSettings();
            group.liveEnabled = on;
            p.parakeet = group;
        });
    });
    parakeet->addWidget(parakeetLive_);
    liveInsightsParakeet_ = liveInsights(parakeetBlock_);
    parakeet->addWidget(liveInsightsParakeet_);
    parakeet->addWidget(pathRow(parakeetBlock_, tr("Parakeet Python runtime"),
                                {[](const ProcessingPreferences& p) { return p.liveTranscriptionSettings().pythonPath; },
                                 [](ProcessingPreferences& p, const std::string& value) {
                                     LiveTranscriptionPreferences group = p.liveTranscriptionSettings();
                                     group.pythonPath = value;
                                     p.parakeet = group;
                                 }}));
    parakeet->addWidget(pathRow(parakeetBlock_, tr("Parakeet model manifest"),
                                {[](const ProcessingPreferences& p) { return p.liveTranscriptionSettings().modelPath; },
                                 [](ProcessingPreferences& p, const std::string& value) {
                                     LiveTranscriptionPreferences group = p.liveTranscriptionSettings();
                                     group.modelPath = value;
                                     p.parakeet = group;
                                 }}));
    parakeet->addWidget(settings_style::caption(tr(kParakeetCaption), parakeetBlock_));
    runtime->addWidget(parakeetBlock_);

    QVBoxLayout* whisper = nullptr;
    whisperBlock_ = block(runtimeBox, whisper, 14);
    whisper->addWidget(pathRow(whisperBlock_, tr("Whisper executable"),
                               {[](const ProcessingPreferences& p) { return p.whisperPath; },
                                [](ProcessingPreferences& p, const std::string& value) { p.whisperPath = value; }}));
    whisper->addWidget(pathRow(whisperBlock_, tr("Whisper model"),
                               {[](const ProcessingPreferences& p) { return p.modelPath; },
                                [](ProcessingPreferences& p, const std::string& value) { p.modelPath = value; }}));
    whisper->addWidget(
        textRow(whisperBlock_, tr("Engine version"), QString(),
                {[](const ProcessingPreferences& p) { return p.engineVersion; },
                 [](ProcessingPreferences& p, const std::string& value) { p.engineVersion = value; }}));
    whisper->addWidget(textRow(whisperBlock_, tr("Language code"), QString::fromUtf8("auto, en, pt\u2026"),
                               {[](const ProcessingPreferences& p) { return p.language; },
                                [](ProcessingPreferences& p, const std::string& value) { p.language = value; }}));
    runtime->addWidget(whisperBlock_);
    runtime->addWidget(pathRow(runtimeBox, tr("FFmpeg executable"),
                               {[](const ProcessingPreferences& p) { return p.ffmpegPath; },
                                [](ProcessingPreferences& p, const std::string& value) { p.ffmpegPath = value; }}));
    runtime->addWidget(settings_style::caption(tr(kWhisperCaption), runtimeBox));

    // Speaker diarization.
    QVBoxLayout* speakers = nullptr;
    column->addWidget(group(QString::fromUtf8("Speaker diarization \u00b7 Experimental"), content, speakers));
    QWidget* speakersBox = speakers->parentWidget();
    diarization_ = new QCheckBox(tr("Identify speakers"), speakersBox);
    onUserToggled(diarization_, this, [this](bool on) {
        change([on](ProcessingPreferences& p) {
            DiarizationPreferences group = p.diarizationSettings();
            group.enabled = on;
            p.diarization = group;
        });
    });
    speakers->addWidget(diarization_);
    speakers->addWidget(settings_style::caption(tr(kDiarizationCaption), speakersBox));
    QVBoxLayout* details = nullptr;
    diarizationDetails_ = block(speakersBox, details, 14);
    speakerModel_ = new QComboBox(diarizationDetails_);
    speakerModel_->setAccessibleName(tr("Speaker model"));
    for (DiarizationEngine engine : allDiarizationEngines) {
        speakerModel_->addItem(speakerModelText(engine), static_cast<int>(engine));
    }
    connect(speakerModel_, &QComboBox::activated, this, [this](int index) {
        const auto engine = static_cast<DiarizationEngine>(speakerModel_->itemData(index).toInt());
        change([engine](ProcessingPreferences& p) {
            DiarizationPreferences group = p.diarizationSettings();
            group.engine = engine;
            p.diarization = group;
        });
    });
    auto* speakerLine = new QHBoxLayout;
    speakerLine->addWidget(new QLabel(tr("Speaker model"), diarizationDetails_));
    speakerLine->addWidget(speakerModel_, 1);
    details->addLayout(speakerLine);
    speakerBuiltIn_ = settings_style::caption(tr(kBuiltInSpeakersCaption), diarizationDetails_);
    details->addWidget(speakerBuiltIn_);
    QVBoxLayout* python = nullptr;
    speakerPython_ = block(diarizationDetails_, python, 14);
    python->addWidget(pathRow(speakerPython_, tr("Nemotron Python runtime"),
                              {[](const ProcessingPreferences& p) { return p.diarizationSettings().pythonPath; },
                               [](ProcessingPreferences& p, const std::string& value) {
                                   DiarizationPreferences group = p.diarizationSettings();
                                   group.pythonPath = value;
                                   p.diarization = group;
                               }}));
    python->addWidget(textRow(speakerPython_, tr("Nemotron model folder"), QString(),
                              {[](const ProcessingPreferences& p) { return p.diarizationSettings().modelPath; },
                               [](ProcessingPreferences& p, const std::string& value) {
                                   DiarizationPreferences group = p.diarizationSettings();
                                   group.modelPath = value;
                                   p.diarization = group;
                               }}));
    python->addWidget(settings_style::caption(tr(kPythonSpeakersCaption), speakerPython_));
    details->addWidget(speakerPython_);
    speakers->addWidget(diarizationDetails_);

    // Sentiment signals.
    QVBoxLayout* sentiment = nullptr;
    column->addWidget(group(QString::fromUtf8("Sentiment signals \u00b7 Experimental"), content, sentiment));
    sentiment_ = new QCheckBox(tr("Estimate sentiment signals after transcription"), sentiment->parentWidget());
    onUserToggled(sentiment_, this, [this](bool on) {
        change([on](ProcessingPreferences& p) {
            SentimentPreferences group = p.sentiment.value_or(SentimentPreferences());
            group.enabled = on;
            p.sentiment = group;
        });
    });
    sentiment->addWidget(sentiment_);
    sentiment->addWidget(settings_style::caption(tr(kSentimentCaption), sentiment->parentWidget()));

    // Meeting summaries.
    QVBoxLayout* summaries = nullptr;
    column->addWidget(group(tr("Meeting summaries"), content, summaries));
    QWidget* summariesBox = summaries->parentWidget();
    summary_ = new QCheckBox(tr("Summarize after transcription"), summariesBox);
    onUserToggled(summary_, this, [this](bool on) {
        change([on](ProcessingPreferences& p) {
            SummaryPreferences group = p.summarySettings();
            group.enabled = on;
            p.summary = group;
        });
    });
    summaries->addWidget(summary_);
    summaryProvider_ = new QComboBox(summariesBox);
    summaryProvider_->setAccessibleName(tr("Summary provider"));
    for (SummaryProvider provider : allSummaryProviders) {
        summaryProvider_->addItem(summaryProviderText(provider), static_cast<int>(provider));
    }
    connect(summaryProvider_, &QComboBox::activated, this, [this](int index) {
        const auto provider = static_cast<SummaryProvider>(summaryProvider_->itemData(index).toInt());
        change([provider](ProcessingPreferences& p) {
            SummaryPreferences group = p.summarySettings();
            group.provider = provider;
            p.summary = group;
        });
    });
    auto* providerLine = new QHBoxLayout;
    providerLine->addWidget(new QLabel(tr("Summary provider"), summariesBox));
    providerLine->addWidget(summaryProvider_, 1);
    summaries->addLayout(providerLine);
    QVBoxLayout* ai = nullptr;
    summaryAI_ = block(summariesBox, ai, 14);
    auto* providerValue = new QHBoxLayout;
    providerValue->addWidget(new QLabel(tr("Provider"), summaryAI_));
    providerValue->addStretch(1);
    summaryProviderName_ = new QLabel(summaryAI_);
    summaryProviderName_->setTextFormat(Qt::PlainText);
    providerValue->addWidget(summaryProviderName_);
    ai->addLayout(providerValue);
    summaryConsent_ = settings_style::caption(QString(), summaryAI_);
    ai->addWidget(summaryConsent_);
    summaries->addWidget(summaryAI_);
    QVBoxLayout* local = nullptr;
    summaryLocal_ = block(summariesBox, local, 14);
    local->addWidget(pathRow(summaryLocal_, tr("Summary executable (llama-cli or llama-server)"),
                             {[](const ProcessingPreferences& p) { return p.summarySettings().executablePath; },
                              [](ProcessingPreferences& p, const std::string& value) {
                                  SummaryPreferences group = p.summarySettings();
                                  group.executablePath = value;
                                  p.summary = group;
                              }}));
    local->addWidget(pathRow(summaryLocal_, tr("Summary model (GGUF)"),
                             {[](const ProcessingPreferences& p) { return p.summarySettings().modelPath; },
                              [](ProcessingPreferences& p, const std::string& value) {
                                  SummaryPreferences group = p.summarySettings();
                                  group.modelPath = value;
                                  p.summary = group;
                              }}));
    local->addWidget(settings_style::caption(tr(kLocalSummaryCaption), summaryLocal_));
    summaries->addWidget(summaryLocal_);

    // The queue.
    auto* statusLine = new QHBoxLayout;
    statusLine->setSpacing(6);
    statusSymbol_ = new QLabel(content);
    status_ = new QLabel(content);
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    statusLine->addWidget(statusSymbol_);
    statusLine->addWidget(status_, 1);
    column->addLayout(statusLine);
    column->addWidget(settings_style::caption(tr(kQueueCaption), content));
    problem_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", content);
    problem_->setSelectable(true);
    problem_->setWrapping(true);
    column->addWidget(problem_);
    checkQueue_ = new QPushButton(tr("Check Queue Now"), content);
    connect(checkQueue_, &QPushButton::clicked, this, [this] { processing_.scheduleScan(); });
    column->addWidget(checkQueue_, 0, Qt::AlignLeft);
    jobs_ = new ProcessingJobList(processing_, catalogService_, content);
    column->addWidget(jobs_);
    column->addStretch(1);

    QPointer<ProcessingSettingsView> self(this);
    listener_ = processing_.addChangeListener([self] {
        if (self) {
            self->scheduleRefresh();
        }
    });
    refresh();
}

ProcessingSettingsView::~ProcessingSettingsView() {
    if (listener_) {
        processing_.removeChangeListener(*listener_);
    }
}

QWidget* ProcessingSettingsView::pathRow(QWidget* parent, const QString& label, TextSetting setting) {
    auto* row = new QWidget(parent);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(settings_style::fieldLabel(label, row));
    auto* line = new QHBoxLayout;
    auto* field = new QLineEdit(row);
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    auto* choose = new QPushButton(QString::fromUtf8("Choose\u2026"), row);
    choose->setAccessibleName(tr("Choose ") + label);
    line->addWidget(field, 1);
    line->addWidget(choose);
    column->addLayout(line);
    const std::size_t index = textRows_.size();
    textRows_.push_back({row, field, setting});
    connect(field, &QLineEdit::editingFinished, this, [this, index] { commit(textRows_[index]); });
    connect(choose, &QPushButton::clicked, this, [this, index, label] {
        const std::optional<std::string> chosen = chooseFile_(this, label);
        if (!chosen) {
            return;
        }
        TextRow& row = textRows_[index];
        row.field->setModified(false);
        const TextSetting write = row.setting;
        change([&write, &chosen](ProcessingPreferences& p) { write.write(p, *chosen); });
    });
    return row;
}

QWidget* ProcessingSettingsView::textRow(QWidget* parent, const QString& label, const QString& prompt,
                                         TextSetting setting) {
    auto* row = new QWidget(parent);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(settings_style::fieldLabel(label, row));
    auto* field = new QLineEdit(row);
    field->setPlaceholderText(prompt);
    field->setAccessibleName(label);
    column->addWidget(field);
    const std::size_t index = textRows_.size();
    textRows_.push_back({row, field, setting});
    connect(field, &QLineEdit::editingFinished, this, [this, index] { commit(textRows_[index]); });
    return row;
}

void ProcessingSettingsView::commit(TextRow& row) {
    if (!row.field->isModified()) {
        return;
    }
    row.field->setModified(false);
    const std::string value = row.field->text().toStdString();
    if (value == row.setting.read(processing_.preferences())) {
        return;
    }
    const TextSetting setting = row.setting;
    change([&setting, &value](ProcessingPreferences& p) { setting.write(p, value); });
}

void ProcessingSettingsView::commitAll() {
    for (TextRow& row : textRows_) {
        commit(row);
    }
}

void ProcessingSettingsView::hideEvent(QHideEvent* event) {
    // Closing the settings ends the edit under way.
    commitAll();
    QWidget::hideEvent(event);
}

void ProcessingSettingsView::change(const std::function<void(ProcessingPreferences&)>& edit) {
    ProcessingPreferences preferences = processing_.preferences();
    edit(preferences);
    processing_.updatePreferences(std::move(preferences));
    refresh();
}

void ProcessingSettingsView::scheduleRefresh() {
    // The coordinator tells of changes from inside its own calls (a retry
    // pressed in a row among them); the pane follows once those returned.
    if (refreshPending_) {
        return;
    }
    refreshPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            refreshPending_ = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void ProcessingSettingsView::refresh() {
    const ProcessingPreferences& p = processing_.preferences();
    setCheckedQuietly(enabled_, p.enabled);
    const TranscriptionEngine engine = p.effectiveTranscriptionEngine();
    engine_->setCurrentIndex(engine_->findData(static_cast<int>(engine)));
    onDeviceBlock_->setVisible(engine == TranscriptionEngine::onDeviceSpeech);
    parakeetBlock_->setVisible(engine == TranscriptionEngine::parakeet);
    whisperBlock_->setVisible(engine == TranscriptionEngine::whisper);
    setCheckedQuietly(onDeviceLive_, p.onDeviceSpeechLiveEnabled());
    setCheckedQuietly(parakeetLive_, p.liveTranscriptionSettings().liveEnabled);

    const DiarizationPreferences diarization = p.diarizationSettings();
    setCheckedQuietly(diarization_, diarization.enabled);
    diarizationDetails_->setVisible(diarization.enabled);
    speakerModel_->setCurrentIndex(speakerModel_->findData(static_cast<int>(diarization.effectiveEngine())));
    speakerBuiltIn_->setVisible(diarization.effectiveEngine() == DiarizationEngine::coreML);
    speakerPython_->setVisible(diarization.effectiveEngine() == DiarizationEngine::python);
    setCheckedQuietly(sentiment_, p.sentimentEnabled());

    const SummaryPreferences summary = p.summarySettings();
    setCheckedQuietly(summary_, summary.enabled);
    const SummaryProvider provider = summary.effectiveProvider();
    summaryProvider_->setCurrentIndex(summaryProvider_->findData(static_cast<int>(provider)));
    summaryAI_->setVisible(provider == SummaryProvider::aiProvider);
    summaryLocal_->setVisible(provider == SummaryProvider::local);
    if (provider == SummaryProvider::aiProvider) {
        try {
            summaryProviderName_->setText(
                QString::fromStdString(SummaryProviderHandOver::configuration(summary).displayName()));
            summaryConsent_->setText(
                tr("When enabled, Mirvak sends finished transcript text to ") +
                QString::fromStdString(SummaryProviderHandOver::destinationDescription(summary)) +
                tr(" to create cited notes, ") +
                QString::fromStdString(SummaryProviderHandOver::apiKeyDescription(summary)) +
                tr(". Audio and video stay on this computer. Choose the provider, model and API key in Settings "
                   "\u2192 AI. Failed jobs wait for a manual retry."));
        } catch (const LLMError& error) {
            summaryProviderName_->setText(QString());
            summaryConsent_->setText(QString::fromStdString(error.description()));
        }
    }

    // A field being edited keeps what the user typed until the edit ends.
    for (TextRow& row : textRows_) {
        if (!row.field->isModified()) {
            const QString value = QString::fromStdString(row.setting.read(p));
            if (row.field->text() != value) {
                row.field->setText(value);
            }
        }
    }

    const bool active = processing_.activeJob().has_value();
    const int side = status_->fontMetrics().height();
    SymbolIcon::show(statusSymbol_, SymbolIcon::icon(active ? "waveform" : "tray"), side);
    statusSymbol_->setProperty("symbol", QString::fromUtf8(active ? "waveform" : "tray"));
    status_->setText(QString::fromStdString(processing_.statusText()));
    problem_->setVisible(processing_.problem().has_value());
    problem_->setText(QString::fromStdString(processing_.problem().value_or(std::string())));
    checkQueue_->setEnabled(!processing_.scanning());
    jobs_->refresh();
}

} // namespace mirvak
