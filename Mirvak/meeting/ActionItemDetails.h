#pragma once

#include <QWidget>

#include "Mirvak/meeting/ActionItemRowContext.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/artifacts/ActionItem.h"

#include <optional>
#include <string>

class QColor;
class QLabel;
class QPalette;
class QPixmap;

namespace mirvak {

// The single line of small secondary text under an item: its owner, a
// priority other than normal, the due date in a tinted capsule and whether
// the user added or edited it. Display only; it never changes the item.
// The rules it follows are the static functions, so they can be checked
// without drawing.
class ActionItemDetails : public QWidget {
    Q_OBJECT

public:
    // Which colour the due-date capsule takes.
    enum class DueTone { secondary,
                         warning,
                         accent };

    ActionItemDetails(const ActionItem& item, const ActionItemRowContext& context, QWidget* parent = nullptr);

    // The assigned owner, else the extracted one, verbatim.
    static std::string ownerTitle(const ActionItem& item);
    // "person.fill" only for the title "You" exactly, else "person.2".
    static std::string ownerSymbol(const ActionItem& item);
    // "High" or "Low"; nothing for a normal or missing priority.
    static std::optional<std::string> priorityTitle(const ActionItem& item);
    // "Added by you" for a manual item, else "Edited" once the user edited
    // it, else nothing.
    static std::optional<std::string> badge(const ActionItem& item);
    // Done: secondary; due on a day before today (in the calendar's zone):
    // warning; otherwise accent. Nothing without a due date.
    static std::optional<DueTone> dueTone(const ActionItem& item, const ZonedCalendar& calendar, Date now);
    static QColor toneColor(DueTone tone, const Theme& theme, const QPalette& palette);
    // The warning colour of overdue dates and high priority.
    static QColor warningColor(const Theme& theme);
    // `date` in the user's locale by an ICU skeleton ("EEEMMMd": "Tue, Mar
    // 5"), in the calendar's zone and calendar system.
    static std::string dateText(const char* skeleton, Date date, const ZonedCalendar& calendar);
    // A symbol in one colour, made once per symbol, size, scale and colour
    // (rows show the same few symbols many times); null when the icon
    // theme lacks it.
    static QPixmap symbolPixmap(const std::string& symbol, int side, qreal ratio, const QColor& color);
    // "Due Tuesday, March 5, 2024".
    static std::string dueAccessibleText(Date date, const ZonedCalendar& calendar);

    QLabel* ownerLabel() const { return owner_; }
    QWidget* priorityLabel() const { return priority_; }
    QWidget* dueCapsule() const { return due_; }
    QLabel* badgeLabel() const { return badge_; }

private:
    QLabel* owner_ = nullptr;
    QWidget* priority_ = nullptr;
    QWidget* due_ = nullptr;
    QLabel* badge_ = nullptr;
};

} // namespace mirvak
