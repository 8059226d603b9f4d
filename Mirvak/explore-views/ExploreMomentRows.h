#pragma once

#include "Mirvak/explore-views/ExploreMomentRow.h"
#include "Mirvak/ui/Theme.h"

#include <QWidget>

#include <cstddef>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace mirvak {

class RecorderStore;

// A column of moment rows for a card that may list thousands of moments (a
// question asked in every meeting, a decision restated all year): the first
// `firstBatch` rows are made at once, the rest `batch` at a time on later
// turns of the event loop, so that the page is drawn before the long tail
// exists. Every row is listed in the end, in the given order.
class ExploreMomentRows : public QWidget {
    Q_OBJECT

public:
    static constexpr std::size_t firstBatch = 24;
    static constexpr std::size_t batch = 48;

    using Entry = std::pair<ExploreMoment, ExploreMomentRow::Options>;

    ExploreMomentRows(const Theme& theme, RecorderStore& store, std::vector<Entry> entries,
                      QWidget* parent = nullptr);

    // The rows made so far, and how many there will be.
    std::size_t madeCount() const { return made_; }
    std::size_t totalCount() const { return entries_.size(); }
    // Makes the rest at once (a test, or a caller that needs them all).
    void finish();

private:
    void makeUpTo(std::size_t count);
    void scheduleNext();

    Theme theme_;
    RecorderStore& store_;
    std::vector<Entry> entries_;
    std::size_t made_ = 0;
    QVBoxLayout* column_ = nullptr;
};

} // namespace mirvak
