#pragma once

#include "Mirvak/recording/dashboard/DashboardCard.h"
#include "MirvakCore/archive/library/capture/RecordingDashboardStatistics.h"

#include <utility>
#include <vector>

class QLabel;

namespace mirvak {

// The "Library Storage" card: the bytes the library's recorded media take,
// a proportion bar of video, app audio, microphones and other tracks, a
// row for each kind and a line on what the Trash holds (or that it is
// still being read).
class DashboardStorageCard : public DashboardCard {
public:
    DashboardStorageCard(const RecordingDashboardStatistics& stats, bool trashLoading, const Theme& theme,
                         QWidget* parent = nullptr);

    // The bar's rectangles as drawn, (x, width) from its leading edge.
    std::vector<std::pair<double, double>> barSegments() const;
    QWidget* proportionBar() const { return bar_; }
    QLabel* trashLine() const { return trash_; }

private:
    std::vector<RecordingDashboardStatistics::Storage> storage_;
    QWidget* bar_ = nullptr;
    QLabel* trash_ = nullptr;
};

} // namespace mirvak
