#pragma once

#include "Mirvak/ui/Theme.h"
#include "MirvakCore/explore/ExploreMoment.h"

#include <QColor>
#include <QWidget>

#include <optional>
#include <string>

class QLabel;

namespace mirvak {

class ExploreBadge;
class ExplorePlayButton;
class RecorderStore;

// One moment in an Explore list: its play button beside its text (wrapped,
// at most `lineLimit` lines when given, else selectable without limit) over
// a caption line of the badge (tinted `badgeTint`, else the theme's
// accent), the speaker, the meeting's title and day when `showsMeeting`,
// and the timestamp for a moment with a place in the recording. A double
// click opens the moment in its meeting; the context menu is the moment's
// menu. One element for assistive technology.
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
    ExploreBadge* badge() const { return badge_; }
    QLabel* speaker() const { return speaker_; }
    QLabel* meeting() const { return meeting_; }
    QLabel* timestamp() const { return timestamp_; }
    // The caption line's texts in order, as shown.
    QStringList captionTexts() const;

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
    ExploreBadge* badge_ = nullptr;
    QLabel* speaker_ = nullptr;
    QLabel* meeting_ = nullptr;
    QLabel* timestamp_ = nullptr;
};

} // namespace mirvak
