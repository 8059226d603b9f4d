/*
 * Builds the step's widgets once, in the constructor, as three cards and a problem line in one
 * column; from then on refresh() rewrites their texts, visibility and enabled states from the
 * store and its coordinator. The wording and symbols mostly come from OnboardingStepRules, so this
 * code decides when something shows rather than what it says. Signals are connected only between
 * the view's own widgets, so the owner has to call refresh() after the recorder or the setup
 * changes. The test section has its own path: the toggle and refresh() both go through
 * setShowingTest(), which asks the page to scroll through controlShown.
 */
#include "Mirvak/onboarding-views/OnboardingReviewStepView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/onboarding-views/OnboardingBrowserStepView.h"
#include "Mirvak/onboarding-views/OnboardingCard.h"
#include "Mirvak/onboarding-views/OnboardingDisclosure.h"
#include "Mirvak/onboarding-views/OnboardingLooks.h"
#include "Mirvak/onboarding-views/OnboardingRecordingTestView.h"
#include "Mirvak/onboarding-views/OnboardingSymbolBadge.h"
#include "Mirvak/onboarding-views/OnboardingSymbolLabel.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvak {

// lastSetupTest_ starts with the store's present value, so a view made while a test is already
// running does not count that as a start and leaves the section closed.
OnboardingReviewStepView::OnboardingReviewStepView(RecorderStore& store, const Theme& theme, QWidget* parent)
    : QWidget(parent), store_(store), lastSetupTest_(store.isSetupTest()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // Readiness.
    auto* readiness = new OnboardingCard(this);
    auto* readinessRow = new QHBoxLayout(readiness);
    readinessRow->setContentsMargins(16, 16, 16, 16);
    readinessRow->setSpacing(14);
    badge_ = new OnboardingSymbolBadge(theme, "lock.shield", std::nullopt, 40, readiness);
    readinessRow->addWidget(badge_, 0, Qt::AlignTop);
    auto* readinessText = new QVBoxLayout;
    readinessText->setSpacing(4);
    title_ = new QLabel(readiness);
    title_->setFont(textFont(font(), TextStyle::body, QFont::DemiBold));
    title_->setObjectName("onboarding-readiness-title");
    readinessText->addWidget(title_);
    message_ = OnboardingLooks::wrappingLabel(QString(), readiness);
    message_->setFont(textFont(font(), TextStyle::callout));
    setTextColor(message_, ColorRole::secondaryText);
    readinessText->addWidget(message_);
    reviewPermissions_ = new QPushButton("Review Permissions", readiness);
    OnboardingLooks::sizeButton(reviewPermissions_);
    auto* buttonHolder = new QHBoxLayout;
    buttonHolder->setContentsMargins(0, 6, 0, 0);
    buttonHolder->addWidget(reviewPermissions_);
    buttonHolder->addStretch(1);
    readinessText->addLayout(buttonHolder);
    readinessRow->addLayout(readinessText, 1);
    column->addWidget(readiness);
    connect(reviewPermissions_, &QPushButton::clicked, this, &OnboardingReviewStepView::reviewPermissions);

    // The summary.
    auto* summary = new OnboardingCard(this);
    auto* summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(16, 16, 16, 16);
    summaryColumn->setSpacing(10);
    // The order is fixed by refresh(), which fills these rows by index: sources, microphone, mode,
    // controls. The fourth symbol is only a starting value, as refresh() sets it again from the
    // tray icon's state.
    for (const char* symbol : {"video", "waveform", "record.circle", "menubar.rectangle"}) {
        auto* line = new OnboardingSymbolLabel(symbol, QString(), summary);
        line->setSymbolColor(ColorRole::secondaryText);
        line->setSymbolWidth(22);
        summaryColumn->addWidget(line);
        summary_.push_back(line);
    }
    column->addWidget(summary);

    // The optional actions.
    auto* actions = new OnboardingCard(this);
    auto* actionsColumn = new QVBoxLayout(actions);
    actionsColumn->setContentsMargins(0, 0, 0, 0);
    actionsColumn->setSpacing(0);
    // The group holds the divider as well as the browser section, so hiding it leaves no stray
    // line above the test.
    browserGroup_ = new QWidget(actions);
    auto* browserColumn = new QVBoxLayout(browserGroup_);
    browserColumn->setContentsMargins(0, 0, 0, 0);
    browserColumn->setSpacing(0);
    auto* browserPadding = new QWidget(browserGroup_);
    auto* browserPadded = new QVBoxLayout(browserPadding);
    browserPadded->setContentsMargins(16, 12, 16, 12);
    browserPadded->setSpacing(14);
    browserToggle_ = new OnboardingDisclosure("Connect your browser \u00B7 optional", browserPadding);
    browserPadded->addWidget(browserToggle_);
    browser_ = new OnboardingBrowserStepView(store, browserPadding);
    browser_->setVisible(false);
    browserPadded->addWidget(browser_);
    browserColumn->addWidget(browserPadding);
    auto* divider = new QWidget(browserGroup_);
    auto* dividerLayout = new QHBoxLayout(divider);
    dividerLayout->setContentsMargins(16, 0, 0, 0);
    auto* line = new QFrame(divider);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    setTextColor(line, ThemedColor(OnboardingLooks::quaternaryFill));
    dividerLayout->addWidget(line);
    browserColumn->addWidget(divider);
    actionsColumn->addWidget(browserGroup_);
    connect(browserToggle_, &OnboardingDisclosure::expandedChanged, browser_, &QWidget::setVisible);

    // The toggle and the test share this parent, so disabling it in refresh() disables both
    // through Qt's parent rule.
    testHolder_ = new QWidget(actions);
    auto* testPadded = new QVBoxLayout(testHolder_);
    testPadded->setContentsMargins(16, 12, 16, 12);
    testPadded->setSpacing(14);
    testToggle_ = new OnboardingDisclosure("Try a 10-second recording \u00B7 optional", testHolder_);
    testPadded->addWidget(testToggle_);
    test_ = new OnboardingRecordingTestView(store, testHolder_);
    test_->setVisible(false);
    testPadded->addWidget(test_);
    actionsColumn->addWidget(testHolder_);
    column->addWidget(actions);
    connect(testToggle_, &OnboardingDisclosure::expandedChanged, this, &OnboardingReviewStepView::setShowingTest);
    connect(test_, &OnboardingRecordingTestView::controlShown, this, [this](QWidget* control) {
        // refresh() updates the test view even while it is collapsed, so its announcements are
        // passed on only when the section is open; otherwise the page would scroll to a hidden
        // control.
        if (showingTest_) {
            emit controlShown(control);
        }
    });

    problem_ = new OnboardingSymbolLabel("exclamationmark.triangle", QString(), this);
    problem_->setTextFont(textFont(font(), TextStyle::callout));
    problem_->setColor(ColorRole::secondaryText);
    problem_->setSelectable(true);
    problem_->setContentsMargins(2, 0, 0, 0);
    column->addWidget(problem_);
    // Spare height stays below the content.
    column->addStretch(1);
    // Has to come last: it writes to widgets made throughout the constructor, problem_ among them.
    refresh();
}

bool OnboardingReviewStepView::ready() const { return store_.onboarding().setupSnapshot().canFinish(); }

void OnboardingReviewStepView::setShowingTest(bool showing) {
    // Read before showingTest_ changes, so that controlShown is sent only on the step from closed
    // to open. If setExpanded() reports back through expandedChanged, the nested call finds
    // showingTest_ already set and does not announce a second time.
    const bool opened = showing && !showingTest_;
    showingTest_ = showing;
    testToggle_->setExpanded(showing);
    test_->setVisible(showing);
    if (opened) {
        // Sent after setVisible(), so the page measures a control that is already in the layout.
        emit controlShown(test_->lastControl());
    }
}

void OnboardingReviewStepView::refresh() {
    const OnboardingCoordinator& onboarding = store_.onboarding();
    const OnboardingConfiguration& configuration = onboarding.configuration();
    const bool isReady = ready();

    badge_->setSymbol(isReady ? "checkmark.shield.fill" : "lock.shield");
    badge_->setTint(ThemedColor(isReady ? ColorRole::success : ColorRole::concern));
    title_->setText(QString::fromStdString(OnboardingStepRules::readinessTitle(isReady)));
    message_->setText(QString::fromStdString(
        OnboardingStepRules::readinessMessage(onboarding.setupSnapshot(), configuration.mode)));
    reviewPermissions_->setVisible(!isReady);
    reviewPermissions_->setEnabled(!onboarding.isBusy() && !store_.isRecording());

    // One entry for each summary row, in the constructor's order. The loop below is bounded by
    // summary_, not by this array, so a fifth row without a fifth text would read past the end.
    const std::string lines[] = {
        OnboardingStepRules::sourcesText(configuration.requirements, configuration.browser),
        OnboardingStepRules::microphoneLine(configuration.requirements.includeMicrophone),
        OnboardingStepRules::modeLine(configuration.mode),
        OnboardingStepRules::controlsLine(store_.trayIconShown()),
    };
    for (std::size_t index = 0; index < summary_.size(); ++index) {
        summary_[index]->setText(QString::fromStdString(lines[index]));
    }
    // Only the controls row changes its picture: "menubar.rectangle" with a tray icon, "macwindow"
    // without.
    summary_.back()->setSymbol(OnboardingStepRules::controlsPicture(store_.trayIconShown()).lineSymbol);

    browserGroup_->setVisible(configuration.requirements.browserMeetings);
    if (configuration.requirements.browserMeetings) {
        browser_->refresh();
    }

    // The test expands by itself when a test starts; the user alone
    // collapses it.
    const bool setupTest = store_.isSetupTest();
    // Compares with the last reading so that a test opens the section once. Readings of false,
    // true, true open it at the second refresh only; testing setupTest alone would reopen it at
    // each refresh after the user had collapsed it.
    if (setupTest != lastSetupTest_) {
        lastSetupTest_ = setupTest;
        if (setupTest) {
            setShowingTest(true);
        }
    }
    // An ordinary recording locks the section, while a running setup test leaves it enabled so
    // that its Stop button can be pressed.
    testHolder_->setEnabled(!(store_.isRecording() && !setupTest));
    // Runs after the section may have opened above, so a control announced during this call gets
    // past the showingTest_ check.
    test_->refresh();

    problem_->setVisible(onboarding.problem().has_value());
    problem_->setText(QString::fromStdString(onboarding.problem().value_or("")));
}

void OnboardingReviewStepView::reviewPermissions() {
    OnboardingCoordinator& onboarding = store_.onboarding();
    // The button's enabled state dates from the last refresh, so the coordinator is asked again
    // here.
    if (onboarding.isBusy()) {
        return;
    }
    // Must precede the check below, which would otherwise judge by the access read earlier.
    onboarding.updateAccess();
    if (const auto target =
            OnboardingStepRules::reviewPermissionsTarget(onboarding.configuration().requirements, onboarding.access())) {
        onboarding.goTo(*target);
        return;
    }
    // No required permission is missing any more, so the step stays and the card is redrawn from
    // the new reading.
    refresh();
}

QString OnboardingReviewStepView::readinessTitle() const { return title_->text(); }

QString OnboardingReviewStepView::readinessMessage() const { return message_->text(); }

QStringList OnboardingReviewStepView::summaryLines() const {
    QStringList lines;
    for (const OnboardingSymbolLabel* line : summary_) {
        lines << line->text();
    }
    return lines;
}

std::vector<std::string> OnboardingReviewStepView::summarySymbols() const {
    std::vector<std::string> symbols;
    for (const OnboardingSymbolLabel* line : summary_) {
        symbols.push_back(line->symbol());
    }
    return symbols;
}

QString OnboardingReviewStepView::problemText() const {
    // isVisibleTo(this) asks whether the label would show if this view did, so the problem is
    // reported even while the view itself is on a hidden page.
    return problem_->isVisibleTo(this) ? problem_->text() : QString();
}

} // namespace mirvak
