/*
 * Keeps the window's temporary surfaces in step with the recorder and with cloud backup: the trash
 * overlay, the problem and cloud alerts, the rename and consent sheets and the new-collection
 * popover. State flows one way, from a changed signal through refresh or refreshCloud into the
 * update methods, which compare what is wanted with what is shown and replace a surface only when
 * the two differ. Answers flow back as writes to the store or the upload coordinator, and these
 * can trigger another refresh. Members are therefore brought up to date before such a write, and a
 * surface being replaced is disconnected before it is closed.
 */
#include "Mirvak/shell/MainWindowPresentations.h"

#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>

namespace mirvak {

// The recovery alone decides the buttons: a problem without one can only be acknowledged, while
// one with a recovery offers the way to the settings and a way out.
std::vector<ProblemAlertButton> problemAlertButtons(const MirvakProblem& problem) {
    if (!problem.recovery) {
        return {{"OK", ProblemAlertButton::Role::accept}};
    }
    return {{"Open Settings", ProblemAlertButton::Role::openSettings}, {"Cancel", ProblemAlertButton::Role::cancel}};
}

CloudProblemAlert cloudProblemAlert(const std::string& problem) {
    return {"Cloud backup needs attention", problem, {{"OK", ProblemAlertButton::Role::accept}}};
}

// Gives the pending rename only when a window-level sheet should ask for it. If meeting A is
// selected, listed and pending, the result is none; if A is pending while B is selected, or
// nothing is, the result is A's entry.
std::optional<ArchiveEntry> renameSheetItem(const RecorderStore& store) {
    const std::optional<ArchiveEntry>& pending = store.pendingRenameEntry();
    if (!pending) {
        return std::nullopt;
    }
    if (store.selection()) {
        for (const ArchiveEntry& entry : store.entries()) {
            if (entry.meeting.id() == *store.selection()) {
                if (entry.meeting.id() == pending->meeting.id()) {
                    return std::nullopt;
                }
                break;
            }
        }
    }
    return pending;
}

// --- Trash overlay -------------------------------------------------------------------

TrashProgressOverlay::TrashProgressOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName("trashProgressOverlay");
    // Clicks pass through to the content underneath, so the overlay informs without blocking.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    auto* bar = new QProgressBar(this);
    // An empty range turns the bar into a busy indicator, as the move reports no amount of
    // progress here.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(90);
    bar->setMaximumHeight(8);
    auto* text = new QLabel("Moving meeting to Trash…", this);
    text->setObjectName("trashProgressText");
    row->addWidget(bar);
    row->addWidget(text);
    setAccessibleName("Moving meeting to Trash…");
}

void TrashProgressOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(0.92);
    QPainterPath path;
    // The half-pixel inset puts the one-pixel outline on pixel centres; on the bare rectangle its
    // outer half would fall outside the widget and be cut off. A 200 by 40 widget gets an outline
    // from 0.5 to 199.5 across.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(path, fill);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.15);
    painter.setPen(edge);
    painter.drawPath(path);
}

// --- Presentations -------------------------------------------------------------------

MainWindowPresentations::MainWindowPresentations(RecorderStore& store, QWidget* content, Slots hooks)
    : QObject(content), store_(store), content_(content), slots_(std::move(hooks)), cloud_(store.cloudUploads()) {
    // Only an unset hook gets this default, so a caller's own way of opening the settings is kept.
    // The default holds a reference to the store, which must outlive this object.
    if (!slots_.openSettings) {
        // The problem's recovery: the desktop's settings for the permission.
        slots_.openSettings = [&store](SetupPermission permission) {
            store.onboarding().openSettings(permission, false);
        };
    }
    overlay_ = new TrashProgressOverlay(content_);
    overlay_->hide();
    // The overlay is in no layout, so it has to follow the content's size through this filter.
    content_->installEventFilter(this);
    // Taken before the first refresh, so a recording already under way does not count as one that
    // has just started and leaves a pending new collection alone.
    wasRecording_ = store_.isRecording();
    connect(&store_, &RecorderStore::changed, this, &MainWindowPresentations::refresh);
    connect(&cloud_, &CloudUploadCoordinator::changed, this, &MainWindowPresentations::refreshCloud);
    // Shows what was already pending before the signals were connected.
    refresh();
}

MainWindowPresentations::~MainWindowPresentations() = default;

QMessageBox* MainWindowPresentations::problemAlert() const { return alert_; }
QDialog* MainWindowPresentations::renameSheet() const { return renameSheet_; }
QMessageBox* MainWindowPresentations::cloudAlert() const { return cloudAlert_; }
QDialog* MainWindowPresentations::consentSheet() const { return consentSheet_; }

void MainWindowPresentations::refresh() {
    // A recording that starts cancels a pending new collection.
    const bool recording = store_.isRecording();
    if (recording && !wasRecording_ && store_.pendingNewCollectionEntry()) {
        // Stored before the write, because the nested refresh must see this recording as known and
        // not as another start. That nested run also does the updates skipped by the return.
        wasRecording_ = recording;
        store_.setPendingNewCollectionEntry(std::nullopt);
        return; // the write calls back here
    }
    wasRecording_ = recording;
    updateOverlay();
    updateRenameSheet();
    updateNewCollectionPopover();
    updateProblemAlert();
    refreshCloud();
}

// Runs for changes of cloud backup alone and at the end of every full refresh, so it must cost
// nothing when the request and the problem are unchanged.
void MainWindowPresentations::refreshCloud() {
    updateConsentSheet();
    updateCloudAlert();
}

bool MainWindowPresentations::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::Resize) {
        placeOverlay();
    }
    // The event is only observed; passing it on lets the content handle its own resize.
    return QObject::eventFilter(watched, event);
}

void MainWindowPresentations::updateOverlay() {
    const bool shown = store_.isTrashingMeeting();
    // isHidden reads the overlay's own flag. isVisible would also be false while the window itself
    // is not on screen, and the comparison would then go wrong.
    if (shown == !overlay_->isHidden()) {
        return;
    }
    overlay_->setVisible(shown);
    if (shown) {
        placeOverlay();
        // Children added to the content later lie above the overlay, so it is brought to the front
        // each time it appears.
        overlay_->raise();
    }
}

// Centres the overlay near the bottom edge. In content of 1000 by 700, a hint of 260 by 40 is
// placed at x 370 and y 644, which leaves 16 pixels below it.
void MainWindowPresentations::placeOverlay() {
    const QSize size = overlay_->sizeHint();
    const int margin = 16;
    overlay_->setGeometry((content_->width() - size.width()) / 2, content_->height() - size.height() - margin,
                          size.width(), size.height());
}

void MainWindowPresentations::updateProblemAlert() {
    const std::optional<MirvakProblem>& problem = store_.problem();
    // Nothing is done when the same problem still has its box, or when there was no problem and is
    // none now. The same problem without a box goes on and gets one.
    if (problem == alertProblem_ && (alert_ || !problem)) {
        return;
    }
    if (alert_) {
        // Replaced or cleared elsewhere: this box no longer speaks for the
        // recorder, so its closing must not clear anything.
        QMessageBox* old = alert_;
        // Closing a message box emits finished, so the member is cleared and the connection cut
        // first; otherwise alertFinished would run for a box that was only replaced.
        alert_ = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    alertProblem_ = problem;
    if (!problem) {
        return;
    }
    auto* box = new QMessageBox(content_->window());
    box->setObjectName("problemAlert");
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QString::fromStdString(problem->title));
    box->setText(QString::fromStdString(problem->title));
    box->setInformativeText(QString::fromStdString(problem->message));
    // Keeps a long message from wrapping into a narrow column.
    box->setStyleSheet("QLabel#qt_msgbox_informativelabel { min-width: 320px; }");
    for (const ProblemAlertButton& button : problemAlertButtons(*problem)) {
        // Qt's role tells accepting from rejecting but not OK from Open Settings, so the exact
        // role is also kept as a property on the button for alertFinished to read.
        const QMessageBox::ButtonRole role = button.role == ProblemAlertButton::Role::cancel
                                                 ? QMessageBox::RejectRole
                                                 : QMessageBox::AcceptRole;
        QPushButton* pushButton = box->addButton(QString::fromStdString(button.label), role);
        pushButton->setProperty("problemRole", static_cast<int>(button.role));
        if (button.role != ProblemAlertButton::Role::cancel) {
            // Cancel is never made the default, so Enter takes OK or Open Settings.
            box->setDefaultButton(pushButton);
        }
    }
    // A copy, because problem refers to the store's own value, which can change while the box is
    // open.
    const MirvakProblem shown = *problem;
    connect(box, &QMessageBox::finished, this, [this, box, shown] {
        if (box == alert_) {
            alertFinished(shown, box->clickedButton());
        }
    });
    alert_ = box;
    // open returns at once, so the answer arrives later through finished; alert_ is set before it
    // because the handler compares against that member.
    box->open();
}

// Forgets the box before anything else happens, so that a refresh caused by clearing the problem
// finds no alert to tear down. The passed copy, not the store, says which settings to open and
// which problem was answered.
void MainWindowPresentations::alertFinished(const MirvakProblem& shown, QObject* clicked) {
    QMessageBox* box = alert_;
    alert_ = nullptr;
    alertProblem_.reset();
    if (box) {
        box->deleteLater();
    }
    // A null clicked means the box was closed without a button and counts as a plain dismissal.
    const bool openSettings =
        clicked && clicked->property("problemRole").toInt() == static_cast<int>(ProblemAlertButton::Role::openSettings);
    if (openSettings && shown.recovery && slots_.openSettings) {
        slots_.openSettings(shown.recovery->openSettings);
    }
    // Only the problem this alert showed is cleared; a newer one stays.
    if (store_.problem() == shown) {
        store_.setProblem(std::nullopt);
    }
}

void MainWindowPresentations::updateRenameSheet() {
    const std::optional<ArchiveEntry> item = renameSheetItem(store_);
    // Only the meeting's id is compared, so other changes to the entry do not close a sheet in
    // which the user may be typing.
    const std::optional<std::string> meeting = item ? std::optional(item->meeting.id()) : std::nullopt;
    if (meeting == renameSheetMeeting_ && (renameSheet_ || !meeting)) {
        return;
    }
    if (renameSheet_) {
        QDialog* old = renameSheet_;
        renameSheet_ = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    renameSheetMeeting_ = meeting;
    if (!item) {
        return;
    }
    QDialog* sheet = slots_.renameSheet ? slots_.renameSheet(store_, *item, content_->window()) : nullptr;
    if (!sheet) {
        // Nothing can answer this rename: drop it, or the pending value
        // would hold the window (no meeting opens while a rename waits).
        QMetaObject::invokeMethod(
            this,
            [this, id = item->meeting.id()] {
                // This runs later from the event loop, when the rename may have been answered,
                // replaced or given a sheet. It is dropped only if the same meeting still waits
                // and no sheet is open.
                if (store_.pendingRenameEntry() && store_.pendingRenameEntry()->meeting.id() == id && !renameSheet_) {
                    store_.setPendingRenameEntry(std::nullopt);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (sheet != renameSheet_) {
            return;
        }
        // Both members are cleared before the write to the store, so the refresh it causes sees no
        // sheet. The dialog's result is not read: accepting and cancelling both end the pending
        // rename.
        renameSheet_ = nullptr;
        renameSheetMeeting_.reset();
        sheet->deleteLater();
        store_.setPendingRenameEntry(std::nullopt);
    });
    renameSheet_ = sheet;
    sheet->open();
}

void MainWindowPresentations::updateNewCollectionPopover() {
    const std::optional<ArchiveEntry>& item = store_.pendingNewCollectionEntry();
    const std::optional<std::string> meeting = item ? std::optional(item->meeting.id()) : std::nullopt;
    // Compared by meeting id, as for the rename sheet: another meeting replaces the popover, and a
    // cleared request closes it.
    if (meeting == popoverMeeting_ && (popover_ || !meeting)) {
        return;
    }
    if (popover_) {
        QWidget* old = popover_;
        popover_ = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    popoverMeeting_ = meeting;
    if (!item || !slots_.newCollectionPopover) {
        return;
    }
    QWidget* popover = slots_.newCollectionPopover(store_, *item, content_);
    if (!popover) {
        return;
    }
    // A popup anchored at the top of the content; closing it clears the
    // request.
    popover->setWindowFlag(Qt::Popup);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    // A popup is a window of its own, so its position must be in screen coordinates and not in
    // those of the content.
    const QPoint top = content_->mapToGlobal(QPoint(content_->width() / 2, 0));
    // The size is settled before the width is used for centring. With content 1000 wide and a
    // popover 300 wide, its left edge lies 350 from the content's left, 8 pixels below the top.
    popover->adjustSize();
    popover->move(top.x() - popover->width() / 2, top.y() + 8);
    connect(popover, &QObject::destroyed, this, [this, popover] {
        if (popover_ != popover) {
            return;
        }
        popover_ = nullptr;
        popoverMeeting_.reset();
        if (store_.pendingNewCollectionEntry()) {
            store_.setPendingNewCollectionEntry(std::nullopt);
        }
    });
    popover_ = popover;
    popover->show();
}

// --- Cloud backup --------------------------------------------------------------------

void MainWindowPresentations::updateCloudAlert() {
    const std::optional<std::string>& problem = cloud_.problem();
    // Works as for the recorder's problem: an open box is kept while its message is unchanged, and
    // a different message replaces it.
    if (problem == cloudAlertProblem_ && (cloudAlert_ || !problem)) {
        return;
    }
    if (cloudAlert_) {
        // Replaced or cleared elsewhere: this box no longer speaks for cloud
        // backup, so its closing must not clear anything.
        QMessageBox* old = cloudAlert_;
        cloudAlert_ = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    cloudAlertProblem_ = problem;
    if (!problem) {
        return;
    }
    const CloudProblemAlert alert = cloudProblemAlert(*problem);
    auto* box = new QMessageBox(content_->window());
    box->setObjectName("cloudProblemAlert");
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QString::fromStdString(alert.title));
    box->setText(QString::fromStdString(alert.title));
    box->setTextFormat(Qt::PlainText);
    // Must come before the lookup below, because QMessageBox creates its informative label only
    // when such a text is set.
    box->setInformativeText(QString::fromStdString(alert.message));
    // The message may quote a folder's name: shown as it stands, never as
    // markup.
    if (auto* informative = box->findChild<QLabel*>("qt_msgbox_informativelabel")) {
        informative->setTextFormat(Qt::PlainText);
    }
    box->setStyleSheet("QLabel#qt_msgbox_informativelabel { min-width: 320px; }");
    for (const ProblemAlertButton& button : alert.buttons) {
        box->setDefaultButton(box->addButton(QString::fromStdString(button.label), QMessageBox::AcceptRole));
    }
    const std::string shown = *problem;
    connect(box, &QMessageBox::finished, this, [this, box, shown] {
        if (box != cloudAlert_) {
            return;
        }
        // Cleared before the write to cloud backup, whose changed signal leads back into this
        // class.
        cloudAlert_ = nullptr;
        cloudAlertProblem_.reset();
        box->deleteLater();
        // Only the message this alert showed is cleared; a newer one stays.
        if (cloud_.problem() == shown) {
            cloud_.setProblem(std::nullopt);
        }
    });
    cloudAlert_ = box;
    box->open();
}

void MainWindowPresentations::updateConsentSheet() {
    const std::optional<CloudUploadRequest>& request = cloud_.pendingRequest();
    // The request's id stands for the whole request, so a change elsewhere in cloud backup leaves
    // the open sheet alone.
    const std::optional<std::string> id = request ? std::optional(request->id()) : std::nullopt;
    if (id == consentRequest_ && (consentSheet_ || !id)) {
        return;
    }
    if (consentSheet_) {
        // Answered in another window, or replaced by a newer request.
        QDialog* old = consentSheet_;
        consentSheet_ = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    consentRequest_ = id;
    if (!request) {
        return;
    }
    QDialog* sheet = slots_.consentSheet ? slots_.consentSheet(cloud_, *request, content_->window()) : nullptr;
    // With no sheet to show, the request stays pending; the test at the top finds no sheet and
    // asks the hook again on the next refresh.
    if (!sheet) {
        return;
    }
    sheet->setWindowModality(Qt::WindowModal);
    // id is captured by value and holds a value here, since an absent request returned earlier, so
    // the handler can dereference it.
    connect(sheet, &QDialog::finished, this, [this, sheet, id] {
        if (sheet != consentSheet_) {
            return;
        }
        consentSheet_ = nullptr;
        consentRequest_.reset();
        sheet->deleteLater();
        // Closed without an answer in this window: nothing is uploaded and
        // no consent is kept.
        const std::optional<CloudUploadRequest>& pending = cloud_.pendingRequest();
        // An answer given in the sheet may already have removed the request, or a newer one may
        // have taken its place; only the request this sheet was opened for is withdrawn.
        if (pending && pending->id() == *id) {
            cloud_.setPendingRequest(std::nullopt);
        }
    });
    consentSheet_ = sheet;
    sheet->open();
}

} // namespace mirvak
