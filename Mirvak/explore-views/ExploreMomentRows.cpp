/*
 * Builds a column of moment rows in batches, with an optional footnote below. The constructor
 * makes the first batch and queues a timer; each timer turn makes another batch and queues the
 * next until no entries are left. The count of rows made is also the index of the next entry, so
 * the timer and finish() can both add rows without repeating or skipping one.
 */
#include "Mirvak/explore-views/ExploreMomentRows.h"

#include "Mirvak/catalog/LocalizedNumber.h"
#include "Mirvak/ui/TextStyle.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace mirvak {

ExploreMomentRows::ExploreMomentRows(const Theme& theme, RecorderStore& store, std::vector<Entry> entries,
                                     QWidget* parent, std::size_t total)
    : QWidget(parent), theme_(theme), store_(store), entries_(std::move(entries)) {
    setObjectName("exploreMomentRows");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    column_ = new QVBoxLayout;
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // Rows have a layout of their own, so those made later still land above the footnote.
    outer->addLayout(column_);
    if (const std::string note = footnote(entries_.size(), total); !note.empty()) {
        auto* label = new QLabel(QString::fromStdString(note), this);
        label->setObjectName("exploreMomentRowsFootnote");
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        setTextStyle(label, TextStyle::footnote);
        setTextColor(label, ColorRole::secondaryText);
        outer->addWidget(label);
    }
    makeUpTo(firstBatch);
    scheduleNext();
}

std::string ExploreMomentRows::footnote(std::size_t listed, std::size_t total, const std::string& locale) {
    // A total of 0, the default, also ends here and gives no footnote.
    if (total <= listed) {
        return {};
    }
    return "Showing the first " + localizedWholeNumber(static_cast<std::int64_t>(listed), locale) + " of " +
           localizedWholeNumber(static_cast<std::int64_t>(total), locale) + ".";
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

// With 200 entries the count goes 24, 72, 120, 168, 200, and then no timer is queued. If finish()
// runs in between, the pending turn finds nothing to make and stops.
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
