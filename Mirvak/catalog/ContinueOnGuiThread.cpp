#include "Mirvak/catalog/ContinueOnGuiThread.h"

#include "MirvakCore/platform/SystemLog.h"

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

// How long the application's end waits for the waits still under way.
constexpr int kEndingWaitMilliseconds = 5000;

void stopPosting() {
    {
        const std::lock_guard lock(postingLock);
        postingTo = nullptr;
    }
    // A wait still under way holds work that has not ended: a model's last
    // read of its file, an executor that a model going away left to drain.
    // Once the application is gone the process ends, its static objects
    // and libraries go with it, and such work crashed in them (a settings
    // pane shown just before the end). So the end waits for them, though
    // never for a service that does not answer: by then nobody is left to
    // take its answer.
    if (!waiters().waitForDone(kEndingWaitMilliseconds)) {
        SystemLog("Application").error("Work in the background was still under way when the application ended.");
    }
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
