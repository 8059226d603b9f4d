/*
 * Shows one meeting's action items as a section with rows, an empty state, a composer for a new
 * item and an action bar. The constructor builds the fixed widgets once; afterwards `refresh`
 * derives their visibility, enablement and text from the model and the draft. User actions call
 * the model, whose `changed` signal leads back to `refresh`, often before the call has returned.
 * Loads are keyed by meeting and revision, and rows are reused by item id, so frequent refreshes
 * keep the widgets in place.
 */
#include "Mirvak/meeting/ActionItemsReviewView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/meeting/ActionItemRow.h"
#include "Mirvak/ui/BusyBar.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/ReviewSection.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "MirvakCore/platform/Text.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvak {

namespace {

QLabel* secondaryText(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text keeps characters such as angle brackets in a message from being read as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setFont(textFont(label->font(), style));
    return label;
}

QProgressBar* spinner(QWidget* parent) { return busyBar(QSize(40, 6), QString(), parent); }

} // namespace

ActionItemsReviewView::ActionItemsReviewView(ArchiveEntry entry, ActionItemsReviewModel::Service service,
                                             std::string revision, std::function<void(const ActionItem&)> seek,
                                             std::shared_ptr<const ActionItemRowContext> context, QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)), service_(std::move(service)), revision_(std::move(revision)),
      seek_(std::move(seek)), context_(std::move(context)) {
    model_ = new ActionItemsReviewModel(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    section_ = new ReviewSection(tr("Action items"), "checklist", QColor(0x34, 0xC7, 0x59), this);
    section_->setObjectName("actionItemsSection");
    outer->addWidget(section_);
    QVBoxLayout* stack = section_->content();
    stack->setSpacing(10);

    loading_ = new QLabel(tr(loadingText), section_);
    stack->addWidget(loading_);
    problem_ = new ProblemLabel({}, "exclamationmark.triangle.fill", section_);
    problem_->setSelectable(true);
    problem_->setWrapping(true);
    stack->addWidget(problem_);
    reload_ = new QPushButton(tr("Reload Action Items"), section_);
    reload_->setAutoDefault(false);
    // This load has no stop token, so a change of inputs does not cancel it; the newer load's
    // generation outdates it instead.
    connect(reload_, &QPushButton::clicked, this, [this] { model_->load(entry_, service_); });
    stack->addWidget(reload_, 0, Qt::AlignLeft);
    refreshProblem_ = secondaryText({}, TextStyle::caption, section_);
    refreshProblem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(refreshProblem_);

    content_ = new QWidget(section_);
    auto* content = new QVBoxLayout(content_);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(10);
    rows_ = new QWidget(content_);
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(4);
    content->addWidget(rows_);

    emptyBox_ = new QWidget(content_);
    auto* emptyColumn = new QVBoxLayout(emptyBox_);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    emptyColumn->setSpacing(8);
    empty_ = secondaryText({}, TextStyle::callout, emptyBox_);
    emptyColumn->addWidget(empty_);
    find_ = new QPushButton(SymbolIcon::icon("sparkle.magnifyingglass"), tr("Find Action Items"), emptyBox_);
    find_->setDefault(true);
    connect(find_, &QPushButton::clicked, this, [this] {
        // Read before the scan starts: `scanAgain` emits `changed` at once, and the resulting
        // `refresh` disables the button, which costs it the focus.
        focusAfterScan_ = find_->hasFocus();
        model_->scanAgain(entry_, service_);
    });
    emptyColumn->addWidget(find_, 0, Qt::AlignLeft);
    content->addWidget(emptyBox_);

    // The composer of an item of the user's own.
    composer_ = new QWidget(content_);
    auto* composerRow = new QHBoxLayout(composer_);
    composerRow->setContentsMargins(0, 0, 0, 0);
    composerRow->setSpacing(8);
    auto* box = new QLabel(composer_);
    if (!SymbolIcon::showTinted(box, "square", 14, QPalette::PlaceholderText)) {
        box->setText(QStringLiteral("\u25A1"));
    }
    box->setAccessibleName({});
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Decorative: a screen reader skips it.
    box->setFocusPolicy(Qt::NoFocus);
    box->setAccessibleDescription({});
    composerRow->addWidget(box);
    field_ = new QLineEdit(composer_);
    field_->setPlaceholderText(tr("New action item"));
    field_->setAccessibleName(tr("New action item"));
    // The filter sees Escape before the line edit does; `eventFilter` turns it into closing the
    // composer.
    field_->installEventFilter(this);
    // `textEdited` reports the user's typing but not `setText`, so the text written by `refresh`
    // does not come back here. Each keystroke refreshes because Save depends on the draft being
    // non-blank.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (draft_) {
            draft_ = text.toStdString();
            refresh();
        }
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] { saveDraft(); });
    composerRow->addWidget(field_, 1);
    composerSave_ = new QPushButton(tr("Save"), composer_);
    composerSave_->setAutoDefault(false);
    connect(composerSave_, &QPushButton::clicked, this, [this] { saveDraft(); });
    composerCancel_ = new QPushButton(tr("Cancel"), composer_);
    composerCancel_->setAutoDefault(false);
    connect(composerCancel_, &QPushButton::clicked, this, [this] {
        draft_.reset();
        refresh();
    });
    composerRow->addWidget(composerSave_);
    composerRow->addWidget(composerCancel_);
    content->addWidget(composer_);

    // The action bar.
    auto* bar = new QHBoxLayout;
    bar->setSpacing(10);
    add_ = new QPushButton(SymbolIcon::icon("plus"), tr("Add Item"), content_);
    add_->setFlat(true);
    add_->setAutoDefault(false);
    connect(add_, &QPushButton::clicked, this, [this] { openComposer(); });
    scanAgain_ = new QPushButton(SymbolIcon::icon("arrow.clockwise"), tr("Scan Transcript Again"), content_);
    scanAgain_->setFlat(true);
    scanAgain_->setAutoDefault(false);
    scanAgain_->setToolTip(tr(scanAgainHelp));
    connect(scanAgain_, &QPushButton::clicked, this, [this] { model_->scanAgain(entry_, service_); });
    working_ = spinner(content_);
    openCount_ = secondaryText({}, TextStyle::caption, content_);
    openCount_->setWordWrap(false);
    bar->addWidget(add_);
    bar->addWidget(scanAgain_);
    bar->addWidget(working_);
    bar->addStretch(1);
    bar->addWidget(openCount_);
    content->addLayout(bar);
    stack->addWidget(content_);

    connect(model_, &ActionItemsReviewModel::changed, this, [this] { refresh(); });
    // Sets the first visibility of all widgets before the load starts. The load then raises
    // `isLoading`, and the refresh caused by that brings up the loading text.
    refresh();
    startKeyedLoad();
}

// The service was given this token with the keyed load, so the request tells it that the result is
// no longer wanted.
ActionItemsReviewView::~ActionItemsReviewView() {
    keyedLoad_.request_stop();
}

// The entry is replaced on every call, so later changes and scans use the newest one, but a load
// starts only when the key differs. For meeting "a", going from revision "1" to "2" turns "a:1"
// into "a:2" and loads; passing "2" again does not.
void ActionItemsReviewView::setInputs(ArchiveEntry entry, std::string revision) {
    entry_ = std::move(entry);
    revision_ = std::move(revision);
    if (entry_.meeting.id() + ":" + revision_ != loadKey_) {
        startKeyedLoad();
    }
}

void ActionItemsReviewView::startKeyedLoad() {
    loadKey_ = entry_.meeting.id() + ":" + revision_;
    // Assigning a new source does not stop the old one, so the earlier load is told to stop first.
    // The new source is needed because a stop request cannot be taken back.
    keyedLoad_.request_stop();
    keyedLoad_ = std::stop_source();
    model_->load(entry_, service_, keyedLoad_.get_token());
}

std::string ActionItemsReviewView::openCountText(std::size_t open) {
    if (open == 1) {
        return tr("1 open").toStdString();
    }
    // The number follows the system locale, so 1200 becomes "1,200 open" where a comma groups
    // thousands. Zero takes this path too.
    return (QLocale::system().toString(qulonglong(open)) + tr(" open")).toStdString();
}

// The order of the checks matters: visible items win over everything, and a missing transcript
// wins over an earlier extraction, since there is nothing to scan. With a transcript but no
// visible items, a document with `extractedAt` gives `nothingFound`; no document, or one without
// that value, gives `scanOffer`.
ActionItemsReviewView::EmptyState ActionItemsReviewView::emptyState(const ActionItemsReviewModel& model) {
    if (!model.state()) {
        return EmptyState::none;
    }
    if (model.hasDocument() && !model.state()->document->visibleItems().empty()) {
        return EmptyState::none;
    }
    if (!model.state()->hasTranscripts) {
        return EmptyState::noTranscript;
    }
    return model.hasExtraction() ? EmptyState::nothingFound : EmptyState::scanOffer;
}

void ActionItemsReviewView::openComposer() {
    if (draft_ || model_->isWorking()) {
        return;
    }
    // An empty string means an open composer with nothing typed, while no value means a closed
    // one. The refresh must precede `setFocus`, so that the field is shown and enabled when it
    // takes the focus.
    draft_ = std::string();
    field_->clear();
    refresh();
    field_->setFocus(Qt::OtherFocusReason);
}

// Ignored during a save, so the draft is still there if the save fails.
void ActionItemsReviewView::closeComposer() {
    if (isSavingDraft_) {
        return;
    }
    draft_.reset();
    refresh();
}

// The trimmed text serves only to refuse a blank draft; the item is created from the draft as
// typed. A successful save closes the composer, and a failed one leaves the text in place for
// another try.
void ActionItemsReviewView::saveDraft() {
    if (isSavingDraft_ || model_->isWorking() || !draft_ || text::trimmed(*draft_).empty()) {
        return;
    }
    isSavingDraft_ = true;
    refresh();
    // The answer may arrive after the view is gone; the pointer is then null and the callback does
    // nothing.
    QPointer<ActionItemsReviewView> self(this);
    model_->apply(ActionItemChange::add(*draft_, std::nullopt, std::nullopt), entry_, service_, [self](bool saved) {
        if (!self) {
            return;
        }
        if (saved) {
            self->draft_.reset();
        }
        self->isSavingDraft_ = false;
        self->refresh();
    });
}

bool ActionItemsReviewView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        closeComposer();
        // Escape stops here even when `closeComposer` refuses, so it does not travel on to a
        // surrounding dialog.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ActionItemsReviewView::refresh() {
    const ActionItemsReviewModel& model = *model_;
    const auto& state = model.state();
    // The loading text belongs to the first load; once there is a state, a reload leaves the list
    // in view without it.
    loading_->setVisible(model.isLoading() && !state);
    problem_->setVisible(model.problem().has_value());
    reload_->setVisible(model.problem().has_value());
    if (model.problem()) {
        problem_->setText(QString::fromStdString(*model.problem()));
    }
    reload_->setEnabled(!model.isWorking() && !model.isLoading());
    const bool refreshFailed = state && state->refreshProblem;
    refreshProblem_->setVisible(refreshFailed);
    if (refreshFailed) {
        refreshProblem_->setText(QString::fromStdString(*state->refreshProblem));
    }
    content_->setVisible(state.has_value());
    if (!state) {
        return;
    }
    const std::vector<ActionItem> items =
        state->document ? state->document->visibleItems() : std::vector<ActionItem>();
    // Must run before the focus is placed below, because `row` looks the first item up in the map
    // rebuilt here.
    refreshRows(items);
    rows_->setVisible(!items.empty());
    // A scan started from the keyboard leaves the focus on what it found
    // (the first item's done box), else on the button again: the button
    // is held off and hidden meanwhile, and Qt would hand its focus on to
    // whatever follows the section.
    const bool placeFocus = focusAfterScan_ && !model.isWorking();
    if (placeFocus) {
        focusAfterScan_ = false;
    }

    const EmptyState emptyKind = emptyState(model);
    emptyBox_->setVisible(emptyKind != EmptyState::none);
    find_->setVisible(emptyKind == EmptyState::scanOffer);
    find_->setEnabled(!model.isWorking());
    if (placeFocus) {
        if (ActionItemRow* first = items.empty() ? nullptr : row(items.front().id)) {
            // The scan's result arrives while `isWorking` is still true, so the rows exist by the
            // refresh that gets here.
            first->doneBox()->setFocus(Qt::OtherFocusReason);
        } else if (find_->isVisibleTo(this)) {
            find_->setFocus(Qt::OtherFocusReason);
        }
    }
    switch (emptyKind) {
    case EmptyState::noTranscript:
        empty_->setText(tr(noTranscriptText));
        break;
    case EmptyState::scanOffer:
        empty_->setText(tr(scanOfferText));
        break;
    case EmptyState::nothingFound:
        empty_->setText(tr(nothingFoundText));
        break;
    case EmptyState::none:
        break;
    }

    composer_->setVisible(draft_.has_value());
    // The model ends its work before it calls `done`, so `isSavingDraft_` keeps the composer
    // disabled through the refresh in between.
    composer_->setEnabled(!isSavingDraft_ && !model.isWorking());
    // Writing equal text again would move the cursor to the end while the user types in the
    // middle.
    if (draft_ && field_->text().toStdString() != *draft_) {
        field_->setText(QString::fromStdString(*draft_));
    }
    composerSave_->setEnabled(draft_ && !text::trimmed(*draft_).empty() && !model.isWorking());

    add_->setEnabled(!draft_ && !model.isWorking());
    // Without a document, the first scan is offered by the button in the empty box instead.
    scanAgain_->setVisible(state->hasTranscripts && model.hasDocument());
    scanAgain_->setEnabled(!model.isWorking());
    working_->setVisible(model.isWorking());
    openCount_->setVisible(!items.empty());
    if (!items.empty()) {
        // Items come from the document alone, so a non-empty list means that `document` has a
        // value.
        openCount_->setText(QString::fromStdString(openCountText(state->document->openCount())));
    }
}

// Matches rows to items by id, which must be unique within the list. With rows a, b, c and items
// c, a, d, the rows c and a move to `kept` and are placed in the new order, d is created, and b
// stays behind in `rowByID_` and is removed. A reused row keeps its widget state, such as the
// focus.
void ActionItemsReviewView::refreshRows(const std::vector<ActionItem>& items) {
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        delete item; // rows stay and are placed again
    }
    for (QWidget* divider : dividers_) {
        divider->deleteLater();
    }
    dividers_.clear();
    std::map<std::string, ActionItemRow*> kept;
    for (const ActionItem& item : items) {
        ActionItemRow* row = nullptr;
        if (const auto found = rowByID_.find(item.id); found != rowByID_.end()) {
            row = found->second;
            rowByID_.erase(found);
            if (!(row->inputs().item == item) || row->inputs().disabled != model_->isWorking()) {
                // Starting from the row's own inputs keeps its `seek` and `apply` callbacks.
                ActionItemRow::Inputs inputs = row->inputs();
                inputs.item = item;
                inputs.disabled = model_->isWorking();
                row->setInputs(std::move(inputs));
            }
        } else {
            ActionItemRow::Inputs inputs;
            inputs.item = item;
            inputs.disabled = model_->isWorking();
            // Captures the id rather than the item, so a click hands over the item as the row
            // shows it by then, not as it was at creation.
            inputs.seek = [this, id = item.id] {
                if (const auto shown = rowByID_.find(id); shown != rowByID_.end() && seek_) {
                    seek_(shown->second->inputs().item);
                }
            };
            // `entry_` is read when the change is made, so a reused row works with the entry from
            // the latest `setInputs`.
            inputs.apply = [this](const ActionItemChange& change, std::function<void(bool)> done) {
                model_->apply(change, entry_, service_, std::move(done));
            };
            row = new ActionItemRow(std::move(inputs), context_, rows_);
        }
        // A divider goes before each row but the first: three items get two.
        if (!kept.empty()) {
            auto* divider = new QFrame(rows_);
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Plain);
            divider->setForegroundRole(QPalette::Mid);
            rowsLayout_->addWidget(divider);
            dividers_.push_back(divider);
        }
        kept.emplace(item.id, row);
        rowsLayout_->addWidget(row);
        row->show();
    }
    for (auto& [id, row] : rowByID_) {
        row->hide();
        // Deletion waits for the event loop, since this can run inside a call from a row: its
        // `apply` leads back here through `changed`.
        row->deleteLater();
    }
    rowByID_ = std::move(kept);
}

// Gives null for an id that has no row at present.
ActionItemRow* ActionItemsReviewView::row(const std::string& itemID) const {
    const auto found = rowByID_.find(itemID);
    return found == rowByID_.end() ? nullptr : found->second;
}

int ActionItemsReviewView::dividerCount() const {
    return int(dividers_.size());
}

} // namespace mirvak
