/*
 * Builds one column of widgets up front and from then on only changes their visibility, texts and
 * enabled state in `refresh`, which reads the coordinator, the speaker model and this view's own
 * fields afresh. A click on the summarize button goes through `summarize` either straight to
 * `request(false)` or, with an AI provider, through the consent dialog to `request(true)`. The
 * answer arrives in a callback that shares a flag with the view; raising that flag is how a
 * request is let go without stopping the coordinator's work. The job id the answer carries then
 * helps `refresh` find the job to report.
 */
#include "Mirvak/insights/SpeakerSummaryControls.h"

#include "Mirvak/insights/SpeakerReviewModel.h"
#include "Mirvak/insights/SpeakerSummaryRules.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/platform/Error.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <variant>

namespace mirvak {

namespace {

using Rules = SpeakerSummaryRules;

// Plain text keeps a status or provider text from being read as rich text, and the palette role,
// unlike a fixed colour, follows a palette change.
QLabel* captionLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(textFont(label->font(), TextStyle::caption));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

// `model` is held as a plain reference and has to outlive this view, while `store` may be null or
// go away earlier, since it is held in a `QPointer`.
SpeakerSummaryControls::SpeakerSummaryControls(RecorderStore* store, SpeakerReviewModel& model, Problem problem,
                                               QWidget* parent)
    : QWidget(parent), store_(store), model_(model), problem_(std::move(problem)) {
    setObjectName("speakerSummaryControls");
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);

    disabled_ = captionLabel("speakerSummaryDisabled", this);
    disabled_->setText(Rules::disabledText);
    settings_ = new QPushButton(Rules::settingsLink, this);
    settings_->setObjectName("speakerSummarySettings");
    settings_->setFlat(true);
    settings_->setCursor(Qt::PointingHandCursor);
    settings_->setForegroundRole(QPalette::Link);
    // A link, as the processing panel shows its own.
    settings_->setStyleSheet("QPushButton { border: none; padding: 0; text-align: left; color: palette(link); }");
    settings_->setToolTip("Open the processing settings");
    summarize_ = new QPushButton(SymbolIcon::icon(Rules::summarizeSymbol), Rules::summarizeTitle, this);
    summarize_->setObjectName("speakerSummarize");
    summarize_->setToolTip("Summarize only this speaker's attributed passages");
    jobStatus_ = captionLabel("speakerSummaryJob", this);
    retry_ = new QPushButton(Rules::retryTitle, this);
    retry_->setObjectName("speakerSummaryRetry");
    retry_->setToolTip("Queue this speaker summary again");
    retryNote_ = captionLabel("speakerSummaryRetryNote", this);
    retryNote_->setText(Rules::retryNote);
    queueStatus_ = captionLabel("speakerSummaryQueue", this);

    rows->addWidget(disabled_);
    rows->addWidget(settings_, 0, Qt::AlignLeft);
    rows->addWidget(summarize_, 0, Qt::AlignLeft);
    rows->addWidget(jobStatus_);
    rows->addWidget(retry_, 0, Qt::AlignLeft);
    rows->addWidget(retryNote_);
    rows->addWidget(queueStatus_);

    connect(settings_, &QPushButton::clicked, this, [this] {
        if (store_ && store_->openSettings) {
            store_->openSettings(Rules::settingsTab);
        }
    });
    connect(summarize_, &QPushButton::clicked, this, [this] { summarize(); });
    connect(retry_, &QPushButton::clicked, this, [this] { retry(); });
    connect(&model_, &SpeakerReviewModel::changed, this, [this] { refresh(); });
    if (store_) {
        connect(store_, &RecorderStore::changed, this, [this] { refresh(); });
        // The coordinator's listener is a plain callback that Qt does not disconnect with the
        // widget, so it holds a `QPointer` and the destructor removes it by its id. The
        // coordinator found here is the one listened to; a later one from the same store gets no
        // listener.
        if (ProcessingCoordinator* processing = store_->processing()) {
            QPointer<SpeakerSummaryControls> self(this);
            listened_ = processing;
            listener_ = processing->addChangeListener([self] {
                if (self) {
                    self->refresh();
                }
            });
        }
    }
    // No profile is set yet, so this first pass hides the view explicitly, and it stays hidden
    // when its parent is shown until `setProfile` supplies one.
    refresh();
}

SpeakerSummaryControls::~SpeakerSummaryControls() {
    letGo();
    // `listened_` is a raw pointer that does not notice its coordinator's end. It is therefore
    // compared with the store's current coordinator before it is used, and left alone when the
    // store is gone or holds another.
    if (store_ && listened_ && store_->processing() == listened_) {
        listened_->removeChangeListener(listener_);
    }
}

ProcessingCoordinator* SpeakerSummaryControls::coordinator() const {
    return store_ ? store_->processing() : nullptr;
}

// The entry is stored even when its id is the same, so a newer state of the same meeting is used
// while the running request and the remembered job carry on. Only another meeting id or another
// profile ends them.
void SpeakerSummaryControls::setProfile(const ArchiveEntry& entry, const std::optional<std::string>& profileID) {
    const bool changed = profileID != profileID_ || !entry_ || entry_->id() != entry.id();
    entry_ = entry;
    if (changed) {
        letGo();
        profileID_ = profileID;
    }
    refresh();
}

// Unlike `letGo`, this keeps `requestedJob_` and leaves an open consent dialog alone. The id from
// the abandoned answer never reaches `requestedJob_`, so that job can be found only by meeting,
// profile and fingerprint.
void SpeakerSummaryControls::abandonRequest() {
    if (abandoned_) {
        *abandoned_ = true;
        // This drops the view's share of the flag; the callback holds its own and still reads
        // true.
        abandoned_.reset();
    }
    if (requesting_) {
        requesting_ = false;
        refresh();
    }
}

// Does not redraw: `setProfile` refreshes once the new profile is stored, and the destructor has
// nothing left to draw.
void SpeakerSummaryControls::letGo() {
    if (abandoned_) {
        *abandoned_ = true;
        abandoned_.reset();
    }
    requesting_ = false;
    requestedJob_.reset();
    if (consent_) {
        // Closing counts as the escape button, which is Cancel, so the dialog's finished handler
        // sends nothing.
        consent_->close();
    }
}

void SpeakerSummaryControls::refresh() {
    ProcessingCoordinator* processing = coordinator();
    if (!processing || !profileID_ || !entry_) {
        hide();
        return;
    }
    const SummaryPreferences preferences = Rules::preferences(processing->preferences().summary);
    const bool enabled = preferences.enabled;
    disabled_->setVisible(!enabled);
    settings_->setVisible(!enabled);
    summarize_->setVisible(enabled);
    queueStatus_->setVisible(enabled);

    // With summaries disabled no job is looked up, which also hides the job's status and retry
    // widgets and clears `matchingJobID_`.
    const ProcessingJob* job = enabled ? Rules::matchingJob(processing->jobs(), requestedJob_, entry_->id(),
                                                            *profileID_, model_.fingerprint())
                                       : nullptr;
    // The id is kept for `retry` because `job` points into the job list and is good only while
    // that list stays unchanged.
    matchingJobID_ = job ? std::optional<std::string>(job->id) : std::nullopt;
    const bool failed = job && job->state == ProcessingJobState::failed;
    jobStatus_->setVisible(job != nullptr);
    if (job) {
        jobStatus_->setText(QString::fromStdString(Rules::jobStatus(job->state)));
    }
    retry_->setVisible(failed);
    retryNote_->setVisible(failed);

    summarize_->setEnabled(Rules::canSummarize(requesting_, model_.isLoading(), processing->canRunWork(),
                                               processing->trashing(), processing->scanning()));
    retry_->setEnabled(Rules::canRetry(processing->canRunWork(), processing->trashing(), processing->scanning()));
    queueStatus_->setText(QString::fromStdString(processing->statusText()));
    show();
}

void SpeakerSummaryControls::summarize() {
    ProcessingCoordinator* processing = coordinator();
    if (!processing) {
        return;
    }
    // The settings as they are now, not as the controls were last drawn.
    if (Rules::needsConsent(Rules::preferences(processing->preferences().summary))) {
        askConsent();
    } else {
        // Not confirmed: no AI provider is in effect, so nobody was asked.
        request(false);
    }
}

void SpeakerSummaryControls::askConsent() {
    ProcessingCoordinator* processing = coordinator();
    // One dialog at a time: a second click while it is open changes nothing.
    if (!processing || consent_) {
        return;
    }
    const SummaryPreferences preferences = Rules::preferences(processing->preferences().summary);
    std::string title;
    std::string message;
    // Both texts are built before any widget exists, so a throw here leaves no half-made dialog
    // behind and `consent_` stays null.
    try {
        title = Rules::consentTitle(preferences);
        message = Rules::consentMessage(preferences);
    } catch (...) {
        // A stored provider that cannot be read cannot be consented to.
        problem_(describe(std::current_exception()));
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Question, QString::fromStdString(title), QString::fromStdString(title),
                                QMessageBox::NoButton, this);
    box->setObjectName("speakerSummaryConsent");
    box->setInformativeText(QString::fromStdString(message));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* send = box->addButton(Rules::sendTitle, QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(Rules::cancelTitle, QMessageBox::RejectRole);
    // Enter and Escape both land on Cancel, so sending the transcript takes a deliberate choice of
    // the other button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    consent_ = box;
    // `box` is the sender and thus still alive here. `consent_` is cleared before `request`, and
    // the profile is checked again because it may have been taken away while the dialog was open.
    connect(box, &QMessageBox::finished, this, [this, box, send] {
        const bool accepted = box->clickedButton() == send;
        consent_ = nullptr;
        if (accepted && profileID_) {
            request(true);
        }
    });
    // `open` returns at once; the choice arrives later through `finished`.
    box->open();
}

void SpeakerSummaryControls::request(bool confirmed) {
    ProcessingCoordinator* processing = coordinator();
    if (!processing || !profileID_ || !entry_) {
        return;
    }
    // A new request replaces the running one. With A running and B started, A's flag turns true
    // and B gets a fresh one, so a late answer to A cannot reset `requesting_`, which now belongs
    // to B.
    if (abandoned_) {
        *abandoned_ = true;
    }
    auto abandoned = std::make_shared<bool>(false);
    abandoned_ = abandoned;
    // The state is set before the coordinator is called, so that an answer given during the call
    // itself would not be overwritten afterwards.
    requesting_ = true;
    problem_(std::nullopt);
    refresh();
    QPointer<SpeakerSummaryControls> self(this);
    processing->requestSpeakerSummary(
        *entry_, *profileID_, confirmed, [self, abandoned](ProcessingOutcome<std::string> outcome) {
            // `self` is tested first, since the view may be gone by now; a raised flag means the
            // view lives on but no longer wants this answer.
            if (!self || *abandoned) {
                return;
            }
            self->requesting_ = false;
            // The outcome holds either the queued job's id or an exception. A cancellation ends
            // the request without reporting a problem.
            if (const std::string* job = std::get_if<std::string>(&outcome)) {
                self->requestedJob_ = *job;
            } else if (!isCancellation(std::get<std::exception_ptr>(outcome))) {
                self->problem_(describe(std::get<std::exception_ptr>(outcome)));
            }
            self->refresh();
        });
}

// Works on the job found by the last `refresh`, and does nothing when there was none. It skips the
// consent dialog, which is why the retry note is shown beside the button, and it leaves
// `requesting_` as it is.
void SpeakerSummaryControls::retry() {
    ProcessingCoordinator* processing = coordinator();
    if (processing && matchingJobID_) {
        processing->retry({*matchingJobID_});
    }
}

} // namespace mirvak
