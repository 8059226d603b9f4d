/*
 * Answers GNOME Shell's search calls over D-Bus from the desktop search index, and starts the
 * application for a picked result or a continued search. A call reaches the adaptor, which
 * forwards it to its owner; the owner restarts the idle timer, then reads the index or starts a
 * process. Errors thrown on the way are logged and not passed on, so the shell gets an ordinary
 * reply. In `run`, the process claims its bus name and then stays in the event loop until the idle
 * timer fires.
 */
#include "Mirvak/search/DesktopSearchProvider.h"

#include "Mirvak/search/DesktopSearchActivityRoute.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/surfaces/DesktopSearchIndex.h"
#include "MirvakCore/surfaces/DesktopSearchRecordBuilder.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>

#include <charconv>
#include <exception>
#include <system_error>

namespace mirvak {

namespace {

// org.gnome.Shell.SearchProvider2 as GNOME Shell calls it.
class SearchProviderAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Shell.SearchProvider2")

public:
    // The owner is also the QObject parent and deletes the adaptor with itself, so `owner_` stays
    // valid while calls arrive.
    explicit SearchProviderAdaptor(DesktopSearchProvider* owner) : QDBusAbstractAdaptor(owner), owner_(owner) {}

public slots:
    // Qt exports these slots under their own names and derives the D-Bus signatures from the
    // parameter types, so changing a name or a type changes the interface the shell calls.
    QStringList GetInitialResultSet(const QStringList& terms) { return owner_->initialResultSet(terms); }
    QStringList GetSubsearchResultSet(const QStringList& previous, const QStringList& terms) {
        return owner_->subsearchResultSet(previous, terms);
    }
    QList<QVariantMap> GetResultMetas(const QStringList& identifiers) { return owner_->resultMetas(identifiers); }
    // The unused parameters must stay: they are part of the method's D-Bus signature.
    void ActivateResult(const QString& identifier, const QStringList& terms, uint timestamp) {
        (void)terms;
        (void)timestamp;
        owner_->activateResult(identifier);
    }
    void LaunchSearch(const QStringList& terms, uint timestamp) {
        (void)timestamp;
        owner_->launchSearch(terms);
    }

private:
    DesktopSearchProvider* owner_;
};

std::vector<std::string> utf8(const QStringList& texts) {
    std::vector<std::string> result;
    result.reserve(static_cast<std::size_t>(texts.size()));
    for (const QString& text : texts) {
        result.push_back(text.toStdString());
    }
    return result;
}

QStringList strings(const std::vector<std::string>& texts) {
    QStringList result;
    for (const std::string& text : texts) {
        result.append(QString::fromStdString(text));
    }
    return result;
}

// The link names the running binary whatever the working directory or the name it was started by.
// If it cannot be read, the result is an empty path, not an exception.
std::filesystem::path ownExecutable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

} // namespace

DesktopSearchProvider::DesktopSearchProvider(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    // Qt's D-Bus module cannot marshal this list type until it is registered, and `GetResultMetas`
    // returns it.
    qDBusRegisterMetaType<QList<QVariantMap>>();
    if (!options_.startDetached) {
        options_.startDetached = &ChildProcess::startDetached;
    }
    // Owned by this object as its child; `ExportAdaptors` in `serve` publishes it from there.
    new SearchProviderAdaptor(this);
    idleTimer_.setSingleShot(true);
    QObject::connect(&idleTimer_, &QTimer::timeout, this, &DesktopSearchProvider::idle);
    // Runs from construction, so a process that never receives a call ends too.
    idleTimer_.start(options_.idle);
}

DesktopSearchProvider::~DesktopSearchProvider() = default;

bool DesktopSearchProvider::serve(QDBusConnection connection) {
    if (!connection.isConnected() || !connection.interface()) {
        return false;
    }
    // The object is registered before the name, because the bus may deliver the call that started
    // this process as soon as the name is taken.
    if (!connection.registerObject(objectPath, this, QDBusConnection::ExportAdaptors)) {
        return false;
    }
    // Without queueing, a second provider is refused at once and does not wait for the name; only
    // a name actually registered counts as success.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = connection.interface()->registerService(
        serviceName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

// Restarts the full idle time: with 60 seconds, a call at second 50 moves the end to second 110.
void DesktopSearchProvider::touch() { idleTimer_.start(options_.idle); }

DesktopSearchIndex* DesktopSearchProvider::index() {
    // Opened on the first call that needs it, and again later when the
    // application had not made it yet.
    if (!index_) {
        try {
            // If this throws, `index_` stays null and the next call tries again. The pointer
            // returned below remains owned by `index_`.
            index_ = DesktopSearchIndex::openForReading(options_.indexFile);
        } catch (const std::exception& error) {
            SystemLog("DesktopSearch").error(std::string("The desktop search index cannot be read: ") + error.what());
        }
    }
    return index_.get();
}

QStringList DesktopSearchProvider::initialResultSet(const QStringList& terms) {
    touch();
    DesktopSearchIndex* found = index();
    if (!found) {
        return {};
    }
    try {
        return strings(found->search(utf8(terms)));
    } catch (const std::exception& error) {
        SystemLog("DesktopSearch").error(std::string("A desktop search failed: ") + error.what());
        return {};
    }
}

QStringList DesktopSearchProvider::subsearchResultSet(const QStringList& previous, const QStringList& terms) {
    touch();
    DesktopSearchIndex* found = index();
    if (!found) {
        return {};
    }
    try {
        // The shell sends the earlier identifiers with each call, so nothing about a previous
        // search is kept here.
        return strings(found->search(utf8(terms), utf8(previous)));
    } catch (const std::exception& error) {
        SystemLog("DesktopSearch").error(std::string("A desktop search failed: ") + error.what());
        return {};
    }
}

QList<QVariantMap> DesktopSearchProvider::resultMetas(const QStringList& identifiers) {
    touch();
    QList<QVariantMap> result;
    DesktopSearchIndex* found = index();
    if (!found) {
        return result;
    }
    try {
        for (const DesktopSearchIndex::Meta& meta : found->metas(utf8(identifiers))) {
            QVariantMap entry;
            entry.insert("id", QString::fromStdString(meta.id));
            entry.insert("name", QString::fromStdString(meta.name));
            entry.insert("description", QString::fromStdString(meta.description));
            // The same for each result: `gicon` takes an icon in GIO's text form, where a plain
            // name is looked up in the icon theme.
            entry.insert("gicon", QString::fromLatin1(iconName));
            result.append(entry);
        }
    } catch (const std::exception& error) {
        SystemLog("DesktopSearch").error(std::string("Reading desktop search results failed: ") + error.what());
    }
    // After a failure this holds whatever was gathered before it, possibly nothing.
    return result;
}

void DesktopSearchProvider::activateResult(const QString& identifier) {
    touch();
    if (!DesktopSearchRecordBuilder::meetingID(identifier.toStdString())) {
        return;
    }
    start({"--search-activity", std::string(DesktopSearchActivityRoute::itemActivity), identifier.toStdString()});
}

void DesktopSearchProvider::launchSearch(const QStringList& terms) {
    touch();
    // The terms become a single argument: "budget" and "may" give "budget may", so the command
    // line has three arguments however many terms there are.
    start({"--search-activity", std::string(DesktopSearchActivityRoute::queryActivity), terms.join(' ').toStdString()});
}

void DesktopSearchProvider::start(std::vector<std::string> arguments) {
    ChildProcess::Options options;
    options.executable = options_.executable;
    options.arguments = std::move(arguments);
    options.standardOutput = ChildProcess::Stream::null;
    try {
        options_.startDetached(std::move(options));
    } catch (const std::exception& error) {
        SystemLog("DesktopSearch").error(std::string("Mirvak could not be started: ") + error.what());
    }
}

int DesktopSearchProvider::run(const std::vector<std::string>& arguments) {
    // QCoreApplication keeps references to `argc` and `argv`, so both are declared before it and
    // outlive it.
    int argc = 1;
    char name[] = "Mirvak";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    Options options;
    options.indexFile = DesktopSearchIndex::location(Archive::applicationSupportRoot());
    options.executable = ownExecutable();
    // Looks from the third argument on, and only where a value follows, so a trailing
    // "--idle-seconds" is ignored.
    for (std::size_t i = 2; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "--idle-seconds") {
            int seconds = 0;
            const std::string& text = arguments[i + 1];
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
            // The whole text must be a positive number: "90" gives 90 seconds, while "90s", "0",
            // "-5" or a number too large for an int leaves the idle time as it was.
            if (error == std::errc() && end == text.data() + text.size() && seconds > 0) {
                options.idle = std::chrono::seconds(seconds);
            }
        }
    }
    // Created after the application, whose event loop its timer needs, and destroyed before it.
    DesktopSearchProvider provider(std::move(options));
    if (!provider.serve(QDBusConnection::sessionBus())) {
        SystemLog("DesktopSearch").error("The desktop search provider could not claim its bus name.");
        return 1;
    }
    QObject::connect(&provider, &DesktopSearchProvider::idle, &application, &QCoreApplication::quit);
    return QCoreApplication::exec();
}

} // namespace mirvak

#include "DesktopSearchProvider.moc"
