/*
 * Builds a fixed-width dialog in its constructor from a list of candidates and reports a picked
 * row through a callback. Each row's click handler holds its own copy of the event, so the
 * caller's vector needs to live no longer than the constructor call. A click closes the dialog and
 * then runs the callback, while Cancel goes through reject and leaves it alone.
 */
#include "Mirvak/calendar-views/CalendarEventChooserSheet.h"

#include "Mirvak/ui/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mirvak {

namespace {

// A flat button whose label is two lines in two styles: the event's title
// in medium weight, the provider and start below it in the caption font.
QPushButton* candidateRow(const CalendarReviewContent::Candidate& candidate, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    // The button has no text of its own, so a screen reader gets the two lines from the accessible
    // name and description.
    button->setAccessibleName(QString::fromStdString(candidate.title));
    button->setAccessibleDescription(QString::fromStdString(candidate.detail));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* lines = new QVBoxLayout(button);
    lines->setContentsMargins(8, 8, 8, 8);
    lines->setSpacing(3);
    auto* title = new QLabel(QString::fromStdString(candidate.title), button);
    // A label left on automatic format would render markup found in an event title; as plain text,
    // tags show as typed.
    title->setTextFormat(Qt::PlainText);
    setTextStyle(title, TextStyle::body, QFont::Medium);
    auto* detail = new QLabel(QString::fromStdString(candidate.detail), button);
    detail->setTextFormat(Qt::PlainText);
    setTextStyle(detail, TextStyle::caption);
    setTextColor(detail, ColorRole::secondaryText);
    for (QLabel* label : {title, detail}) {
        // The labels cover the button, so mouse events must pass through them for a click to reach
        // it.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        lines->addWidget(label);
    }
    // A push button derives its size hint from its own text and icon, not from a layout inside it.
    // Without this minimum the row could shrink to the height of an empty button.
    button->setMinimumHeight(lines->sizeHint().height());
    return button;
}

} // namespace

CalendarEventChooserSheet::CalendarEventChooserSheet(const std::vector<CalendarReviewContent::Candidate>& candidates,
                                                     std::function<void(const CalendarEvent&)> chosen, QWidget* parent)
    : QDialog(parent), chosen_(std::move(chosen)) {
    setObjectName("calendarEventChooser");
    setWindowTitle(titleText);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto* title = new QLabel(titleText, this);
    setTextStyle(title, TextStyle::title2, QFont::Bold);
    column->addWidget(title);
    auto* note = new QLabel(noteText, this);
    note->setWordWrap(true);
    setTextColor(note, ColorRole::secondaryText);
    column->addWidget(note);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("calendarEventCandidates");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    if (candidates.empty()) {
        auto* empty = new QLabel(emptyText, list);
        empty->setWordWrap(true);
        setTextColor(empty, ColorRole::secondaryText);
        rows->addWidget(empty);
    }
    for (const CalendarReviewContent::Candidate& candidate : candidates) {
        QPushButton* row = candidateRow(candidate, list);
        connect(row, &QPushButton::clicked, this, [this, event = candidate.event] {
            // The sheet goes first; the change then starts from the view.
            const std::function<void(const CalendarEvent&)> chosen = chosen_;
            // This emits finished, whose handlers may let go of the sheet. After it, only the
            // local copy and the captured event are used, not chosen_.
            accept();
            if (chosen) {
                chosen(event);
            }
        });
        rows->addWidget(row);
    }
    rows->addStretch();
    scroll->setWidget(list);
    scroll->setMaximumHeight(maximumListHeight);
    // Measured once the rows are in: a list hinting 180 makes the area at least 180 high, one
    // hinting 900 stops at 300 and scrolls.
    scroll->setMinimumHeight(std::min(maximumListHeight, list->sizeHint().height()));
    column->addWidget(scroll);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
}

} // namespace mirvak
