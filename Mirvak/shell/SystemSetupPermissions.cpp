/*
 * Measures and requests the setup's three permissions without blocking the GUI thread on the
 * screen check. The screen grant comes from a child process awaited on a detached thread, the
 * accessibility switch from the session bus, and the microphones from a replaceable function that
 * measures the sound server. Results of queued work return through the GUI thread's relay, and a
 * shared flag tells that work whether this object still exists. Only the screen grant is stored;
 * the other answers are obtained anew on each call.
 */
#include "Mirvak/shell/SystemSetupPermissions.h"

#include "Mirvak/recorder/ContinueOnGuiThread.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <thread>

#include <unistd.h>

namespace mirvak {
namespace {

// Names both the service and the interface that has GetAddress.
const QString a11yService = QStringLiteral("org.a11y.Bus");
const QString a11yPath = QStringLiteral("/org/a11y/bus");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// A launcher that has not answered by then counts as absent.
constexpr int a11yTimeout = 1000;

} // namespace

// probe_ is built from options_, so options_ has to stay declared before it in the class.
SystemSetupPermissions::SystemSetupPermissions(QDBusConnection sessionBus, Options options, QObject* parent)
    : QObject(parent), bus_(std::move(sessionBus)), options_(std::move(options)),
      probe_(
          [relay = detail::guiThreadRelay()](std::function<void()> work) {
              QMetaObject::invokeMethod(relay, std::move(work), Qt::QueuedConnection);
          },
          options_.lister, static_cast<std::int64_t>(::getpid()), options_.sourcesTimeout) {
    // Filled in once here, so the methods can call both functions without testing them for being
    // empty.
    if (!options_.inProcessScreenCheck) {
        options_.inProcessScreenCheck = &DesktopAccess::screenCaptureAvailable;
    }
    if (!options_.soundServer) {
        options_.soundServer = &DesktopAccess::probe;
    }
}

// Queued work holds its own reference to the flag, so it can still read it after this object is
// gone. The destructor does not wait for a running child check.
SystemSetupPermissions::~SystemSetupPermissions() { *alive_ = false; }

std::string_view SystemSetupPermissions::rawValue(SetupPermission permission) {
    switch (permission) {
    case SetupPermission::screen:
        return "screen";
    case SetupPermission::microphone:
        return "microphone";
    case SetupPermission::accessibility:
        return "accessibility";
    }
    return "screen";
}

std::optional<SetupPermission> SystemSetupPermissions::fromRawValue(std::string_view raw) {
    // Searching through rawValue() keeps the two directions consistent. A new permission has to be
    // added to this list as well, or its stored text would read back as none.
    for (SetupPermission permission :
         {SetupPermission::screen, SetupPermission::microphone, SetupPermission::accessibility}) {
        if (rawValue(permission) == raw) {
            return permission;
        }
    }
    return std::nullopt;
}

// Queues the work even when called on the GUI thread, so a caller's completion never runs before
// the call that asked for it has returned.
void SystemSetupPermissions::later(std::function<void()> work) {
    QMetaObject::invokeMethod(
        detail::guiThreadRelay(),
        [alive = alive_, work = std::move(work)] {
            if (*alive) {
                work();
            }
        },
        Qt::QueuedConnection);
}

bool SystemSetupPermissions::inProcessScreenGrant() const { return options_.inProcessScreenCheck(); }

void SystemSetupPermissions::refreshScreenGrant(std::function<void()> done) {
    if (options_.executable.empty()) {
        observedScreenGrant_ = inProcessScreenGrant();
        if (done) {
            later(std::move(done));
        }
        return;
    }
    // The flag is read on the GUI thread only; the thread owns copies.
    QObject* relay = detail::guiThreadRelay();
    // The thread only carries the pointer to this object and never follows it; the path and the
    // bound are copies because options_ may be destroyed while the child is awaited.
    std::thread([relay, alive = alive_, self = this, executable = options_.executable,
                 bound = options_.childBound, done = std::move(done)]() mutable {
        const ScreenPermissionAnswer answer = checkScreenPermissionInChild(executable, bound);
        QMetaObject::invokeMethod(
            relay,
            [alive, self, answer, done = std::move(done)] {
                // Tested before self is touched. If the object is gone, the answer is dropped and
                // done is not called.
                if (!*alive) {
                    return;
                }
                switch (answer) {
                case ScreenPermissionAnswer::granted:
                    self->observedScreenGrant_ = true;
                    break;
                case ScreenPermissionAnswer::denied:
                    self->observedScreenGrant_ = false;
                    break;
                // The child gave no verdict, so the grant is whatever this process can see for
                // itself; an earlier grant is not kept.
                case ScreenPermissionAnswer::unknown:
                    self->observedScreenGrant_ = self->inProcessScreenGrant();
                    break;
                }
                if (done) {
                    done();
                }
            },
            Qt::QueuedConnection);
    }).detach();
}

void SystemSetupPermissions::screenSources(ScreenSourceProbe::Completion completion) {
    probe_.run(std::move(completion));
}

bool SystemSetupPermissions::accessibilityTrusted() const {
    if (!bus_.isConnected()) {
        return false;
    }
    // Asked first, so a missing launcher ends the check here without a second wait. If both calls
    // run to the limit, the GUI thread is held for about two seconds.
    const QDBusMessage address =
        bus_.call(QDBusMessage::createMethodCall(a11yService, a11yPath, a11yService, "GetAddress"),
                  QDBus::Block, a11yTimeout);
    if (address.type() != QDBusMessage::ReplyMessage) {
        return false;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(a11yService, a11yPath, propertiesInterface, "Get");
    get << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const QDBusMessage reply = bus_.call(get, QDBus::Block, a11yTimeout);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    // Properties.Get wraps its result in a variant, which is unpacked here. A value of another
    // type, such as the integer 1, counts as off rather than being converted.
    const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
    return value.typeId() == QMetaType::Bool && value.toBool();
}

bool SystemSetupPermissions::microphoneAuthorized() const { return options_.soundServer().soundServer; }

std::vector<MicrophoneChoice> SystemSetupPermissions::microphones() const {
    std::vector<MicrophoneChoice> result;
    // The returned temporary lives until the loop ends, because the loop binds to one of its
    // members.
    for (const MicrophoneDevice& device : options_.soundServer().microphones) {
        result.push_back({device.id, device.name});
    }
    return result;
}

std::optional<std::string> SystemSetupPermissions::systemMicrophoneID() const {
    return options_.soundServer().defaultMicrophoneID;
}

void SystemSetupPermissions::request(SetupPermission permission, std::function<void()> done) {
    switch (permission) {
    case SetupPermission::screen:
        refreshScreenGrant(std::move(done));
        return;
    case SetupPermission::microphone:
        // Nothing is measured here; done is still queued, so callers can treat the permissions
        // alike.
        if (done) {
            later(std::move(done));
        }
        return;
    case SetupPermission::accessibility: {
        if (!bus_.isConnected()) {
            if (done) {
                later(std::move(done));
            }
            return;
        }
        QDBusMessage set = QDBusMessage::createMethodCall(a11yService, a11yPath, propertiesInterface, "Set");
        set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
            << QVariant::fromValue(QDBusVariant(true));
        // The watcher and the connection both belong to this object, so done is not called if it
        // is destroyed before the reply. An error or a timeout also finishes the call and runs
        // done.
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(set, a11yTimeout), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                    // A refusal leaves the switch off; the caller reads it again.
                    finished->deleteLater();
                    if (done) {
                        done();
                    }
                });
        return;
    }
    }
}

} // namespace mirvak
