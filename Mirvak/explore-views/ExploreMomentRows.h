#pragma once

#include "Mirvak/explore-views/ExploreMomentRow.h"
#include "Mirvak/ui/Theme.h"

#include <QWidget>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace mirvak {

class RecorderStore;

// A column of moment rows for a card that may list thousands of moments (a
// question asked in every meeting, a decision restated all year): the first
// `firstBatch` rows are made at once, the rest `batch` at a time on later
// turns of the event loop, so that the page is drawn before the long tail
// exists. Every given row is listed in the end, in the given order.
//
// A list longer than `listLimit` is cut there by its maker, which passes
// the whole count: tens of thousands of rows would keep a screen reader
// walking the window for seconds and help nobody read; a footnote says how
// many of how many are listed.
class ExploreMomentRows : public QWidget {
    Q_OBJECT

public:
    static constexpr std::size_t firstBatch = 24;
    static constexpr std::size_t batch = 48;
    static constexpr std::size_t listLimit = 200;

    using Entry = std::pair<ExploreMoment, ExploreMomentRow::Options>;

    // `total`: how many the whole list holds, when `entries` are its first
    // ones only; 0 for all of them.
    ExploreMomentRows(const Theme& theme, RecorderStore& store, std::vector<Entry> entries,
                      QWidget* parent = nullptr, std::size_t total = 0);

    // "Showing the first 200 of 133,340." for a cut list; empty otherwise.
    static std::string footnote(std::size_t listed, std::size_t total, const std::string& locale = {});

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
