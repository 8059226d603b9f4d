#pragma once

#include "Mirvak/ui/Theme.h"
#include "MirvakCore/explore/ExploreMoment.h"

#include <QColor>
#include <QWidget>

#include <optional>
#include <string>

namespace mirvak {

class ExplorePlayButton;
class RecorderStore;

// One moment in an Explore list: its play button beside its text (wrapped,
// at most `lineLimit` lines when given, else selectable without limit) over
// a caption line of the badge (tinted `badgeTint`, else the theme's
// accent), the speaker in medium weight, the meeting's title (on one line,
// cut first when the line is short) and day when `showsMeeting`, and the
// timestamp for a moment with a place in the recording. A double click
// opens the moment in its meeting; the context menu is the moment's menu.
// One element for assistive technology. The caption line is drawn as one
// widget: a list holds many rows.
class ExploreMomentRow : public QWidget {
    Q_OBJECT

public:
    struct Options {
        std::optional<std::string> badge;
        std::optional<QColor> badgeTint;
        bool showsMeeting = false;
        std::optional<int> lineLimit;
    };

    ExploreMomentRow(const Theme& theme, RecorderStore& store, ExploreMoment moment, Options options,
                     QWidget* parent = nullptr);

    const ExploreMoment& moment() const { return moment_; }
    ExplorePlayButton* playButton() const { return play_; }
    // The moment's text: a selectable label, or a line-limited one.
    QWidget* textView() const { return text_; }
    // The caption line; none when it has nothing to show.
    QWidget* captionView() const { return caption_; }
    // The caption line's texts in order, whole (badge, speaker, meeting,
    // day, timestamp, as present).
    QStringList captionTexts() const;
    // The badge's colour; none without a badge.
    std::optional<QColor> badgeTint() const;

    // What a double click and the accessibility action do.
    void open();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RecorderStore& store_;
    ExploreMoment moment_;
    ExplorePlayButton* play_ = nullptr;
    QWidget* text_ = nullptr;
    QWidget* caption_ = nullptr;
};

} // namespace mirvak
