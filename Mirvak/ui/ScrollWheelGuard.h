#pragma once

#include <QObject>

class QScrollArea;
class QWidget;

namespace mirvak {

// Makes the mouse wheel scroll a scroll area even while the pointer passes
// over a picker, a number field or a slider inside it. Such a field changes its value
// by the wheel only once the user has put the focus in it (by a click or
// the keyboard), and the wheel no longer hands it the focus: a picker's
// change often starts work (another transcription model queues every
// eligible recording again, another speed changes playback, the seek bar
// moves it), and scrolling
// past one must never choose for the user. Owned by the scroll area.
class ScrollWheelGuard : public QObject {
public:
    static void install(QScrollArea* area);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ScrollWheelGuard(QScrollArea* area);
    // The picker, number field or slider inside the area's content that `watched`
    // is or lies in; none otherwise.
    QWidget* guarded(QObject* watched) const;

    QScrollArea* area_;
};

} // namespace mirvak
