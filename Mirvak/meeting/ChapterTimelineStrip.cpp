/*
 * Turns a meeting's chapters into clickable marks on a timeline. The setters store their input and
 * ask for a new layout only when something changed; `placeMarkers` then groups the stored chapters
 * for the width it is given and adds one button per group. Each button keeps its own copy of its
 * group and colour, so a change of either reaches the screen through new buttons, not through
 * updates to old ones.
 */
#include "Mirvak/meeting/ChapterTimelineStrip.h"

#include <QPainter>

#include <cmath>

namespace mirvak {

namespace {

class ChapterGroupMarker : public TimelineMarkerButton {
public:
    ChapterGroupMarker(std::vector<MeetingChapter> group, QColor color, QWidget* parent)
        : TimelineMarkerButton(parent), group_(std::move(group)), color_(color) {
        setObjectName("chapterStripMarker");
        setAccessibleName(QString::fromStdString(ChapterTimelineStrip::accessibilityLabel(group_)));
        setToolTip(QString::fromStdString(ChapterTimelineStrip::tooltip(group_)));
    }

    // Needs a group with at least one chapter, since `front` on an empty vector is undefined.
    const MeetingChapter& first() const { return group_.front(); }

protected:
    void paintMark(QPainter& painter) override {
        const double width = group_.size() > 1 ? ChapterTimelineStrip::groupMarkWidth
                                               : ChapterTimelineStrip::singleMarkWidth;
        const double height = ChapterTimelineStrip::markHeight;
        // Centres the mark in the button, dividing by 2.0 to keep half points: in a button 15
        // wide, a single mark 3 wide spans 6 to 9. Half the width as corner radius rounds the ends
        // fully.
        const QRectF mark(rect().width() / 2.0 - width / 2, rect().height() / 2.0 - height / 2, width, height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? color_.darker(130) : color_);
        painter.drawRoundedRect(mark, width / 2, width / 2);
    }

private:
    std::vector<MeetingChapter> group_;
    QColor color_;
};

} // namespace

ChapterTimelineStrip::ChapterTimelineStrip(Theme theme, Seek seek, QWidget* parent)
    : TimelineStrip("Chapters on the timeline", parent), theme_(theme), seek_(std::move(seek)) {
    setObjectName("chapterTimelineStrip");
}

void ChapterTimelineStrip::setChapters(std::vector<MeetingChapter> chapters, double duration) {
    // NaN never equals itself, so without the `isnan` pair an unknown duration would cause a new
    // layout on every call.
    if (chapters == chapters_ && (duration == duration_ || (std::isnan(duration) && std::isnan(duration_)))) {
        return;
    }
    chapters_ = std::move(chapters);
    duration_ = duration;
    relayout();
}

void ChapterTimelineStrip::setTheme(const Theme& theme) {
    if (theme == theme_) {
        return;
    }
    theme_ = theme;
    relayout();
}

std::vector<TimelineMarkerLayout::Group<MeetingChapter>>
ChapterTimelineStrip::groups(const std::vector<MeetingChapter>& chapters, double duration, double width) {
    std::vector<TimelineMarkerLayout::Positioned<MeetingChapter>> positioned;
    // The first chapter opens the meeting: only the later ones are
    // boundaries.
    for (std::size_t i = 1; i < chapters.size(); ++i) {
        if (const std::optional<double> fraction = chapters[i].timelineFraction(duration)) {
            positioned.push_back({chapters[i], *fraction});
        }
    }
    return TimelineMarkerLayout::groups(std::move(positioned), width);
}

std::string ChapterTimelineStrip::tooltip(const std::vector<MeetingChapter>& group) {
    std::string text;
    for (const MeetingChapter& chapter : group) {
        // The break goes before every line but the first, so the text has no trailing newline.
        if (!text.empty()) {
            text += '\n';
        }
        text += chapter.timestamp() + " \u00B7 " + chapter.title();
    }
    return text;
}

std::string ChapterTimelineStrip::accessibilityLabel(const std::vector<MeetingChapter>& group) {
    if (group.empty()) {
        return {};
    }
    const MeetingChapter& first = group.front();
    if (group.size() == 1) {
        return "Go to chapter " + first.title() + " at " + first.timestamp();
    }
    return "Go to " + std::to_string(group.size()) + " chapters starting with " + first.title() + " at " +
           first.timestamp();
}

void ChapterTimelineStrip::placeMarkers(double width) {
    const QColor color = Theme::toQColor(theme_.paletteColor(paletteIndex));
    for (auto& group : groups(chapters_, duration_, width)) {
        // The strip is the button's parent and so owns it. Only `items` is moved out of the group;
        // `offset` is still read below.
        auto* button = new ChapterGroupMarker(std::move(group.items), color, this);
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            if (seek_) {
                seek_(button->first());
            }
        });
        place(button, group.offset);
    }
}

} // namespace mirvak
