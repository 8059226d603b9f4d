#include "Mirvak/review/PlaybackSpaceKeyMonitor.h"

#include "Mirvak/review/RecordingPlayerView.h"
#include "Mirvak/review/ReviewPlaybackModel.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace mirvak {

namespace {

bool takesText(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           widget->testAttribute(Qt::WA_InputMethodEnabled);
}

bool isControl(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QAbstractSlider*>(widget) ||
           qobject_cast<const QComboBox*>(widget);
}

bool insidePlayerView(const QWidget* widget) {
    for (const QWidget* at = widget; at != nullptr; at = at->parentWidget()) {
        if (qobject_cast<const RecordingPlayerView*>(at)) {
            return true;
        }
    }
    return false;
}

} // namespace

PlaybackSpaceKeyMonitor::PlaybackSpaceKeyMonitor(QObject* parent) : QObject(parent) {}

PlaybackSpaceKeyMonitor::~PlaybackSpaceKeyMonitor() {
    remove();
}

void PlaybackSpaceKeyMonitor::install(ReviewPlaybackModel* playback) {
    playback_ = playback;
    if (!installed_ && qApp != nullptr) {
        qApp->installEventFilter(this);
        installed_ = true;
    }
}

void PlaybackSpaceKeyMonitor::remove() {
    if (installed_ && qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
    installed_ = false;
}

bool PlaybackSpaceKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        return handleKeyPress(watched, static_cast<const QKeyEvent&>(*event));
    }
    return false;
}

bool PlaybackSpaceKeyMonitor::handleKeyPress(QObject* target, const QKeyEvent& event) {
    if (!isEnabled_ || !playback_) {
        return false;
    }
    constexpr Qt::KeyboardModifiers blocking =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (event.key() != Qt::Key_Space || (event.modifiers() & blocking) || event.isAutoRepeat()) {
        return false;
    }
    auto* targetWidget = qobject_cast<QWidget*>(target);
    QWidget* window = targetWidget ? targetWidget->window() : nullptr;
    if (!window || !windowWidget_ || windowWidget_->window() != window) {
        return false;
    }
    if (!window->isActiveWindow() || !window->objectName().startsWith("main")) {
        return false;
    }
    if (QWidget* focus = window->focusWidget()) {
        if (takesText(focus) || isControl(focus) || insidePlayerView(focus)) {
            return false;
        }
    }
    playback_->togglePlayback();
    return true;
}

} // namespace mirvak
