#pragma once

#include "Mirvak/recording/dashboard/DashboardRules.h"
#include "Mirvak/ui/Theme.h"

#include <QWidget>

namespace mirvak {

// A large figure: each value semibold at `size` pixels, its unit (when it
// has one) at half that in the secondary colour, all on one baseline, 3 px
// between items and 4 px more before every value but the first. When the width is short it shrinks to 60 % before the
// values elide.
class DashboardValue : public QWidget {
public:
    DashboardValue(DashboardValueParts parts, double size, const Theme& theme, QWidget* parent = nullptr);

    const DashboardValueParts& parts() const { return parts_; }
    void setParts(DashboardValueParts parts);
    // The text the figure reads as: "1 hr 5 min".
    QString spokenText() const;
    // The scale it draws at for its width (1 when it fits, at least 0.6).
    double fittedScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont valueFont(double scale) const;
    QFont unitFont(double scale) const;
    double naturalWidth(double scale) const;

    DashboardValueParts parts_;
    double size_;
    Theme theme_;
};

} // namespace mirvak
