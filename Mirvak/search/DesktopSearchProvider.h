#pragma once

#include "MirvakCore/platform/ChildProcess.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mirvak {

class DesktopSearchIndex;

// The meetings in GNOME Shell's search: org.gnome.Shell.SearchProvider2 on
// /local/mirvak/Recorder/SearchProvider under the bus name
// local.mirvak.Recorder.SearchProvider, served by its own process
// ("Mirvak --search-provider", started by the bus on the first call) so
// that results show while Mirvak is closed. It reads the desktop search
// index read-only and ends after a spell without calls.
//
// Results are the meetings' identifiers, best first, at most twenty; a
// picked result starts "Mirvak --search-activity item <id>" and a continued
// search "Mirvak --search-activity query <terms>", detached and without a
// shell, which the running copy (or a new one) carries out. The terms come
// from any peer of the session bus: they only ever reach the index as
// quoted text, and a picked identifier that is not a meeting's (a UUID) is
// ignored, so no peer can put an option on that command line.
//
// Threading: the thread of its QCoreApplication; calls arrive there.
class DesktopSearchProvider : public QObject {
    Q_OBJECT

public:
    static constexpr const char* serviceName = "local.mirvak.Recorder.SearchProvider";
    static constexpr const char* objectPath = "/local/mirvak/Recorder/SearchProvider";
    static constexpr const char* interfaceName = "org.gnome.Shell.SearchProvider2";
    static constexpr const char* iconName = "local.mirvak.Recorder";
    static constexpr std::chrono::seconds standardIdle{60};

    struct Options {
        std::filesystem::path indexFile;
        // The program the activities start: this executable.
        std::filesystem::path executable;
        std::chrono::milliseconds idle = standardIdle;
        // Starts a detached process; ChildProcess::startDetached when empty.
        std::function<pid_t(ChildProcess::Options)> startDetached;
    };

    explicit DesktopSearchProvider(Options options, QObject* parent = nullptr);
    ~DesktopSearchProvider() override;

    // Claims the name and exports the object; false when either fails.
    bool serve(QDBusConnection connection);

    QStringList initialResultSet(const QStringList& terms);
    QStringList subsearchResultSet(const QStringList& previous, const QStringList& terms);
    // id, name, description and gicon of each known identifier, in order.
    QList<QVariantMap> resultMetas(const QStringList& identifiers);
    void activateResult(const QString& identifier);
    void launchSearch(const QStringList& terms);

    // The run mode: "--search-provider [--idle-seconds N]". Serves the
    // session bus until idle; 1 when the bus or the name is not available.
    static int run(const std::vector<std::string>& arguments);

signals:
    // The idle time passed without a call.
    void idle();

private:
    DesktopSearchIndex* index();
    void touch();
    void start(std::vector<std::string> arguments);

    Options options_;
    std::unique_ptr<DesktopSearchIndex> index_;
    QTimer idleTimer_;
};

} // namespace mirvak
