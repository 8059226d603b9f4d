#include "Mirvak/ui/ApplicationPaletteWatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <utility>

namespace mirvak {

namespace {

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
            // The application hears of the change before its widgets do.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    scheduled_ = false;
                    changed_();
                },
                Qt::QueuedConnection);
        }
        return false;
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
