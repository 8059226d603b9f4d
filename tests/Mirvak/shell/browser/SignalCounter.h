/*
 * Subscribes to one D-Bus signal on construction and tallies its arrivals; deliveries are counted
 * while the receiving thread runs its event loop.
 */
#pragma once

#include <QDBusConnection>
#include <QObject>

namespace mirvak::test {

// Counts the browser-evidence broadcasts seen on one bus connection.
class SignalCounter : public QObject {
    Q_OBJECT

public:
    explicit SignalCounter(QDBusConnection connection) : connection_(std::move(connection)) {
        // The empty service name accepts the signal from whichever peer sends it.
        connection_.connect(QString(), QStringLiteral("/local/mirvak/Detection"), QStringLiteral("local.mirvak"),
                            QStringLiteral("browserEvidence"), this, SLOT(seen()));
    }

    int count() const { return count_; }

public slots:
    void seen() { ++count_; }

private:
    QDBusConnection connection_;
    int count_ = 0;
};

} // namespace mirvak::test
