/*
 * Lays out the detection settings as one scrolling column and ties its controls to the stored
 * preferences. Data runs in a circle: a control's handler calls apply(), which edits a copy of the
 * preferences and hands it to the store, while refresh() writes the current state back into the
 * controls whenever the coordinator, the onboarding or the store signals a change. The controls
 * hold no settings of their own. build() has to finish before the first refresh(), which uses the
 * widgets it makes. Parts that belong elsewhere, such as the permissions block, come in through
 * the optional functions in `blocks_`.
 */
#include "Mirvak/detection-views/DetectionSettingsView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/detection-views/DetectionHealthView.h"
#include "Mirvak/detection-views/DetectionViewRules.h"
#include "Mirvak/detection-views/DetectionViewStyle.h"
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace mirvak {

using Role = TextStyle;

namespace {

constexpr const char* nativeNote =
    "Mirvak observes supported meeting windows and in-call controls through Accessibility, including Google Meet "
    "tabs in Chrome, Edge or Brave in any profile. Permission failures are shown here; window titles and microphone "
    "use alone never trigger recording.";
constexpr const char* extensionNote =
    "The extension is optional. Google Meet is recognized through Accessibility; the extension adds speaker tags, "
    "Zoom and Teams web calls, and immediate leave or tab-closed signals from background tabs.";
constexpr const char* loadNote =
    "Install the bridge for your browser. In its Extensions page, enable Developer mode and choose Load unpacked, "
    "then select the Mirvak BrowserExtension folder. Open the extension popup to check connection status.";
constexpr const char* signalsNote =
    "The extension sends local meeting-state signals, not audio or video. Only an active meeting tab can be selected "
    "for automatic video capture. Switching tabs pauses that automatic recording.";

QVBoxLayout* groupLayout(QGroupBox* box, int spacing) {
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(spacing);
    return layout;
}

// Puts the title at the left and the combo box at the right of one row, and returns the combo box
// still empty for the caller to fill. The buddy and the accessible name tie the title to it for
// the keyboard and for screen readers.
QComboBox* picker(const QString& title, QVBoxLayout* into, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title, row);
    auto* combo = new QComboBox(row);
    combo->setAccessibleName(title);
    label->setBuddy(combo);
    layout->addWidget(label);
    layout->addStretch();
    layout->addWidget(combo);
    into->addWidget(row);
    return combo;
}

QCheckBox* toggle(const QString& title, QVBoxLayout* into, QWidget* parent) {
    auto* box = new QCheckBox(title, parent);
    into->addWidget(box);
    return box;
}

// The Maximum policy keeps the button at the width of its own text and icon; otherwise it could be
// stretched across the column.
QPushButton* actionButton(const QString& title, std::string_view symbol, QWidget* parent) {
    auto* button = new QPushButton(SymbolIcon::icon(symbol), title, parent);
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return button;
}

} // namespace

// Without a coordinator the page stays empty: it returns before build(), so no control exists and
// no signal is connected. Otherwise three sources lead to the same refresh(), since the page shows
// the coordinator's state, the onboarding's microphone requirement and the store's shortcut.
DetectionSettingsView::DetectionSettingsView(RecorderStore& store, Blocks blocks, QWidget* parent)
    : QScrollArea(parent), store_(store), detection_(store.detection()), blocks_(std::move(blocks)) {
    setObjectName("detectionSettings");
    setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so long notes wrap instead of running out of sight,
    // which matters as there is no horizontal scroll bar. The vertical bar is kept on so that the
    // width, and with it the wrapping, does not change when the content grows past the window.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (!detection_) {
        return;
    }
    build(*detection_);
    connect(detection_, &DetectionCoordinator::changed, this, &DetectionSettingsView::refresh);
    connect(&store_.onboarding(), &OnboardingCoordinator::stateChanged, this, &DetectionSettingsView::refresh);
    connect(&store_, &RecorderStore::changed, this, &DetectionSettingsView::refresh);
    refresh();
}

// Runs once, from the constructor, with a coordinator that exists. It creates the controls and
// their handlers but leaves texts and check marks that depend on state to refresh().
void DetectionSettingsView::build(DetectionCoordinator& detection) {
    content_ = new QWidget;
    content_->setObjectName("detectionSettingsContent");
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(24);

    QLabel* title = DetectionViewStyle::label("Meeting detection", Role::largeTitle, false, content_);
    title->setFont(textFont(content_->font(), TextStyle::largeTitle, QFont::DemiBold));
    column->addWidget(title);
    column->addWidget(DetectionViewStyle::label(
        "Recognize joined calls and keep a local record of why recording started or stopped.", Role::body, true,
        content_));
    health_ = new DetectionHealthView(detection, content_);
    column->addWidget(health_);

    auto* behavior = new QGroupBox("Behavior", content_);
    QVBoxLayout* behaviorLayout = groupLayout(behavior, 15);
    mode_ = picker("When a meeting is confirmed", behaviorLayout, behavior);
    mode_->setObjectName("detectionModePicker");
    // Each item carries its mode as data. The handler and refresh() both go by that data, so the
    // items can be reordered or reworded without changing what is stored.
    mode_->addItem("Off", static_cast<int>(DetectionMode::off));
    mode_->addItem("Monitor only", static_cast<int>(DetectionMode::monitor));
    mode_->addItem("Record automatically", static_cast<int>(DetectionMode::automatic));
    // `activated` reports a choice by the user, not an index set from code, so refresh() selecting
    // an item does not count as an edit.
    connect(mode_, &QComboBox::activated, this, [this](int index) {
        const auto mode = static_cast<DetectionMode>(mode_->itemData(index).toInt());
        apply([mode](DetectionPreferences& preferences) { preferences.mode = mode; });
    });
    grace_ = picker("End grace after losing meeting signals", behaviorLayout, behavior);
    grace_->setObjectName("gracePicker");
    // The number of seconds is the item's data and the text is just its rounded form: 30.0 reads
    // "30 seconds".
    for (double seconds : graceChoices) {
        grace_->addItem(QString::number(seconds, 'f', 0) + " seconds", seconds);
    }
    connect(grace_, &QComboBox::activated, this, [this](int index) {
        const double seconds = grace_->itemData(index).toDouble();
        apply([seconds](DetectionPreferences& preferences) { preferences.graceSeconds = seconds; });
    });
    behaviorLayout->addWidget(DetectionViewStyle::label("Explicit leave ends the recording immediately. Silence and "
                                                        "microphone mute do not end a confirmed meeting.",
                                                        Role::caption, true, behavior));
    hotkey_ = toggle("Enable global recording and marking shortcuts", behaviorLayout, behavior);
    // Unlike a combo box's `activated`, `toggled` also fires when code changes the box. That is
    // why refresh() blocks the signals of the check boxes while it sets them.
    connect(hotkey_, &QCheckBox::toggled, this, [this](bool on) {
        apply([on](DetectionPreferences& preferences) { preferences.globalHotkey = on; });
    });
    shortcutNote_ = DetectionViewStyle::label({}, Role::caption, true, behavior);
    shortcutNote_->setObjectName("shortcutNote");
    behaviorLayout->addWidget(shortcutNote_);
    // The functions in `blocks_` may be empty, and a part without one is left out of the page. The
    // parent is passed in so that the new widget can belong to the group it appears in.
    if (blocks_.startAtLogin) {
        behaviorLayout->addWidget(blocks_.startAtLogin(behavior));
    }
    column->addWidget(behavior);

    if (blocks_.momentShortcutSettings) {
        column->addWidget(blocks_.momentShortcutSettings(content_));
    }

    auto* providers = new QGroupBox("Meeting providers", content_);
    QVBoxLayout* providersLayout = groupLayout(providers, 14);
    // The boxes are stored in the order of allMeetingProviders, and refresh() pairs the two by
    // position. Skipping or reordering a provider here would put check marks on the wrong boxes.
    for (MeetingProvider provider : allMeetingProviders) {
        QCheckBox* box = toggle(DetectionViewStyle::text(std::string(name(provider))), providersLayout, providers);
        connect(box, &QCheckBox::toggled, this, [this, provider](bool on) {
            apply([provider, on](DetectionPreferences& preferences) {
                if (on) {
                    preferences.enabledProviders.insert(provider);
                } else {
                    preferences.enabledProviders.erase(provider);
                }
            });
        });
        providers_.push_back(box);
    }
    auto* divider = new QFrame(providers);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    providersLayout->addWidget(divider);
    microphoneNote_ = DetectionViewStyle::label({}, Role::callout, true, providers);
    microphoneNote_->setObjectName("microphoneNote");
    providersLayout->addWidget(microphoneNote_);
    providersLayout->addWidget(
        DetectionViewStyle::label("Your selected microphone records even when the meeting app is muted and may differ "
                                  "from that app’s input.",
                                  Role::caption, true, providers));
    column->addWidget(providers);

    auto* windows = new QGroupBox("Meeting windows · Zoom, Teams and Google Meet", content_);
    QVBoxLayout* windowsLayout = groupLayout(windows, 12);
    native_ = toggle("Detect native meeting apps", windowsLayout, windows);
    connect(native_, &QCheckBox::toggled, this, [this](bool on) {
        apply([on](DetectionPreferences& preferences) { preferences.nativeDetection = on; });
    });
    // symbolLabel() hands the text label and the icon back through the two pointers, so this call
    // has to come before the lines that use `nativeStatus_`. The icon is kept because refresh()
    // swaps its symbol.
    windowsLayout->addWidget(
        DetectionViewStyle::symbolLabel("hand.raised", Role::callout, &nativeStatus_, &nativeIcon_, windows));
    nativeStatus_->setObjectName("nativeStatus");
    setTextColor(nativeStatus_, ColorRole::secondaryText);
    windowsLayout->addWidget(DetectionViewStyle::label(nativeNote, Role::caption, true, windows));
    column->addWidget(windows);

    if (blocks_.permissions) {
        auto* permissions = new QGroupBox("Recording permissions", content_);
        auto* permissionsLayout = groupLayout(permissions, 12);
        permissionsLayout->addWidget(blocks_.permissions(permissions));
        column->addWidget(permissions);
    }

    auto* browser = new QGroupBox("Meet, Zoom and Teams in a browser", content_);
    QVBoxLayout* browserLayout = groupLayout(browser, 12);
    browser_ = toggle("Detect browser meetings", browserLayout, browser);
    connect(browser_, &QCheckBox::toggled, this, [this](bool on) {
        apply([on](DetectionPreferences& preferences) { preferences.browserDetection = on; });
    });
    browserStatus_ = DetectionViewStyle::label({}, Role::callout, true, browser);
    browserStatus_->setObjectName("browserStatus");
    browserLayout->addWidget(browserStatus_);
    browserLayout->addWidget(DetectionViewStyle::label(extensionNote, Role::caption, true, browser));
    auto* installs = new QHBoxLayout;
    // The handler copies the pointer and not the characters, so the strings in browserKeys have to
    // outlive the buttons.
    for (const char* key : browserKeys) {
        auto* button =
            new QPushButton(DetectionViewStyle::text(DetectionViewRules::bridgeButtonTitle(key)), browser);
        connect(button, &QPushButton::clicked, this, [this, key] {
            if (detection_) {
                detection_->installBridge(key);
            }
        });
        installs->addWidget(button);
    }
    installs->addStretch();
    browserLayout->addLayout(installs);
    QPushButton* folder = actionButton("Show Browser Extension Folder", "folder", browser);
    connect(folder, &QPushButton::clicked, this, [this] { detection_->showBrowserExtensionFolder(); });
    browserLayout->addWidget(folder);
    browserLayout->addWidget(DetectionViewStyle::label(loadNote, Role::caption, true, browser));
    browserLayout->addWidget(DetectionViewStyle::label(signalsNote, Role::caption, true, browser));
    column->addWidget(browser);

    // No icon is asked for here, since its symbol stays the same. The row is kept as well as the
    // label, because refresh() hides both the icon and the text together.
    setupMessageRow_ =
        DetectionViewStyle::symbolLabel("info.circle", Role::callout, &setupMessage_, nullptr, content_);
    setupMessageRow_->setObjectName("setupMessage");
    setupMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(setupMessageRow_);
    journalProblem_ = new ProblemLabel({}, "exclamationmark.triangle.fill", content_);
    journalProblem_->setObjectName("journalProblem");
    journalProblem_->setWrapping(true);
    journalProblem_->setSelectable(true);
    column->addWidget(journalProblem_);

    QPushButton* exportButton = actionButton("Export Diagnostics…", "square.and.arrow.up", content_);
    connect(exportButton, &QPushButton::clicked, this, [this] { detection_->exportDiagnostics(); });
    column->addWidget(exportButton);
    QPushButton* refreshButton = actionButton("Refresh Detection Health", "arrow.clockwise", content_);
    connect(refreshButton, &QPushButton::clicked, this, [this] { detection_->refreshHealth(); });
    column->addWidget(refreshButton);
    QPushButton* journal = actionButton("Show Detection Journal", "doc.text.magnifyingglass", content_);
    connect(journal, &QPushButton::clicked, this, &DetectionSettingsView::showDetectionJournal);
    column->addWidget(journal);
    // When the window is taller than the content, the stretch takes the spare height and the
    // groups stay together at the top.
    column->addStretch();
    // The content was made without a parent; the scroll area takes ownership of it here. This
    // comes last because Qt wants the layout in place before the widget is set.
    setWidget(content_);
}

// Starts from the coordinator's preferences at the moment of the edit, not from what the other
// controls show, so one control changes one setting. Choosing another grace, for example, passes
// the mode and the providers on as they are. The coordinator must exist, which holds for the
// handlers made in build().
void DetectionSettingsView::apply(const std::function<void(DetectionPreferences&)>& edit) {
    DetectionPreferences edited = detection_->preferences();
    edit(edited);
    store_.applyDetectionPreferences(edited);
}

// Does nothing unless there is a coordinator, a journal and a function to open folders. The order
// of the tests matters, as each pointer is checked before it is followed.
void DetectionSettingsView::showDetectionJournal() {
    if (detection_ && detection_->journal() && blocks_.openFolder) {
        blocks_.openFolder(detection_->journal()->root());
    }
}

// Writes the whole state into the page, whichever signal came, so it can be called repeatedly and
// in any order with the others. It must not cause an edit itself, hence the signal blockers.
void DetectionSettingsView::refresh() {
    if (!detection_) {
        return;
    }
    const DetectionPreferences& preferences = detection_->preferences();
    {
        const QSignalBlocker blockMode(mode_);
        // findData() gives -1 for a mode that has no item, and the picker then shows no selection.
        mode_->setCurrentIndex(mode_->findData(static_cast<int>(preferences.mode)));
    }
    {
        const QSignalBlocker blockGrace(grace_);
        // Looks for the choice within 1e-9 of the stored seconds, as exact comparison of doubles
        // is brittle: 30.0000000001 still selects 30. A stored value that is not on offer leaves
        // -1, so the picker goes blank instead of showing a wrong number, and the preference stays
        // as it is.
        int index = -1;
        for (int choice = 0; choice < grace_->count(); ++choice) {
            if (std::abs(grace_->itemData(choice).toDouble() - preferences.graceSeconds) < 1e-9) {
                index = choice;
            }
        }
        grace_->setCurrentIndex(index);
    }
    // Without the blocker, a box that changes here would emit `toggled`, and its handler would
    // send the preferences back to the store in the middle of a refresh. The blocker ends with
    // each call, so the user's next click is heard again.
    const auto setChecked = [](QCheckBox* box, bool on) {
        const QSignalBlocker block(box);
        box->setChecked(on);
    };
    setChecked(hotkey_, preferences.globalHotkey);
    for (std::size_t index = 0; index < providers_.size(); ++index) {
        setChecked(providers_[index], preferences.enabledProviders.contains(allMeetingProviders[index]));
    }
    setChecked(native_, preferences.nativeDetection);
    setChecked(browser_, preferences.browserDetection);

    const MomentShortcut& shortcut = store_.momentShortcut();
    // Without a function to format the shortcut, the note falls back to its bare key.
    shortcutNote_->setText(DetectionViewStyle::text(
        DetectionViewRules::shortcutNote(blocks_.shortcutText ? blocks_.shortcutText(shortcut) : shortcut.key)));
    microphoneNote_->setText(DetectionViewStyle::text(
        DetectionViewRules::microphoneNote(store_.onboarding().configuration().requirements.includeMicrophone)));
    nativeStatus_->setText(DetectionViewStyle::text(detection_->nativeStatus()));
    // The check is a function that may not be set; a missing one counts as not granted and gives
    // the raised hand. It is asked again on each refresh, so the icon can change in both
    // directions.
    const bool trusted = detection_->accessibilityTrusted && detection_->accessibilityTrusted();
    DetectionViewStyle::setSymbol(nativeIcon_, trusted ? "checkmark.circle" : "hand.raised");
    browserStatus_->setText(DetectionViewStyle::text(detection_->browserStatus()));
    // The text is written only when there is a message, and the visibility is set in either case.
    // Once the message goes, the old text stays in the hidden row until the next one replaces it;
    // the journal's problem below works the same way.
    if (const std::optional<std::string>& message = detection_->setupMessage()) {
        setupMessage_->setText(DetectionViewStyle::text(*message));
    }
    setupMessageRow_->setVisible(detection_->setupMessage().has_value());
    if (const std::optional<std::string>& problem = detection_->journalProblem()) {
        journalProblem_->setText(DetectionViewStyle::text(*problem));
    }
    journalProblem_->setVisible(detection_->journalProblem().has_value());
}

} // namespace mirvak
