#include "Mirvak/ui/ApplicationPaletteWatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <utility>

namespace mirvak {

namespace {

// The call that follows a change, posted to the watcher.
QEvent::Type paletteSpreadEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class ApplicationPaletteWatcher : public QObject {
public:
    ApplicationPaletteWatcher(QObject* owner, std::function<void()> changed)
        : QObject(owner), changed_(std::move(changed)) {
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->installEventFilter(this);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange &&
            !scheduled_) {
            scheduled_ = true;
            // The application hears of the change before its widgets do:
            // it then posts the change to each window, which hands the new
            // palette down to its widgets. A call queued from here would
            // run before those events and read every widget's old palette;
            // at low priority it runs once they are served.
            QCoreApplication::postEvent(this, new QEvent(paletteSpreadEvent()), Qt::LowEventPriority);
        }
        return false;
    }

    bool event(QEvent* event) override {
        if (event->type() != paletteSpreadEvent()) {
            return QObject::event(event);
        }
        scheduled_ = false;
        changed_();
        return true;
    }

private:
    std::function<void()> changed_;
    bool scheduled_ = false;
};

} // namespace

void watchApplicationPalette(QObject* owner, std::function<void()> changed) {
    new ApplicationPaletteWatcher(owner, std::move(changed));
}

} // namespace mirvak
