#pragma once

#include "Mirvak/insights/WeeklyDigestRules.h"
#include "Mirvak/ui/Theme.h"

#include <QFrame>

namespace mirvak {

class LineLimitedLabel;

// One at-a-glance tile of the digest: the caption with its symbol in the
// tile's tint (subheadline, semibold), the large value on one line
// (shrinking to 60 % before it is cut), and the detail line in the
// secondary colour with the trend arrow before it. Inset 14 px on the card
// surface, the full width offered and at least 112 px high. A screen
// reader reads caption, value and detail together.
class DigestTile : public QFrame {
public:
    DigestTile(WeeklyDigestRules::Tile tile, const Theme& theme, QWidget* parent = nullptr);

    const WeeklyDigestRules::Tile& tile() const { return tile_; }
    // The arrow shown before the detail, empty for none.
    const std::string& arrow() const { return arrow_; }
    // The value's font after shrinking to fit, as a factor of its size.
    double valueScale() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Value;
    WeeklyDigestRules::Tile tile_;
    Theme theme_;
    std::string arrow_;
    Value* value_ = nullptr;
};

} // namespace mirvak
