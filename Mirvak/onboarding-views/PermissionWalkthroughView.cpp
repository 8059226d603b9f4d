/*
 * Draws the current step of the permission guide from a snapshot of facts and turns its buttons
 * into calls on the recorder store and its onboarding coordinator. Change signals from both lead
 * to refresh, which compares a new snapshot with the one on screen and calls rebuild only when
 * they differ. Rebuild replaces the whole content widget, so anything that must outlive a layout,
 * such as which disclosures are open, is kept in members of the view. The action methods touch no
 * widgets: they change the store or the coordinator, and the view follows through the signals.
 */
#include "Mirvak/onboarding-views/PermissionWalkthroughView.h"

#include "Mirvak/ui/FocusRing.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/onboarding-views/OnboardingDisclosure.h"
#include "Mirvak/onboarding-views/OnboardingInstructionRow.h"
#include "Mirvak/onboarding-views/OnboardingLooks.h"
#include "Mirvak/onboarding-views/OnboardingSymbolLabel.h"
#include "Mirvak/onboarding-views/PermissionHandoffView.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/settings/AppBundleDragSource.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QCoreApplication>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvak {

namespace {

QFont title3(const QFont& base) {
    QFont font = textFont(base, TextStyle::title3, QFont::DemiBold);
    return font;
}

QLabel* text(const std::string& value, const QFont& font, bool secondary, QWidget* parent) {
    QLabel* label = OnboardingLooks::wrappingLabel(QString::fromStdString(value), parent);
    label->setFont(font);
    if (secondary) {
        setTextColor(label, ColorRole::secondaryText);
    }
    return label;
}

QPushButton* plainButton(const QString& title, const QFont& font, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet("QPushButton { text-align: left; padding: 2px 4px; }");
    return button;
}

ProblemLabel* problem(const std::string& value, const QFont& font, QWidget* parent) {
    auto* label = new ProblemLabel(QString::fromStdString(value), "exclamationmark.triangle.fill", parent);
    label->setTextFont(font);
    label->setWrapping(true);
    return label;
}

} // namespace

// The view keeps a reference to the store, so the store must outlive it. The closing refresh is
// needed because no signal has arrived yet; it builds the first layout, after which the primary
// and back buttons exist.
PermissionWalkthroughView::PermissionWalkthroughView(RecorderStore& store, std::function<void()> activate,
                                                     QWidget* parent)
    : QWidget(parent), store_(store), activate_(std::move(activate)) {
    setObjectName("permissionWalkthrough");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&store_.onboarding(), &OnboardingCoordinator::stateChanged, this, &PermissionWalkthroughView::refresh);
    // The store is watched besides the coordinator because the facts also include whether a
    // recording is running.
    connect(&store_, &RecorderStore::changed, this, &PermissionWalkthroughView::refresh);
    refresh();
}

// Computed from live values on each call, so until the next refresh it can differ from `shown_`,
// which describes the widgets on screen.
PermissionWalkthroughRules::Facts PermissionWalkthroughView::facts() const {
    return PermissionWalkthroughRules::of(store_.onboarding(), store_.isRecording());
}

void PermissionWalkthroughView::refresh() {
    const PermissionWalkthroughRules::Facts current = facts();
    // An empty optional never equals a value, so the first call always goes on to build. Later, a
    // signal that leaves the facts equal stops here, and the widgets keep their focus and text
    // selection.
    if (shown_ == current) {
        return;
    }
    // Stored before the rebuild, because rebuild and addRecovery read their facts from `shown_`.
    shown_ = current;
    rebuild();
}

// Needs `shown_` to hold a value, as it is dereferenced without a test; refresh sees to that. The
// new widgets hang below one content widget, so the next rebuild can drop them and their
// connections together.
void PermissionWalkthroughView::rebuild() {
    using Rules = PermissionWalkthroughRules;
    const Rules::Facts& facts = *shown_;
    // The keyboard on the old content (Continue pressed with Space) goes to
    // the new content's own button: hidden, the old content would hand it
    // on to the next control, where another Space would do something else.
    QWidget* focused = QApplication::focusWidget();
    // Worked out before the old content is hidden, since hiding moves the focus away and the test
    // would then come out false. On the first build there is no content and the result is false.
    const bool keyboardInside = content_ && focused && content_->isAncestorOf(focused);
    // The old content may hold the button whose click led here.
    if (content_) {
        // The deferred delete waits for the event loop, so for a moment the old widget is still in
        // the layout. Hidden, it takes up no room beside the new content.
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    layout()->addWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    const QFont callout = textFont(font(), TextStyle::callout);
    const QFont caption = textFont(font(), TextStyle::caption);
    const SetupPermission permission = facts.permission;
    const Rules::State state = Rules::state(facts);

    // Title row.
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto* symbol = new QLabel(content_);
    const int side = QFontMetrics(title3(font())).height() + 4;
    symbol->setPixmap(facts.verified ? SymbolIcon::tinted("checkmark.circle.fill", side, devicePixelRatioF(),
                                                          roleColor(palette(), ColorRole::success))
                                     : SymbolIcon::tinted(Rules::symbol(permission), side, devicePixelRatioF(),
                                                          roleColor(palette(), ColorRole::concern)));
    symbol->setAccessibleName(QString());
    titleRow->addWidget(symbol, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    QLabel* position = text(Rules::positionText(facts), caption, true, content_);
    position->setObjectName("walkthroughPosition");
    titles->addWidget(position);
    QLabel* pane = text(Rules::paneTitle(permission), title3(font()), false, content_);
    pane->setObjectName("walkthroughTitle");
    titles->addWidget(pane);
    titleRow->addLayout(titles, 1);
    column->addLayout(titleRow);

    column->addWidget(text(Rules::description(permission), callout, false, content_));

    // The state block.
    switch (state) {
    // The three granted states share one layout. Only `verified` gets the shield symbol and the
    // secondary colour for its explanation.
    case Rules::State::verified:
    case Rules::State::screenGranted:
    case Rules::State::microphoneGranted: {
        auto* label = new OnboardingSymbolLabel(state == Rules::State::verified ? "checkmark.shield.fill"
                                                                                : "checkmark.circle.fill",
                                                QString::fromStdString(Rules::stateLabel(facts)), content_);
        label->setObjectName("walkthroughState");
        label->setTextFont(textFont(font(), TextStyle::callout, QFont::Medium));
        label->setColor(ColorRole::success);
        column->addWidget(label);
        column->addWidget(text(Rules::stateText(facts), callout, state == Rules::State::verified, content_));
        // Access is granted here, yet a problem may still be known, so it is shown below the
        // success text. Its text can be selected, unlike the problem lines further down, which
        // leave that setting alone.
        if (state == Rules::State::screenGranted && facts.problem) {
            ProblemLabel* line = problem(*facts.problem, caption, content_);
            line->setSelectable(true);
            column->addWidget(line);
        }
        break;
    }
    case Rules::State::microphoneNotAsked: {
        // Counts up as the rows are made, so two instructions are numbered 1 and 2.
        std::int64_t number = 1;
        for (const Rules::Instruction& step : Rules::microphoneInstructions(facts)) {
            column->addWidget(new OnboardingInstructionRow(number++, QString::fromStdString(step.title),
                                                           QString::fromStdString(step.detail), content_));
        }
        break;
    }
    case Rules::State::notGranted: {
        QLabel* path = text(Rules::settingsPath(permission), caption, true, content_);
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(path);
        column->addWidget(text(Rules::stateText(facts), callout, false, content_));
        if (permission == SetupPermission::microphone) {
            // The tail text comes from the same rule in both branches; the status decides only
            // whether it appears as a problem or as a quiet note.
            if (facts.microphoneStatus == 1) {
                column->addWidget(problem(Rules::microphoneTail(facts), caption, content_));
            } else {
                column->addWidget(text(Rules::microphoneTail(facts), caption, true, content_));
            }
        } else {
            // Reached for the permissions other than the microphone, whose help is the tail text
            // above.
            addDisclosures(column);
        }
        break;
    }
    }

    if (Rules::showsInputList(facts)) {
        for (const std::string& name : facts.microphones) {
            auto* microphone = new OnboardingSymbolLabel("mic", QString::fromStdString(name), content_);
            microphone->setTextFont(callout);
            column->addWidget(microphone);
        }
        column->addWidget(text(Rules::inputListNote(facts), caption, true, content_));
    }
    if (const auto waiting = Rules::waitingText(facts)) {
        auto* line = new OnboardingSymbolLabel("arrow.triangle.2.circlepath", QString::fromStdString(*waiting),
                                               content_);
        line->setObjectName("walkthroughWaiting");
        line->setTextFont(caption);
        line->setColor(ColorRole::secondaryText);
        column->addWidget(line);
    }
    // The problem is dereferenced without a test, so showsProblemLine may return true only when
    // one is present.
    if (Rules::showsProblemLine(facts)) {
        column->addWidget(problem(*facts.problem, caption, content_));
    }

    // The action row.
    const Rules::Button button = Rules::button(facts);
    auto* actions = new QHBoxLayout;
    // The member is replaced on each rebuild. A pointer taken earlier from primaryButton() then
    // leads to a button waiting to be deleted, so callers should ask again after a change.
    primary_ = new QPushButton(QString::fromStdString(button.title), content_);
    primary_->setObjectName("walkthroughPrimary");
    OnboardingLooks::sizeButton(primary_);
    if (button.prominent) {
        OnboardingLooks::makeProminent(primary_);
    } else {
        primary_->setFlat(true);
    }
    primary_->setEnabled(button.enabled);
    // The action is copied into the lambda because `button` is a local that is gone by the time of
    // the click. What the button does is thus fixed with its title; changed facts bring a new
    // button.
    connect(primary_, &QPushButton::clicked, this, [this, action = button.action] {
        switch (action) {
        case Rules::Action::continueGuide: continueGuide(); return;
        case Rules::Action::useApplicationAudioOnly: useApplicationAudioOnly(); return;
        case Rules::Action::checkAgain: checkAgain(); return;
        case Rules::Action::request: performPrimaryAction(); return;
        }
    });
    actions->addWidget(primary_);
    if (facts.busy) {
        auto* spinner = new QProgressBar(content_);
        spinner->setObjectName("walkthroughBusy");
        // An equal minimum and maximum of 0 makes Qt show a moving busy bar instead of a
        // percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(48, 6);
        actions->addWidget(spinner);
    }
    actions->addStretch();
    column->addLayout(actions);

    // Cleared first because the recovery section may be left out this time; the accessors would
    // otherwise return buttons of the discarded content. addRecovery sets both again.
    checkAgain_ = nullptr;
    relaunch_ = nullptr;
    if (Rules::showsRecovery(facts)) {
        addRecovery(column);
    }
    back_ = plainButton("Back to Mirvak", caption, content_);
    back_->setObjectName("walkthroughBack");
    connect(back_, &QPushButton::clicked, this, &PermissionWalkthroughView::returnToApplication);
    column->addWidget(back_, 0, Qt::AlignLeft);
    column->addStretch();
    // Disabling the parent disables the buttons inside too, whatever their own flags say. It comes
    // before the focus choice below because isEnabled takes the parent's state into account.
    content_->setEnabled(!facts.recording);
    if (keyboardInside) {
        // A disabled button cannot take the keyboard, so the back button is the second choice.
        FocusRing::give(primary_->isEnabled() ? primary_ : back_);
    }
}

// Adds two folding sections, each a header whose signal shows or hides a body. The open state is
// saved in a member at each toggle and applied to header and body here, so a section the user
// opened stays open when changed facts cause a rebuild.
void PermissionWalkthroughView::addDisclosures(QVBoxLayout* column) {
    using Rules = PermissionWalkthroughRules;
    const QFont callout = textFont(font(), TextStyle::callout);
    const QFont caption = textFont(font(), TextStyle::caption);

    auto* notListed = new OnboardingDisclosure(Rules::notListedTitle, content_);
    notListed->setFont(callout);
    // Restored before the signal is connected, so setting the old state does not run the handler
    // below. The body therefore gets its visibility separately.
    notListed->setExpanded(notListedOpen_);
    column->addWidget(notListed, 0, Qt::AlignLeft);
    auto* notListedBody = new QWidget(content_);
    auto* body = new QVBoxLayout(notListedBody);
    body->setContentsMargins(0, 8, 0, 0);
    body->setSpacing(10);
    body->addWidget(text(Rules::notListedText, caption, false, notListedBody));
    auto* dragRow = new QHBoxLayout;
    dragRow->setSpacing(12);
    auto* drag = new AppBundleDragSource(false, notListedBody);
    drag->setFixedSize(48, 48);
    dragRow->addWidget(drag);
    auto* dragText = new QVBoxLayout;
    dragText->setSpacing(4);
    QLabel* dragTitle = text("Drag Mirvak", textFont(font(), TextStyle::callout, QFont::Medium), false, notListedBody);
    dragText->addWidget(dragTitle);
    QPushButton* reveal = plainButton("Show Mirvak in the File Manager", caption, notListedBody);
    connect(reveal, &QPushButton::clicked, this, [] { PermissionHandoffView::revealApplication(); });
    dragText->addWidget(reveal, 0, Qt::AlignLeft);
    dragRow->addLayout(dragText, 1);
    body->addLayout(dragRow);
    notListedBody->setVisible(notListedOpen_);
    column->addWidget(notListedBody);
    // The raw pointer to the body is good for as long as the header can signal, since both are
    // children of the same content widget and are deleted with it.
    connect(notListed, &OnboardingDisclosure::expandedChanged, this, [this, notListedBody](bool open) {
        notListedOpen_ = open;
        notListedBody->setVisible(open);
    });

    auto* enabled = new OnboardingDisclosure(Rules::enabledTitle, content_);
    enabled->setFont(callout);
    enabled->setExpanded(enabledOpen_);
    column->addWidget(enabled, 0, Qt::AlignLeft);
    QLabel* enabledBody = text(Rules::enabledText, caption, false, content_);
    enabledBody->setContentsMargins(0, 8, 0, 0);
    enabledBody->setVisible(enabledOpen_);
    column->addWidget(enabledBody);
    connect(enabled, &OnboardingDisclosure::expandedChanged, this, [this, enabledBody](bool open) {
        enabledOpen_ = open;
        enabledBody->setVisible(open);
    });
}

// Called from rebuild after it has cleared the two button members, which are filled in here. Like
// rebuild, it reads the facts from `shown_`, so the buttons' enabled flags match the rest of the
// layout.
void PermissionWalkthroughView::addRecovery(QVBoxLayout* column) {
    using Rules = PermissionWalkthroughRules;
    const Rules::Facts& facts = *shown_;
    const QFont caption = textFont(font(), TextStyle::caption);
    auto* recovery = new QVBoxLayout;
    recovery->setSpacing(8);
    auto* buttons = new QHBoxLayout;
    checkAgain_ = plainButton("Check Again", font(), content_);
    checkAgain_->setObjectName("walkthroughCheckAgain");
    checkAgain_->setEnabled(!facts.busy);
    connect(checkAgain_, &QPushButton::clicked, this, &PermissionWalkthroughView::checkAgain);
    buttons->addWidget(checkAgain_);
    relaunch_ = plainButton("Relaunch Mirvak", font(), content_);
    relaunch_->setObjectName("walkthroughRelaunch");
    relaunch_->setEnabled(Rules::relaunchEnabled(facts));
    connect(relaunch_, &QPushButton::clicked, this, [this] { store_.relaunch(); });
    buttons->addWidget(relaunch_);
    buttons->addStretch();
    recovery->addLayout(buttons);
    recovery->addWidget(text(Rules::recoveryNote, caption, true, content_));
    auto* copy = new OnboardingDisclosure("Check which copy of Mirvak to enable", content_);
    copy->setFont(caption);
    copy->setExpanded(copyOpen_);
    recovery->addWidget(copy, 0, Qt::AlignLeft);
    // The path of the running program itself, selectable so that it can be copied. With several
    // copies installed, it tells the user which one the permission has to be given to.
    QLabel* path = text(QCoreApplication::applicationFilePath().toStdString(), caption, false, content_);
    path->setObjectName("walkthroughProgramPath");
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setVisible(copyOpen_);
    recovery->addWidget(path);
    connect(copy, &OnboardingDisclosure::expandedChanged, this, [this, path](bool open) {
        copyOpen_ = open;
        path->setVisible(open);
    });
    column->addLayout(recovery);
}

// Outside a recording, the guide is opened at the current permission before access is requested.
// During a recording the guide is left alone and only the request is made; the button is disabled
// then, so that case arises only when the method is called directly.
void PermissionWalkthroughView::performPrimaryAction() {
    OnboardingCoordinator& onboarding = store_.onboarding();
    const SetupPermission permission = PermissionWalkthroughRules::currentPermission(onboarding);
    if (!store_.isRecording()) {
        store_.setAllowsSetupPresentation(true);
        onboarding.showPermissionGuide(permission);
    }
    // Read again instead of reusing `permission`, because showing the guide may have changed which
    // permission is current.
    onboarding.request(PermissionWalkthroughRules::currentPermission(onboarding), true);
}

void PermissionWalkthroughView::checkAgain() { store_.onboarding().checkAccess(true); }

// Edits a copy of the configuration and hands it back whole, so the other choices are kept. The
// update must come before the guide is examined, as it may itself move the guide on.
void PermissionWalkthroughView::useApplicationAudioOnly() {
    OnboardingCoordinator& onboarding = store_.onboarding();
    OnboardingConfiguration configuration = onboarding.configuration();
    configuration.requirements.includeMicrophone = false;
    onboarding.update(configuration);
    // The microphone left the list, so its guide has nothing left to walk.
    if (onboarding.guidedPermission() == std::optional(SetupPermission::microphone)) {
        onboarding.endPermissionGuide();
    }
}

// Starts a guide if none is running, so that the advance has a position to leave. If a permission
// is still guided afterwards, the guide has a further step to show; if not, it is over and the
// application comes to the front.
void PermissionWalkthroughView::continueGuide() {
    OnboardingCoordinator& onboarding = store_.onboarding();
    if (!onboarding.guidedPermission()) {
        onboarding.showPermissionGuide(PermissionWalkthroughRules::currentPermission(onboarding));
    }
    onboarding.advancePermissionGuide();
    // The callback may be empty, and calling an empty std::function throws.
    if (!onboarding.guidedPermission() && activate_) {
        activate_();
    }
}

// Leaves the guide at whatever step it has reached, unlike continueGuide, which brings the
// application forward only once no step is left.
void PermissionWalkthroughView::returnToApplication() {
    store_.onboarding().endPermissionGuide();
    if (activate_) {
        activate_();
    }
}

} // namespace mirvak
