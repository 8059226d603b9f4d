/*
 * Draws the browser connection guide as a single column that is rebuilt when the facts behind it
 * change. Signals from the store and its onboarding coordinator lead to `refresh`, which compares
 * a text of those facts with the one last built and calls `rebuild` only on a difference. `state`
 * then picks what the column shows, and `addSteps` fills it for the step-by-step installation. The
 * guide step and the connection live in the onboarding objects, which the buttons act on, so the
 * column can be made from them at any moment without a record of earlier screens.
 */
#include "Mirvak/detection-views/BrowserConnectionGuideView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/detection-views/BrowserInstallIllustration.h"
#include "Mirvak/detection-views/DetectionViewStyle.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/onboarding/SystemBrowserSetup.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "MirvakCore/platform/ApplicationBundle.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <optional>

namespace mirvak {

using Role = TextStyle;
using GuideStep = BrowserSetup::GuideStep;

namespace {

// `setDefault` lets Return press the button inside a dialog, so a column should hold only one;
// `rebuild` and `addSteps` together create at most one per column. The Maximum policy keeps the
// button from stretching across the column.
QPushButton* prominent(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setDefault(true);
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return button;
}

QPushButton* small(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFont(textFont(button->font(), Role::caption));
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return button;
}

QWidget* headline(std::string_view symbol, const QString& text, QWidget* parent,
                  std::optional<ColorRole> color = std::nullopt) {
    QLabel* words = nullptr;
    QWidget* row = DetectionViewStyle::symbolLabel(symbol, Role::headline, &words, nullptr, parent);
    words->setText(text);
    if (color) {
        setTextColor(words, *color);
    }
    return row;
}

} // namespace

// `refresh` reads both objects, so both signals lead to it; a signal that changes nothing shown
// costs only a comparison. The direct call at the end builds the first column without waiting for
// a signal. The view refers to `store`, which must outlive it.
BrowserConnectionGuideView::BrowserConnectionGuideView(RecorderStore& store, Theme theme,
                                                       std::function<void()> activate, QWidget* parent)
    : QWidget(parent), store_(store), theme_(theme), activate_(std::move(activate)) {
    setObjectName("browserConnectionGuide");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&store_.onboarding(), &OnboardingCoordinator::stateChanged, this, &BrowserConnectionGuideView::refresh);
    connect(&store_, &RecorderStore::changed, this, &BrowserConnectionGuideView::refresh);
    refresh();
}

// The order of the tests is the priority. A connection wins over everything, so an earlier failed
// phase cannot hide it; `busy` comes before `failed`, so a retry shows progress instead of the old
// problem. With connected false, busy true and phase failed, the result is `preparing`.
BrowserConnectionGuideView::State BrowserConnectionGuideView::state(bool connected, bool busy,
                                                                    BrowserSetup::Phase phase,
                                                                    bool usesUnpackedExtension) {
    if (connected) {
        return State::connected;
    }
    if (busy) {
        return State::preparing;
    }
    if (phase == BrowserSetup::Phase::failed) {
        return State::failed;
    }
    return usesUnpackedExtension ? State::steps : State::store;
}

std::string BrowserConnectionGuideView::title(const std::string& browser) {
    return "Connect " + SystemBrowserSetup::displayName(browser);
}

// No title means no forward button: the waiting step ends with a connection, not a click. The
// switch has no default, so a compiler can warn about a step added later; the last return covers
// values outside the enumeration.
std::optional<std::string> BrowserConnectionGuideView::forwardTitle(GuideStep step) {
    switch (step) {
    case GuideStep::developerMode:
        return "Developer mode is on →";
    case GuideStep::loadUnpacked:
        return "The folder picker is open →";
    case GuideStep::chooseFolder:
        return "I selected the folder →";
    case GuideStep::waiting:
        return std::nullopt;
    }
    return std::nullopt;
}

// The step's numeric value is raised by one for display: value 2 gives "STEP 3 OF 4". The total is
// written out and must change along with the enumeration's steps.
std::string BrowserConnectionGuideView::stepCounter(GuideStep step) {
    return fmt::format("STEP {} OF 4", static_cast<long long>(step) + 1);
}

// The path is only composed; whether the folder exists is not checked here. Callers must handle
// nullopt, which means that the running bundle has no resources folder.
std::optional<std::filesystem::path> BrowserConnectionGuideView::extensionFolder() {
    const ApplicationBundle bundle = ApplicationBundle::running();
    if (!bundle.resourcesFolder) {
        return std::nullopt;
    }
    return *bundle.resourcesFolder / "BrowserExtension";
}

void BrowserConnectionGuideView::refresh() {
    const OnboardingCoordinator& onboarding = store_.onboarding();
    const BrowserSetup& setup = onboarding.browserSetup();
    const bool unpacked = setup.backend().usesUnpackedExtension();
    // Joins the changing values behind the column into one string: when `busy` goes from false to
    // true, one field differs and the column is rebuilt. A changing value newly read by `rebuild`
    // or `addSteps` has to be added here, or its changes will not appear by themselves. "\x01"
    // marks a missing problem and keeps it distinct from an empty text.
    const std::string facts = fmt::format(
        "{}|{}|{}|{}|{}|{}|{}|{}", onboarding.configuration().browser, onboarding.access().browserConnected,
        setup.busy(), static_cast<int>(setup.phase()), setup.problem().value_or("\x01"),
        static_cast<int>(setup.guideStep()), unpacked, copied_);
    // Recording is not among the facts, so this must run before the early return; otherwise the
    // guide would stay enabled when a recording starts.
    setEnabled(!store_.isRecording());
    if (facts == built_) {
        return;
    }
    built_ = facts;
    rebuild();
}

void BrowserConnectionGuideView::rebuild() {
    // The old column may hold the button whose click led here: it goes once
    // control is back in the event loop.
    if (content_) {
        // `deleteLater` leaves the old column alive for a while, so it is hidden and taken out of
        // the layout first; otherwise both columns would take up space until then. Its widgets are
        // children of `content_` and go with it.
        content_->hide();
        layout()->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    layout()->addWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    const OnboardingCoordinator& onboarding = store_.onboarding();
    const BrowserSetup& setup = onboarding.browserSetup();
    const bool connected = onboarding.access().browserConnected;
    const std::string& browser = onboarding.configuration().browser;

    QLabel* titleText = nullptr;
    QWidget* titleRow =
        DetectionViewStyle::symbolLabel("puzzlepiece.extension.fill", Role::headline, &titleText, nullptr, content_);
    const QFont titleFont = textFont(titleText->font(), TextStyle::title3, QFont::DemiBold);
    titleText->setFont(titleFont);
    titleText->setText(DetectionViewStyle::text(title(browser)));
    titleText->setObjectName("guideTitle");
    column->addWidget(titleRow);

    shown_ = state(connected, setup.busy(), setup.phase(), setup.backend().usesUnpackedExtension());
    switch (shown_) {
    case State::connected: {
        column->addWidget(headline("checkmark.circle.fill", "Extension connected", content_, ColorRole::success));
        column->addWidget(DetectionViewStyle::label(
            "Mirvak received the extension’s connection. You can return to setup and continue.", Role::body, false,
            content_));
        QPushButton* next = prominent("Continue in Mirvak", content_);
        connect(next, &QPushButton::clicked, this, &BrowserConnectionGuideView::returnToApplication);
        column->addWidget(next);
        break;
    }
    case State::preparing: {
        column->addWidget(DetectionViewStyle::label("Preparing browser connection…", Role::body, false, content_));
        auto* progress = new QProgressBar(content_);
        // Minimum and maximum both 0 turn the bar into a busy indicator, as no measure of progress
        // is available here.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setMaximumHeight(8);
        column->addWidget(progress);
        column->addWidget(DetectionViewStyle::label(
            "Keep this guide open. It will show the next step when the browser is ready.", Role::callout, false,
            content_));
        break;
    }
    case State::failed: {
        auto* problem = new ProblemLabel(
            DetectionViewStyle::text(setup.problem().value_or("The connection could not be prepared.")),
            "exclamationmark.triangle.fill", content_);
        problem->setWrapping(true);
        problem->setSelectable(true);
        column->addWidget(problem);
        QPushButton* retry = prominent("Try Again", content_);
        connect(retry, &QPushButton::clicked, this, &BrowserConnectionGuideView::connectBrowser);
        column->addWidget(retry);
        break;
    }
    case State::store:
        column->addWidget(DetectionViewStyle::label(
            "On the store page, click Add to Chrome, then approve Add extension in the browser’s dialog.", Role::body,
            false, content_));
        column->addWidget(
            DetectionViewStyle::label("This guide will confirm when Mirvak connects.", Role::body, true, content_));
        break;
    case State::steps:
        addSteps(column);
        break;
    }

    // Leaves the footer to the failed, store and steps states. The connected state has its own
    // return button, and while the browser is being prepared no second attempt is offered.
    if (!connected && !setup.busy()) {
        auto* footer = new QHBoxLayout;
        QPushButton* reopen = small("Reopen Extensions Page", content_);
        connect(reopen, &QPushButton::clicked, this, &BrowserConnectionGuideView::connectBrowser);
        QPushButton* back = small("Back to Mirvak", content_);
        connect(back, &QPushButton::clicked, this, &BrowserConnectionGuideView::returnToApplication);
        footer->addWidget(reopen);
        footer->addWidget(back);
        footer->addStretch();
        column->addLayout(footer);
    }
    // A column made while the guide is on screen shows at once, not only
    // after the event loop has run.
    content_->setVisible(true);
}

// Called by `rebuild` once `content_` has been replaced, since the widgets made here become its
// children. The step is read from the browser setup, so a newly created guide continues at the
// step kept there.
void BrowserConnectionGuideView::addSteps(QVBoxLayout* column) {
    const BrowserSetup& setup = store_.onboarding().browserSetup();
    const GuideStep step = setup.guideStep();
    const std::string& browser = store_.onboarding().configuration().browser;
    QLabel* counter = DetectionViewStyle::label(DetectionViewStyle::text(stepCounter(step)), Role::caption, true,
                                                content_);
    QFont counterFont = counter->font();
    counterFont.setWeight(QFont::DemiBold);
    counter->setFont(counterFont);
    counter->setObjectName("guideStepCounter");
    column->addWidget(counter);

    switch (step) {
    case GuideStep::developerMode: {
        column->addWidget(DetectionViewStyle::label("Turn on Developer mode", Role::headline, false, content_));
        // The browser ignores its internal pages given on the command line,
        // so the user opens the extensions page.
        QLabel* address = DetectionViewStyle::label(
            DetectionViewStyle::text("Type " + SystemBrowserSetup::extensionsPage(browser) + " in the address bar and press Return."),
            Role::callout, false, content_);
        address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        address->setObjectName("extensionsPageHint");
        column->addWidget(address);
        column->addWidget(DetectionViewStyle::label("On the Extensions page, look in the top-right corner. Turn on "
                                                    "Developer mode. If it’s already on, continue.",
                                                    Role::callout, false, content_));
        column->addWidget(new BrowserInstallIllustration(theme_, true, content_));
        break;
    }
    case GuideStep::loadUnpacked:
        column->addWidget(DetectionViewStyle::label("Click Load unpacked", Role::headline, false, content_));
        column->addWidget(DetectionViewStyle::label("Look in the top-left corner, below the Extensions heading. "
                                                    "Click Load unpacked. Chrome will open a folder selection window.",
                                                    Role::callout, false, content_));
        column->addWidget(new BrowserInstallIllustration(theme_, false, content_));
        break;
    case GuideStep::chooseFolder: {
        column->addWidget(
            DetectionViewStyle::label("Select the BrowserExtension folder", Role::headline, false, content_));
        column->addWidget(
            DetectionViewStyle::label("In the folder selection window:", Role::callout, false, content_));
        column->addWidget(DetectionViewStyle::label("1. Copy the folder path below.\n"
                                                    "2. Press Ctrl+L (type a location).\n"
                                                    "3. Paste with Ctrl+V and press Return.\n"
                                                    "4. Click Select or Open to load the whole folder.",
                                                    Role::callout, false, content_));
        // The text follows `copied_`, which `copyPath` sets and `changeStep` clears. The flag is
        // one of the facts in `refresh`, so a change of it rebuilds this button with the other
        // text.
        QPushButton* copy = new QPushButton(copied_ ? "Folder path copied" : "Copy folder path", content_);
        copy->setObjectName("copyFolderPath");
        copy->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        connect(copy, &QPushButton::clicked, this, &BrowserConnectionGuideView::copyPath);
        column->addWidget(copy);
        if (const std::optional<std::filesystem::path> folder = extensionFolder()) {
            QLabel* path = DetectionViewStyle::label(QString::fromStdString(folder->string()), Role::caption2, true,
                                                     content_);
            path->setObjectName("extensionFolderPath");
            path->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            // Limits a long path to about four lines of text: with a line spacing of 14 the label
            // may be 14 * 4 + 2 = 58 pixels high.
            path->setMaximumHeight(path->fontMetrics().lineSpacing() * 4 + 2);
            column->addWidget(path);
        }
        QLabel* itself = DetectionViewStyle::label(
            "Choose the folder itself, not manifest.json or an individual JavaScript file.", Role::callout, false,
            content_);
        QFont medium = itself->font();
        medium.setWeight(QFont::Medium);
        itself->setFont(medium);
        column->addWidget(itself);
        QPushButton* reveal = small("Show Folder in File Manager", content_);
        connect(reveal, &QPushButton::clicked, this, [this] { store_.onboarding().revealBrowserExtensionFolder(); });
        column->addWidget(reveal);
        break;
    }
    // Nothing here polls. When the connection arrives, a signal leads to `refresh`, the connected
    // fact differs, and `rebuild` switches to the connected state.
    case GuideStep::waiting:
        column->addWidget(headline("arrow.triangle.2.circlepath", "Waiting for the extension…", content_));
        column->addWidget(DetectionViewStyle::label(
            "Keep Mirvak and your browser open. Once the extension is loaded, the connection is checked "
            "automatically; it may take up to a minute.",
            Role::callout, false, content_));
        column->addWidget(DetectionViewStyle::label(
            "If the Mirvak extension was already installed, use its Reload button on the Extensions page. If you "
            "see an error, return to the previous step and verify the selected folder.",
            Role::caption, true, content_));
        break;
    }
    if (const std::optional<std::string> forward = forwardTitle(step)) {
        QPushButton* next = prominent(DetectionViewStyle::text(*forward), content_);
        // Taken from the size hint so that the height follows the font: a hint of 32 gives a
        // minimum of 40.
        next->setMinimumHeight(next->sizeHint().height() + 8);
        connect(next, &QPushButton::clicked, this, [this] { changeStep(true); });
        column->addWidget(next);
    }
    // The first step has nothing to go back to. The waiting step keeps this button, so a wrongly
    // chosen folder can be corrected.
    if (step != GuideStep::developerMode) {
        QPushButton* previous = small("Previous Step", content_);
        connect(previous, &QPushButton::clicked, this, [this] { changeStep(false); });
        column->addWidget(previous);
    }
    auto* divider = new QFrame(content_);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);
    column->addWidget(DetectionViewStyle::label("Following these steps doesn’t grant access automatically. "
                                                "Connection is confirmed only when the extension responds.",
                                                Role::caption, true, content_));
}

// The flag is cleared before the step moves, so that no refresh in between shows "Folder path
// copied" on a later visit to the folder step. The closing `refresh` updates the column at once;
// if a signal has already done so, the facts match and nothing is built twice.
void BrowserConnectionGuideView::changeStep(bool forward) {
    copied_ = false;
    BrowserSetup& setup = store_.onboarding().browserSetup();
    if (forward) {
        setup.nextGuideStep();
    } else {
        setup.previousGuideStep();
    }
    refresh();
}

void BrowserConnectionGuideView::copyPath() {
    const std::optional<std::filesystem::path> folder = extensionFolder();
    if (!folder) {
        return;
    }
    const QString path = QString::fromStdString(folder->string());
    QClipboard* clipboard = QApplication::clipboard();
    // Clearing first removes an earlier copy of the same path, so the comparison below does not
    // succeed on old content.
    clipboard->clear();
    clipboard->setText(path);
    // The copy counts as done when the clipboard reads the path back.
    copied_ = clipboard->text() == path;
    refresh();
}

void BrowserConnectionGuideView::returnToApplication() {
    // The coordinator is told before `activate_` runs, so the callback finds the guide already
    // dismissed there. `activate_` may be empty, and calling an empty std::function would throw.
    store_.onboarding().browserGuideDismissed();
    if (activate_) {
        activate_();
    }
}

void BrowserConnectionGuideView::connectBrowser() {
    // The attempt runs after this click has returned; the guide does not
    // wait for it.
    QPointer<RecorderStore> store(&store_);
    // The store, not the view, is the timer's context, and the lambda does not capture `this`: the
    // attempt still runs if the guide is closed first, and is dropped if the store is destroyed.
    // Zero milliseconds means as soon as the event loop is back in control.
    QTimer::singleShot(0, &store_, [store] {
        if (store) {
            store->onboarding().connectBrowser();
        }
    });
}

} // namespace mirvak
