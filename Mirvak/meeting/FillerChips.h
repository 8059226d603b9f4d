#pragma once

#include <QWidget>

#include "MirvakCore/analytics/MeetingInsights.h"

#include <vector>

namespace mirvak {

// The user's filler words as small capsules ("um ×3") that flow into rows
// 6 points apart, each one element for assistive technology ("um, 3 times").
class FillerChips : public QWidget {
    Q_OBJECT

public:
    static constexpr double spacing = 6;

    explicit FillerChips(std::vector<MeetingInsights::Filler> fillers, QWidget* parent = nullptr);

    const std::vector<MeetingInsights::Filler>& fillers() const { return fillers_; }
    // The chips in order.
    std::vector<QWidget*> chips() const;

private:
    std::vector<MeetingInsights::Filler> fillers_;
};

} // namespace mirvak
