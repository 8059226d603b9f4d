/*
 * Paints a list of meetings as rows on one widget and works out for itself which row the pointer
 * is on. Row positions are computed for one width and kept; painting, size hints, hit tests and
 * tooltips all read them, so they agree on where a row lies. Hover and press are kept as row
 * indexes, with -1 for none, and a matching release calls the open callback.
 */
#include "Mirvak/explore-views/ExploreSeriesMeetings.h"

#include "Mirvak/explore-views/ExploreDurationText.h"
#include "Mirvak/explore-views/ExploreMomentRules.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace mirvak {

namespace {

constexpr int symbolSide = 14;
// This gap separates the symbol from the title and the length from the day; the wider one below
// keeps the title off the length.
constexpr int gap = 6;
constexpr int leastGap = 8;
// Between a link and its overview, and between one meeting and the next.
constexpr int overviewGap = 2;
constexpr int rowGap = 6;

QFont overviewFont(const QFont& base) {
    return textFont(base, TextStyle::caption);
}

// The text broken into lines of `width`, at most `lines`, the last cut
// with "…" when more is left.
QStringList wrapped(const QString& text, const QFont& font, int width, int lines) {
    // An empty result also tells placed() to leave out the gap above the overview.
    QStringList result;
    if (width <= 0 || text.isEmpty()) {
        return result;
    }
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (result.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // The line has no text until it is given a width, so this must come before its start and
        // length are read.
        line.setLineWidth(width);
        QString shown = text.mid(line.textStart(), line.textLength());
        // On the last allowed line the whole remaining text is elided, not just the part that
        // fitted, so the cut falls at the full width and shows the "…".
        if (result.size() == lines - 1 && line.textStart() + line.textLength() < text.size()) {
            shown = QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
        }
        result << shown.trimmed();
    }
    layout.endLayout();
    return result;
}

} // namespace

ExploreSeriesMeetings::ExploreSeriesMeetings(const ExploreSeries& series,
                                             std::function<void(const ExploreSeries::Occurrence&)> open,
                                             QWidget* parent)
    : QWidget(parent), rows_(series.occurrences.rbegin(), series.occurrences.rend()), open_(std::move(open)) {
    setObjectName("exploreSeriesMeetings");
    // Without tracking, moves would arrive only while a button is held and rows could not react to
    // hovering.
    setMouseTracking(true);
    setAccessibleName("Meetings");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Both lists share their indexes with rows_. The texts do not depend on the width, so they are
    // made once here and not at each paint.
    dates_.reserve(rows_.size());
    lengths_.reserve(rows_.size());
    for (const ExploreSeries::Occurrence& occurrence : rows_) {
        dates_.push_back(QString::fromStdString(ExploreMomentRules::shortDate(occurrence.startedAt)));
        lengths_.push_back(QString::fromStdString(exploreDurationText(occurrence.duration)));
    }
}

int ExploreSeriesMeetings::linkHeight() const {
    // The taller of text and symbol, plus 2 points above and below: a font height of 16 gives 20.
    return std::max(fontMetrics().height(), symbolSide) + 4;
}

int ExploreSeriesMeetings::overviewLineHeight() const {
    return QFontMetrics(overviewFont(font())).lineSpacing();
}

// Holds the layout of one width at a time: a call with another width refills the same vector, so a
// returned reference must not be kept across such a call. With a link height of 20 and two
// overview lines of 13, a row is 20 + 2 + 26 = 48 high and the next starts at 54.
const std::vector<ExploreSeriesMeetings::Placed>& ExploreSeriesMeetings::placed(int width) const {
    if (width == placedWidth_ && placed_.size() == rows_.size()) {
        return placed_;
    }
    placedWidth_ = width;
    placed_.clear();
    placed_.reserve(rows_.size());
    const QFont small = overviewFont(font());
    int top = 0;
    for (const ExploreSeries::Occurrence& occurrence : rows_) {
        Placed row;
        row.top = top;
        row.linkHeight = linkHeight();
        if (occurrence.overview && !occurrence.overview->empty()) {
            row.overview = wrapped(QString::fromStdString(*occurrence.overview), small, width - overviewIndent,
                                   overviewLines);
        }
        row.height = row.linkHeight +
                     (row.overview.isEmpty() ? 0 : overviewGap + overviewLineHeight() * int(row.overview.size()));
        top += row.height + rowGap;
        placed_.push_back(row);
    }
    return placed_;
}

int ExploreSeriesMeetings::heightForWidth(int width) const {
    const auto& rows = placed(width);
    // The last row's end leaves out the gap that would follow it: two rows of 48 need 102, not
    // 108.
    return rows.empty() ? 0 : rows.back().top + rows.back().height;
}

QSize ExploreSeriesMeetings::sizeHint() const {
    // Before the widget has a useful width the height is worked out for 300, so long overviews do
    // not ask for the height of a very narrow column.
    const int width = std::max(this->width(), 300);
    return {width, heightForWidth(width)};
}

QSize ExploreSeriesMeetings::minimumSizeHint() const {
    return {100, heightForWidth(std::max(this->width(), 100))};
}

QRect ExploreSeriesMeetings::rowRect(int row) const {
    const auto& rows = placed(width());
    if (row < 0 || row >= int(rows.size())) {
        return {};
    }
    return {0, rows[std::size_t(row)].top, width(), rows[std::size_t(row)].height};
}

// Only the vertical position counts. A point in the gap between two rows belongs to neither and
// gives -1.
int ExploreSeriesMeetings::rowAt(const QPoint& point) const {
    const auto& rows = placed(width());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        if (point.y() >= rows[index].top && point.y() < rows[index].top + rows[index].height) {
            return int(index);
        }
    }
    return -1;
}

QStringList ExploreSeriesMeetings::overviewLinesOf(int row) const {
    const auto& rows = placed(width());
    return row >= 0 && row < int(rows.size()) ? rows[std::size_t(row)].overview : QStringList();
}

void ExploreSeriesMeetings::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QColor primary = palette().color(QPalette::WindowText);
    const QColor secondary = roleColor(palette(), ColorRole::secondaryText);
    const QPixmap symbol = SymbolIcon::tinted("waveform", symbolSide, devicePixelRatioF(), secondary);
    const QFontMetrics metrics(font());
    const QFont small = overviewFont(font());
    const auto& rows = placed(width());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const Placed& row = rows[index];
        const QRect bounds(0, row.top, width(), row.height);
        // Rows outside the area to repaint are skipped, which keeps scrolling a long list cheap.
        if (!bounds.intersects(event->rect())) {
            continue;
        }
        const QRect link(0, row.top, width(), row.linkHeight);
        // The tint needs both, so sliding off a pressed row removes it and sliding back brings it
        // again.
        if (int(index) == pressed_ && int(index) == hovered_) {
            painter.fillRect(link, roleColor(palette(), ColorRole::primaryText, 0.06));
        }
        painter.drawPixmap(QPoint(0, link.top() + (link.height() - symbolSide) / 2), symbol);
        // The length and the day at the far end, the title in what is left.
        painter.setFont(font());
        painter.setPen(secondary);
        // The right edge moves left as each text is placed. At a width of 300, with a day 40 wide
        // and a length 50 wide, the day starts at 260, the length at 204, and the title gets 20 to
        // 196.
        int right = width();
        const QString& date = dates_[index];
        const int dateWidth = metrics.horizontalAdvance(date);
        painter.drawText(QRect(right - dateWidth, link.top(), dateWidth, link.height()), Qt::AlignVCenter, date);
        right -= dateWidth + gap;
        const QString& length = lengths_[index];
        const int lengthWidth = metrics.horizontalAdvance(length);
        painter.drawText(QRect(right - lengthWidth, link.top(), lengthWidth, link.height()), Qt::AlignVCenter,
                         length);
        right -= lengthWidth + leastGap;
        const int left = symbolSide + gap;
        painter.setPen(primary);
        painter.drawText(QRect(left, link.top(), std::max(0, right - left), link.height()), Qt::AlignVCenter,
                         metrics.elidedText(QString::fromStdString(rows_[index].title), Qt::ElideRight,
                                            std::max(0, right - left)));
        if (!row.overview.isEmpty()) {
            painter.setFont(small);
            painter.setPen(secondary);
            // QRect::bottom() is the last pixel inside the link, hence the 1. The gap must match
            // the one placed() counts into the row's height.
            int y = link.bottom() + 1 + overviewGap;
            for (const QString& line : row.overview) {
                painter.drawText(QRect(overviewIndent, y, width() - overviewIndent, overviewLineHeight()),
                                 Qt::AlignLeft | Qt::AlignVCenter, line);
                y += overviewLineHeight();
            }
        }
    }
}

bool ExploreSeriesMeetings::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = rowAt(help->pos());
        if (row >= 0) {
            // Passing the row's rectangle makes Qt hide the tip once the pointer leaves that row.
            QToolTip::showText(help->globalPos(), "Open " + QString::fromStdString(rows_[std::size_t(row)].title),
                               this, rowRect(row));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

void ExploreSeriesMeetings::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A change of height alone moves no row. After a new width the overviews may wrap differently,
    // so the parent layout is told to ask for the height again.
    if (placedWidth_ != width()) {
        placed(width());
        updateGeometry();
    }
}

void ExploreSeriesMeetings::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The width has not changed, so only an impossible one makes placed() measure again with
        // the new font.
        placedWidth_ = -1;
        updateGeometry();
    }
}

void ExploreSeriesMeetings::mouseMoveEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    if (row != hovered_) {
        hovered_ = row;
        setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void ExploreSeriesMeetings::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = rowAt(event->position().toPoint());
    // Set here too, so the tint shows even if no move came before the press.
    hovered_ = pressed_;
    update();
}

void ExploreSeriesMeetings::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int row = rowAt(event->position().toPoint());
    const int pressed = pressed_;
    // Cleared before the callback runs, so the widget's state is settled whatever opening the
    // meeting does.
    pressed_ = -1;
    update();
    // A click is a press and a release on the same row.
    if (row >= 0 && row == pressed && open_) {
        open_(rows_[std::size_t(row)]);
    }
}

void ExploreSeriesMeetings::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Only the hover is dropped; the pressed row is left for the release to clear.
    if (hovered_ >= 0) {
        hovered_ = -1;
        update();
    }
}

} // namespace mirvak
