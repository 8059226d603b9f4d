#pragma once

#include "MirvakCore/platform/FileDescriptor.h"

#include <QObject>

#include <chrono>
#include <functional>

class QSocketNotifier;

namespace mirvak {

// A one-shot timer on the boot clock (CLOCK_BOOTTIME), which keeps counting
// while the computer sleeps: a stop that was asked for before a suspend is
// overdue after it. Fires `then` once on the thread it was made on (through
// the event loop) and then deletes itself; deleting it earlier, or deleting
// its parent, cancels it.
class BootClockTimer : public QObject {
    Q_OBJECT

public:
    // Throws PosixError when no timer can be made.
    static BootClockTimer* start(std::chrono::milliseconds delay, QObject* parent, std::function<void()> then);

private:
    BootClockTimer(FileDescriptor timer, QObject* parent, std::function<void()> then);
    void fired();

    FileDescriptor timer_;
    QSocketNotifier* notifier_;
    std::function<void()> then_;
};

} // namespace mirvak
