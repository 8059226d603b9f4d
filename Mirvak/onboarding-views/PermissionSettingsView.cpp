/*
 * Shows the three permissions as rows with a status and a button, and below them the microphone
 * choice, a recheck, the step that finishes setup, and troubleshooting. PermissionSettingsFacts
 * holds the rules as plain values: a row fills it from the coordinator and turns it into words, a
 * symbol and the button's state. Clicks call the coordinator or the store, whose change signals
 * lead to redraw, which updates the rows and the blocks around them. While the pane is visible a
 * timer asks for a refresh; appearing or becoming active looks at access at once.
 */
#include "Mirvak/onboarding-views/PermissionSettingsView.h"

#include "Mirvak/onboarding-views/PermissionWalkthroughRules.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/processing-views/FileManagerReveal.h"
#include "Mirvak/settings/AppBundleDragSource.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/MicrophonePicker.h"
#include "Mirvak/settings/SettingsPaneStyle.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QApplication>
#include <QDrag>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace mirvak {

namespace {

// The two values of the microphone status that the rules tell apart. Another value without a grant
// falls through to the Settings… button and the general status text.
constexpr int restricted = 1;
constexpr int notDetermined = 0;

QString text(const std::string& value) { return QString::fromStdString(value); }

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

QLabel* callout(const QString& value, QWidget* parent) {
    QLabel* label = settings_style::secondary(value, parent);
    return label;
}

} // namespace

// --- Rules -------------------------------------------------------------------------

std::string PermissionSettingsFacts::title(SetupPermission permission) {
    switch (permission) {
    case SetupPermission::screen:
        return "Screen & System Audio Recording";
    case SetupPermission::microphone:
        return "Microphone";
    case SetupPermission::accessibility:
        return "Accessibility";
    }
    return {};
}

std::string PermissionSettingsFacts::symbol(SetupPermission permission) {
    switch (permission) {
    case SetupPermission::screen:
        return "macwindow";
    case SetupPermission::microphone:
        return "mic";
    case SetupPermission::accessibility:
        return "accessibility";
    }
    return {};
}

std::string PermissionSettingsFacts::description(SetupPermission permission) {
    // The same words as in the walkthrough, so that the two never drift.
    return PermissionWalkthroughRules::description(permission);
}

// The order of the tests matters. A screen grant whose sources are unverified comes first, since
// the last line would otherwise offer Settings…. Without a grant, screen and accessibility offer
// Allow access…, while the microphone does so only in the undetermined state: status 0 gives Allow
// access…, status 1 gives Settings…. performAction branches on the same facts, so the two have to
// change together.
std::string PermissionSettingsFacts::buttonTitle() const {
    if (permission == SetupPermission::screen && granted && !sourcesVerified) {
        return "Verify access";
    }
    if (!granted && permission != SetupPermission::microphone) {
        return "Allow access…";
    }
    if (!granted && microphoneStatus == notDetermined) {
        return "Allow access…";
    }
    return "Settings…";
}

// Goes from the most specific case to the general one, and the first match wins. A restricted
// microphone is named before required is looked at, so it reads as restricted even where it is not
// needed.
std::string PermissionSettingsFacts::statusText() const {
    if (permission == SetupPermission::screen && granted && !sourcesVerified) {
        return "Allowed · screen access needs verification";
    }
    if (permission == SetupPermission::microphone && !granted && microphoneStatus == restricted) {
        return "Restricted by this computer’s settings";
    }
    if (!granted) {
        return required ? "Access needed" : "Not required for your current recording preferences";
    }
    // A missing device matters only while the microphone is required; otherwise a granted
    // microphone reads Allowed.
    if (permission == SetupPermission::microphone && required && !selectedMicrophoneAvailable) {
        return "Allowed · choose an available microphone below";
    }
    // The screen gets here only when granted with verified sources, because the first test took
    // the unverified case.
    return permission == SetupPermission::screen ? "Access verified" : "Allowed";
}

// Follows verified, not granted, so a text starting with Allowed can stand beside a symbol other
// than the check mark. Without verification, required decides between the exclamation mark and the
// information symbol.
std::string PermissionSettingsFacts::statusSymbol() const {
    if (verified) {
        return "checkmark.circle";
    }
    return required ? "exclamationmark.circle" : "info.circle";
}

// Several rows can show the same title at once, so the permission is added to tell them apart, as
// in Settings… for Microphone.
std::string PermissionSettingsFacts::accessibleButtonName() const {
    return buttonTitle() + " for " + title(permission);
}

bool PermissionSettingsFacts::buttonRestricted() const {
    return permission == SetupPermission::microphone && microphoneStatus == restricted;
}

// True when each permission is either not needed or usable. With screen capture set to false, no
// microphone and neither kind of meeting, the result is true without a single grant.
bool PermissionSettingsFacts::requirementsMet(const SetupRequirements& requirements, const SetupAccess& access) {
    // The setting is optional, and only an explicit false waives the screen; an unset value counts
    // as needed. A grant alone is not enough: the sources must be verified too.
    const bool screen = requirements.includeScreenCapture == std::optional<bool>(false) ||
                        (access.screenCapture() && access.sourcesVerified());
    const bool microphone =
        !requirements.includeMicrophone || (access.microphoneAuthorized() && access.selectedMicrophoneAvailable);
    const bool accessibility =
        !(requirements.nativeMeetings || requirements.browserMeetings) || access.accessibility();
    return screen && microphone && accessibility;
}

// --- Row ---------------------------------------------------------------------------

PermissionSettingsRow::PermissionSettingsRow(RecorderStore& store, SetupPermission permission, QWidget* parent)
    : QWidget(parent), store_(store), permission_(permission) {
    setObjectName(text("permissionRow-" + PermissionSettingsFacts::symbol(permission)));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(SymbolIcon::tinted(PermissionSettingsFacts::symbol(permission), 18, devicePixelRatioF(),
                                       palette().color(QPalette::WindowText)));
    header->addWidget(icon);
    auto* title = new QLabel(text(PermissionSettingsFacts::title(permission)), this);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    header->addWidget(title);
    header->addStretch();
    header->addSpacing(12);
    button_ = new QPushButton(this);
    button_->setObjectName("permissionButton");
    header->addWidget(button_);
    column->addLayout(header);

    column->addWidget(callout(text(PermissionSettingsFacts::description(permission)), this));

    auto* statusLine = new QHBoxLayout;
    statusLine->setSpacing(4);
    statusIcon_ = new QLabel(this);
    statusLine->addWidget(statusIcon_);
    status_ = settings_style::caption(QString(), this);
    status_->setObjectName("permissionStatus");
    statusLine->addWidget(status_, 1);
    column->addLayout(statusLine);

    connect(button_, &QPushButton::clicked, this, &PermissionSettingsRow::performAction);
}

// Takes a new snapshot from the coordinator at each call and caches nothing, so refresh and
// performAction judge the state of the moment.
PermissionSettingsFacts PermissionSettingsRow::facts() const {
    const OnboardingCoordinator& onboarding = store_.onboarding();
    const std::vector<SetupPermission> required = onboarding.requiredPermissions();
    PermissionSettingsFacts facts;
    facts.permission = permission_;
    facts.granted = onboarding.isAuthorized(permission_);
    facts.verified = onboarding.isVerified(permission_);
    facts.required = std::find(required.begin(), required.end(), permission_) != required.end();
    facts.sourcesVerified = onboarding.access().sourcesVerified();
    facts.selectedMicrophoneAvailable = onboarding.access().selectedMicrophoneAvailable;
    facts.microphoneStatus = onboarding.microphoneStatus();
    return facts;
}

// Brings the button and the status line up to date from one snapshot, so that title, text and
// symbol agree. The pane passes its own lock; a restricted microphone keeps the button disabled
// even when the pane is unlocked.
void PermissionSettingsRow::refresh(bool locked) {
    const PermissionSettingsFacts current = facts();
    button_->setText(text(current.buttonTitle()));
    button_->setAccessibleName(text(current.accessibleButtonName()));
    button_->setEnabled(!locked && !current.buttonRestricted());
    status_->setText(text(current.statusText()));
    statusSymbol_ = text(current.statusSymbol());
    // Tinted like the status text, so that it reads in light and dark.
    QColor tint = palette().color(QPalette::WindowText);
    tint.setAlphaF(0.7);
    statusIcon_->setPixmap(SymbolIcon::tinted(current.statusSymbol(), 14, devicePixelRatioF(), tint));
}

// Reads the facts again at the click instead of relying on the label drawn earlier. Unverified
// screen access is checked, another granted permission opens its settings, and the remaining cases
// send a request. The unverified case must be tested before the general grant, which would
// otherwise catch it.
void PermissionSettingsRow::performAction() {
    OnboardingCoordinator& onboarding = store_.onboarding();
    const PermissionSettingsFacts current = facts();
    if (permission_ == SetupPermission::screen && current.granted && !current.sourcesVerified) {
        onboarding.checkAccess(true);
    } else if (current.granted) {
        onboarding.openSettings(permission_, false);
    } else {
        // For a denied or restricted microphone the coordinator opens the
        // desktop's settings instead of asking again.
        onboarding.request(permission_, false);
    }
}

// --- Pane --------------------------------------------------------------------------

PermissionSettingsView::PermissionSettingsView(RecorderStore& store, QWidget* parent)
    : QWidget(parent), store_(store) {
    setObjectName("permissionSettings");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // The list sets the order on screen. The dividers after the first two rows are kept in members
    // for dividerAfter; the one below the last row is not, so dividerAfter returns null for
    // accessibility.
    for (SetupPermission permission :
         {SetupPermission::screen, SetupPermission::microphone, SetupPermission::accessibility}) {
        auto* row = new PermissionSettingsRow(store_, permission, this);
        rows_.push_back(row);
        column->addWidget(row);
        if (permission == SetupPermission::screen) {
            dividerScreen_ = divider(this);
            column->addWidget(dividerScreen_);
        } else if (permission == SetupPermission::microphone) {
            dividerMicrophone_ = divider(this);
            column->addWidget(dividerMicrophone_);
        }
    }
    column->addWidget(divider(this));

    picker_ = new MicrophonePicker(store_, this);
    picker_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(picker_);
    column->addWidget(settings_style::caption("Choose No Microphone to record meeting audio without your voice.", this));

    recordingNotice_ = settings_style::symbolLine(
        "record.circle", "Permission changes are unavailable during an active or paused recording.", this);
    recordingNotice_->setObjectName("permissionRecordingNotice");
    column->addWidget(recordingNotice_);

    // The icon and the label share this wrapper, which redraw shows or hides through the label's
    // parent widget. The label must therefore stay its direct child.
    auto* problemRow = new QWidget(this);
    auto* problemLine = new QHBoxLayout(problemRow);
    problemLine->setContentsMargins(0, 0, 0, 0);
    auto* problemIcon = new QLabel(problemRow);
    SymbolIcon::show(problemIcon, SymbolIcon::icon("exclamationmark.triangle"), 16);
    problemLine->addWidget(problemIcon, 0, Qt::AlignTop);
    problem_ = new QLabel(problemRow);
    problem_->setObjectName("permissionProblem");
    problem_->setWordWrap(true);
    problem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    problemLine->addWidget(problem_, 1);
    column->addWidget(problemRow);

    auto* checkRow = new QHBoxLayout;
    checkAgain_ = new QPushButton(SymbolIcon::icon("arrow.clockwise"), "Check Again", this);
    checkAgain_->setObjectName("checkAgain");
    connect(checkAgain_, &QPushButton::clicked, this, [this] { store_.onboarding().checkAccess(true); });
    checkRow->addWidget(checkAgain_);
    busy_ = new QProgressBar(this);
    busy_->setObjectName("permissionBusy");
    // An empty range makes the bar show endless activity instead of a share done.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setFixedSize(60, 8);
    busy_->setAccessibleName("Checking permissions");
    checkRow->addWidget(busy_);
    checkRow->addStretch();
    column->addLayout(checkRow);

    enabling_ = new QWidget(this);
    enabling_->setObjectName("permissionEnabling");
    auto* enablingColumn = new QVBoxLayout(enabling_);
    enablingColumn->setContentsMargins(0, 0, 0, 0);
    enablingColumn->setSpacing(8);
    enablingColumn->addWidget(callout("You can finish setup here. Recording becomes available after the required "
                                      "access is verified.",
                                      enabling_));
    enable_ = new QPushButton(enabling_);
    enable_->setObjectName("enableRecording");
    enable_->setDefault(true);
    connect(enable_, &QPushButton::clicked, this, [this] { store_.onboarding().finishSetup(true); });
    enablingColumn->addWidget(enable_, 0, Qt::AlignLeft);
    column->addWidget(enabling_);

    // redraw uses the widgets made here, so this must come before the signals are connected and
    // the first redraw.
    recovery_ = makeRecovery();
    column->addWidget(recovery_);

    poll_ = new QTimer(this);
    poll_->setInterval(pollMilliseconds);
    connect(poll_, &QTimer::timeout, this, [this] { store_.onboarding().refresh(); });
    // The signal comes from the application and arrives while the pane is hidden too, hence the
    // test for visibility. Returning from the desktop's settings thus updates the access shown
    // without a click.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible()) {
            refreshOnAppearance();
        }
    });
    connect(&store_.onboarding(), &OnboardingCoordinator::stateChanged, this, &PermissionSettingsView::redraw);
    connect(&store_, &RecorderStore::changed, this, &PermissionSettingsView::redraw);
    redraw();
}

// Builds the collapsible help and also fills recoveryToggle_, recoveryContent_ and dragRow_, which
// redraw and the toggle handler use. The returned widget is a child of the pane; the caller only
// places it in the layout.
QWidget* PermissionSettingsView::makeRecovery() {
    auto* recovery = new QWidget(this);
    recovery->setObjectName("permissionTroubleshooting");
    auto* column = new QVBoxLayout(recovery);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    recoveryToggle_ = new QToolButton(recovery);
    recoveryToggle_->setText("Permission troubleshooting");
    recoveryToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    recoveryToggle_->setArrowType(Qt::RightArrow);
    recoveryToggle_->setCheckable(true);
    recoveryToggle_->setAutoRaise(true);
    column->addWidget(recoveryToggle_);

    recoveryContent_ = new QWidget(recovery);
    auto* content = new QVBoxLayout(recoveryContent_);
    content->setContentsMargins(0, 8, 0, 0);
    content->setSpacing(10);
    content->addWidget(settings_style::caption(
        "Screen & System Audio Recording needs an X11 or XWayland display session. The microphone needs the "
        "sound server (PulseAudio or PipeWire) running with an input device. Accessibility needs the desktop’s "
        "accessibility switch turned on. Return here to check access. If a change takes effect only after "
        "reopening Mirvak, use Relaunch Mirvak below.",
        recoveryContent_));
    // A widget of its own, so that redraw can hide the drag advice while the rest of the help
    // stays.
    dragRow_ = new QWidget(recoveryContent_);
    auto* dragColumn = new QVBoxLayout(dragRow_);
    dragColumn->setContentsMargins(0, 0, 0, 0);
    dragColumn->setSpacing(10);
    dragColumn->addWidget(settings_style::caption("If Mirvak is missing from the Screen & System Audio Recording or "
                                                  "Accessibility list, drag this app into the list or use the + "
                                                  "button.",
                                                  dragRow_));
    auto* dragLine = new QHBoxLayout;
    dragLine->setSpacing(12);
    auto* drag = new AppBundleDragSource(false, dragRow_);
    drag->setFixedSize(40, 40);
    dragLine->addWidget(drag);
    auto* reveal = new QPushButton("Show Mirvak in the File Manager", dragRow_);
    reveal->setObjectName("revealProgram");
    connect(reveal, &QPushButton::clicked, this, [] {
        FileManagerReveal()({std::filesystem::path(QCoreApplication::applicationFilePath().toStdString())});
    });
    dragLine->addWidget(reveal);
    dragLine->addStretch();
    dragColumn->addLayout(dragLine);
    content->addWidget(dragRow_);
    auto* path = settings_style::caption(QCoreApplication::applicationFilePath(), recoveryContent_);
    path->setObjectName("programPath");
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    content->addWidget(path);
    auto* relaunch = new QPushButton("Relaunch Mirvak", recoveryContent_);
    relaunch->setObjectName("relaunch");
    connect(relaunch, &QPushButton::clicked, this, [this] { store_.relaunch(); });
    content->addWidget(relaunch, 0, Qt::AlignLeft);
    // toggled is emitted only on a change, so the closed state is set by hand to match the
    // unchecked button and its right arrow.
    recoveryContent_->setVisible(false);
    column->addWidget(recoveryContent_);
    connect(recoveryToggle_, &QToolButton::toggled, this, [this](bool open) {
        recoveryToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        recoveryContent_->setVisible(open);
    });
    return recovery;
}

PermissionSettingsRow* PermissionSettingsView::row(SetupPermission permission) const {
    for (PermissionSettingsRow* row : rows_) {
        if (row->facts().permission == permission) {
            return row;
        }
    }
    return nullptr;
}

QWidget* PermissionSettingsView::dividerAfter(SetupPermission permission) const {
    switch (permission) {
    case SetupPermission::screen:
        return dividerScreen_;
    case SetupPermission::microphone:
        return dividerMicrophone_;
    case SetupPermission::accessibility:
        return nullptr;
    }
    return nullptr;
}

// One rule for the rows, the picker, the recheck, the enable button and the help's content: they
// are disabled during a recording and while the coordinator is busy.
bool PermissionSettingsView::locked() const { return store_.isRecording() || store_.onboarding().isBusy(); }

// Sets the whole pane from the store and the coordinator and remembers nothing between calls, so
// it can run after either signal and as often as needed.
void PermissionSettingsView::redraw() {
    const OnboardingCoordinator& onboarding = store_.onboarding();
    const bool isLocked = locked();
    for (PermissionSettingsRow* row : rows_) {
        row->refresh(isLocked);
    }
    picker_->setEnabled(!isLocked);
    // The notice is tied to the recording alone; a busy coordinator locks the pane as well but
    // shows the progress bar instead.
    recordingNotice_->setVisible(store_.isRecording());
    problem_->parentWidget()->setVisible(onboarding.problem().has_value());
    problem_->setText(onboarding.problem() ? text(*onboarding.problem()) : QString());
    checkAgain_->setEnabled(!isLocked);
    busy_->setVisible(onboarding.isBusy());

    const OnboardingConfiguration& configuration = onboarding.configuration();
    enabling_->setVisible(!configuration.completed);
    enable_->setText(configuration.mode == DetectionMode::automatic ? "Enable automatic recording"
                                                                    : "Enable recording");
    // Finishing setup needs both an unlocked pane and the requirements met. Until then the button
    // is disabled, with the explanation above it.
    enable_->setEnabled(!isLocked &&
                        PermissionSettingsFacts::requirementsMet(configuration.requirements, onboarding.access()));

    const std::vector<SetupPermission> required = onboarding.requiredPermissions();
    // With no required permission this is false and the help is hidden; a single unverified one
    // brings it back. Hiding the outer widget leaves the toggle as it was, so help that was open
    // is open again when it returns.
    const bool unverified = std::any_of(required.begin(), required.end(),
                                        [&](SetupPermission permission) { return !onboarding.isVerified(permission); });
    recovery_->setVisible(unverified);
    recoveryContent_->setEnabled(!isLocked);
    // The drag advice goes only when both screen and accessibility are granted; with the screen on
    // and accessibility off it stays. The microphone plays no part.
    dragRow_->setVisible(!(onboarding.access().screenCapture() && onboarding.access().accessibility()));
}

// During a recording, when Check Again is disabled as well, only a refresh is asked for instead of
// a check.
void PermissionSettingsView::refreshOnAppearance() {
    if (store_.isRecording()) {
        store_.onboarding().refresh();
    } else {
        store_.onboarding().checkAccess(true);
    }
}

// The timer's first tick comes a full interval after the start, so access is looked at right away.
// The closing redraw shows the current state even if that call sends no signal.
void PermissionSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshOnAppearance();
    poll_->start();
    redraw();
}

void PermissionSettingsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    poll_->stop();
}

} // namespace mirvak
