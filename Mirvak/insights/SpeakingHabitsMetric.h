#pragma once

#include "Mirvak/insights/SpeakingHabitsContentRules.h"
#include "Mirvak/ui/Theme.h"

#include <QFrame>

namespace mirvak {

// One metric column of the speaking-habits card: the label in the
// subheadline style and the secondary colour, 2 px above the value in the
// title style at demibold weight, on one line. A value too wide for the
// column shrinks step by step down to 0.6 of its size, and only then is
// cut. Drawn as one frameless frame so that assistive technology reads
// label and value as one element; the help text is its tooltip.
class SpeakingHabitsMetric : public QFrame {
    Q_OBJECT

public:
    static constexpr double spacing = 2;
    static constexpr double smallestScale = 0.6;

    SpeakingHabitsMetric(SpeakingHabitsContentRules::Metric metric, const Theme& theme, QWidget* parent = nullptr);

    const SpeakingHabitsContentRules::Metric& metric() const { return metric_; }
    QFont labelFont() const;
    QFont valueFont() const;
    // The value's font within `width`: `full`, or smaller in steps until
    // the text fits, never below `smallestScale` of it.
    static QFont fittedFont(const QFont& full, const QString& text, double width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SpeakingHabitsContentRules::Metric metric_;
    QColor labelColor_;
    QColor valueColor_;
};

} // namespace mirvak
