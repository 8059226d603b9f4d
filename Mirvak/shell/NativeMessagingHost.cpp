/*
 * Serves a browser as its native messaging host: a session object exchanges messages over standard
 * input and output until it returns. Two callbacks passed to it reach the desktop application over
 * the session bus, one emitting a signal, the other asking whether the application's bus name is
 * registered. A separate entry point installs the manifest a browser needs for the bridge. Both
 * entry points report a standard exception on stderr and turn it into exit status 1.
 */
#include "Mirvak/shell/NativeMessagingHost.h"

#include "Mirvak/detection/NativeHostSetup.h"
#include "Mirvak/shell/SingleInstance.h"
#include "MirvakCore/detection/BrowserIdentity.h"
#include "MirvakCore/detection/DetectionInbox.h"
#include "MirvakCore/detection/NativeBridgeSession.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <csignal>
#include <cstdio>
#include <exception>
#include <vector>

#include <unistd.h>

namespace mirvak {

namespace {

constexpr const char* signalPath = "/local/mirvak/Detection";
constexpr const char* signalInterface = "local.mirvak";
constexpr const char* signalMember = "browserEvidence";

// Written to stderr because in host mode standard output carries the replies, and stray text there
// would break the message stream.
void warnAboutIgnored(const std::vector<std::string>& ignored) {
    for (const std::string& id : ignored) {
        std::fprintf(stderr, "Mirvak native bridge: ignoring malformed extension id \"%s\" in %s\n", id.c_str(),
                     std::string(BrowserIdentity::extraExtensionIDsKey).c_str());
    }
}

std::vector<std::string> allowedOrigins() {
    std::vector<std::string> ignored;
    std::vector<std::string> origins = BrowserIdentity::allowedOrigins(UserDefaults(), &ignored);
    warnAboutIgnored(ignored);
    return origins;
}

} // namespace

void postBrowserEvidenceNotification() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    // A signal is a broadcast without a reply, so nothing here tells whether anyone received it.
    bus.send(QDBusMessage::createSignal(signalPath, signalInterface, signalMember));
    // Delivered before the next request is read, as promptly as the bus
    // allows: the host may end right after this reply.
    bus.interface()->call(QStringLiteral("GetId"));
}

// Also false when the bus is unreachable or the query fails, so false does not prove that the
// application is stopped.
bool isRecorderApplicationRunning() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return false;
    }
    const auto reply = bus.interface()->isServiceRegistered(QString::fromLatin1(SingleInstance::serviceName));
    return reply.isValid() && reply.value();
}

int runNativeMessagingHost(const std::string& browser, const std::string& origin) {
    // Without this, writing a reply after the browser has closed its end would kill the process;
    // now the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);
    // QtDBus wants an application object before its first connection; the
    // host mode has no other use for one and never runs its event loop.
    int argc = 1;
    // QCoreApplication keeps referring to argc and argv, so these locals are declared before it
    // and outlive it.
    char name[] = "Mirvak";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);
    try {
        const DetectionInbox inbox(DetectionInbox::defaultRoot());
        NativeBridgeSession::run(browser, origin, allowedOrigins(), STDIN_FILENO, STDOUT_FILENO, inbox,
                                 {postBrowserEvidenceNotification, isRecorderApplicationRunning});
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Mirvak native bridge: %s\n", describe(error).c_str());
        return 1;
    }
}

int installBrowserBridge(const std::string& browser) {
    try {
        std::vector<std::string> ignored;
        const NativeHostSetup setup = NativeHostSetup::standard(&ignored);
        warnAboutIgnored(ignored);
        const std::filesystem::path manifest = setup.install(browser, "App executable unavailable");
        std::printf("Installed browser bridge: %s\n", manifest.c_str());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Bridge installation failed: %s\n", describe(error).c_str());
        return 1;
    }
}

} // namespace mirvak
