#include "Mirvak/catalog/ContinueOnGuiThread.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <mutex>

namespace mirvak::detail {

namespace {

QThreadPool& waiters() {
    // Waiting costs a thread but no work, so the pool may grow well past
    // the processor count; the threads end after a short idle time.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool();
        created->setMaxThreadCount(64);
        created->setExpiryTimeout(5000);
        return created;
    }();
    return *pool;
}

// The application continuations are posted to; null once it has begun to
// close. Posting holds the lock, so closing waits for a post under way.
std::mutex postingLock;
QCoreApplication* postingTo = nullptr;

void stopPosting() {
    const std::lock_guard lock(postingLock);
    postingTo = nullptr;
}

} // namespace

void runWaiter(std::function<void()> wait) {
    waiters().start(std::move(wait));
}

QObject* guiThreadRelay() {
    // Made by the first continuation, on the GUI thread, and never
    // destroyed.
    static QObject* relay = new QObject();
    const std::lock_guard lock(postingLock);
    if (QCoreApplication* application = QCoreApplication::instance(); application != postingTo) {
        postingTo = application;
        // Called first thing when the application is destroyed, before its
        // event loop goes.
        qAddPostRoutine(stopPosting);
    }
    return relay;
}

void postToGuiThread(QObject* relay, std::function<void()> call) {
    const std::lock_guard lock(postingLock);
    if (postingTo == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(relay, std::move(call), Qt::QueuedConnection);
}

void waitForWaiters() {
    waiters().waitForDone();
}

} // namespace mirvak::detail
