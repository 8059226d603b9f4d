#pragma once

#include "Mirvak/ui/Theme.h"
#include "MirvakCore/analytics/SpeakingHabits.h"

#include <QWidget>

#include <vector>

class QLabel;

namespace mirvak {

class FillerChips;
class SpeakingHabitsMetric;

// The figures of the speaking-habits card, 12 px apart: the talk share,
// pace and filler rate side by side (24 px apart, each at its own width),
// the five most frequent fillers as chips or "No filler words detected.",
// and the footnote of how many meetings were counted. Reads only
// `meetingCount`, the two averages, `topFillers` and the filler rate of
// the habits it is given.
class SpeakingHabitsContent : public QWidget {
    Q_OBJECT

public:
    SpeakingHabitsContent(SpeakingHabits habits, const Theme& theme, QWidget* parent = nullptr);

    const SpeakingHabits& habits() const { return habits_; }
    const std::vector<SpeakingHabitsMetric*>& metrics() const { return metrics_; }
    // The chips, or none when no filler was counted.
    FillerChips* chips() const { return chips_; }
    // "No filler words detected.", or none when there are chips.
    QLabel* noFillers() const { return noFillers_; }
    QLabel* footnote() const { return footnote_; }

private:
    SpeakingHabits habits_;
    std::vector<SpeakingHabitsMetric*> metrics_;
    FillerChips* chips_ = nullptr;
    QLabel* noFillers_ = nullptr;
    QLabel* footnote_ = nullptr;
};

} // namespace mirvak
