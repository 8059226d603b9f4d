#pragma once

#include <QObject>

class QSocketNotifier;

namespace mirvak {

// SIGTERM, SIGINT and SIGHUP as events of the GUI thread: the signals are
// blocked (blockInThisThread, before any other thread exists, so that every
// thread inherits the mask) and read from a signalfd watched by a
// QSocketNotifier. Each arrival emits received(); the application turns it
// into the same quit request as Ctrl+Q.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Blocks the three signals for the calling thread and the threads it
    // starts afterwards. Children started through ChildProcess reset their
    // mask.
    static void blockInThisThread();

    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signal);

private:
    void readable();

    int descriptor_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace mirvak
