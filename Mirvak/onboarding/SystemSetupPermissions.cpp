#include "Mirvak/onboarding/SystemSetupPermissions.h"

#include "Mirvak/platform/AccessibilityBusStatus.h"
#include "Mirvak/platform/CaptureStartError.h"
#include "MirvakCore/platform/ApplicationBundle.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <unistd.h>

namespace mirvak {
namespace {

const QString a11yService = QStringLiteral("org.a11y.Bus");
const QString a11yPath = QStringLiteral("/org/a11y/bus");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// A launcher that has not answered by then counts as absent.
constexpr int a11yTimeout = 1000;

// Work handed back to the GUI thread. The application object lives there
// for as long as anything runs, unlike the checker, which may be gone by
// the time a worker thread answers.
void onGuiThread(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

} // namespace

// Counts the measurements of one refresh down to zero, then calls `done`.
struct SystemSetupPermissions::Join {
    int left = 0;
    std::function<void()> done;

    static std::function<void()> arm(int count, std::function<void()> done) {
        auto join = std::make_shared<Join>();
        join->left = count;
        join->done = std::move(done);
        return [join] {
            if (--join->left == 0 && join->done) {
                join->done();
            }
        };
    }
};

SystemSetupPermissions::SystemSetupPermissions(QDBusConnection sessionBus, Options options, QObject* parent)
    : QObject(parent), bus_(std::move(sessionBus)), options_(std::move(options)),
      probe_(&onGuiThread, options_.lister, static_cast<std::int64_t>(::getpid()), options_.sourcesTimeout) {
    if (!options_.inProcessScreenCheck) {
        options_.inProcessScreenCheck = &DesktopAccess::screenCaptureAvailable;
    }
    if (!options_.soundServer) {
        options_.soundServer = &DesktopAccess::probeSoundServer;
    }
    if (!options_.openPanel) {
        options_.openPanel = &DesktopSettings::open;
    }
    if (!options_.accessibility) {
        options_.accessibility = [] { return AccessibilityBusStatus::enabled(); };
    }
}

std::shared_ptr<SystemSetupPermissions> SystemSetupPermissions::standard() {
    Options options;
    // Only the application itself answers the child check; any other
    // program (a test, a helper) would not know the flag.
    const ApplicationBundle bundle = ApplicationBundle::running();
    if (bundle.executable && bundle.executable->filename() == "Mirvak") {
        options.executable = *bundle.executable;
    }
    return std::make_shared<SystemSetupPermissions>(QDBusConnection::sessionBus(), std::move(options));
}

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
    for (SetupPermission permission :
         {SetupPermission::screen, SetupPermission::microphone, SetupPermission::accessibility}) {
        if (rawValue(permission) == raw) {
            return permission;
        }
    }
    return std::nullopt;
}

std::vector<MicrophoneChoice> SystemSetupPermissions::availableMicrophones() const {
    std::vector<MicrophoneChoice> result;
    for (const MicrophoneDevice& device : sound_.microphones) {
        result.push_back({device.id, device.name});
    }
    return result;
}

template <class T>
void SystemSetupPermissions::offThread(std::optional<std::string> SystemSetupPermissions::*failure,
                                       std::function<T()> work, std::function<void(T)> then,
                                       std::function<void()> done) {
    // The thread owns copies only; the answer is applied on the GUI thread
    // and only while this checker still exists.
    try {
        detachCaptureThread("the desktop's access check",
                            [this, failure, alive = alive_, work = std::move(work), then = std::move(then),
                             done]() mutable {
                                T result = work();
                                onGuiThread([this, failure, alive, result = std::move(result),
                                             then = std::move(then), done = std::move(done)]() mutable {
                                    if (*alive) {
                                        this->*failure = std::nullopt;
                                        then(std::move(result));
                                        done();
                                    }
                                });
                            });
    } catch (const CaptureStartError& refused) {
        this->*failure = refused.description();
        onGuiThread([alive = alive_, done = std::move(done)] {
            if (*alive) {
                done();
            }
        });
    }
}

std::optional<std::string> SystemSetupPermissions::startFailure() const {
    for (const std::optional<std::string>* failure : {&soundServerFailure_, &screenGrantFailure_, &accessibilityFailure_}) {
        if (*failure) {
            return *failure;
        }
    }
    return std::nullopt;
}

void SystemSetupPermissions::refreshScreenAccess(std::function<void()> done) {
    const auto step = Join::arm(3, std::move(done));
    refreshScreenGrant(step);
    refreshAccessibility(step);
    refreshSoundServer(step);
}

void SystemSetupPermissions::refreshScreenGrant(std::function<void()> done) {
    struct Answer {
        std::optional<ScreenPermissionAnswer> child;
        bool inProcess = false;
    };
    offThread<Answer>(
        &SystemSetupPermissions::screenGrantFailure_,
        [executable = options_.executable, bound = options_.childBound, check = options_.inProcessScreenCheck] {
            Answer answer;
            if (!executable.empty()) {
                answer.child = checkScreenPermissionInChild(executable, bound);
            }
            answer.inProcess = check();
            return answer;
        },
        [this](Answer answer) {
            inProcessScreenGrant_ = answer.inProcess;
            if (answer.child == ScreenPermissionAnswer::granted) {
                observedScreenGrant_ = true;
            } else if (answer.child == ScreenPermissionAnswer::denied) {
                observedScreenGrant_ = false;
            } else {
                // No child, or one that gave no answer.
                observedScreenGrant_ = answer.inProcess;
            }
        },
        std::move(done));
}

void SystemSetupPermissions::refreshAccessibility(std::function<void()> done) {
    if (!bus_.isConnected()) {
        accessibilityTrusted_ = false;
        onGuiThread([alive = alive_, done = std::move(done)] {
            if (*alive) {
                done();
            }
        });
        return;
    }
    offThread<bool>(
        &SystemSetupPermissions::accessibilityFailure_, options_.accessibility,
        [this](bool enabled) { accessibilityTrusted_ = enabled; }, std::move(done));
}

void SystemSetupPermissions::refreshSoundServer(std::function<void()> done) {
    offThread<DesktopAccess>(
        &SystemSetupPermissions::soundServerFailure_, options_.soundServer,
        [this](DesktopAccess measured) {
            // A server that could not even be asked keeps what was known
            // of it: its access is not what failed.
            if (measured.startFailure) {
                soundServerFailure_ = measured.startFailure;
                return;
            }
            sound_ = std::move(measured);
        },
        std::move(done));
}

void SystemSetupPermissions::request(SetupPermission permission, std::function<void()> done) {
    switch (permission) {
    case SetupPermission::screen:
        refreshScreenGrant(std::move(done));
        return;
    case SetupPermission::microphone:
        refreshSoundServer(std::move(done));
        return;
    case SetupPermission::accessibility: {
        if (!bus_.isConnected()) {
            refreshAccessibility(std::move(done));
            return;
        }
        QDBusMessage set = QDBusMessage::createMethodCall(a11yService, a11yPath, propertiesInterface, "Set");
        set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
            << QVariant::fromValue(QDBusVariant(true));
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(set, a11yTimeout), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, done = std::move(done)](QDBusPendingCallWatcher* finished) {
                    // A refusal leaves the switch off; reading it again says so.
                    finished->deleteLater();
                    refreshAccessibility(done);
                });
        return;
    }
    }
}

void SystemSetupPermissions::probeScreenSources(ScreenSourceProbe::Completion completion) {
    probe_.run(std::move(completion));
}

std::optional<DesktopSettings::Panel> SystemSetupPermissions::settingsPanel(SetupPermission permission) {
    switch (permission) {
    case SetupPermission::screen:
        return std::nullopt;
    case SetupPermission::microphone:
        return DesktopSettings::Panel::sound;
    case SetupPermission::accessibility:
        return DesktopSettings::Panel::accessibility;
    }
    return std::nullopt;
}

bool SystemSetupPermissions::openSettings(SetupPermission permission) {
    const std::optional<DesktopSettings::Panel> panel = settingsPanel(permission);
    return panel && options_.openPanel(*panel);
}

} // namespace mirvak
