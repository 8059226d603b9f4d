#pragma once

#include "Mirvak/explore/ExploreClipPlayer.h"
#include "MirvakCore/explore/ExploreMoment.h"

#include <QColor>
#include <QToolButton>

#include <optional>
#include <string>
#include <tuple>

namespace mirvak {

class LoadingSpinner;
class RecorderStore;

// The standard control that plays and stops one moment in the Explore clip
// player: a borderless symbol button, "play.circle" while idle, a small
// spinner while the clip is prepared, "stop.circle.fill" while it plays,
// at the body text's size when `compact`, else at the title 3 size.
// Disabled while recording and for a moment with no place in the
// recording. Follows the clip player and the store as they change.
class ExplorePlayButton : public QToolButton {
    Q_OBJECT

public:
    ExplorePlayButton(RecorderStore& store, ExploreMoment moment, bool compact, QWidget* parent = nullptr);

    const ExploreMoment& moment() const { return moment_; }
    bool compact() const { return compact_; }
    ExploreClipPlayer::State state() const { return state_; }
    // The spinner shown while loading; none before the first load.
    const LoadingSpinner* spinner() const { return spinner_; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeSpinner();

    RecorderStore& store_;
    ExploreMoment moment_;
    bool compact_;
    ExploreClipPlayer::State state_ = ExploreClipPlayer::State::idle;
    LoadingSpinner* spinner_ = nullptr;
    bool made_ = false;
    // What the icon shows now (symbol, side, pixel ratio, tint): a button
    // refreshes on every change of the recorder, and setting an icon again
    // makes its layout measure it again, so an unchanged one is kept.
    std::optional<std::tuple<std::string, int, qreal, QRgb>> shownIcon_;
};

} // namespace mirvak
