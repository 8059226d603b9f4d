#include "Mirvak/processing-views/PostRecordingProcessingView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/processing-views/PostRecordingProcessingRules.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/settings/SettingsPaneStyle.h"
#include "Mirvak/ui/Announcement.h"
#include "Mirvak/ui/FocusRing.h"
#include "Mirvak/ui/LayoutTabOrder.h"
#include "Mirvak/ui/LoadingSpinner.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/MnemonicText.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/platform/Error.h"

#include <QApplication>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvak {
namespace {

using Offer = PostRecordingProcessing::Offer;
namespace rules = post_recording_rules;

constexpr const char* warningSymbol = "exclamationmark.triangle.fill";

QFont calloutFont(const QFont& base) {
    QFont font = textFont(base, TextStyle::callout);
    return font;
}

QLabel* secondaryLabel(QWidget* parent, bool caption) {
    QLabel* label = settings_style::secondary({}, parent);
    label->setFont(caption ? textFont(label->font(), TextStyle::caption) : calloutFont(label->font()));
    return label;
}

} // namespace

PostRecordingProcessingView::PostRecordingProcessingView(ArchiveEntry entry,
                                                         std::vector<TranscriptDocument> transcripts,
                                                         bool hasSummary, RecorderStore* store, QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)), transcripts_(std::move(transcripts)), hasSummary_(hasSummary),
      store_(store) {
    setObjectName("post-recording-processing");
    setAccessibleName("Post-recording processing");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 6, 0, 6);
    stack->setSpacing(8);

    failed_ = new ProblemLabel(rules::failedText, warningSymbol, this);
    failed_->setObjectName("postRecordingFailed");
    failed_->setWrapping(true);
    failed_->setTextFont(calloutFont(font()));
    explanation_ = secondaryLabel(this, false);
    explanation_->setObjectName("postRecordingExplanation");
    action_ = new QPushButton(SymbolIcon::icon("text.bubble"), {}, this);
    action_->setObjectName("postRecordingRequest");
    action_->setToolTip(rules::requestHelp);
    retry_ = new QPushButton(SymbolIcon::icon("arrow.clockwise"), "Retry", this);
    retry_->setObjectName("postRecordingRetry");

    progressRow_ = new QWidget(this);
    progressRow_->setObjectName("postRecordingProgressRow");
    // The work's progress is a stop of its own while it runs: the focus
    // goes there from the button that started the work, and a screen
    // reader reads it there (each new step is told besides as a notice).
    progressRow_->setFocusPolicy(Qt::TabFocus);
    FocusRing::install(progressRow_, 4);
    auto* row = new QHBoxLayout(progressRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    spinner_ = new LoadingSpinner(14, progressRow_);
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    progressText_ = secondaryLabel(progressRow_, false);
    progressText_->setObjectName("postRecordingProgress");
    row->addWidget(progressText_, 1, Qt::AlignVCenter);

    queueProblem_ = new ProblemLabel({}, warningSymbol, this);
    queueProblem_->setObjectName("postRecordingQueueProblem");
    queueProblem_->setSelectable(true);
    queueProblem_->setWrapping(true);
    queueProblem_->setTextFont(textFont(font(), TextStyle::caption));
    coordinatorProblem_ = secondaryLabel(this, true);
    coordinatorProblem_->setObjectName("postRecordingCoordinatorProblem");
    coordinatorProblem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    settingsLink_ = new QPushButton("Processing settings…", this);
    settingsLink_->setObjectName("postRecordingSettingsLink");
    settingsLink_->setFlat(true);
    settingsLink_->setCursor(Qt::PointingHandCursor);
    settingsLink_->setForegroundRole(QPalette::Link);
    settingsLink_->setStyleSheet("QPushButton { border: none; padding: 0; text-align: left; color: palette(link); }");
    requestProblem_ = new ProblemLabel({}, warningSymbol, this);
    requestProblem_->setObjectName("postRecordingProblem");
    requestProblem_->setSelectable(true);
    requestProblem_->setWrapping(true);
    requestProblem_->setTextFont(textFont(font(), TextStyle::caption));

    stack->addWidget(failed_);
    stack->addWidget(explanation_);
    stack->addWidget(action_, 0, Qt::AlignLeft);
    stack->addWidget(retry_, 0, Qt::AlignLeft);
    stack->addWidget(progressRow_);
    stack->addWidget(queueProblem_);
    stack->addWidget(coordinatorProblem_);
    stack->addWidget(settingsLink_, 0, Qt::AlignLeft);
    stack->addWidget(requestProblem_);

    connect(action_, &QPushButton::clicked, this, [this] { request(); });
    connect(retry_, &QPushButton::clicked, this, [this] { retry(); });
    connect(settingsLink_, &QPushButton::clicked, this, [this] { openProcessingSettings(); });
    if (store_) {
        connect(store_, &RecorderStore::changed, this, [this] { refresh(); });
        if (ProcessingCoordinator* processing = store_->processing()) {
            QPointer<PostRecordingProcessingView> self(this);
            listener_ = processing->addChangeListener([self] {
                if (self) {
                    self->refresh();
                }
            });
        }
    }
    refresh();
}

PostRecordingProcessingView::~PostRecordingProcessingView() {
    if (store_ && listener_ != 0) {
        if (ProcessingCoordinator* processing = store_->processing()) {
            processing->removeChangeListener(listener_);
        }
    }
}

void PostRecordingProcessingView::setInputs(ArchiveEntry entry, std::vector<TranscriptDocument> transcripts,
                                            bool hasSummary) {
    entry_ = std::move(entry);
    transcripts_ = std::move(transcripts);
    hasSummary_ = hasSummary;
    refresh();
}

void PostRecordingProcessingView::refresh() {
    ProcessingCoordinator* processing = store_ ? store_->processing() : nullptr;
    const std::optional<Offer> previous = std::move(offer_);
    offer_.reset();
    if (processing) {
        const rules::QueueState queue{processing->jobs(), processing->preferences().enabled,
                                      processing->preferences().summarySettings()};
        offer_ = rules::offer(entry_.meeting, transcripts_, hasSummary_, queue);
    }
    if (offer_ != previous) {
        // Queued so that a receiver may read the whole panel, drawn anew.
        QMetaObject::invokeMethod(this, &PostRecordingProcessingView::offerChanged, Qt::QueuedConnection);
    }
    if (!offer_) {
        // Nothing to offer: no dialog either.
        if (consent_) {
            consent_->reject();
        }
        passFocusOn();
        hide();
        return;
    }
    const Offer::Kind kind = offer_->kind;
    const std::optional<std::string>& queueProblem = processing->problem();
    const bool isRequest = kind == Offer::Kind::request;

    failed_->setVisible(kind == Offer::Kind::failed);
    explanation_->setVisible(isRequest || kind == Offer::Kind::summariesOff);
    if (isRequest) {
        explanation_->setText(QString::fromStdString(
            rules::explanation(*offer_, PostRecordingProcessing::canRequest(entry_.meeting))));
        action_->setText(literalMnemonicText(rules::actionTitle(*offer_)));
        action_->setEnabled(!requesting_ && store_->canRequestPostRecordingProcessing(entry_));
    } else if (kind == Offer::Kind::summariesOff) {
        explanation_->setText(rules::summariesOffText);
    }
    action_->setVisible(isRequest);

    retry_->setVisible(kind == Offer::Kind::failed);
    retry_->setEnabled(!requesting_ && !store_->isRecording() && !store_->isTrashingMeeting() && !processing->scanning());

    const bool inProgress = kind == Offer::Kind::inProgress;
    progressRow_->setVisible(inProgress);
    if (inProgress) {
        const QString progress = QString::fromStdString(rules::progressText(
            offer_->progress, processing->canRunWork(), processing->trashing(), processing->statusText()));
        progressText_->setText(progress);
        if (progress != toldProgress_) {
            toldProgress_ = progress;
            if (QApplication::focusWidget() == this || !isVisible()) {
                // The focus reaching the row reads it; a panel off screen
                // (the review shows the offer in one place) tells nothing.
                progressRow_->setAccessibleName(progress);
            } else {
                Announcement::announce(progressRow_, progress);
            }
        }
    }

    const bool requested = processing->requestedMeetingIDs().count(entry_.id()) > 0 || entry_.meeting.postRecordingProcessing.has_value();
    const bool showsQueueProblem = isRequest && requested && !processing->scanning() && queueProblem;
    queueProblem_->setVisible(showsQueueProblem);
    if (showsQueueProblem) {
        queueProblem_->setText(QString::fromStdString(*queueProblem));
    }
    const bool showsCoordinatorProblem =
        queueProblem && (kind == Offer::Kind::failed || (inProgress && offer_->progress.kind == PostRecordingProcessing::Progress::Kind::queued));
    coordinatorProblem_->setVisible(showsCoordinatorProblem);
    if (showsCoordinatorProblem) {
        coordinatorProblem_->setText(QString::fromStdString(*queueProblem));
    }
    settingsLink_->setVisible(showsQueueProblem || kind == Offer::Kind::summariesOff);

    requestProblem_->setVisible(problem_.has_value());
    if (problem_) {
        requestProblem_->setText(QString::fromStdString(*problem_));
    }
    show();
    placeHeldFocus();
}

void PostRecordingProcessingView::passFocusOn() {
    QWidget* focused = QApplication::focusWidget();
    if (!isVisible() || !focused || (focused != this && !isAncestorOf(focused))) {
        return;
    }
    focusHeld_ = false;
    // The work is done (its progress row had the focus): the focus goes to
    // the control nearest to the panel in the content it stands in, the
    // review's scrolled column. Qt would go on in the window's chain,
    // which past the column's end is the window's first control.
    QWidget* content = this;
    while (content->parentWidget() && !qobject_cast<QScrollArea*>(content->parentWidget()->parentWidget())) {
        content = content->parentWidget();
    }
    if (QWidget* next = LayoutTabOrder::nearestOutside(content, this)) {
        FocusRing::give(next);
    }
}

void PostRecordingProcessingView::holdFocus() {
    QWidget* focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused)) {
        // Before the button goes: Qt would hand the focus of a disabled
        // control to the next in the window's chain, which for a panel
        // made after the review's other controls is the first of them.
        setFocus(Qt::OtherFocusReason);
        focusHeld_ = QApplication::focusWidget() == this;
    }
}

void PostRecordingProcessingView::placeHeldFocus() {
    if (!focusHeld_) {
        return;
    }
    if (QApplication::focusWidget() != this) {
        // The user took the focus elsewhere meanwhile.
        focusHeld_ = false;
        return;
    }
    std::vector<QWidget*> next;
    if (progressRow_->isVisibleTo(this)) {
        next = {progressRow_};
    } else if (problem_ && !requesting_) {
        next = {action_, retry_};
    }
    for (QWidget* control : next) {
        if (control->isVisibleTo(this) && control->isEnabled()) {
            focusHeld_ = false;
            FocusRing::give(control);
            return;
        }
    }
}

void PostRecordingProcessingView::request() {
    ProcessingCoordinator* processing = store_ ? store_->processing() : nullptr;
    if (!offer_ || offer_->kind != Offer::Kind::request || !processing || requesting_) {
        return;
    }
    problem_.reset();
    const SummaryPreferences summary = processing->preferences().summarySettings();
    if (!rules::needsConsent(*offer_, summary)) {
        startRequest(std::nullopt);
        return;
    }
    std::string message;
    try {
        message = rules::consentMessage(*offer_, summary);
    } catch (const std::exception&) {
        problem_ = describe(std::current_exception());
        refresh();
        return;
    }
    const QString title = literalMnemonicText(rules::actionTitle(*offer_));
    auto* dialog = new QMessageBox(QMessageBox::Question, QString::fromStdString(rules::consentTitle(*offer_)),
                                   QString::fromStdString(message), QMessageBox::NoButton, this);
    dialog->setObjectName("postRecordingConsent");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* confirm = dialog->addButton(title, QMessageBox::AcceptRole);
    confirm->setObjectName("postRecordingConsentConfirm");
    QPushButton* cancel = dialog->addButton("Cancel", QMessageBox::RejectRole);
    cancel->setObjectName("postRecordingConsentCancel");
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    consent_ = dialog;
    // The request carries the settings this dialog described, so a change
    // of provider before the write is caught instead of sending the
    // transcript somewhere the user never agreed to.
    connect(dialog, &QMessageBox::finished, this, [this, dialog, confirm, summary] {
        const bool confirmed = dialog->clickedButton() == confirm;
        consent_ = nullptr;
        if (confirmed && !requesting_) {
            startRequest(summary);
        }
    });
    dialog->open();
}

void PostRecordingProcessingView::startRequest(std::optional<SummaryPreferences> confirmed) {
    holdFocus();
    requesting_ = true;
    refresh();
    QPointer<PostRecordingProcessingView> self(this);
    store_->requestPostRecordingProcessing(entry_, std::move(confirmed), [self](std::exception_ptr failure) {
        if (self) {
            self->finished(failure);
        }
    });
}

void PostRecordingProcessingView::retry() {
    if (!offer_ || offer_->kind != Offer::Kind::failed || !store_ || requesting_) {
        return;
    }
    problem_.reset();
    holdFocus();
    requesting_ = true;
    refresh();
    QPointer<PostRecordingProcessingView> self(this);
    store_->retryPostRecordingProcessing(entry_, offer_->jobIDs, [self](std::exception_ptr failure) {
        if (self) {
            self->finished(failure);
        }
    });
}

void PostRecordingProcessingView::finished(std::exception_ptr failure) {
    requesting_ = false;
    if (failure) {
        problem_ = describe(failure);
    }
    refresh();
}

void PostRecordingProcessingView::openProcessingSettings() {
    if (store_ && store_->openSettings) {
        store_->openSettings("Processing");
    }
}

} // namespace mirvak
