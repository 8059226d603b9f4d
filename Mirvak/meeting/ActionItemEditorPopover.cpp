#include "Mirvak/meeting/ActionItemEditorPopover.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/ui/ProblemLabel.h"
#include "MirvakCore/platform/Text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCalendarWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace mirvak {

namespace {

QLabel* headline(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QFont caption(const QFont& base) {
    QFont font = textFont(base, TextStyle::caption);
    return font;
}

// The pop-up to assistive technologies: a dialog named after what it
// edits, rather than a nameless filler.
QAccessibleInterface* popoverAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("mirvak::ActionItemEditorPopover") && object && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
    }
    return nullptr;
}

} // namespace

QString ActionItemEditorPopover::accessibleTitle(Editor editor) {
    switch (editor) {
    case Editor::dueDate: return tr("Set due date");
    case Editor::owner: return tr("Assign owner");
    case Editor::notes: return tr("Action item notes");
    }
    return {};
}

ActionItemEditorPopover::ActionItemEditorPopover(Editor editor, const ActionItem& item, const ZonedCalendar& calendar,
                                                 Date now, Handlers handlers, QWidget* parent)
    : QWidget(parent, Qt::Popup), editor_(editor), itemID_(item.id), zoned_(calendar),
      handlers_(std::move(handlers)) {
    static const bool installed = [] {
        QAccessible::installFactory(popoverAccessible);
        return true;
    }();
    (void)installed;
    setAttribute(Qt::WA_DeleteOnClose);
    setAccessibleName(accessibleTitle(editor));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The controls sit on a page of their own so that the popup itself stays
    // enabled while a save runs and still takes Escape.
    content_ = new QWidget(this);
    outer->addWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setSpacing(12);
    problem_ = new ProblemLabel({}, "exclamationmark.triangle.fill", content_);
    problem_->setTextFont(caption(font()));
    problem_->setSelectable(true);
    problem_->setWrapping(true);
    problem_->hide();
    switch (editor) {
    case Editor::dueDate:
        column->setContentsMargins(14, 14, 14, 14);
        buildDueDate(item, now);
        break;
    case Editor::owner:
        column->setContentsMargins(16, 16, 16, 16);
        buildOwner(item);
        break;
    case Editor::notes:
        column->setContentsMargins(16, 16, 16, 16);
        buildNotes(item);
        break;
    }
    updateSaveEnabled();
}

ActionItemEditorPopover::~ActionItemEditorPopover() = default;

QWidget* ActionItemEditorPopover::buttonRow(QWidget* leading, const QString& saveTitle) {
    auto* row = new QWidget(content_);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    if (leading) {
        leading->setParent(row);
        layout->addWidget(leading);
    }
    layout->addStretch(1);
    cancel_ = new QPushButton(tr("Cancel"), row);
    cancel_->setAutoDefault(false);
    save_ = new QPushButton(saveTitle, row);
    save_->setDefault(true);
    layout->addWidget(cancel_);
    layout->addWidget(save_);
    connect(cancel_, &QPushButton::clicked, this, [this] { close(); });
    connect(save_, &QPushButton::clicked, this, [this] {
        if (save_->isEnabled()) {
            submit();
        }
    });
    return row;
}

void ActionItemEditorPopover::buildDueDate(const ActionItem& item, Date now) {
    auto* column = static_cast<QVBoxLayout*>(content_->layout());
    calendar_ = new QCalendarWidget(content_);
    calendar_->setAccessibleName(tr("Due date"));
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setGridVisible(false);
    if (const auto fields = zoned_.fields(dueDateSeed(item, zoned_, now))) {
        calendar_->setSelectedDate(QDate(fields->year, fields->month, fields->day));
    }
    column->addWidget(calendar_);
    column->addWidget(problem_);
    column->addWidget(buttonRow(nullptr, tr("Set Due Date")));
    connect(calendar_, &QCalendarWidget::activated, this, [this] { submit(); });
}

void ActionItemEditorPopover::buildOwner(const ActionItem& item) {
    auto* column = static_cast<QVBoxLayout*>(content_->layout());
    setFixedWidth(350);
    column->addWidget(headline(accessibleTitle(Editor::owner), content_));
    name_ = new QLineEdit(content_);
    name_->setPlaceholderText(tr("Name"));
    name_->setAccessibleName(tr("Name"));
    name_->setText(QString::fromStdString(item.assignedOwner.value_or(item.owner)));
    column->addWidget(name_);
    original_ = new QLabel(tr("Original owner: ") + QString::fromStdString(item.owner), content_);
    original_->setTextFormat(Qt::PlainText);
    original_->setFont(caption(font()));
    original_->setForegroundRole(QPalette::PlaceholderText);
    original_->setWordWrap(true);
    column->addWidget(original_);
    column->addWidget(problem_);
    if (item.assignedOwner) {
        useOriginal_ = new QPushButton(tr("Use Original"));
        useOriginal_->setAutoDefault(false);
        connect(useOriginal_, &QPushButton::clicked, this, [this] {
            if (handlers_.save) {
                handlers_.save(ActionItemChange::setOwner(itemID_, std::nullopt));
            }
        });
    }
    column->addWidget(buttonRow(useOriginal_, tr("Save")));
    connect(name_, &QLineEdit::textChanged, this, [this] { updateSaveEnabled(); });
    // Return saves even a draft the button refuses: the core then says why.
    connect(name_, &QLineEdit::returnPressed, this, [this] { submit(); });
    name_->setFocus();
}

void ActionItemEditorPopover::buildNotes(const ActionItem& item) {
    auto* column = static_cast<QVBoxLayout*>(content_->layout());
    setFixedWidth(400);
    column->addWidget(headline(accessibleTitle(Editor::notes), content_));
    notes_ = new QPlainTextEdit(content_);
    notes_->setAccessibleName(tr("Action item notes"));
    notes_->setFixedHeight(140);
    notes_->setTabChangesFocus(true);
    notes_->setFrameShape(QFrame::Box);
    notes_->setLineWidth(1);
    notes_->setPlainText(QString::fromStdString(item.notes.value_or("")));
    column->addWidget(notes_);
    column->addWidget(problem_);
    counter_ = new QLabel(content_);
    counter_->setFont(caption(font()));
    counter_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(buttonRow(counter_, tr("Save")));
    connect(notes_, &QPlainTextEdit::textChanged, this, [this] { updateSaveEnabled(); });
    notes_->setFocus();
}

void ActionItemEditorPopover::updateSaveEnabled() {
    switch (editor_) {
    case Editor::dueDate:
        save_->setEnabled(true);
        return;
    case Editor::owner:
        save_->setEnabled(ownerSaveEnabled(name_->text().toStdString()));
        return;
    case Editor::notes: {
        const std::string draft = notes_->toPlainText().toStdString();
        counter_->setText(notesCounter(draft));
        save_->setEnabled(notesSaveEnabled(draft));
        return;
    }
    }
}

void ActionItemEditorPopover::submit() {
    if (saving_ || !handlers_.save) {
        return;
    }
    switch (editor_) {
    case Editor::dueDate: {
        const QDate chosen = calendar_->selectedDate();
        const auto day = zoned_.date(chosen.year(), chosen.month(), chosen.day());
        if (day) {
            handlers_.save(ActionItemChange::setDueDate(itemID_, noonOf(*day, zoned_)));
        }
        return;
    }
    case Editor::owner:
        handlers_.save(ActionItemChange::setOwner(itemID_, name_->text().toStdString()));
        return;
    case Editor::notes:
        if (notesSaveEnabled(notes_->toPlainText().toStdString())) {
            handlers_.save(ActionItemChange::setNotes(itemID_, notes_->toPlainText().toStdString()));
        }
        return;
    }
}

void ActionItemEditorPopover::setSaving(bool saving) {
    saving_ = saving;
    content_->setEnabled(!saving);
}

void ActionItemEditorPopover::setProblem(const std::optional<std::string>& problem) {
    problem_->setText(QString::fromStdString(problem.value_or("")));
    problem_->setVisible(problem.has_value());
    adjustSize();
}

void ActionItemEditorPopover::popUp(QWidget* anchor) {
    adjustSize();
    const QPoint below = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
    QPoint place(below.x() - width() / 2, below.y() + 2);
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        place.setX(std::clamp(place.x(), area.left(), std::max(area.left(), area.right() - width())));
        if (place.y() + height() > area.bottom()) {
            // No room below: open above the button instead.
            place.setY(std::max(area.top(), anchor->mapToGlobal(QPoint(0, 0)).y() - height() - 2));
        }
    }
    move(place);
    show();
    if (name_) {
        name_->setFocus();
    } else if (notes_) {
        notes_->setFocus();
    } else if (calendar_) {
        calendar_->setFocus();
    }
}

void ActionItemEditorPopover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && editor_ == Editor::dueDate) {
        submit();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ActionItemEditorPopover::paintEvent(QPaintEvent*) {
    // A popup has no window frame here: its own background and edge set it
    // apart from the window under it.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ActionItemEditorPopover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!closedTold_) {
        closedTold_ = true;
        if (handlers_.closed) {
            handlers_.closed();
        }
    }
}

bool ActionItemEditorPopover::ownerSaveEnabled(const std::string& draft) {
    return !text::trimmed(draft).empty() && text::characterCount(draft) <= ActionItem::maximumOwnerLength;
}

bool ActionItemEditorPopover::notesSaveEnabled(const std::string& draft) {
    return text::characterCount(draft) <= ActionItem::maximumNotesLength;
}

QString ActionItemEditorPopover::notesCounter(const std::string& draft) {
    const QLocale locale = QLocale::system();
    return locale.toString(qlonglong(text::characterCount(draft))) + " / " +
           locale.toString(qlonglong(ActionItem::maximumNotesLength));
}

Date ActionItemEditorPopover::dueDateSeed(const ActionItem& item, const ZonedCalendar& calendar, Date now) {
    if (item.dueDate) {
        return *item.dueDate;
    }
    return calendar.addingDays(now, 1).value_or(now);
}

Date ActionItemEditorPopover::noonOf(Date day, const ZonedCalendar& calendar) {
    const auto fields = calendar.fields(day);
    if (!fields) {
        return day;
    }
    return calendar.date(fields->year, fields->month, fields->day, 12).value_or(day);
}

} // namespace mirvak
