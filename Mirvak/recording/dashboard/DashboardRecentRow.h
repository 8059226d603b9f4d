#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/ui/HoverRowButton.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/platform/Date.h"

#include <string>

namespace mirvak {

// One of the latest recordings: a tile with its symbol (a film camera for
// a meeting with video, else a waveform), the title, when it started and
// how long it runs, and a chevron. The whole row is the button; hovering
// washes it. Its owner connects `clicked` to opening the review.
class DashboardRecentRow : public HoverRowButton {
public:
    DashboardRecentRow(const ArchiveEntry& entry, Date now, const Theme& theme, QWidget* parent = nullptr);

    const std::string& title() const { return title_; }
    const std::string& subtitle() const { return subtitle_; }
    const char* symbol() const { return symbol_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string title_;
    std::string subtitle_;
    const char* symbol_;
};

} // namespace mirvak
