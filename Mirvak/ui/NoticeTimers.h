#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QObject>

#include "MirvakCore/platform/Uuid.h"

#include <functional>
#include <map>

class QTimer;

namespace mirvak {

// Expiry timers of short-lived notices (the link banner, the copy toast,
// the recording indicator's display times),
// keyed by the notice's id: starting a timer for an id replaces that id's
// timer, and cancelling one stops it without firing. The standard source
// uses single-shot QTimers on the monotonic clock; tests pass a source
// whose time they move themselves.
//
// Threading: GUI thread only.
class NoticeTimers {
public:
    virtual ~NoticeTimers() = default;
    virtual void start(const Uuid& id, std::chrono::milliseconds after, std::function<void()> fire) = 0;
    virtual void cancel(const Uuid& id) = 0;
};

// Single-shot QTimers (precise, so an 8-second notice is not stretched).
class QtNoticeTimers : public QObject, public NoticeTimers {
    Q_OBJECT

public:
    explicit QtNoticeTimers(QObject* parent = nullptr) : QObject(parent) {}
    ~QtNoticeTimers() override;
    void start(const Uuid& id, std::chrono::milliseconds after, std::function<void()> fire) override;
    void cancel(const Uuid& id) override;

private:
    std::map<Uuid, QTimer*> timers_;
};

} // namespace mirvak
