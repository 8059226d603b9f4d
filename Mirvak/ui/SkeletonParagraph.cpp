#include "Mirvak/ui/SkeletonParagraph.h"

#include "Mirvak/ui/SkeletonBlock.h"

#include <QPainter>

#include <cmath>

namespace mirvak {

SkeletonParagraph::SkeletonParagraph(std::vector<double> widths, double lineHeight, QWidget* parent)
    : QWidget(parent), widths_(std::move(widths)), lineHeight_(lineHeight) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

QSize SkeletonParagraph::sizeHint() const {
    const auto lines = static_cast<double>(widths_.size());
    const double height = widths_.empty() ? 0 : lines * lineHeight_ + (lines - 1) * lineSpacing;
    return {120, static_cast<int>(std::ceil(height))};
}

QRectF SkeletonParagraph::lineRect(std::size_t index, double width) const {
    return {0, static_cast<double>(index) * (lineHeight_ + lineSpacing), width * widths_.at(index), lineHeight_};
}

void SkeletonParagraph::paintShapes(QPainter& painter, const QBrush& brush) const {
    for (std::size_t line = 0; line < widths_.size(); ++line) {
        SkeletonBlock::paintShape(painter, lineRect(line, width()), 4, brush);
    }
}

void SkeletonParagraph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintShapes(painter, palette().color(QPalette::WindowText));
}

} // namespace mirvak
