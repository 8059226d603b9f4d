#include "Mirvak/meeting/ActionItemEditorPopover.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/ui/FocusRing.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "MirvakCore/platform/Text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCalendarWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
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

// How the pop-up's own parts are told to assistive technologies, where
// Qt's description of them would differ.
enum class Part {
    // A widget whose focus lies with a part of its own (the calendar with
    // its day grid, a text area's viewport): Qt reports it focused beside
    // that part, so a screen reader would find two or three nodes focused.
    // It keeps its place in the tree, never focused itself.
    focusHeldInside,
    // The calendar's day grid: one table named with the day chosen
    // ("Due date, Thursday, March 7, 2024"), rather than a grid of
    // nameless cells of which the current one reports the focus beside the
    // grid. As the arrow keys move the day, the grid is told as a node
    // anew that takes the focus (see `tellDayChosen`).
    dayGrid,
};

QHash<QObject*, Part>& parts() {
    static QHash<QObject*, Part> described;
    return described;
}

class FocusHeldInsideAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.focused = false;
        return state;
    }
};

class DayGridAccessible : public QAccessibleWidget {
public:
    DayGridAccessible(QWidget* grid, QCalendarWidget* calendar)
        : QAccessibleWidget(grid, QAccessible::Table), calendar_(calendar) {}
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name || !calendar_) {
            return QAccessibleWidget::text(kind);
        }
        return calendar_->accessibleName() + ", " + calendar_->locale().toString(calendar_->selectedDate(), QLocale::LongFormat);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

private:
    QPointer<QCalendarWidget> calendar_;
};

bool isDescribedAs(QAccessibleInterface* node, Part part) {
    switch (part) {
    case Part::focusHeldInside:
        return dynamic_cast<FocusHeldInsideAccessible*>(node) != nullptr;
    case Part::dayGrid:
        return dynamic_cast<DayGridAccessible*>(node) != nullptr;
    }
    return false;
}

// Qt makes a widget's node the first time anything asks for it, and keeps
// it: a widget made by another (the calendar makes its grid) may have told
// a change, and so have its node, before it is described here. That node
// is let go, and the next question makes it anew as `part` says.
void describe(QObject* object, Part part) {
    if (!object) {
        return;
    }
    parts().insert(object, part);
    QObject::connect(object, &QObject::destroyed, [object] { parts().remove(object); });
    if (QAccessibleInterface* node = QAccessible::queryAccessibleInterface(object); node && !isDescribedAs(node, part)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(node));
    }
}

// A screen reader speaks a node's new name only as a new node, not as the
// node it is on renamed (it speaks neither this Qt's renaming events nor a
// focus event for the node it is on already): the grid's node is let go
// and made anew, and the new one takes the focus, so the reader speaks the
// day chosen as it speaks any control the focus reaches.
void tellDayChosen(QWidget* grid) {
    if (!grid->hasFocus()) {
        return;
    }
    if (QAccessibleInterface* node = QAccessible::queryAccessibleInterface(grid)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(node));
    }
    QAccessibleEvent focus(grid, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

// The pop-up to assistive technologies: a dialog named after what it
// edits, rather than a nameless filler; its parts as `Part` says.
QAccessibleInterface* popoverAccessible(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("mirvak::ActionItemEditorPopover")) {
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    }
    const auto found = parts().constFind(object);
    if (found == parts().constEnd()) {
        return nullptr;
    }
    switch (*found) {
    case Part::focusHeldInside:
        return new FocusHeldInsideAccessible(widget);
    case Part::dayGrid: {
        QCalendarWidget* calendar = nullptr;
        for (QWidget* at = widget->parentWidget(); at && !calendar; at = at->parentWidget()) {
            calendar = qobject_cast<QCalendarWidget*>(at);
        }
        return new DayGridAccessible(widget, calendar);
    }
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
    // Before anything asks for its description (a change of name does).
    describe(calendar_, Part::focusHeldInside);
    calendar_->setAccessibleName(tr("Due date"));
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setGridVisible(false);
    if (const auto fields = zoned_.fields(dueDateSeed(item, zoned_, now))) {
        calendar_->setSelectedDate(QDate(fields->year, fields->month, fields->day));
    }
    // The calendar's own arrows carry only a picture.
    if (auto* previous = calendar_->findChild<QToolButton*>("qt_calendar_prevmonth")) {
        previous->setAccessibleName(tr("Previous month"));
    }
    if (auto* next = calendar_->findChild<QToolButton*>("qt_calendar_nextmonth")) {
        next->setAccessibleName(tr("Next month"));
    }
    if (auto* grid = calendar_->findChild<QTableView*>("qt_calendar_calendarview")) {
        describe(grid, Part::dayGrid);
        // The day chosen is drawn as chosen with or without the focus: the
        // ring round the grid shows that the arrow keys move it.
        FocusRing::install(grid, 4, grid->viewport());
        connect(calendar_, &QCalendarWidget::selectionChanged, grid, [grid] { tellDayChosen(grid); });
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
    // A boxed text area gets no focus frame from the style: the shared ring
    // is drawn inside its viewport. The viewport reports no focus of its
    // own beside the text area's.
    FocusRing::install(notes_, 2, notes_->viewport());
    describe(notes_->viewport(), Part::focusHeldInside);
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
