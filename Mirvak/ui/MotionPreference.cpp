/*
 * Keeps the preference as a dynamic property of the application object, which readers, the writer
 * and observers share. Setting the property makes Qt send a change event at once; each
 * MotionObserver filters for it and hands the new value to its callback. Without an application
 * object the preference reads false, and setting or observing does nothing.
 */
#include "Mirvak/ui/MotionPreference.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariant>

namespace mirvak {
namespace {

constexpr const char* propertyName = "mirvakReduceMotion";

// Hears the application's dynamic property change and passes it on.
class MotionObserver : public QObject {
public:
    MotionObserver(QObject* owner, std::function<void(bool)> changed)
        : QObject(owner), changed_(std::move(changed)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A filter on the application object sees the events of other objects too, hence the check
        // of `watched`.
        if (watched == QCoreApplication::instance() && event->type() == QEvent::DynamicPropertyChange && static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == propertyName) {
            changed_(MotionPreference::reduceMotion());
        }
        return false;
    }

private:
    std::function<void(bool)> changed_;
};

} // namespace

bool MotionPreference::reduceMotion() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application && application->property(propertyName).toBool();
}

void MotionPreference::setReduceMotion(bool reduce) {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        // An unset property also reads false, so the validity check lets a first write of false
        // through; repeating a value notifies nobody.
        if (application->property(propertyName).toBool() != reduce || !application->property(propertyName).isValid()) {
            application->setProperty(propertyName, reduce);
        }
    }
}

void MotionPreference::observe(QObject* owner, std::function<void(bool)> changed) {
    if (QCoreApplication::instance()) {
        // As a child of `owner` the observer is deleted with it, which also ends the filtering.
        new MotionObserver(owner, std::move(changed));
    }
}

} // namespace mirvak
