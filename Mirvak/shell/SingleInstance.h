#pragma once

#include "Mirvak/platform/ApplicationBusName.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

#include <QVariantList>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirvak {

// One interactive copy per session: the first claims the session-bus name
// local.mirvak.Recorder and answers org.freedesktop.Application on
// /local/mirvak/Recorder; a later one hands its links (Open), a launcher
// action (ActivateAction, from "--dock-action <name>"), an activity of the
// desktop's search (ActivateAction "search-activity" with [kind, text], from
// "--search-activity <kind> <text>") or a plain "show yourself" (Activate)
// to the first and ends.
//
// Threading: GUI thread; calls from the bus arrive there.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    static constexpr const char* serviceName = applicationBusName;
    static constexpr const char* objectPath = "/local/mirvak/Recorder";
    static constexpr const char* interfaceName = "org.freedesktop.Application";
    static constexpr const char* searchActivityAction = "search-activity";

    enum class Claim {
        primary,   // this copy owns the name and serves the interface
        forwarded, // another copy owns it and has been told
        noBus,     // no session bus: run without hand-off
    };

    explicit SingleInstance(QDBusConnection connection, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Claims the name before any window or library work. When another copy
    // holds it, forwards `arguments` (element 0 the program): links to
    // Open, anything else to Activate.
    Claim claim(const std::vector<std::string>& arguments);

    // The arguments that are links ("scheme:..." and not an option); none
    // in a search activity, whose text is the desktop's.
    static QStringList links(const std::vector<std::string>& arguments);
    // The launcher action named after "--dock-action", if any; none in a
    // search activity.
    static std::optional<std::string> launcherAction(const std::vector<std::string>& arguments);
    // The kind and text of "--search-activity <kind> <text>", which is the
    // whole command line when given.
    static std::optional<std::pair<std::string, std::string>> searchActivity(const std::vector<std::string>& arguments);

    // Called by the exported interface.
    void activate();
    void open(const QStringList& uris);
    void activateAction(const QString& name, const QVariantList& parameter);

signals:
    void activateRequested();
    void openRequested(const QStringList& uris);
    void actionRequested(const QString& name, const QVariantList& parameter);

private:
    QDBusConnection connection_;
    bool registered_ = false;
};

} // namespace mirvak
