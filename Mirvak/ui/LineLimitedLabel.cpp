#include "Mirvak/ui/LineLimitedLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace {

QStringList linesOf(QTextLayout& layout, const QString& text, const QFont& font, double width, int maxLines) {
    QStringList lines;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart()).simplified();
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (lines.isEmpty()) {
        lines << QString();
    }
    return lines;
}

void breakAnywhere(QTextLayout& layout) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
}

} // namespace

QStringList wrappedLines(const QString& text, const QFont& font, double width, int maxLines, bool breaksWords) {
    QTextLayout layout(text, font);
    if (breaksWords) {
        breakAnywhere(layout);
    }
    return linesOf(layout, text, font, width, maxLines);
}

LineLimitedLabel::LineLimitedLabel(int maxLines, QWidget* parent) : QWidget(parent), maxLines_(std::max(1, maxLines)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

LineLimitedLabel::~LineLimitedLabel() = default;

void LineLimitedLabel::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    layout_.reset();
    linesByWidth_.clear();
    updateGeometry();
    update();
}

void LineLimitedLabel::setTextRole(QPalette::ColorRole role) {
    role_ = role;
    update();
}

QStringList LineLimitedLabel::linesAt(int width) const {
    width = std::max(1, width);
    for (const auto& [known, lines] : linesByWidth_) {
        if (known == width) {
            return lines;
        }
    }
    if (!layout_) {
        layout_ = std::make_unique<QTextLayout>(text_, font());
        breakAnywhere(*layout_);
    }
    QStringList lines = linesOf(*layout_, text_, font(), width, maxLines_);
    if (linesByWidth_.size() == keptWidths) {
        linesByWidth_.erase(linesByWidth_.begin());
    }
    linesByWidth_.emplace_back(width, lines);
    return lines;
}

QStringList LineLimitedLabel::shownLines() const { return linesAt(width()); }

int LineLimitedLabel::heightForWidth(int width) const {
    const auto lines = linesAt(width);
    return static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing() * static_cast<double>(lines.size())));
}

QSize LineLimitedLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    // As wide as the text on one line; the layout narrows it.
    const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(text_.simplified()))) + 1;
    return {std::min(width, 480), static_cast<int>(std::ceil(metrics.lineSpacing()))};
}

QSize LineLimitedLabel::minimumSizeHint() const {
    return {0, static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing()))};
}

void LineLimitedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(role_));
    const QFontMetricsF metrics(font());
    double y = 0;
    for (const QString& line : shownLines()) {
        painter.drawText(QRectF(0, y, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
}

void LineLimitedLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        layout_.reset();
        linesByWidth_.clear();
        updateGeometry();
    }
}

} // namespace mirvak
