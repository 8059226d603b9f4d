#pragma once

#include "tests/support/qt/PrivateBus.h"

#include <QDBusConnection>
#include <QThread>

#include <atomic>
#include <chrono>
#include <string>
#include <condition_variable>
#include <mutex>

namespace mirvak::test {

// The desktop's accessibility bus launcher ("org.a11y.Bus" on
// "/org/a11y/bus") on a private bus, served from a thread of its own, as
// the real launcher is another process: a checker that waited for it on
// the GUI thread would hang here as it would on the desktop.
class FakeAccessibilityLauncher {
public:
    enum class Switch {
        // The desktop's settings can flip "IsEnabled".
        writable,
        // A launcher that lets nobody else turn accessibility on.
        readOnly,
    };
    struct Options {
        bool enabled = false;
        Switch access = Switch::writable;
        // The launcher's thread answers nothing until release().
        bool held = false;
        // The calls for the bus's address made in this time from the
        // launcher's making are never answered, the later ones at once: a
        // launcher that starts answering late.
        std::chrono::milliseconds silentFor{0};
        // The accessibility bus's address it answers; by default one
        // where no bus is.
        std::string address = "unix:path=/nonexistent/a11y";
    };

    FakeAccessibilityLauncher(const PrivateBus& bus, Options options);
    ~FakeAccessibilityLauncher();
    FakeAccessibilityLauncher(const FakeAccessibilityLauncher&) = delete;
    FakeAccessibilityLauncher& operator=(const FakeAccessibilityLauncher&) = delete;

    // Whether the name and the object were claimed on the bus.
    bool registered() const { return registered_; }
    // The switch the desktop's settings flip; tests read and set it.
    std::atomic<bool>& enabled();
    // The address answered from now on, as by a launcher that started a
    // new bus.
    void setAddress(const std::string& address);
    // Lets a held launcher answer the calls it has been keeping.
    void release();

private:
    class ServingThread : public QThread {
    public:
        void release();

    protected:
        void run() override;

    private:
        std::mutex mutex_;
        std::condition_variable wake_;
        bool released_ = false;
    };

    ServingThread thread_;
    QObject* launcher_ = nullptr;
    QDBusConnection service_{QString()};
    bool registered_ = false;
};

} // namespace mirvak::test
