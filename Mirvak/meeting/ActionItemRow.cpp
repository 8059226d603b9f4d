#include "Mirvak/meeting/ActionItemRow.h"

#include "Mirvak/ui/CheckableButtonAccessible.h"
#include "Mirvak/ui/FocusKeeper.h"
#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/meeting/ActionItemDetails.h"
#include "Mirvak/meeting/ActionItemTextEditorModel.h"
#include "Mirvak/ui/BusyBar.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "MirvakCore/platform/Text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QActionGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStyle>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirvak {

namespace {

// A box that shows the item as the list hands it: a click asks for the
// other state and leaves the box as it is until the saved item comes back.
class DoneBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;
    std::function<void(bool)> requested;

protected:
    void nextCheckState() override {
        if (requested) {
            requested(!isChecked());
        }
    }
};

// The item's text: a click anywhere on it starts editing.
class ItemText : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> activated;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && activated) {
            activated();
        }
        QLabel::mouseReleaseEvent(event);
    }
};

// The text reads as a button with one action, "Edit".
class ItemTextAccessible : public QAccessibleWidget {
public:
    explicit ItemTextAccessible(ItemText* text) : QAccessibleWidget(text, QAccessible::Button), text_(text) {}
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return text_->text();
        }
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override { return {QStringLiteral("Edit")}; }
    void doAction(const QString& name) override {
        if (name == QStringLiteral("Edit") && text_->activated) {
            text_->activated();
        }
    }

private:
    ItemText* text_;
};

QAccessibleInterface* itemTextAccessible(const QString&, QObject* object) {
    if (auto* text = dynamic_cast<ItemText*>(object)) {
        return new ItemTextAccessible(text);
    }
    return nullptr;
}

// The inline field: as tall as its text, Return saves and Escape cancels.
class GrowingField : public QPlainTextEdit {
public:
    explicit GrowingField(QWidget* parent) : QPlainTextEdit(parent) {
        setTabChangesFocus(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(this, &QPlainTextEdit::textChanged, this, [this] { fit(); });
    }
    std::function<void()> submitted;
    std::function<void()> escaped;

    void fit() {
        int lines = 0;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
        }
        const int height = fontMetrics().lineSpacing() * std::max(1, lines) + 2 * int(document()->documentMargin()) +
                           2 * frameWidth();
        setFixedHeight(height);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            !(event->modifiers() & Qt::ShiftModifier)) {
            if (submitted) {
                submitted();
            }
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            if (escaped) {
                escaped();
            }
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QPlainTextEdit::resizeEvent(event);
        fit();
    }
};

QFont captionFont(const QFont& base) {
    QFont caption = textFont(base, TextStyle::caption);
    return caption;
}

QString clockText(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

ActionItemRow::ActionItemRow(Inputs inputs, std::shared_ptr<const ActionItemRowContext> context, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), context_(std::move(context)) {
    static const bool installed = [] {
        QAccessible::installFactory(itemTextAccessible);
        return true;
    }();
    (void)installed;
    textEditor_ = new ActionItemTextEditorModel(this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(10);

    auto* done = new DoneBox(this);
    done->requested = [this](bool value) { setDone(value); };
    CheckableButtonAccessible::install(done);
    done_ = done;
    row->addWidget(done_, 0, Qt::AlignTop);

    auto* columnBox = new QWidget(this);
    column_ = new QVBoxLayout(columnBox);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(4);
    auto* text = new ItemText(columnBox);
    text->activated = [this] { beginTextEditing(); };
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setCursor(Qt::PointingHandCursor);
    text->setToolTip(tr("Click to edit"));
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    text_ = text;
    column_->addWidget(text_);

    notes_ = new QLabel(columnBox);
    notes_->setTextFormat(Qt::PlainText);
    notes_->setWordWrap(true);
    notes_->setFont(captionFont(font()));
    notes_->setForegroundRole(QPalette::PlaceholderText);
    notes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notes_->setObjectName("notes");
    row->addWidget(columnBox, 1);

    seek_ = new QPushButton(this);
    seek_->setFlat(true);
    seek_->setAutoDefault(false);
    connect(seek_, &QPushButton::clicked, this, [this] {
        if (inputs_.seek) {
            inputs_.seek();
        }
    });
    row->addWidget(seek_, 0, Qt::AlignTop);

    more_ = new QToolButton(this);
    more_->setAutoRaise(true);
    more_->setPopupMode(QToolButton::InstantPopup);
    more_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    more_->setStyleSheet("QToolButton::menu-indicator { image: none; width: 0; }");
    more_->setText(QStringLiteral("\u2026"));
    more_->setAccessibleName(tr("More"));
    more_->setToolTip(tr("Priority, owner, notes, and due date"));
    menu_ = new QMenu(more_);
    // Made when it opens: a list of many rows opens few menus.
    connect(menu_, &QMenu::aboutToShow, this, [this] { moreMenu(); });
    more_->setMenu(menu_);
    row->addWidget(more_, 0, Qt::AlignTop);

    connect(textEditor_, &ActionItemTextEditorModel::changed, this, [this] { refresh(); });
    updateIcons();
    refreshItem();
}

void ActionItemRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        updateIcons();
    }
}

void ActionItemRow::updateIcons() {
    // Symbols in the text colour, so they show on light and dark alike;
    // without the symbol the button keeps its text.
    const QColor color = palette().color(QPalette::WindowText);
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const QPixmap play = ActionItemDetails::symbolPixmap("play.circle", side, devicePixelRatioF(), color);
    seek_->setIcon(play.isNull() ? QIcon() : QIcon(play));
    const QPixmap more = ActionItemDetails::symbolPixmap("ellipsis.circle", side, devicePixelRatioF(), color);
    more_->setIcon(more.isNull() ? QIcon() : QIcon(more));
}

ActionItemRow::~ActionItemRow() {
    if (popover_) {
        // Closing it would call back into a row that is going away.
        popover_->forget();
        delete popover_.data();
    }
}

void ActionItemRow::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    refreshItem();
}

std::optional<std::string> ActionItemRow::seekTitle(const ActionItem& item) {
    return item.timestamp();
}

std::string ActionItemRow::seekToolTip(const std::string& timestamp) {
    return tr("Go to %1 in the recording").arg(clockText(timestamp)).toStdString();
}

std::string ActionItemRow::seekAccessibleName(const std::string& timestamp) {
    return tr("Go to %1").arg(clockText(timestamp)).toStdString();
}

std::string ActionItemRow::doneAccessibleName(const ActionItem& item) {
    constexpr std::int64_t longest = 80;
    std::string text = text::collapsedWhitespace(text::trimmed(item.text));
    if (text::characterCount(text) > longest) {
        text = text::trimmed(text::firstCharacters(text, longest - 1)) + "\u2026";
    }
    const QString named = QString::fromStdString(text);
    return (item.isDone ? tr("Mark \u201C%1\u201D as not done") : tr("Mark \u201C%1\u201D as done"))
        .arg(named)
        .toStdString();
}

std::string ActionItemRow::notesMenuTitle(const ActionItem& item) {
    return item.notes ? "Edit Notes\u2026" : "Add Notes\u2026";
}

std::string ActionItemRow::dueMenuTitle(const ActionItem& item) {
    return item.dueDate ? "Change Due Date\u2026" : "Set Due Date\u2026";
}

void ActionItemRow::refreshItem() {
    const ActionItem& item = inputs_.item;
    done_->setChecked(item.isDone);
    done_->setAccessibleName(QString::fromStdString(doneAccessibleName(item)));

    text_->setText(QString::fromStdString(item.text));
    QFont textFont = font();
    textFont.setStrikeOut(item.isDone);
    text_->setFont(textFont);
    // A done item reads on, struck out and in the secondary strength.
    setTextColor(text_, item.isDone ? ColorRole::secondaryText : ColorRole::primaryText);
    text_->setAccessibleName(QString::fromStdString(item.text));

    // The details line is made anew for each item value; it holds no state.
    auto* details = new ActionItemDetails(item, *context_, text_->parentWidget());
    if (details_) {
        // The layout hands back the old line's item, which is ours to free.
        delete column_->replaceWidget(details_, details);
        delete details_;
    } else {
        column_->addWidget(details);
    }
    details_ = details;
    if (column_->indexOf(notes_) < 0) {
        column_->addWidget(notes_);
    }
    if (item.notes) {
        // Two lines at most; the tooltip holds them whole.
        const QString notes = QString::fromStdString(*item.notes);
        const QFontMetrics metrics(notes_->font());
        notes_->setText(notes);
        notes_->setMaximumHeight(metrics.lineSpacing() * 2 + 1);
        notes_->setToolTip(notes);
    }
    notes_->setVisible(item.notes.has_value());

    const auto timestamp = seekTitle(item);
    const bool seeks = timestamp && inputs_.seek;
    if (seeks) {
        seek_->setText(QString::fromStdString(*timestamp));
        seek_->setToolTip(QString::fromStdString(seekToolTip(*timestamp)));
        seek_->setAccessibleName(QString::fromStdString(seekAccessibleName(*timestamp)));
    }
    seek_->setVisible(seeks);
    menuStale_ = true;
    refresh();
}

void ActionItemRow::buildEditor() {
    // Made the first time the text is edited: most rows never are, and a
    // text editor is the heaviest part of a row.
    editorBox_ = new QWidget(text_->parentWidget());
    auto* editorColumn = new QVBoxLayout(editorBox_);
    editorColumn->setContentsMargins(0, 0, 0, 0);
    editorColumn->setSpacing(4);
    auto* field = new GrowingField(editorBox_);
    field->setPlaceholderText(tr("Action item"));
    field->setAccessibleName(tr("Action item text"));
    field->submitted = [this] { saveText(); };
    field->escaped = [this] { cancelTextEditing(); };
    field_ = field;
    editorColumn->addWidget(field_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    saveText_ = new QPushButton(tr("Save"), editorBox_);
    cancelText_ = new QPushButton(tr("Cancel"), editorBox_);
    for (QPushButton* button : {saveText_, cancelText_}) {
        button->setFlat(true);
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    saving_ = busyBar(QSize(48, 6), tr("Saving"), editorBox_);
    buttons->addWidget(saving_, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    editorColumn->addLayout(buttons);
    textProblem_ = new ProblemLabel({}, "exclamationmark.triangle.fill", editorBox_);
    textProblem_->setTextFont(captionFont(font()));
    textProblem_->setSelectable(true);
    textProblem_->setWrapping(true);
    editorColumn->addWidget(textProblem_);
    column_->insertWidget(column_->indexOf(text_) + 1, editorBox_);
    connect(saveText_, &QPushButton::clicked, this, [this] { saveText(); });
    connect(cancelText_, &QPushButton::clicked, this, [this] { cancelTextEditing(); });
    connect(field_, &QPlainTextEdit::textChanged, this,
            [this] { textEditor_->setText(field_->toPlainText().toStdString()); });
}

void ActionItemRow::refresh() {
    const bool editing = textEditor_->isEditing();
    const bool disabled = inputs_.disabled;
    // Held off while a change is saved, the focus kept for when it is done.
    FocusKeeper::setEnabled(done_, !disabled && !editing);
    FocusKeeper::setEnabled(more_, !disabled && !editing);
    text_->setVisible(!editing);
    if (editing && !editorBox_) {
        buildEditor();
    }
    if (!editorBox_) {
        return;
    }
    const bool wasShown = editorBox_->isVisibleTo(this);
    editorBox_->setVisible(editing);
    const bool fieldEnabled = !disabled && !textEditor_->isSaving();
    field_->setEnabled(fieldEnabled);
    saveText_->setEnabled(fieldEnabled);
    cancelText_->setEnabled(fieldEnabled);
    saving_->setVisible(textEditor_->isSaving());
    textProblem_->setText(QString::fromStdString(textEditor_->problem().value_or("")));
    textProblem_->setVisible(textEditor_->problem().has_value());
    if (editing && !wasShown) {
        const QString draft = QString::fromStdString(textEditor_->text());
        if (field_->toPlainText() != draft) {
            field_->setPlainText(draft);
        }
        field_->moveCursor(QTextCursor::End);
        static_cast<GrowingField*>(field_)->fit();
        field_->setFocus(Qt::OtherFocusReason);
    }
}

QMenu* ActionItemRow::moreMenu() {
    if (menuStale_) {
        menuStale_ = false;
        buildMenu();
    }
    return menu_;
}

void ActionItemRow::buildMenu() {
    const ActionItem& item = inputs_.item;
    menu_->clear();
    connect(menu_->addAction(SymbolIcon::icon("pencil"), tr("Edit Text")), &QAction::triggered, this,
            [this] { beginTextEditing(); });

    QMenu* priority = menu_->addMenu(SymbolIcon::icon("flag"), tr("Priority"));
    auto* group = new QActionGroup(priority);
    group->setExclusive(true);
    for (const ActionItemPriority value : allActionItemPriorities) {
        const bool current = item.effectivePriority() == value;
        const char* symbol = value == ActionItemPriority::high     ? "flag.fill"
                             : value == ActionItemPriority::normal ? "flag"
                                                                   : "arrow.down";
        // The check marks the current one; the others show their symbol.
        QAction* action = priority->addAction(current ? QIcon() : SymbolIcon::icon(symbol),
                                              QString::fromStdString(std::string(title(value))));
        action->setCheckable(true);
        action->setChecked(current);
        action->setActionGroup(group);
        connect(action, &QAction::triggered, this,
                [this, value] { send(ActionItemChange::setPriority(inputs_.item.id, value)); });
    }

    connect(menu_->addAction(SymbolIcon::icon("person.crop.circle"), tr("Assign Owner\u2026")), &QAction::triggered,
            this, [this] { openEditor(Editor::owner); });
    connect(menu_->addAction(SymbolIcon::icon("note.text"), tr(notesMenuTitle(item).c_str())), &QAction::triggered,
            this, [this] { openEditor(Editor::notes); });
    connect(menu_->addAction(SymbolIcon::icon("calendar"), tr(dueMenuTitle(item).c_str())), &QAction::triggered, this,
            [this] { openEditor(Editor::dueDate); });
    if (item.dueDate) {
        connect(menu_->addAction(SymbolIcon::icon("calendar.badge.minus"), tr("Clear Due Date")), &QAction::triggered,
                this, [this] { send(ActionItemChange::setDueDate(inputs_.item.id, std::nullopt)); });
    }
    menu_->addSeparator();
    // No confirmation: the list's model reports a failure, and an extracted
    // item only hides.
    QAction* remove = menu_->addAction(SymbolIcon::icon("trash"), tr("Remove Item"));
    remove->setObjectName("remove");
    connect(remove, &QAction::triggered, this, [this] { send(ActionItemChange::dismiss(inputs_.item.id)); });
}

void ActionItemRow::beginTextEditing() {
    if (inputs_.disabled) {
        return;
    }
    textEditor_->begin(inputs_.item);
}

void ActionItemRow::cancelTextEditing() {
    textEditor_->cancel();
}

void ActionItemRow::saveText() {
    if (inputs_.disabled) {
        return;
    }
    textEditor_->save(inputs_.apply);
}

void ActionItemRow::setDone(bool done) {
    send(ActionItemChange::setDone(inputs_.item.id, done));
}

void ActionItemRow::send(const ActionItemChange& change) {
    if (inputs_.apply) {
        inputs_.apply(change, [](bool) {});
    }
}

void ActionItemRow::openEditor(Editor editor) {
    if (popover_) {
        popover_->forget();
        delete popover_.data();
    }
    detailProblem_.reset();
    editor_ = editor;
    ActionItemEditorPopover::Handlers handlers;
    handlers.save = [this](const ActionItemChange& change) { saveDetails(change); };
    QPointer<ActionItemRow> self(this);
    handlers.closed = [self] {
        if (self) {
            // The popup deletes itself later; it is closed from now on.
            self->editor_.reset();
            self->popover_ = nullptr;
        }
    };
    popover_ = new ActionItemEditorPopover(editor, inputs_.item, *context_->calendar,
                                           context_->now ? context_->now() : Date::now(), std::move(handlers), this);
    popover_->setSaving(isSavingDetails_);
    popover_->popUp(more_);
}

void ActionItemRow::saveDetails(const ActionItemChange& change) {
    if (isSavingDetails_) {
        return;
    }
    isSavingDetails_ = true;
    detailProblem_.reset();
    if (popover_) {
        popover_->setSaving(true);
        popover_->setProblem(std::nullopt);
    }
    QPointer<ActionItemRow> self(this);
    const ActionItemApply apply = inputs_.apply;
    if (!apply) {
        isSavingDetails_ = false;
        return;
    }
    apply(change, [self](bool saved) {
        if (!self) {
            return;
        }
        if (saved) {
            if (self->popover_) {
                self->popover_->close();
            }
            self->editor_.reset();
            self->popover_ = nullptr;
        } else {
            self->detailProblem_ = detailProblemText;
            if (self->popover_) {
                self->popover_->setProblem(self->detailProblem_);
            }
        }
        self->isSavingDetails_ = false;
        if (self->popover_) {
            self->popover_->setSaving(false);
        }
    });
}

} // namespace mirvak
