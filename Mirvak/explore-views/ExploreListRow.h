#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class QPainter;
class QPalette;
class QRect;

namespace mirvak {

// One row of an Explore page's long list, drawn by its item delegate rather
// than built of widgets, so that only the rows on screen cost anything: the
// text on at most `lines` lines (the last cut with "…"), 3 points above a
// caption line of, 6 points apart, the status symbol in its colour, an
// optional badge, an optional name in medium weight, the meeting's title
// (cut first when the line is short), its day, and an optional trailing
// badge. Every row of one list has the same height.
struct ExploreListRow {
    struct Badge {
        QString text;
        QColor tint;
    };

    QString text;
    int lines = 2;
    QString symbol;
    QColor symbolColor;
    std::optional<Badge> badge;
    std::optional<QString> name;
    QString title;
    QString day;
    std::optional<Badge> trailingBadge;

    // 2 points above and below, inside an inset of `inset` on each side.
    static constexpr int inset = 8;
    static constexpr int padding = 4;
    static int height(const QFont& base, int lines);
    // Draws the row into `rect` (the whole row of the list), on the accent
    // when selected.
    void paint(QPainter& painter, const QRect& rect, const QFont& base, const QPalette& palette,
               bool selected) const;
};

} // namespace mirvak
