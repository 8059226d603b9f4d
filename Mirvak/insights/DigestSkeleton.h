#pragma once

#include "Mirvak/ui/Theme.h"

#include <QWidget>

#include <vector>

namespace mirvak {

// What the digest page shows while the first digest of a period is being
// computed: four tile placeholders in 4 columns (wide) or 2, and one card
// placeholder below, 12 px apart, each shimmering on the card surface. A
// screen reader reads the whole as "Preparing digest".
class DigestSkeleton : public QWidget {
public:
    DigestSkeleton(bool wide, const Theme& theme, QWidget* parent = nullptr);

    bool isWide() const { return wide_; }
    const std::vector<QWidget*>& tiles() const { return tiles_; }
    QWidget* card() const { return card_; }

private:
    bool wide_;
    std::vector<QWidget*> tiles_;
    QWidget* card_ = nullptr;
};

} // namespace mirvak
