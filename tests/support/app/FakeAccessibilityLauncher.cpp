/*
 * Plays the accessibility bus launcher from a thread of its own, which a test can hold back or
 * keep silent for a while. One Launcher object carries the state: its adaptors read it on the
 * serving thread when D-Bus calls arrive, while the test changes it through an atomic flag and a
 * locked address. The constructor completes that object before moving it to the thread, and calls
 * then wait until release() lets the event loop start.
 */
#include "tests/support/app/FakeAccessibilityLauncher.h"

#include "tests/support/qt/ServingThread.h"

#include <QDBusAbstractAdaptor>
#include <QDBusContext>

#include <mutex>

namespace mirvak::test {
namespace {

// The D-Bus context of a call is the registered object's, not its
// adaptor's.
class Launcher : public QObject, public QDBusContext {
    Q_OBJECT

public:
    std::atomic<bool> enabled{false};
    // Needs no lock: it is set before the serving thread starts and only read afterwards.
    std::chrono::steady_clock::time_point silentUntil;

    QString address() const {
        std::lock_guard lock(mutex_);
        return address_;
    }
    void setAddress(QString address) {
        std::lock_guard lock(mutex_);
        address_ = std::move(address);
    }

private:
    mutable std::mutex mutex_;
    QString address_;
};

class BusAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Bus")

public:
    // The parent is more than an owner here: Qt finds the adaptors to export among the registered
    // object's children.
    explicit BusAdaptor(Launcher* parent) : QDBusAbstractAdaptor(parent), launcher_(parent) {}

public slots:
    QString GetAddress() {
        if (std::chrono::steady_clock::now() < launcher_->silentUntil) {
            // Taken, and never answered.
            launcher_->setDelayedReply(true);
            // Qt drops this value once the reply is marked as delayed, so the caller waits until
            // its own timeout.
            return {};
        }
        return launcher_->address();
    }

private:
    Launcher* launcher_;
};

class WritableStatus : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Status")
    Q_PROPERTY(bool IsEnabled READ isEnabled WRITE setIsEnabled)

public:
    explicit WritableStatus(Launcher* parent) : QDBusAbstractAdaptor(parent), launcher_(parent) {}
    bool isEnabled() const { return launcher_->enabled; }
    void setIsEnabled(bool enabled) { launcher_->enabled = enabled; }

private:
    Launcher* launcher_;
};

// Has the same interface name as WritableStatus, so a launcher gets one or the other. Without a
// WRITE accessor, Qt answers an attempt to set the property with an error.
class ReadOnlyStatus : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Status")
    Q_PROPERTY(bool IsEnabled READ isEnabled)

public:
    explicit ReadOnlyStatus(Launcher* parent) : QDBusAbstractAdaptor(parent), launcher_(parent) {}
    bool isEnabled() const { return launcher_->enabled; }

private:
    Launcher* launcher_;
};

const QString objectPath = QStringLiteral("/org/a11y/bus");

} // namespace

// The flag stays set, so a release that comes before the thread begins to wait isn't lost, and a
// second one changes nothing.
void FakeAccessibilityLauncher::ServingThread::release() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    wake_.notify_all();
}

void FakeAccessibilityLauncher::ServingThread::run() {
    {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return released_; });
    }
    // Calls for objects living in this thread queue up until this event loop runs, then are
    // answered.
    exec();
}

FakeAccessibilityLauncher::FakeAccessibilityLauncher(const PrivateBus& bus, Options options) {
    auto* launcher = new Launcher;
    launcher->enabled = options.enabled;
    launcher->setAddress(QString::fromStdString(options.address));
    // The silence is counted from here, so the time taken to register on the bus is part of it.
    launcher->silentUntil = std::chrono::steady_clock::now() + options.silentFor;
    new BusAdaptor(launcher);
    if (options.access == Switch::writable) {
        new WritableStatus(launcher);
    } else {
        new ReadOnlyStatus(launcher);
    }
    launcher_ = launcher;
    // Moves the adaptors too, as they are its children. They must exist by now, since a child
    // can't be given to a parent in another thread.
    launcher->moveToThread(&thread_);
    thread_.start();
    if (!options.held) {
        thread_.release();
    }
    service_ = bus.connect(QStringLiteral("a11y-launcher"));
    // The object is registered only if the name was obtained, and `registered_` is true only if
    // both succeeded.
    registered_ = service_.registerService(QStringLiteral("org.a11y.Bus")) &&
                  service_.registerObject(objectPath, launcher, QDBusConnection::ExportAdaptors);
}

FakeAccessibilityLauncher::~FakeAccessibilityLauncher() {
    // Withdrawn from the bus first, so that no new call is directed at the object while its thread
    // is being ended.
    service_.unregisterObject(objectPath);
    service_.unregisterService(QStringLiteral("org.a11y.Bus"));
    // The thread may never have been let go; it must run to quit.
    thread_.release();
    endServingThread(thread_, launcher_);
}

std::atomic<bool>& FakeAccessibilityLauncher::enabled() {
    return static_cast<Launcher*>(launcher_)->enabled;
}

void FakeAccessibilityLauncher::setAddress(const std::string& address) {
    static_cast<Launcher*>(launcher_)->setAddress(QString::fromStdString(address));
}

void FakeAccessibilityLauncher::release() {
    thread_.release();
}

} // namespace mirvak::test

#include "FakeAccessibilityLauncher.moc"
