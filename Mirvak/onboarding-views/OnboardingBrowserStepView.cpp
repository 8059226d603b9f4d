/*
 * Builds the browser connection panel once and then reshapes it by showing, hiding and rewording
 * the same widgets. The constructor lays out both the connected and the not-connected content, and
 * refresh() derives one state from the coordinator and decides which parts are seen. User choices
 * go the other way: the picker writes the browser key into the coordinator's configuration, and
 * the buttons call the coordinator directly. Nothing here subscribes to the store, so a change
 * made elsewhere appears at the next refresh().
 */
#include "Mirvak/onboarding-views/OnboardingBrowserStepView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/onboarding-views/OnboardingDisclosure.h"
#include "Mirvak/onboarding-views/OnboardingInstructionRow.h"
#include "Mirvak/onboarding-views/OnboardingLooks.h"
#include "Mirvak/onboarding-views/OnboardingSymbolLabel.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/ProblemLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvak {

// Keeps a reference to the store, not a copy, so the store must outlive this view. Texts that
// depend on the chosen browser are left empty here and filled by the refresh() at the end.
OnboardingBrowserStepView::OnboardingBrowserStepView(RecorderStore& store, QWidget* parent)
    : QWidget(parent), store_(store) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    auto* pickerRow = new QHBoxLayout;
    pickerRow->addWidget(new QLabel("Meeting browser", this));
    picker_ = new QComboBox(this);
    picker_->setAccessibleName("Meeting browser");
    for (const auto& [key, name] : OnboardingStepRules::browserOptions()) {
        // The visible text is the name and the item data is the key. The key is what the
        // configuration stores and what refresh() looks up, so a name can be reworded without
        // touching saved choices.
        picker_->addItem(QString::fromStdString(name), QString::fromStdString(key));
    }
    pickerRow->addWidget(picker_);
    pickerRow->addStretch(1);
    column->addLayout(pickerRow);
    // QComboBox emits activated for a choice by the user, not for setCurrentIndex, so refresh()
    // can move the selection without writing the configuration back.
    connect(picker_, &QComboBox::activated, this, &OnboardingBrowserStepView::chooseBrowser);

    connected_ = new QWidget(this);
    auto* connectedLayout = new QVBoxLayout(connected_);
    connectedLayout->setContentsMargins(0, 0, 0, 0);
    connectedLayout->setSpacing(8);
    auto* connectedTitle = new OnboardingSymbolLabel("checkmark.circle.fill", "Your browser is connected", connected_);
    connectedTitle->setTextFont(textFont(font(), TextStyle::headline));
    connectedTitle->setColor(ColorRole::success);
    connectedLayout->addWidget(connectedTitle);
    connectedDetail_ = OnboardingLooks::wrappingLabel(QString(), connected_);
    setTextColor(connectedDetail_, ColorRole::secondaryText);
    connectedLayout->addWidget(connectedDetail_);
    column->addWidget(connected_);

    // The preparing line, the waiting group, the connect button and the problem label are all
    // children of this widget, so hiding it hides them whatever their own visibility flags say.
    notConnected_ = new QWidget(this);
    auto* notConnectedLayout = new QVBoxLayout(notConnected_);
    notConnectedLayout->setContentsMargins(0, 0, 0, 0);
    notConnectedLayout->setSpacing(12);
    auto* meet = new OnboardingSymbolLabel("info.circle", "Google Meet works without the extension", notConnected_);
    meet->setTextFont(textFont(font(), TextStyle::headline));
    notConnectedLayout->addWidget(meet);
    notConnectedDetail_ = OnboardingLooks::wrappingLabel(QString(), notConnected_);
    notConnectedDetail_->setFont(textFont(font(), TextStyle::callout));
    setTextColor(notConnectedDetail_, ColorRole::secondaryText);
    notConnectedLayout->addWidget(notConnectedDetail_);
    auto* steps = new QVBoxLayout;
    steps->setSpacing(18);
    firstStep_ = new OnboardingInstructionRow(1, "Open the connection guide", QString(), notConnected_);
    steps->addWidget(firstStep_);
    steps->addWidget(new OnboardingInstructionRow(
        2, "Add the Mirvak extension",
        "Follow the guide one step at a time. It will tell you exactly where to click.", notConnected_));
    steps->addWidget(new OnboardingInstructionRow(
        3, "Return here to continue",
        "We\u2019ll confirm the connection automatically. You don\u2019t need to join a meeting.", notConnected_));
    notConnectedLayout->addLayout(steps);
    preparing_ = new QLabel(notConnected_);
    notConnectedLayout->addWidget(preparing_);
    waiting_ = new QWidget(notConnected_);
    auto* waitingLayout = new QVBoxLayout(waiting_);
    waitingLayout->setContentsMargins(0, 0, 0, 0);
    auto* waitingNote = new OnboardingSymbolLabel("arrow.triangle.2.circlepath",
                                                  "Waiting for the extension to connect\u2026", waiting_);
    waitingNote->setTextFont(textFont(font(), TextStyle::callout));
    waitingNote->setColor(ColorRole::secondaryText);
    waitingLayout->addWidget(waitingNote);
    continueGuide_ = new QPushButton("Continue Installation Guide", waiting_);
    OnboardingLooks::sizeButton(continueGuide_);
    OnboardingLooks::makeProminent(continueGuide_);
    // Comes after makeProminent so that the button ends up non-default whatever that call set.
    continueGuide_->setDefault(false);
    waitingLayout->addWidget(continueGuide_, 0, Qt::AlignLeft);
    notConnectedLayout->addWidget(waiting_);
    connect_ = new QPushButton(notConnected_);
    OnboardingLooks::sizeButton(connect_);
    OnboardingLooks::makeProminent(connect_);
    connect_->setObjectName("onboarding-connect-browser");
    notConnectedLayout->addWidget(connect_, 0, Qt::AlignLeft);
    problem_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", notConnected_);
    problem_->setTextFont(textFont(font(), TextStyle::callout));
    problem_->setSelectable(true);
    problem_->setWrapping(true);
    notConnectedLayout->addWidget(problem_);
    column->addWidget(notConnected_);

    // Passing this as the context object drops the connection when the view is destroyed, so the
    // lambda cannot run on a dead view. The click does not refresh the panel itself.
    connect(connect_, &QPushButton::clicked, this, [this] { store_.onboarding().connectBrowser(); });
    connect(continueGuide_, &QPushButton::clicked, this, [this] { store_.onboarding().showBrowserGuide(); });

    // Help, collapsed at first.
    auto* helpColumn = new QVBoxLayout;
    helpColumn->setSpacing(10);
    helpToggle_ = new OnboardingDisclosure("Need help connecting?", this);
    helpToggle_->setFont(textFont(font(), TextStyle::callout));
    helpColumn->addWidget(helpToggle_);
    help_ = new QWidget(this);
    auto* helpLayout = new QVBoxLayout(help_);
    helpLayout->setContentsMargins(0, 0, 0, 0);
    helpLayout->setSpacing(12);
    QLabel* keepOpen = OnboardingLooks::wrappingLabel(
        "Keep Mirvak and your browser open. If the extension is already installed, reload it on the browser\u2019s "
        "Extensions page.",
        help_);
    keepOpen->setFont(textFont(font(), TextStyle::callout));
    setTextColor(keepOpen, ColorRole::secondaryText);
    helpLayout->addWidget(keepOpen);
    auto* reopen = new QPushButton("Reopen Browser Connection", help_);
    auto* guide = new QPushButton("Show Installation Guide", help_);
    auto* diagnostics = new QPushButton("Export Diagnostics\u2026", help_);
    for (QPushButton* button : {reopen, guide, diagnostics}) {
        OnboardingLooks::sizeButton(button);
        helpLayout->addWidget(button, 0, Qt::AlignLeft);
    }
    // Hidden explicitly because the toggle's signal reports only later changes; without this line
    // the group would be open at first under a collapsed toggle. refresh() never changes this
    // visibility, so an opened group stays open across refreshes.
    help_->setVisible(false);
    helpColumn->addWidget(help_);
    column->addLayout(helpColumn);
    column->addStretch(1);
    connect(helpToggle_, &OnboardingDisclosure::expandedChanged, help_, &QWidget::setVisible);
    connect(reopen, &QPushButton::clicked, this, [this] { store_.onboarding().connectBrowser(); });
    connect(guide, &QPushButton::clicked, this, [this] { store_.onboarding().showBrowserGuide(); });
    // The export belongs to detection's diagnostics, which has no export
    // yet: until it has, the button does nothing, as it does without a
    // detection coordinator.
    diagnostics->setObjectName("onboarding-export-diagnostics");
    // Must stay last: refresh() dereferences the widget pointers, which have no initial value
    // until the lines above assign them.
    refresh();
}

// Feeds both the derived state and the enabled flags in refresh(): a true result would lock the
// picker, the help toggle and the help group.
bool OnboardingBrowserStepView::browserBusy() const { return false; }

OnboardingStepRules::BrowserPhase OnboardingBrowserStepView::browserPhase() const {
    return OnboardingStepRules::BrowserPhase::idle;
}

std::optional<std::string> OnboardingBrowserStepView::browserProblem() const { return std::nullopt; }

// Can be called at any time after construction, and repeatedly, since it sets each property from
// current values rather than toggling it.
void OnboardingBrowserStepView::refresh() {
    const OnboardingCoordinator& onboarding = store_.onboarding();
    const std::string& browser = onboarding.configuration().browser;
    const bool busy = browserBusy();
    state_ = OnboardingStepRules::browserState(onboarding.access().browserConnected, busy, browserPhase());

    // Disabling the parent overrides the children's own flags. The setEnabled calls further down
    // are still remembered and take effect once the panel is enabled again.
    setEnabled(!store_.isRecording());
    const int index = picker_->findData(QString::fromStdString(browser));
    // findData returns -1 for a key that is not in the list, and the clamp then selects the first
    // entry: -1 becomes 0, while 2 stays 2. The configuration keeps its unknown key until the user
    // picks a browser.
    if (picker_->currentIndex() != std::max(index, 0)) {
        const QSignalBlocker quiet(picker_);
        picker_->setCurrentIndex(std::max(index, 0));
    }
    picker_->setEnabled(!busy);

    using State = OnboardingStepRules::BrowserState;
    connected_->setVisible(state_ == State::connected);
    notConnected_->setVisible(state_ != State::connected);
    connectedDetail_->setText(QString::fromStdString(OnboardingStepRules::connectedDetail(browser)));
    notConnectedDetail_->setText(QString::fromStdString(OnboardingStepRules::notConnectedDetail(browser)));
    firstStep_->setDetail(QString::fromStdString(OnboardingStepRules::firstInstructionDetail(browser)));
    preparing_->setVisible(state_ == State::preparing);
    preparing_->setText(QString::fromStdString(OnboardingStepRules::preparingTitle(browser)));
    waiting_->setVisible(state_ == State::waiting);
    // The preparing line, the waiting group and this button each test for a different state, so at
    // most one of them is visible, and none when connected.
    connect_->setVisible(state_ == State::notConnected);
    connect_->setText(QString::fromStdString(OnboardingStepRules::connectTitle(browser)));
    const std::optional<std::string> problem = browserProblem();
    problem_->setVisible(OnboardingStepRules::showsProblem(state_, problem));
    problem_->setText(QString::fromStdString(problem.value_or("")));
    helpToggle_->setEnabled(!busy);
    help_->setEnabled(!busy);
}

// Edits a copy of the whole configuration and hands it back, so the other settings pass through
// unchanged. The refresh() afterwards rewords the texts that name the browser.
void OnboardingBrowserStepView::chooseBrowser(int index) {
    const QString key = picker_->itemData(index).toString();
    OnboardingCoordinator& onboarding = store_.onboarding();
    OnboardingConfiguration configuration = onboarding.configuration();
    configuration.browser = key.toStdString();
    onboarding.update(configuration);
    refresh();
}

QStringList OnboardingBrowserStepView::visibleTexts() const {
    QStringList texts;
    // findChildren walks depth-first in the order children were created, not by layout position,
    // so the constructor's creation order decides the order of the result.
    for (const QWidget* widget : findChildren<QWidget*>()) {
        // Asks whether the widget would show if this panel were shown, so the list is also right
        // before the window is on screen.
        if (!widget->isVisibleTo(this)) {
            continue;
        }
        // A label with empty text fails this test and the button cast too, so it is skipped. The
        // combo box is neither type, so its current choice is not listed.
        if (const auto* label = qobject_cast<const QLabel*>(widget); label && !label->text().isEmpty()) {
            texts << label->text();
        } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            texts << button->text();
        }
    }
    return texts;
}

} // namespace mirvak
