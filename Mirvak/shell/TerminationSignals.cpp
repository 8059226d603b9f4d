/*
 * Turns termination signals into a Qt signal: they are blocked, held for a signalfd and read from
 * the event loop, where readable() emits received() for each record.
 */
#include "Mirvak/shell/TerminationSignals.h"

#include "MirvakCore/platform/Error.h"

#include <QSocketNotifier>

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace mirvak {

namespace {

// The mask and the signalfd share this set, since a signal left unblocked would take its default
// action instead of waiting to be read.
sigset_t terminationSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

void TerminationSignals::blockInThisThread() {
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    blockInThisThread();
    const sigset_t set = terminationSet();
    descriptor_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (descriptor_ < 0) {
        throw PosixError(errno, "signalfd", "signalfd");
    }
    notifier_ = new QSocketNotifier(descriptor_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readable);
}

TerminationSignals::~TerminationSignals() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

void TerminationSignals::readable() {
    signalfd_siginfo info{};
    // The descriptor is non-blocking, so the read fails once nothing is pending and the loop ends.
    while (::read(descriptor_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        emit received(static_cast<int>(info.ssi_signo));
    }
}

} // namespace mirvak
