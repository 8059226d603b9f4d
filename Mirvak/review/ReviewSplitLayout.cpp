#include "Mirvak/review/ReviewSplitLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace mirvak {

double ReviewSplitLayout::clampedTranscriptWidth(double stored) {
    if (std::isnan(stored)) {
        return minimumTranscriptWidth;
    }
    return std::clamp(stored, minimumTranscriptWidth, maximumTranscriptWidth);
}

ReviewSplitLayout::Split ReviewSplitLayout::split(double width, double transcriptWidth, double minimumReviewWidth,
                                                  int children) {
    if (children <= 0) {
        return {};
    }
    double transcript = 0;
    if (children >= 2) {
        transcript = std::max(0.0, std::min(transcriptWidth, width - minimumReviewWidth));
    }
    return {width - transcript, transcript};
}

bool ReviewSplitLayout::isCompact(double reviewColumnWidth) {
    return reviewColumnWidth < compactColumnWidth;
}

ReviewSplitLayout::ReviewSplitLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

ReviewSplitLayout::~ReviewSplitLayout() {
    for (QLayoutItem* item : items_) {
        delete item;
    }
}

void ReviewSplitLayout::setTranscriptWidth(double stored) {
    const double clamped = clampedTranscriptWidth(stored);
    if (clamped == transcriptWidth_) {
        return;
    }
    transcriptWidth_ = clamped;
    invalidate();
}

void ReviewSplitLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
}

QLayoutItem* ReviewSplitLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* ReviewSplitLayout::takeAt(int index) {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

int ReviewSplitLayout::count() const {
    return static_cast<int>(items_.size());
}

void ReviewSplitLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    // Hidden children (the transcript pane while it is off) take no part.
    std::vector<QLayoutItem*> shown;
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty()) {
            shown.push_back(item);
        }
    }
    const Split parts = split(rect.width(), transcriptWidth_, minimumReviewWidth, static_cast<int>(shown.size()));
    const int transcript = static_cast<int>(std::lround(parts.transcript));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (i == 0) {
            shown[i]->setGeometry(QRect(rect.x(), rect.y(), rect.width() - transcript, rect.height()));
        } else {
            shown[i]->setGeometry(QRect(rect.x() + rect.width() - transcript, rect.y(), transcript, rect.height()));
        }
    }
}

QSize ReviewSplitLayout::sizeHint() const {
    // Whatever the container offers; 10 where it offers nothing.
    return {10, 10};
}

QSize ReviewSplitLayout::minimumSize() const {
    return {0, 0};
}

Qt::Orientations ReviewSplitLayout::expandingDirections() const {
    return Qt::Horizontal | Qt::Vertical;
}

} // namespace mirvak
