/*
 * Builds the AI settings pane and keeps it in step with its model. User edits go to the model
 * through signals that fire for user input only; the model answers with changed(), and refresh()
 * then redraws every widget from the model's state. Because programmatic updates do not fire those
 * signals, the round trip ends there. The three group builders must run before the first
 * refresh(), which uses the widgets they store. Showing and hiding the pane tells the model when
 * to load its editing buffers and when to apply them.
 */
#include "Mirvak/settings/AISettingsView.h"
#include "Mirvak/ui/Announcement.h"
#include "Mirvak/ui/FocusRing.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/settings/AISettingsModel.h"
#include "Mirvak/settings/AISettingsRules.h"
#include "Mirvak/settings/SettingsPaneStyle.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/ScrollPane.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>

namespace mirvak {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }
// A string_view need not end in a null character, so its length is passed along.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Each keystroke comes back here through the model's changed(). Setting an equal text again would
// move the cursor to the end and drop the selection and undo history, so the field is written only
// when the text differs.
void setTextKeepingEdits(QLineEdit* field, const std::string& text) {
    const QString wanted = qt(text);
    if (field->text() != wanted) {
        field->setText(wanted);
    }
}

} // namespace

// The view takes ownership of the model, which must not be null: as a child object it is deleted
// together with the view.
AISettingsView::AISettingsView(AISettingsModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("aiSettings");
    model_->setParent(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = ScrollPane().verticalBar(Qt::ScrollBarAlwaysOn).make(this);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    content->setObjectName("aiSettingsContent");
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(22);
    column->addWidget(settings_style::title("AI", content));
    column->addWidget(settings_style::secondary("Choose the model Mirvak uses for meeting summaries and assistant "
                                                "features. Recording and transcription stay on this computer.",
                                                content));
    column->addWidget(makeProviderGroup(content));
    column->addWidget(makeKeyGroup(content));
    column->addWidget(makeConnectionGroup(content));
    column->addWidget(settings_style::caption(
        "Meeting summaries use this provider when Processing → Meeting summaries is set to “AI provider”. Changing "
        "the provider asks for consent again before meetings already approved for another provider are sent.",
        content));
    column->addStretch();
    scroll->setWidget(content);

    connect(model_, &AISettingsModel::changed, this, &AISettingsView::refresh);
    // The model has not emitted anything for this view yet, so the first drawing is asked for
    // here. The keyring is not consulted until the pane is shown.
    refresh();
}

// Builds the widgets of all providers at once; refresh() shows those of the chosen one and hides
// the others, so a switch creates nothing.
QWidget* AISettingsView::makeProviderGroup(QWidget* parent) {
    auto* group = new QGroupBox("Provider", parent);
    group->setObjectName("providerGroup");
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(14);

    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    provider_ = new QComboBox(group);
    provider_->setObjectName("provider");
    provider_->setAccessibleName("Provider");
    // The provider travels as item data, not as a position, so the order of the list can change
    // without changing what a choice means.
    for (LLMProvider provider : allLLMProviders) {
        provider_->addItem(qt(mirvak::title(provider)), static_cast<int>(provider));
    }
    // The activated signal comes from the user's choice and not from setCurrentIndex(), so
    // refresh() can set the index without selecting a provider again.
    connect(provider_, &QComboBox::activated, this, [this](int index) {
        const auto chosen = static_cast<LLMProvider>(provider_->itemData(index).toInt());
        // Picking the current provider again must do nothing, as selectProvider() would clear a
        // typed key and the last outcome.
        if (chosen != model_->provider()) {
            model_->selectProvider(chosen);
        }
    });
    form->addRow("Provider", provider_);
    // OpenAI: the one model, described; Anthropic: a choice of the
    // suggested models. Only the chosen provider's row shows.
    openAIModel_ = new QLabel(qt(ai_settings::openAIModelDescription), group);
    openAIModel_->setObjectName("openAIModel");
    form->addRow("Model", openAIModel_);
    anthropicModel_ = new QComboBox(group);
    anthropicModel_->setObjectName("anthropicModel");
    anthropicModel_->setAccessibleName("Model");
    for (const std::string& model : suggestedModels(LLMProvider::anthropic)) {
        anthropicModel_->addItem(qt(model), qt(model));
    }
    // As with the provider, only a choice by the user arrives here, and choosing the current model
    // again causes no write.
    connect(anthropicModel_, &QComboBox::activated, this, [this](int index) {
        const std::string chosen = anthropicModel_->itemData(index).toString().toStdString();
        if (chosen != model_->preferences().anthropicModel) {
            model_->selectAnthropicModel(chosen);
        }
    });
    form->addRow("Model", anthropicModel_);
    column->addLayout(form);
    // Kept because refresh() hides whole rows through the form, so that a "Model" label goes away
    // together with its field.
    form_ = form;

    // The local server: its address and model, applied on Return.
    auto* local = new QWidget(group);
    localServer_ = local;
    auto* localColumn = new QVBoxLayout(local);
    localColumn->setContentsMargins(0, 0, 0, 0);
    localColumn->setSpacing(6);
    localColumn->addWidget(settings_style::fieldLabel("Server base URL", local));
    localBaseURL_ = new QLineEdit(local);
    localBaseURL_->setObjectName("localBaseURL");
    localBaseURL_->setAccessibleName("Server base URL");
    localBaseURL_->setPlaceholderText(qt(ai_settings::localServerPlaceholder));
    localColumn->addWidget(localBaseURL_);
    localColumn->addWidget(settings_style::fieldLabel("Model", local));
    localModel_ = new QLineEdit(local);
    localModel_->setObjectName("localModel");
    localModel_->setAccessibleName("Model");
    localModel_->setPlaceholderText(qt(ai_settings::localModelPlaceholder));
    localColumn->addWidget(localModel_);
    localColumn->addWidget(settings_style::caption(qt(ai_settings::localServerCaption()), local));
    // Typing only fills the model's buffers. textEdited is silent on setText(), so the values that
    // refresh() writes are not sent back as edits.
    connect(localBaseURL_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->setLocalBaseURL(text.toStdString()); });
    connect(localModel_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->setLocalModel(text.toStdString()); });
    connect(localBaseURL_, &QLineEdit::returnPressed, model_, &AISettingsModel::applyLocalServer);
    connect(localModel_, &QLineEdit::returnPressed, model_, &AISettingsModel::applyLocalServer);
    column->addWidget(local);

    // The text depends on the provider, so it starts empty and is filled by refresh().
    privacy_ = settings_style::caption(QString(), group);
    privacy_->setObjectName("privacyText");
    column->addWidget(privacy_);
    retentionLink_ = new QLabel(group);
    setLinkText(retentionLink_,
                QStringLiteral("<a href=\"%1\">OpenAI API data retention</a>").arg(qt(ai_settings::dataRetentionAddress)));
    retentionLink_->setObjectName("dataRetentionLink");
    // A label draws no focus of its own.
    FocusRing::install(retentionLink_, 4);
    retentionLink_->setFont(textFont(retentionLink_->font(), TextStyle::caption));
    // Keyboard access lets the link be reached with Tab and opened without a mouse. The label
    // reports the activation, and the handler below passes the address to the desktop.
    retentionLink_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(retentionLink_, &QLabel::linkActivated, this,
            [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
    column->addWidget(retentionLink_);
    return group;
}

// The group has no title and the field no placeholder yet: both name the provider, so refresh()
// sets them. The whole group is hidden for the local server, which takes no key.
QWidget* AISettingsView::makeKeyGroup(QWidget* parent) {
    keyGroup_ = new QGroupBox(parent);
    keyGroup_->setObjectName("keyGroup");
    auto* column = new QVBoxLayout(keyGroup_);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    key_ = new QLineEdit(keyGroup_);
    key_->setObjectName("apiKey");
    key_->setEchoMode(QLineEdit::Password);
    // The typed key is never offered to other applications.
    key_->setAttribute(Qt::WA_InputMethodEnabled, false);
    key_->setContextMenuPolicy(Qt::NoContextMenu);
    // The model holds the typed key as well, so that it can empty the field after a save or a
    // change of provider: it clears its copy, and refresh() carries that to the field.
    connect(key_, &QLineEdit::textEdited, this, [this](const QString& text) { model_->setKey(text.toStdString()); });
    column->addWidget(key_);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    saveKey_ = new QPushButton("Save Key", keyGroup_);
    saveKey_->setObjectName("saveKey");
    removeKey_ = new QPushButton("Remove Key", keyGroup_);
    removeKey_->setObjectName("removeKey");
    connect(saveKey_, &QPushButton::clicked, model_, &AISettingsModel::saveKey);
    connect(removeKey_, &QPushButton::clicked, model_, &AISettingsModel::removeKey);
    buttons->addWidget(saveKey_);
    buttons->addWidget(removeKey_);
    buttons->addStretch();
    column->addLayout(buttons);

    // Tells only that a key exists; the stored key itself never reaches the view.
    keySaved_ = settings_style::symbolLine("key", "API key saved in keyring", keyGroup_);
    keySaved_->setObjectName("keySaved");
    column->addWidget(keySaved_);
    keyCaption_ = settings_style::caption(QString(), keyGroup_);
    column->addWidget(keyCaption_);
    return keyGroup_;
}

// Besides the test, this group shows the outcome of key actions and failed saves of preferences,
// since the model has one message and one problem for all of them.
QWidget* AISettingsView::makeConnectionGroup(QWidget* parent) {
    auto* group = new QGroupBox("Connection", parent);
    group->setObjectName("connectionGroup");
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    test_ = new QPushButton("Test Connection", group);
    test_->setObjectName("testConnection");
    connect(test_, &QPushButton::clicked, model_, &AISettingsModel::testConnection);
    row->addWidget(test_);
    progress_ = new QProgressBar(group);
    progress_->setObjectName("testProgress");
    // An empty range makes the bar a moving busy indicator, as a request has no measurable
    // progress.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(60, 8);
    row->addWidget(progress_);
    row->addStretch();
    column->addLayout(row);
    connectionCaption_ = settings_style::caption(QString(), group);
    column->addWidget(connectionCaption_);
    message_ = new QLabel(group);
    message_->setObjectName("connectionMessage");
    message_->setWordWrap(true);
    // The message can contain a model name taken from the server's answer. Plain text shows it
    // literally, where the label's default would interpret anything that looks like markup.
    message_->setTextFormat(Qt::PlainText);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_->setFont(textFont(message_->font(), TextStyle::caption));
    column->addWidget(message_);
    problem_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", group);
    problem_->setObjectName("connectionProblem");
    problem_->setSelectable(true);
    problem_->setWrapping(true);
    problem_->setTextFont(textFont(font(), TextStyle::caption));
    column->addWidget(problem_);
    return group;
}

// Redraws everything on each changed(), without asking what changed, so it must stay cheap and
// repeatable. It also runs on each keystroke in the text fields, which is why the steps below take
// care not to disturb an edit or repeat an announcement.
void AISettingsView::refresh() {
    const AISettingsModel& model = *model_;
    const LLMProvider provider = model.provider();
    const bool cloud = provider != LLMProvider::openAICompatible;

    provider_->setCurrentIndex(provider_->findData(static_cast<int>(provider)));
    form_->setRowVisible(openAIModel_, provider == LLMProvider::openAI);
    form_->setRowVisible(anthropicModel_, provider == LLMProvider::anthropic);
    localServer_->setVisible(provider == LLMProvider::openAICompatible);
    const int anthropicIndex = anthropicModel_->findData(qt(model.preferences().anthropicModel));
    if (anthropicIndex < 0 && !model.preferences().anthropicModel.empty()) {
        // A model stored by hand stays chosen and visible.
        anthropicModel_->addItem(qt(model.preferences().anthropicModel), qt(model.preferences().anthropicModel));
    }
    // The lookup is repeated because the item may just have been added: with three suggestions at
    // 0 to 2, a model stored by hand lands at 3. When nothing matches, findData() gives -1, which
    // clears the selection.
    anthropicModel_->setCurrentIndex(anthropicModel_->findData(qt(model.preferences().anthropicModel)));
    setTextKeepingEdits(localBaseURL_, model.localBaseURL());
    setTextKeepingEdits(localModel_, model.localModel());
    privacy_->setText(qt(ai_settings::privacyText(provider)));
    retentionLink_->setVisible(provider == LLMProvider::openAI);

    keyGroup_->setVisible(cloud);
    // For the local server the group is hidden and its widgets keep their old texts; they are set
    // again before a cloud provider's group is next used.
    if (cloud) {
        const QString name = qt(ai_settings::providerName(provider));
        keyGroup_->setTitle(name + " API key");
        key_->setPlaceholderText(qt(ai_settings::keyFieldTitle(provider, model.hasKey())));
        key_->setAccessibleName(name + " API key");
        setTextKeepingEdits(key_, model.key());
        // The buttons follow busy(), so a second key action or test cannot be started from the
        // pane while one is running.
        saveKey_->setEnabled(ai_settings::canSaveKey(model.key(), model.busy()));
        removeKey_->setEnabled(ai_settings::canRemoveKey(model.hasKey(), model.busy()));
        keySaved_->setVisible(model.hasKey());
        keyCaption_->setText(qt(ai_settings::keyCaption(provider)));
    }

    test_->setEnabled(ai_settings::canTestConnection(provider, model.hasKey(), model.busy()));
    // Shows for any running action, including the saving or removal of a key, and not just for a
    // test.
    progress_->setVisible(model.busy());
    connectionCaption_->setText(qt(ai_settings::connectionCaption(provider)));
    // An action's outcome (a key saved or removed, a connection tested) is
    // told to screen readers once, as it shows: it comes after the button,
    // where a reader is not.
    const QString message = qt(model.message().value_or(std::string()));
    // The comparison has to come before setText(), while the label still holds the old text. A
    // redraw during typing finds "Key saved." unchanged and stays silent. A second save is
    // announced again, because its start cleared the message and the redraw that followed emptied
    // the label.
    const bool newMessage = model.message() && message_->text() != message;
    message_->setVisible(model.message().has_value());
    message_->setText(message);
    const QString problem = qt(model.problem().value_or(std::string()));
    const bool newProblem = model.problem() && problem_->text() != problem;
    problem_->setVisible(model.problem().has_value());
    problem_->setText(problem);
    // Announced last, once both labels have their final text and visibility.
    if (newMessage) {
        Announcement::announce(message_, message);
    }
    if (newProblem) {
        Announcement::announce(problem_, problem);
    }
}

// Spontaneous events come from the window system, for example when a minimised window is restored.
// Calling appear() then would overwrite an address still being typed with the stored one.
void AISettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        model_->appear();
    }
}

// Leaving the pane applies a local address or model typed without Return and cancels a running
// test.
void AISettingsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A minimised window is still open; only a closed window or another tab
    // takes the pane away.
    if (!event->spontaneous()) {
        model_->disappear();
    }
}

} // namespace mirvak
