#pragma once

#include "MirvakCore/archive/library/manifest/SessionState.h"

#include <QColor>
#include <QWidget>

#include <string>

namespace mirvak {

// The meeting's session state in the review header: its raw value with a
// capital first letter, semibold caption type in the state's colour, on a
// capsule of that colour at 0.15 (red recording, yellow paused, green
// finalized, orange incomplete).
class ReviewStateBadge : public QWidget {
    Q_OBJECT

public:
    static constexpr double fillOpacity = 0.15;

    explicit ReviewStateBadge(SessionState state, QWidget* parent = nullptr);

    void setState(SessionState state);
    SessionState state() const { return state_; }

    // "Recording", "Paused", "Finalized", "Incomplete".
    static std::string text(SessionState state);
    // The desktop's system colour of the state for a light or dark window.
    static QColor color(SessionState state, bool dark);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont badgeFont() const;

    SessionState state_;
};

} // namespace mirvak
