#pragma once

#include "Mirvak/recording/dashboard/DashboardRules.h"
#include "Mirvak/ui/Theme.h"

#include <QFrame>

#include <optional>
#include <string>

namespace mirvak {

class DashboardValue;

// One of the dashboard's figures: a label (symbol and title) in its tint,
// the large value, a secondary detail line and an optional footer, inset
// 14 px on the card surface and at least 114 px high. A screen reader
// reads it as one element: title, figure and detail.
class DashboardMetric : public QFrame {
public:
    DashboardMetric(const std::string& title, const char* symbol, const Theme::Rgb& tint, DashboardValueParts parts,
                    const std::optional<std::string>& detail, QWidget* footer, const Theme& theme,
                    QWidget* parent = nullptr);

    DashboardValue* value() const { return value_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme theme_;
    DashboardValue* value_ = nullptr;
};

} // namespace mirvak
