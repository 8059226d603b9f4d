#include "Mirvak/explore-views/ExploreMomentRows.h"

#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace mirvak {

ExploreMomentRows::ExploreMomentRows(const Theme& theme, RecorderStore& store, std::vector<Entry> entries,
                                     QWidget* parent)
    : QWidget(parent), theme_(theme), store_(store), entries_(std::move(entries)) {
    setObjectName("exploreMomentRows");
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    makeUpTo(firstBatch);
    scheduleNext();
}

void ExploreMomentRows::finish() {
    makeUpTo(entries_.size());
}

void ExploreMomentRows::makeUpTo(std::size_t count) {
    const std::size_t end = std::min(count, entries_.size());
    for (; made_ < end; ++made_) {
        column_->addWidget(new ExploreMomentRow(theme_, store_, entries_[made_].first, entries_[made_].second, this));
    }
}

void ExploreMomentRows::scheduleNext() {
    if (made_ >= entries_.size()) {
        return;
    }
    // Bound to this widget: a card taken down before its tail is made
    // makes nothing more.
    QTimer::singleShot(0, this, [this] {
        makeUpTo(made_ + batch);
        scheduleNext();
    });
}

} // namespace mirvak
