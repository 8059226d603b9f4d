#pragma once

#include "Mirvak/detection/AccessibilityDesktop.h"
#include "Mirvak/platform/AccessibilityThread.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

typedef struct _GSource GSource;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;
typedef struct DBusConnection DBusConnection;
typedef struct DBusMessage DBusMessage;
struct xcb_connection_t;

namespace mirvak {

// The desktop of the accessibility bus: the registry's children with their
// processes, and as events
// - "window:create", "window:destroy", "window:activate",
//   "object:property-change:accessible-name", "object:children-changed"
//   and "object:state-changed:defunct" of the applications;
// - the registry's own children-changed (an application came or went),
//   `PropertyNotify` of `_NET_CLIENT_LIST` and `_NET_ACTIVE_WINDOW` on the
//   X root window, and logind's `PrepareForSleep(false)` (the wake), as
//   workspace events.
// A source that cannot be reached (no X display, no system bus) is left
// out; the accessibility bus's events are listened to once the thread has
// reached the bus, also when that happens after the subscription, and again
// on each bus joined after one was lost, which is told as a workspace
// event.
//
// The applications and their events are read as messages on the thread's
// own connection (the elements are AtspiBusElement), and what is known of
// them (their processes, the roles of event sources) is kept here for the
// bus it was learnt on: a bus joined afterwards is met afresh, though it
// gives its clients the names the last one gave. The bus's events are
// taken apart without a call where their kind tells enough: those of this
// process's own tree (its windows and lists change all the time) are
// dropped on their sender's name alone, and only a name change asks for
// its source's role once (a window's title, or a name inside a window).
// Everything on the AccessibilityThread it is given.
class AtspiDesktop : public AccessibilityDesktop {
public:
    // `ownProcess` is the process whose events are dropped: this one, unless
    // told otherwise.
    explicit AtspiDesktop(std::shared_ptr<AccessibilityThread> thread, std::int32_t ownProcess = 0);
    ~AtspiDesktop() override;
    AtspiDesktop(const AtspiDesktop&) = delete;
    AtspiDesktop& operator=(const AtspiDesktop&) = delete;

    std::vector<Application> applications() override;
    void subscribe(Listener listener) override;
    void unsubscribe() override;

private:
    static unsigned onMessage(DBusConnection* connection, DBusMessage* message, void* self);
    void onEvent(DBusMessage* message);
    static int onX11(int fd, unsigned condition, void* self);
    static void onSleep(GDBusConnection* connection, const char* sender, const char* path, const char* interface,
                        const char* signal, GVariant* parameters, void* self);
    void listenToBus();
    void stopListeningToBus();
    void followBus();
    void watchX11();
    void watchSleep();
    // The process of a client of the joined bus; 0 when unknown.
    std::int32_t processOf(const std::string& busName);
    bool isWindow(const std::string& busName, const std::string& path);

    std::shared_ptr<AccessibilityThread> thread_;
    std::int32_t ownProcess_;
    Listener listener_;
    // The connection whose events are heard (referenced), once listened to.
    DBusConnection* events_ = nullptr;
    // The registry's own name on that bus, which sends its desktop's events.
    std::string registry_;
    // The thread's joins when the bus was last looked at, and the timer
    // that looks at them while subscribed.
    std::uint64_t joins_ = 0;
    std::uint32_t joinCheck_ = 0;
    xcb_connection_t* x11_ = nullptr;
    std::uint32_t clientListAtom_ = 0;
    std::uint32_t activeWindowAtom_ = 0;
    GSource* x11Source_ = nullptr;
    GDBusConnection* system_ = nullptr;
    unsigned sleepSubscription_ = 0;
    std::map<std::string, std::int32_t> processes_; // by bus name
    // Whether an event's source is a window, by bus name and path.
    std::map<std::pair<std::string, std::string>, bool> windows_;
};

} // namespace mirvak
