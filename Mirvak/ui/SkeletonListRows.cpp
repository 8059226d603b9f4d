#include "Mirvak/ui/SkeletonListRows.h"

#include "Mirvak/ui/SkeletonBlock.h"
#include "Mirvak/ui/SkeletonParagraph.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace mirvak {
namespace {

constexpr std::array<double, 6> lineWidths{0.55, 0.4, 0.62, 0.48, 0.35, 0.58};

QWidget* rows(int count, QWidget* parent) {
    auto* list = new QWidget(parent);
    auto* stack = new QVBoxLayout(list);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    for (int row = 0; row < count; ++row) {
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 12, 0, 12);
        line->setSpacing(14);
        line->addWidget(new SkeletonBlock(28, 28, 7, list), 0, Qt::AlignVCenter);
        auto* text = new QVBoxLayout;
        text->setSpacing(8);
        text->addWidget(new SkeletonParagraph({SkeletonListRows::lineWidth(row)}, 12, list));
        text->addWidget(new SkeletonBlock(140, 9, 4, list), 0, Qt::AlignLeft);
        line->addLayout(text, 1);
        stack->addLayout(line);
    }
    stack->addStretch(1);
    return list;
}

} // namespace

SkeletonListRows::SkeletonListRows(int count, const QString& label, QWidget* parent)
    : SkeletonShimmer(
          label, [count](QWidget* host) { return rows(std::max(count, 0), host); }, parent),
      count_(std::max(count, 0)) {
    setObjectName("skeletonListRows");
}

double SkeletonListRows::lineWidth(int row) {
    return lineWidths[static_cast<std::size_t>(row) % lineWidths.size()];
}

} // namespace mirvak
