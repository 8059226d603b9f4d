#include "Mirvak/detection/BrowserInboxObserver.h"

#include "MirvakCore/detection/DetectionInputError.h"
#include "MirvakCore/platform/Error.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <sys/eventfd.h>
#include <sys/inotify.h>

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <exception>
#include <functional>
#include <utility>

namespace mirvak {

namespace {

constexpr const char* signalPath = "/local/mirvak/Detection";
constexpr const char* signalInterface = "local.mirvak";
constexpr const char* signalMember = "browserEvidence";

// Changes of the events folder that can mean a new record: a file
// created, renamed in (the host's atomic replacement) or finished; and
// the folder itself going away, after which the watch is dead.
constexpr std::uint32_t watchedEvents = IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

// Receives the host's signal on the GUI thread and asks for a pass.
class BrowserEvidenceSignal : public QObject {
    Q_OBJECT

public:
    explicit BrowserEvidenceSignal(std::function<void()> arrived) : arrived_(std::move(arrived)) {}

public slots:
    void received() { arrived_(); }

private:
    std::function<void()> arrived_;
};

std::shared_ptr<BrowserInboxObserver> BrowserInboxObserver::make(std::shared_ptr<const Inbox> inbox,
                                                                 Callbacks callbacks, QDBusConnection bus) {
    return std::shared_ptr<BrowserInboxObserver>(
        new BrowserInboxObserver(std::move(inbox), std::move(callbacks), std::move(bus)));
}

BrowserInboxObserver::BrowserInboxObserver(std::shared_ptr<const Inbox> inbox, Callbacks callbacks,
                                           QDBusConnection bus)
    : inbox_(std::move(inbox)), callbacks_(std::move(callbacks)), bus_(std::move(bus)) {}

BrowserInboxObserver::~BrowserInboxObserver() {
    if (executor_.isCurrent()) {
        stopSteps();
        return;
    }
    try {
        executor_.submit([this] { stopSteps(); }).get();
    } catch (const std::exception&) {
        // Cancelled: the executor is going away, and the steps below close
        // what is still open.
        stopSteps();
    }
}

void BrowserInboxObserver::start() {
    executor_.submit([this] { startSteps(); });
}

void BrowserInboxObserver::stop() {
    executor_.submit([this] { stopSteps(); });
}

std::future<void> BrowserInboxObserver::flush() {
    return executor_.submit([] {});
}

void BrowserInboxObserver::startSteps() {
    if (started_) {
        return;
    }
    try {
        inbox_->prepare();
    } catch (const std::exception& error) {
        callbacks_.failure(describe(error));
        return;
    }
    if (!openWatch()) {
        callbacks_.failure(DetectionInputError::invalid("Cannot watch the browser evidence inbox").description());
        return;
    }
    started_ = true;
    subscribe();
    drain(true);
}

void BrowserInboxObserver::stopSteps() {
    closeWatch();
    unsubscribe();
    started_ = false;
    seen_.clear();
    order_.clear();
}

bool BrowserInboxObserver::openWatch() {
    // No descriptor of the folder itself stays open, so the volume can
    // still be unmounted.
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) {
        return false;
    }
    const std::string events = (inbox_->root() / "events").string();
    if (::inotify_add_watch(inotify_, events.c_str(), watchedEvents | IN_ONLYDIR | IN_DONT_FOLLOW) < 0) {
        ::close(inotify_);
        inotify_ = -1;
        return false;
    }
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) {
        ::close(inotify_);
        inotify_ = -1;
        return false;
    }
    reader_ = std::thread([this] { readEvents(); });
    return true;
}

void BrowserInboxObserver::closeWatch() {
    if (reader_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
        reader_.join();
    }
    if (wake_ >= 0) {
        ::close(wake_);
        wake_ = -1;
    }
    if (inotify_ >= 0) {
        ::close(inotify_);
        inotify_ = -1;
    }
}

void BrowserInboxObserver::readEvents() {
    std::array<pollfd, 2> descriptors{pollfd{inotify_, POLLIN, 0}, pollfd{wake_, POLLIN, 0}};
    alignas(inotify_event) std::array<char, 16 * 1024> buffer{};
    for (;;) {
        if (::poll(descriptors.data(), descriptors.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (descriptors[1].revents != 0) {
            return;
        }
        if ((descriptors[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return;
        }
        bool any = false;
        while (::read(inotify_, buffer.data(), buffer.size()) > 0) {
            any = true;
        }
        if (any) {
            // One pass per batch, however many events it held.
            executor_.submit([this] { drain(false); });
        }
    }
}

void BrowserInboxObserver::subscribe() {
    if (subscription_ != nullptr || !bus_.isConnected() || QCoreApplication::instance() == nullptr) {
        return;
    }
    auto* receiver = new BrowserEvidenceSignal([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->requestPass();
        }
    });
    receiver->moveToThread(QCoreApplication::instance()->thread());
    if (!bus_.connect(QString(), signalPath, signalInterface, signalMember, receiver, SLOT(received()))) {
        receiver->deleteLater();
        return;
    }
    subscription_ = receiver;
}

void BrowserInboxObserver::unsubscribe() {
    if (subscription_ == nullptr) {
        return;
    }
    bus_.disconnect(QString(), signalPath, signalInterface, signalMember, subscription_, SLOT(received()));
    subscription_->deleteLater();
    subscription_ = nullptr;
}

void BrowserInboxObserver::requestPass() {
    executor_.submit([this] { drain(false); });
}

void BrowserInboxObserver::drain(bool includeSnapshots) {
    if (!started_) {
        return;
    }
    std::vector<StoredDetection> records;
    try {
        records = inbox_->pending(Date::now(), includeSnapshots);
    } catch (const std::exception& error) {
        callbacks_.failure(describe(error));
        return;
    }
    for (const StoredDetection& record : records) {
        if (seen_.insert(record.id).second) {
            order_.push_back(record.id);
            callbacks_.record(record);
        }
        try {
            inbox_->acknowledge(record);
        } catch (const std::exception& error) {
            callbacks_.failure(describe(error));
            return;
        }
    }
    while (order_.size() > memoryLimit) {
        seen_.erase(order_.front());
        order_.pop_front();
    }
}

} // namespace mirvak

#include "BrowserInboxObserver.moc"
