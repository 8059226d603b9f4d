#include "Mirvak/catalog/ContinueOnGuiThread.h"

#include <QThreadPool>

namespace mirvak::detail {

void runWaiter(std::function<void()> wait) {
    // Waiting costs a thread but no work, so the pool may grow well past
    // the processor count; the threads end after a short idle time.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool();
        created->setMaxThreadCount(64);
        created->setExpiryTimeout(5000);
        return created;
    }();
    pool->start(std::move(wait));
}

QObject* guiThreadRelay() {
    // Made by the first continuation, on the GUI thread, and never
    // destroyed.
    static QObject* relay = new QObject();
    return relay;
}

} // namespace mirvak::detail
