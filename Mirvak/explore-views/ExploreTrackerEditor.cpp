/*
 * Edits a private copy of a tracker in a dialog and hands the result to the save callback on
 * confirm. User actions change tracker_, draft_ or the notification flags first, and
 * updateControls() then brings the swatches, the checkbox, the notice and the confirm button in
 * line with them. A change of the words also rebuilds the chips and starts a new search for
 * proposals. That search runs on a worker thread; its result comes back to the GUI thread, where a
 * run number decides whether it still counts. Content that grows or shrinks ends in fitHeight().
 */
#include "Mirvak/explore-views/ExploreTrackerEditor.h"

#include "Mirvak/ui/FocusRing.h"

#include "Mirvak/explore-views/ExploreFlowLayout.h"
#include "Mirvak/explore-views/ExploreTrackersRules.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreService.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/CheckableButtonAccessible.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/MnemonicText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirvak {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// A round colour swatch; the chosen one carries a ring inside its edge.
class Swatch : public QAbstractButton {
public:
    Swatch(QColor color, QWidget* parent) : QAbstractButton(parent), color_(std::move(color)) {
        setFixedSize(ExploreTrackerEditor::swatchSize, ExploreTrackerEditor::swatchSize);
        setCheckable(true);
        CheckableButtonAccessible::install(this);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(QRectF(rect()));
        // The pen is 2 wide and centred on its path, so an inset of 1 puts the stroke between 0
        // and 2 pixels from the edge and nothing of the ring is cut off.
        if (isChecked()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(palette().color(QPalette::WindowText), 2));
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        FocusRing::paintOver(painter, *this, width() / 2.0);
    }

private:
    QColor color_;
};

} // namespace

// The tracker is taken by value, so cancelling leaves the caller's tracker as it was. The widgets
// are made first and filled at the end, because updateControls() uses the checkbox, the notice and
// the confirm button without checking for null.
ExploreTrackerEditor::ExploreTrackerEditor(const Theme& theme, RecorderStore& store, ExploreTracker tracker,
                                           bool isNew, Save save, Notifications notifications, QWidget* parent)
    : QDialog(parent), theme_(theme), store_(store), tracker_(std::move(tracker)), isNew_(isNew),
      save_(std::move(save)), notifications_(std::move(notifications)) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(isNew_ ? "New Tracker" : "Edit Tracker");
    // fitHeight() works out the height for the current width, so the width is settled before any
    // content is measured.
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* title = new QLabel(isNew_ ? "New Tracker" : "Edit Tracker", this);
    title->setFont(textFont(font(), TextStyle::title2, QFont::Bold));
    column->addWidget(title);

    auto* form = new QFormLayout;
    name_ = new QLineEdit(qt(tracker_.name), this);
    name_->setPlaceholderText("Pricing");
    name_->setAccessibleName("Name");
    // textEdited reports typing but not setText(), so when submitDraft() writes the name back it
    // does not come through here again.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { tracker_.name = text.toStdString(); });
    form->addRow("Name", name_);

    auto* swatchRow = new QHBoxLayout;
    swatchRow->setSpacing(6);
    // The index is what the tracker stores and the label counts from one: index 0 is read out as
    // "Color 1", index 7 as "Color 8".
    for (int i = 0; i < 8; ++i) {
        auto* swatch =
            new Swatch(Theme::toQColor(ExploreTrackersRules::trackerColor(i, theme_)), this);
        swatch->setAccessibleName(QString("Color %1").arg(i + 1));
        swatch->setToolTip(swatch->accessibleName());
        connect(swatch, &QAbstractButton::clicked, this, [this, i] { chooseColor(i); });
        swatches_.push_back(swatch);
        swatchRow->addWidget(swatch);
    }
    swatchRow->addStretch(1);
    form->addRow("Color", swatchRow);

    auto* words = new QVBoxLayout;
    words->setSpacing(8);
    chips_ = new QWidget(this);
    // The flow layout installs itself on chips_; rebuildChips() finds it again through
    // chips_->layout().
    new ExploreFlowLayout(6, chips_);
    words->addWidget(chips_);
    word_ = new QLineEdit(this);
    word_->setPlaceholderText("Add a word or phrase");
    word_->setAccessibleName("Add a word or phrase");
    // Unlike textEdited, this also fires for setText(), so draft_ follows the field however it
    // changes. The handler calls updateControls(), so the field must not be given text before the
    // rest of the dialog exists.
    connect(word_, &QLineEdit::textChanged, this, [this](const QString& text) {
        draft_ = text.toStdString();
        updateControls();
    });
    // Return in the word field adds the words; it must not reach the
    // dialog, whose default button would confirm the sheet.
    word_->installEventFilter(this);
    words->addWidget(word_);
    auto* note = new QLabel(
        "Matches whole words, ignoring case and accents. Add plurals and translations, like price, prices, preço.",
        this);
    note->setWordWrap(true);
    note->setFont(textFont(font(), TextStyle::caption));
    note->setForegroundRole(QPalette::PlaceholderText);
    words->addWidget(note);
    form->addRow("Words", words);

    auto* notifyColumn = new QVBoxLayout;
    notifyColumn->setSpacing(2);
    notify_ = new QCheckBox("Notify me", this);
    CheckableButtonAccessible::install(notify_);
    notify_->setChecked(tracker_.notifies());
    // clicked comes from the user and not from setChecked(), so updateControls() can set the box
    // without starting another authorization request.
    connect(notify_, &QCheckBox::clicked, this, [this](bool on) { setNotifies(on); });
    notifyColumn->addWidget(notify_);
    auto* notifyNote = new QLabel("When a new meeting mentions these words, after it is transcribed.", this);
    notifyNote->setFont(textFont(font(), TextStyle::caption));
    notifyNote->setForegroundRole(QPalette::PlaceholderText);
    notifyColumn->addWidget(notifyNote);
    deniedRow_ = new QWidget(this);
    auto* denied = new QHBoxLayout(deniedRow_);
    denied->setContentsMargins(0, 4, 0, 0);
    auto* bell = new QLabel(deniedRow_);
    SymbolIcon::show(bell, SymbolIcon::icon("bell.slash"), 14);
    denied->addWidget(bell);
    auto* deniedText = new QLabel("Notifications are off for Mirvak.", deniedRow_);
    deniedText->setFont(textFont(font(), TextStyle::callout));
    deniedText->setForegroundRole(QPalette::PlaceholderText);
    denied->addWidget(deniedText);
    denied->addStretch(1);
    auto* openSettings = new QPushButton("Open Notification Settings", deniedRow_);
    connect(openSettings, &QPushButton::clicked, this, [this] {
        if (notifications_.openSettings) {
            notifications_.openSettings();
        }
    });
    denied->addWidget(openSettings);
    deniedRow_->setVisible(false);
    notifyColumn->addWidget(deniedRow_);
    form->addRow(notifyColumn);

    suggestionRow_ = new QWidget(this);
    auto* suggestionLayout = new QHBoxLayout(suggestionRow_);
    suggestionLayout->setContentsMargins(0, 0, 0, 0);
    suggestionLayout->addWidget(new QLabel("Also heard", suggestionRow_), 0, Qt::AlignTop);
    suggestionHost_ = new QWidget(suggestionRow_);
    // As with the chips, the layout belongs to the host widget and is fetched from there when the
    // proposals are rebuilt.
    new ExploreFlowLayout(6, suggestionHost_);
    suggestionLayout->addWidget(suggestionHost_, 1);
    suggestionRow_->setVisible(false);
    form->addRow(suggestionRow_);
    column->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton("Cancel", this);
    // An auto-default button in a dialog becomes the default one while it has focus; turning that
    // off keeps Return on the confirm button.
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel_);
    confirm_ = new QPushButton(isNew_ ? "Create" : "Save", this);
    confirm_->setDefault(true);
    connect(confirm_, &QPushButton::clicked, this, &ExploreTrackerEditor::confirm);
    buttons->addWidget(confirm_);
    column->addLayout(buttons);

    // Runs last, since these calls measure the finished layout. computeSuggestions() may rebuild
    // the proposals row at once when there is no snapshot.
    rebuildChips();
    updateControls();
    computeSuggestions();
}

// The workers are std::jthread objects, whose destruction requests a stop and joins. Closing the
// dialog for good can therefore wait for a proposal call that is still running.
ExploreTrackerEditor::~ExploreTrackerEditor() = default;

// Covers both the main Return key and Enter on the keypad. Returning true ends the event here;
// other keys go on to the field as usual.
bool ExploreTrackerEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == word_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            submitDraft();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// setText() emits nothing when the text is already the same, so the controls are updated here
// explicitly as well.
void ExploreTrackerEditor::setDraft(const std::string& draft) {
    draft_ = draft;
    word_->setText(qt(draft_));
    updateControls();
}

// Adds the typed words to the tracker. addTyped() works on tracker_ and draft_, and both fields
// are then set from them, so the name field shows whatever name the tracker has afterwards. If the
// terms come out the same, the chips stay and no new search is started.
void ExploreTrackerEditor::submitDraft() {
    draft_ = word_->text().toStdString();
    const std::vector<std::string> before = tracker_.terms;
    ExploreTrackerEditorRules::addTyped(tracker_, draft_);
    word_->setText(qt(draft_));
    name_->setText(qt(tracker_.name));
    if (tracker_.terms != before) {
        rebuildChips();
        computeSuggestions();
    }
    updateControls();
}

// The tracker changes first, because the chips and the proposals are both derived from its terms.
void ExploreTrackerEditor::removeWord(const std::string& word) {
    ExploreTrackerEditorRules::removeWord(tracker_, word);
    rebuildChips();
    computeSuggestions();
    updateControls();
}

// The accepted term becomes a chip, and the new search starts from the longer word list.
void ExploreTrackerEditor::addSuggestion(const std::string& term) {
    ExploreTrackerEditorRules::addSuggestion(tracker_, term);
    rebuildChips();
    computeSuggestions();
    updateControls();
}

// A click toggles the checkable swatch by itself, so clicking the chosen one would leave it
// unchecked. updateControls() sets the check marks again from colorIndex, which keeps the choice
// visible.
void ExploreTrackerEditor::chooseColor(int swatch) {
    tracker_.colorIndex = swatch;
    updateControls();
}

void ExploreTrackerEditor::setNotifies(bool on) {
    // Switching off needs no permission: it drops the start date and also takes away a notice left
    // by an earlier refusal.
    if (!on) {
        tracker_.notifySince.reset();
        denied_ = false;
        updateControls();
        return;
    }
    // One request at a time; a further call while an answer is due changes nothing.
    if (requesting_) {
        return;
    }
    // The desktop has no "not decided yet" state: its answer decides, and
    // there is no request dialog. The switch stays off and disabled until
    // the answer comes.
    requesting_ = true;
    // The click has already ticked the box. This sets it back to what the tracker holds and
    // disables it for the wait.
    updateControls();
    QPointer<ExploreTrackerEditor> self(this);
    // The answer may come during the call below or much later, even after the dialog is gone,
    // hence the guarded pointer. It updates widgets, so it has to be called on the GUI thread. A
    // yes stores the current time as the start of notifications; a no leaves the tracker alone and
    // shows the notice.
    const auto answer = [self](bool allowed) {
        if (!self) {
            return;
        }
        self->requesting_ = false;
        self->denied_ = !allowed;
        if (allowed) {
            self->tracker_.notifySince = self->store_.explore().now();
        }
        self->updateControls();
    };
    if (notifications_.readAuthorization) {
        notifications_.readAuthorization(answer);
    } else {
        // With no way to ask, the request counts as refused, so the box becomes usable again and
        // the notice appears.
        answer(false);
    }
}

// Text still in the word field is passed on too, so a word typed without Return is not ignored.
// The check is repeated here because the method can be reached without the button, whose enabled
// state would otherwise guard it. The callback runs before accept(), so it must not destroy the
// dialog.
void ExploreTrackerEditor::confirm() {
    draft_ = word_->text().toStdString();
    if (!ExploreTrackerEditorRules::canConfirm(tracker_, draft_)) {
        return;
    }
    const ExploreTracker result = ExploreTrackerEditorRules::confirmed(tracker_, draft_);
    if (save_) {
        save_(result);
    }
    accept();
}

std::vector<QAbstractButton*> ExploreTrackerEditor::suggestionButtons() const {
    std::vector<QAbstractButton*> result;
    for (QAbstractButton* button : suggestionHost_->findChildren<QAbstractButton*>()) {
        result.push_back(button);
    }
    return result;
}

// The search is recursive, which it has to be: the remove button sits inside the chip's frame and
// is not a direct child of chips_.
std::vector<QAbstractButton*> ExploreTrackerEditor::chipButtons() const {
    std::vector<QAbstractButton*> result;
    for (QAbstractButton* button : chips_->findChildren<QAbstractButton*>()) {
        result.push_back(button);
    }
    return result;
}

// Empties the flow layout and makes one chip per term, in the tracker's order.
void ExploreTrackerEditor::rebuildChips() {
    QLayout* layout = chips_->layout();
    // A chip's or a proposal's own button may be the one being clicked:
    // its widget goes once the click is done.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // Deletion waits for the event loop, but the chip leaves chips_ now, so chipButtons()
            // does not return buttons of removed chips in the meantime.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() hands the layout item over to the caller; deleting it does not delete the
        // widget it wrapped.
        delete item;
    }
    for (const std::string& term : tracker_.terms) {
        auto* chip = new QFrame(chips_);
        chip->setObjectName("trackerChip");
        chip->setStyleSheet("#trackerChip { background: palette(midlight); border-radius: 10px; }");
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(8, 3, 8, 3);
        row->setSpacing(4);
        row->addWidget(new QLabel(qt(term), chip));
        auto* remove = new QToolButton(chip);
        remove->setAutoRaise(true);
        remove->setIcon(SymbolIcon::icon("xmark.circle.fill"));
        remove->setAccessibleName(qt("Remove " + term));
        remove->setToolTip(remove->accessibleName());
        // The term is captured by value, since the loop's reference points into tracker_.terms,
        // the very list that removeWord() changes.
        connect(remove, &QToolButton::clicked, this, [this, term] { removeWord(term); });
        row->addWidget(remove);
        layout->addWidget(chip);
    }
    // Hidden when there are no terms, so that the empty row takes no space above the word field.
    chips_->setVisible(!tracker_.terms.empty());
    fitHeight();
}

void ExploreTrackerEditor::rebuildSuggestions() {
    QLayout* layout = suggestionHost_->layout();
    // A chip's or a proposal's own button may be the one being clicked:
    // its widget goes once the click is done.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    for (const auto& suggestion : suggestions_) {
        // A "&" in a button's text marks a shortcut key, so the title goes through
        // literalMnemonicText first.
        auto* button = new QPushButton(literalMnemonicText(ExploreTrackerEditorRules::suggestionTitle(suggestion)),
                                       suggestionHost_);
        button->setAutoDefault(false);
        // A copy, because suggestions_ can be replaced by a later run while this button still
        // exists.
        const std::string term = suggestion.term;
        connect(button, &QPushButton::clicked, this, [this, term] { addSuggestion(term); });
        layout->addWidget(button);
    }
    suggestionRow_->setVisible(!suggestions_.empty());
    fitHeight();
}

void ExploreTrackerEditor::fitHeight() {
    // A shown window keeps its height when its content grows, so chips,
    // proposals or the notifications notice would be squeezed into it.
    QLayout* column = layout();
    if (!column) {
        return;
    }
    // Changes to child widgets reach the layout through posted events; activating it now makes the
    // measurements below count what was just added or removed.
    column->activate();
    // Flowing chips and wrapped text get taller as the width shrinks, so a layout with that
    // dependency is asked for its height at the present width. The result is applied both ways:
    // the dialog grows with a new line of chips and shrinks when it goes.
    const int wanted =
        column->hasHeightForWidth() ? column->totalHeightForWidth(width()) : column->totalSizeHint().height();
    if (wanted > 0 && wanted != height()) {
        resize(width(), wanted);
    }
}

void ExploreTrackerEditor::computeSuggestions() {
    // Numbers the runs so that late results can be told apart. If run 1 is still at work when a
    // word is added, run 2 begins, and a list posted by run 1 is dropped because 1 is no longer
    // suggestionRun_. Counting comes before the snapshot check, so an old result cannot refill a
    // list that was just cleared.
    const std::uint64_t run = ++suggestionRun_;
    if (suggestionWorker_.joinable()) {
        suggestionWorker_.request_stop();
        // Assigning over a running jthread would join it and block the GUI until its current call
        // returns. Moving it aside lets it finish by itself after the stop request.
        retiredWorkers_.push_back(std::move(suggestionWorker_));
    }
    std::shared_ptr<const ExploreSnapshot> snapshot = store_.explore().snapshot();
    if (!snapshot) {
        suggestions_.clear();
        rebuildSuggestions();
        return;
    }
    // Fetched here on the GUI thread, so the worker does not reach through store_. The pointer
    // does not keep the service alive, whereas the snapshot is shared and the words are copied
    // into the worker.
    ExploreService* service = &store_.explore().service();
    QPointer<ExploreTrackerEditor> self(this);
    // Each word's proposals are worked out on the Explore service; this
    // thread only waits for them in turn and hands the list back.
    suggestionWorker_ = std::jthread([self, run, service, snapshot = std::move(snapshot),
                                      words = tracker_.terms](std::stop_token stop) {
        auto found = ExploreTrackerEditorRules::suggestions(
            words,
            [&](const std::string& word, const std::vector<std::string>& excluding) {
                try {
                    return service->suggestions(word, snapshot, excluding).get();
                } catch (const std::exception&) {
                    // The service went away: no proposals for this word.
                    return std::vector<ExploreTrackerEditorRules::Suggestion>();
                }
            },
            stop);
        // Without a result, nothing is posted and the proposals on show stay as they are.
        if (!found) {
            return;
        }
        // Posted to the application object, which outlives the dialog, so the delivery does not
        // depend on the editor. Whether the editor still exists is checked inside the call, on the
        // GUI thread where it is destroyed.
        QMetaObject::invokeMethod(
            qApp,
            [self, run, found = std::move(*found)] {
                if (self && self->suggestionRun_ == run) {
                    self->suggestions_ = found;
                    self->rebuildSuggestions();
                }
            },
            Qt::QueuedConnection);
    });
}

// Copies the state into the widgets and changes no state itself, so it can be called after any
// change, also twice in a row.
void ExploreTrackerEditor::updateControls() {
    for (int i = 0; i < static_cast<int>(swatches_.size()); ++i) {
        swatches_[static_cast<std::size_t>(i)]->setChecked(ExploreTrackersRules::swatchChosen(i, tracker_.colorIndex));
        swatches_[static_cast<std::size_t>(i)]->update();
    }
    notify_->setChecked(tracker_.notifies());
    notify_->setEnabled(!requesting_);
    // True when the notice's state is about to flip: hidden while denied_ is true, or shown while
    // it is false. isHidden() is the widget's own setting, whereas isVisible() would be false for
    // as long as the dialog itself is not on screen.
    const bool noticeChanged = deniedRow_->isHidden() == denied_;
    deniedRow_->setVisible(denied_);
    confirm_->setEnabled(ExploreTrackerEditorRules::canConfirm(tracker_, draft_));
    // Measured after setVisible(), so the new height includes or leaves out the notice; skipped
    // otherwise, as this method runs on each keystroke in the word field.
    if (noticeChanged) {
        fitHeight();
    }
}

} // namespace mirvak
