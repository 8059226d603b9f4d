#pragma once

#include "Mirvak/insights/DigestCard.h"
#include "MirvakCore/analytics/MeetingDigest.h"

#include <vector>

namespace mirvak {

// "By App": one row per meeting application of the period (and manual
// recordings), longest time first: a dot in the application's colour, its
// name, its meetings and time, and a bar of its share of the period's
// time (at least 4 px). A screen reader reads each row as the name, then
// the count and time.
class DigestProviderCard : public DigestCard {
public:
    DigestProviderCard(const MeetingDigest& digest, const Theme& theme, QWidget* parent = nullptr);

    // The rows, in the digest's order.
    const std::vector<QWidget*>& rows() const { return rows_; }

private:
    std::vector<QWidget*> rows_;
};

} // namespace mirvak
