#pragma once

#include "Mirvak/detection/AccessibilityDesktop.h"
#include "Mirvak/platform/AccessibilityThread.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

typedef struct _AtspiEventListener AtspiEventListener;
typedef struct _AtspiEvent AtspiEvent;
typedef struct _GSource GSource;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;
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
// on each bus joined after one was lost. Everything on the
// AccessibilityThread it is given.
class AtspiDesktop : public AccessibilityDesktop {
public:
    explicit AtspiDesktop(std::shared_ptr<AccessibilityThread> thread);
    ~AtspiDesktop() override;
    AtspiDesktop(const AtspiDesktop&) = delete;
    AtspiDesktop& operator=(const AtspiDesktop&) = delete;

    std::vector<Application> applications() override;
    void subscribe(Listener listener) override;
    void unsubscribe() override;

private:
    // Where libatspi delivers the bus's events to; see listenToBus.
    struct Delivery {
        AtspiDesktop* desktop;
    };

    static void onEvent(AtspiEvent* event, void* delivery);
    static int onX11(int fd, unsigned condition, void* self);
    static void onSleep(GDBusConnection* connection, const char* sender, const char* path, const char* interface,
                        const char* signal, GVariant* parameters, void* self);
    void listenToBus();
    void stopListeningToBus();
    void followBus();
    void watchX11();
    void watchSleep();
    std::int32_t processOf(const std::string& busName, const std::function<std::int32_t()>& ask);

    std::shared_ptr<AccessibilityThread> thread_;
    Listener listener_;
    AtspiEventListener* events_ = nullptr;
    Delivery* delivery_ = nullptr;
    // The thread's joins when the bus was last looked at.
    std::uint64_t joins_ = 0;
    xcb_connection_t* x11_ = nullptr;
    std::uint32_t clientListAtom_ = 0;
    std::uint32_t activeWindowAtom_ = 0;
    GSource* x11Source_ = nullptr;
    GDBusConnection* system_ = nullptr;
    unsigned sleepSubscription_ = 0;
    std::map<std::string, std::int32_t> processes_; // by bus name
};

} // namespace mirvak
