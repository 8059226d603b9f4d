#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include "Mirvak/meeting/TimelineStrip.h"

#include "Mirvak/meeting/TimelineMarkerLayout.h"
#include "MirvakCore/artifacts/MomentMarker.h"

#include <functional>
#include <vector>

namespace mirvak {

// A thin strip as long as the meeting with one bookmark per marked moment
// at its place in time; moments too close to tell apart share one circled
// marker. A marker is a focusable button: a click, Return or Space seeks
// to the group's first moment; its tooltip lists the group's moments.
class MomentTimelineStrip : public TimelineStrip {
    Q_OBJECT

public:
    using Seek = std::function<void(const MomentMarker&)>;

    explicit MomentTimelineStrip(Seek seek, QWidget* parent = nullptr);

    // The owner's moments in its order and the meeting's length in seconds.
    void setMarkers(std::vector<MomentMarker> markers, double duration);

    // The groups for `width` points: moments without a place on the
    // timeline (an unusable duration or offset) are left out.
    static std::vector<TimelineMarkerLayout::Group<MomentMarker>> groups(const std::vector<MomentMarker>& markers,
                                                                         double duration, double width);
    // "1:05 · Title" per moment of the group, one line each.
    static std::string tooltip(const std::vector<MomentMarker>& group);

protected:
    void placeMarkers(double width) override;

private:
    Seek seek_;
    std::vector<MomentMarker> markers_;
    double duration_ = 0;
};

} // namespace mirvak
