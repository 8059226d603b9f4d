/*
 * Paints a grid of average minutes by weekday and hour, and shows a help text for the cell under
 * the pointer. setContent stores the figures and what is derived from them, the maximum and the
 * row names; the constructor goes through it too. Geometry is worked out afresh from the widget's
 * width and font on each call, and painting and hit testing share cellRect. Rows are numbered as
 * shown on screen, so heatRow has to translate a row before it indexes grid_ or the weekday names.
 */
#include "Mirvak/explore-views/ExploreRhythmHeatMap.h"

#include "Mirvak/explore-views/ExploreRhythmTint.h"
#include "Mirvak/ui/TextStyle.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace mirvak {

namespace {

// Both ends are shown, hence the added one: hours 7 to 21 make 15 columns.
constexpr int hourColumns = ExploreRhythmRules::lastShownHour - ExploreRhythmRules::firstShownHour + 1;

} // namespace

ExploreRhythmHeatMap::ExploreRhythmHeatMap(const Theme& theme, const ExploreRhythm::Grid& grid,
                                           ExploreRhythmRules::Hours hours, ZonedCalendar calendar, Date now,
                                           const std::string& busyText, QWidget* parent)
    : QWidget(parent), theme_(theme), hours_(hours), calendar_(calendar), now_(now) {
    setObjectName("rhythmHeatMap");
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The initialiser list copied the calendar, so it can be moved here. This call must run before
    // the first paint, since it fills the seven row names that paintEvent indexes.
    setContent(grid, hours, std::move(calendar), now, busyText);
}

void ExploreRhythmHeatMap::setContent(const ExploreRhythm::Grid& grid, ExploreRhythmRules::Hours hours,
                                      ZonedCalendar calendar, Date now, const std::string& busyText) {
    grid_ = grid;
    hours_ = hours;
    calendar_ = std::move(calendar);
    now_ = now;
    maximum_ = ExploreRhythmRules::heatMaximum(grid_);
    // The row names, read again only for another locale or week start.
    std::string rowsKey = calendar_.localeName() + ":" + std::to_string(calendar_.firstWeekday());
    // rowsKey_ starts empty while a built key holds at least a colon, so the first call always
    // fills the names.
    if (rowsKey != rowsKey_) {
        rowsKey_ = std::move(rowsKey);
        const std::vector<std::string> names = calendar_.shortWeekdaySymbols();
        rowNames_.clear();
        for (int row = 0; row < 7; ++row) {
            // With a week that starts on weekday 2, row 0 reads name 1 and row 6 wraps round to
            // name 0. A missing name becomes an empty string, so there are seven entries whatever
            // the calendar returns.
            const auto at = static_cast<std::size_t>(ExploreRhythmRules::heatRow(row, calendar_.firstWeekday()));
            rowNames_.push_back(at < names.size() ? names[at] : std::string());
        }
        // The row labels' width sets the columns and the hint.
        updateGeometry();
    }
    const QString name = QString::fromStdString(busyText);
    // Setting the name notifies assistive technology, so an unchanged text is not set again.
    if (name != accessibleName()) {
        setAccessibleName(name);
    }
    update();
}

// Sizes depend on the font and the row names, not on the theme, so a repaint is enough.
void ExploreRhythmHeatMap::setTheme(const Theme& theme) {
    theme_ = theme;
    update();
}

int ExploreRhythmHeatMap::labelWidth() const {
    const QFontMetrics metrics(textFont(font(), TextStyle::caption));
    int widest = 0;
    for (const std::string& name : rowNames_) {
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(name)));
    }
    return widest + spacing;
}

int ExploreRhythmHeatMap::headerHeight() const { return QFontMetrics(textFont(font(), TextStyle::caption2)).height() + spacing; }

double ExploreRhythmHeatMap::columnWidth() const {
    // Fifteen columns have 14 gaps between them: a width of 600 with labels of 33 leaves 525, or
    // 35 a column. Below 8 a column stops shrinking and the grid runs past the right edge instead.
    const double free = width() - labelWidth() - spacing * (hourColumns - 1);
    return std::max(8.0, free / hourColumns);
}

QRect ExploreRhythmHeatMap::cellRect(int row, int hour) const {
    const double column = columnWidth();
    const int index = hour - ExploreRhythmRules::firstShownHour;
    // Cut to whole pixels only after multiplying, so the fractions do not add up across the row:
    // at a column of 35.5, index 3 starts 115 after the labels, not 114.
    const int x = labelWidth() + static_cast<int>(index * (column + spacing));
    return {x, headerHeight() + row * (cellHeight + spacing), static_cast<int>(column), cellHeight};
}

// The row returned is the one on screen; translate it with heatRow before reading grid_. The gaps,
// labels and header give nothing.
std::optional<std::pair<int, int>> ExploreRhythmHeatMap::cellAt(QPoint point) const {
    for (int row = 0; row < 7; ++row) {
        for (int hour = ExploreRhythmRules::firstShownHour; hour <= ExploreRhythmRules::lastShownHour; ++hour) {
            if (cellRect(row, hour).contains(point)) {
                return std::pair{row, hour};
            }
        }
    }
    return std::nullopt;
}

QColor ExploreRhythmHeatMap::cellColor(int row, int hour) const {
    const int gridRow = ExploreRhythmRules::heatRow(row, calendar_.firstWeekday());
    // The second index is the hour of the day itself, not the column counted from the first shown
    // hour.
    const ExploreRhythmRules::BarColour colour = ExploreRhythmRules::heatColour(
        grid_[static_cast<std::size_t>(gridRow)][static_cast<std::size_t>(hour)], maximum_, gridRow, hour, hours_);
    return exploreRhythmColor(theme_, colour.tint, colour.opacity);
}

QSize ExploreRhythmHeatMap::sizeHint() const {
    return {labelWidth() + hourColumns * (28 + spacing), headerHeight() + 7 * (cellHeight + spacing) - spacing};
}

QSize ExploreRhythmHeatMap::minimumSizeHint() const {
    // Uses the same 8 as the floor in columnWidth, so at this width all the columns still fit.
    return {labelWidth() + hourColumns * (8 + spacing), sizeHint().height()};
}

void ExploreRhythmHeatMap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = roleColor(theme_, ColorRole::secondaryText);
    painter.setPen(secondary);
    painter.setFont(textFont(font(), TextStyle::caption2));
    for (int hour = ExploreRhythmRules::firstShownHour; hour <= ExploreRhythmRules::lastShownHour; ++hour) {
        if (hour % 2 == 0) {
            const QRect cell = cellRect(0, hour);
            // The label may reach 10 beyond its column on both sides. With columns of 28 it gets
            // 48, and the next label, two columns on, starts about 62 further right.
            painter.drawText(QRect(cell.left() - 10, 0, cell.width() + 20, headerHeight() - spacing),
                             Qt::AlignCenter, QString::fromStdString(ExploreRhythmRules::timeText(hour, now_, calendar_)));
        }
    }
    painter.setFont(textFont(font(), TextStyle::caption));
    for (int row = 0; row < 7; ++row) {
        const QRect first = cellRect(row, ExploreRhythmRules::firstShownHour);
        painter.setPen(secondary);
        painter.drawText(QRect(0, first.top(), labelWidth(), cellHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(rowNames_[static_cast<std::size_t>(row)]));
        for (int hour = ExploreRhythmRules::firstShownHour; hour <= ExploreRhythmRules::lastShownHour; ++hour) {
            QPainterPath path;
            path.addRoundedRect(QRectF(cellRect(row, hour)), 3, 3);
            painter.fillPath(path, cellColor(row, hour));
        }
    }
}

bool ExploreRhythmHeatMap::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const auto cell = cellAt(help->pos())) {
            // The help text and the grid both need the translated row, or the tooltip would name
            // another weekday than the label beside it.
            const int gridRow = ExploreRhythmRules::heatRow(cell->first, calendar_.firstWeekday());
            const double minutes =
                grid_[static_cast<std::size_t>(gridRow)][static_cast<std::size_t>(cell->second)];
            QToolTip::showText(help->globalPos(),
                               QString::fromStdString(
                                   ExploreRhythmRules::heatHelp(gridRow, cell->second, minutes, now_, calendar_)),
                               this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace mirvak
