#pragma once

#include "MirvakCore/platform/ChildProcess.h"

#include <QDBusConnection>
#include <QString>

#include <memory>
#include <string>

namespace mirvak::test {

// A private session bus for one test: its own dbus-daemon, ended with the
// test, so that names claimed and signals sent never reach the desktop.
class PrivateBus {
public:
    PrivateBus() {
        ChildProcess::Options options;
        options.executable = "dbus-daemon";
        options.arguments = {"--config-file=/usr/share/dbus-1/session.conf", "--nofork", "--nopidfile",
                             "--print-address=1"};
        options.standardError = ChildProcess::Stream::null;
        daemon_ = std::make_unique<ChildProcess>(options);
        address_ = daemon_->readLine().value_or("");
    }
    ~PrivateBus() {
        daemon_->terminate();
        daemon_->wait();
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }
    // Qt keeps connections by name for the process; each bus gets its own.
    QDBusConnection connect(const QString& name) const {
        return QDBusConnection::connectToBus(QString::fromStdString(address_),
                                             name + "@" + QString::fromStdString(address_));
    }

private:
    std::unique_ptr<ChildProcess> daemon_;
    std::string address_;
};

} // namespace mirvak::test
