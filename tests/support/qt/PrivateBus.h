#pragma once

#include "MirvakCore/platform/ChildProcess.h"

#include <QDBusConnection>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace mirvak::test {

// A private session bus for one test: its own dbus-daemon, ended with the
// test, so that names claimed and signals sent never reach the desktop.
class PrivateBus {
public:
    // With `activation` off the bus starts no service on demand, so a name
    // is owned only by what the test registers (the system's session
    // services, such as the accessibility bus launcher, would otherwise
    // start on the first call to their name and write the test user's
    // settings). With `home`, the services it starts keep their settings
    // there (the accessibility switch, dconf), so one test's settings never
    // reach the next test that starts the same service.
    explicit PrivateBus(bool activation = true, const std::filesystem::path& home = {}) {
        ChildProcess::Options options;
        options.executable = "dbus-daemon";
        if (!home.empty()) {
            auto environment = ChildProcess::currentEnvironment();
            environment["HOME"] = home.string();
            environment["XDG_CONFIG_HOME"] = (home / ".config").string();
            environment["XDG_DATA_HOME"] = (home / ".local/share").string();
            environment["XDG_CACHE_HOME"] = (home / ".cache").string();
            environment["XDG_STATE_HOME"] = (home / ".local/state").string();
            options.environment = std::move(environment);
        }
        std::string config = "--config-file=/usr/share/dbus-1/session.conf";
        if (!activation) {
            char folder[] = "/tmp/mirvak-bus.XXXXXX";
            if (::mkdtemp(folder) != nullptr) {
                configFolder_ = folder;
                std::ofstream(configFolder_ + "/bus.conf")
                    << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:dir=" << configFolder_ << "</listen>"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
                config = "--config-file=" + configFolder_ + "/bus.conf";
            }
        }
        options.arguments = {config, "--nofork", "--nopidfile", "--print-address=1"};
        options.standardError = ChildProcess::Stream::null;
        daemon_ = std::make_unique<ChildProcess>(options);
        address_ = daemon_->readLine().value_or("");
    }
    ~PrivateBus() {
        daemon_->terminate();
        daemon_->wait();
        if (!configFolder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(configFolder_, ignored);
        }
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
    std::string configFolder_;
};

} // namespace mirvak::test
