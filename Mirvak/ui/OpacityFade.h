#pragma once

#include <QObject>

#include <chrono>
#include <functional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QWidget;

namespace mirvak {

// Shows and hides one widget with a fade: made present it is shown and its
// opacity rises from where it is to 1; made absent it falls to 0 and the
// widget is hidden, and `hidden` runs. A change midway turns the fade
// around from the opacity reached.
//
// The opacity effect exists only while a fade runs, and is made once the
// widget is shown: an effect given to a widget while it is hidden keeps
// the size the widget had then, and draws nothing once it is laid out.
//
// GUI thread only; the fade belongs to `target`.
class OpacityFade : public QObject {
public:
    OpacityFade(QWidget* target, std::chrono::milliseconds duration, std::function<void()> hidden = {});

    void setPresent(bool present);
    bool isPresent() const { return present_; }
    bool isFading() const;
    // The widget's opacity now: 0 while hidden, 1 once faded in.
    double opacity() const;

private:
    void finish();

    QWidget* target_;
    std::function<void()> hidden_;
    QGraphicsOpacityEffect* effect_ = nullptr;
    QPropertyAnimation* animation_;
    bool present_ = false;
};

} // namespace mirvak
