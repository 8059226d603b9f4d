/*
 * Makes the first copy of the program own a session-bus name and has later copies pass their
 * command line to it. claim() exports the object, asks for the name and, when another copy holds
 * it, sends exactly one bus call built from the parsed arguments. In the owning copy that call
 * reaches the adaptor, which passes it to the SingleInstance and so on to a Qt signal. The static
 * parsers share one rule: a search activity takes the whole command line, so the other two find
 * nothing in it.
 */
#include "Mirvak/shell/SingleInstance.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QRegularExpression>
#include <QVariantMap>

namespace mirvak {

namespace {

// org.freedesktop.Application as the running copy serves it.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // Being a child of the owner is what lets ExportAdaptors find this adaptor when claim()
    // registers the owner; the parent also deletes it.
    explicit ApplicationAdaptor(SingleInstance* owner) : QDBusAbstractAdaptor(owner), owner_(owner) {}

public slots:
    // Slot names and parameter types form the bus signature, so the messages built in claim() must
    // match them argument for argument.
    void Activate(const QVariantMap& platformData) {
        (void)platformData;
        owner_->activate();
    }
    void Open(const QStringList& uris, const QVariantMap& platformData) {
        (void)platformData;
        owner_->open(uris);
    }
    void ActivateAction(const QString& name, const QVariantList& parameter, const QVariantMap& platformData) {
        (void)platformData;
        owner_->activateAction(name, parameter);
    }

private:
    SingleInstance* owner_;
};

} // namespace

SingleInstance::SingleInstance(QDBusConnection connection, QObject* parent)
    : QObject(parent), connection_(std::move(connection)) {
    new ApplicationAdaptor(this);
}

SingleInstance::~SingleInstance() {
    // Only the copy that got the name has anything to give back; a forwarding copy already removed
    // its object in claim().
    if (registered_) {
        connection_.unregisterObject(objectPath);
        connection_.unregisterService(serviceName);
    }
}

std::optional<std::pair<std::string, std::string>>
SingleInstance::searchActivity(const std::vector<std::string>& arguments) {
    // The count is exact: program, option, kind and text. With a fifth argument the line is no
    // search activity and is parsed as links and actions.
    if (arguments.size() == 4 && arguments[1] == "--search-activity") {
        return std::make_pair(arguments[2], arguments[3]);
    }
    return std::nullopt;
}

QStringList SingleInstance::links(const std::vector<std::string>& arguments) {
    if (searchActivity(arguments)) {
        return {};
    }
    // A scheme has to start the argument, so "mailto:a" is a link, while "/tmp/a:b" is not because
    // it begins with a slash.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    QStringList result;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const QString argument = QString::fromStdString(arguments[i]);
        if (!argument.startsWith('-') && scheme.match(argument).hasMatch()) {
            result.append(argument);
        }
    }
    return result;
}

std::optional<std::string> SingleInstance::launcherAction(const std::vector<std::string>& arguments) {
    if (searchActivity(arguments)) {
        return std::nullopt;
    }
    // The bound leaves room for the name, so a trailing "--dock-action" yields nothing. With
    // several, the first wins.
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "--dock-action") {
            return arguments[i + 1];
        }
    }
    return std::nullopt;
}

SingleInstance::Claim SingleInstance::claim(const std::vector<std::string>& arguments) {
    if (!connection_.isConnected() || !connection_.interface()) {
        return Claim::noBus;
    }
    // The object is in place before the name is ours: a client that waits
    // for the name calls at once, and a call between the two would be told
    // that no such object exists.
    const bool objectRegistered = connection_.registerObject(objectPath, this, QDBusConnection::ExportAdaptors);
    // Without queueing, a taken name is reported at once instead of making this copy wait to
    // inherit it.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = connection_.interface()->registerService(
        serviceName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        registered_ = true;
        return Claim::primary;
    }
    if (objectRegistered) {
        connection_.unregisterObject(objectPath);
    }
    if (!reply.isValid()) {
        return Claim::noBus;
    }
    const QStringList uris = links(arguments);
    const std::optional<std::string> action = launcherAction(arguments);
    const auto activity = searchActivity(arguments);
    QDBusMessage message;
    // The order decides when arguments mix: a search activity first, then an action, then links. A
    // command line with both an action and a link sends only the action.
    if (activity) {
        message = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, "ActivateAction");
        message << QString::fromLatin1(searchActivityAction)
                << QVariantList{QString::fromStdString(activity->first), QString::fromStdString(activity->second)}
                << QVariantMap();
    } else if (action) {
        message = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, "ActivateAction");
        message << QString::fromStdString(*action) << QVariantList() << QVariantMap();
    } else if (!uris.isEmpty()) {
        message = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, "Open");
        message << uris << QVariantMap();
    } else {
        message = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, "Activate");
        message << QVariantMap();
    }
    // Blocks this copy for up to ten seconds.
    const QDBusMessage answer = connection_.call(message, QDBus::Block, 10000);
    if (answer.type() == QDBusMessage::ErrorMessage) {
        // The owner did not answer: it is going away or hung. Running a
        // second window would still be guarded by the library start-up.
        return Claim::noBus;
    }
    return Claim::forwarded;
}

void SingleInstance::activate() { emit activateRequested(); }
void SingleInstance::open(const QStringList& uris) { emit openRequested(uris); }
void SingleInstance::activateAction(const QString& name, const QVariantList& parameter) {
    emit actionRequested(name, parameter);
}

} // namespace mirvak

#include "SingleInstance.moc"
