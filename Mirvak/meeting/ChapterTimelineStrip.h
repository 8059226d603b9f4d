#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include "Mirvak/meeting/TimelineStrip.h"

#include "Mirvak/meeting/TimelineMarkerLayout.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/artifacts/MeetingChapter.h"

#include <functional>
#include <string>
#include <vector>

namespace mirvak {

// The chapter boundaries on the player's timeline: a capsule where each
// chapter after the first begins, 3 points wide, or 5 points for a group of
// boundaries too close to tell apart; in the theme's second palette
// colour. A marker is a focusable button that seeks to its group's first
// chapter; its tooltip lists the group's chapters. The strip does not show
// which chapter plays.
class ChapterTimelineStrip : public TimelineStrip {
    Q_OBJECT

public:
    static constexpr double markHeight = 12;
    static constexpr double singleMarkWidth = 3;
    static constexpr double groupMarkWidth = 5;
    static constexpr std::int64_t paletteIndex = 1;

    using Seek = std::function<void(const MeetingChapter&)>;

    ChapterTimelineStrip(Theme theme, Seek seek, QWidget* parent = nullptr);

    // The owner's chapters in ascending start (the first one opens the
    // meeting and is never marked) and the meeting's length in seconds.
    void setChapters(std::vector<MeetingChapter> chapters, double duration);
    void setTheme(const Theme& theme);
    const std::vector<MeetingChapter>& chapters() const { return chapters_; }

    // The boundary groups for `width` points: none for fewer than two
    // chapters; chapters without a place on the timeline (an unusable
    // duration or start) are left out.
    static std::vector<TimelineMarkerLayout::Group<MeetingChapter>>
    groups(const std::vector<MeetingChapter>& chapters, double duration, double width);
    // "1:05 · Title" per chapter of the group, one line each.
    static std::string tooltip(const std::vector<MeetingChapter>& group);
    // "Go to chapter Budget at 4:00", or "Go to 2 chapters starting with
    // Budget at 4:00".
    static std::string accessibilityLabel(const std::vector<MeetingChapter>& group);

protected:
    void placeMarkers(double width) override;

private:
    Theme theme_;
    Seek seek_;
    std::vector<MeetingChapter> chapters_;
    double duration_ = 0;
};

} // namespace mirvak
