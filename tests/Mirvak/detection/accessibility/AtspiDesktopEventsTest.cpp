// The AT-SPI desktop's events against a real accessibility bus: a client
// of the bus sends a flood of tree events as a toolkit does while a long
// list fills (2,000 "children changed", then a window's activation), and
// a monitor of the bus watches what this process asks meanwhile. The
// flood is heard without a call to its sender; sent from the process the
// desktop counts as its own, it is not heard at all and costs no call
// either.
#include "Mirvak/detection/AtspiDesktop.h"
#include "tests/support/app/AccessibilityBusFixture.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <mutex>

namespace mirvak {
namespace {

DBusConnection* connectTo(const std::string& address) {
    DBusConnection* connection = dbus_connection_open_private(address.c_str(), nullptr);
    if (connection != nullptr && !dbus_bus_register(connection, nullptr)) {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
        return nullptr;
    }
    return connection;
}

void disconnect(DBusConnection* connection) {
    if (connection != nullptr) {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
}

// The method calls one client of a bus sends, by destination and method,
// as a monitor of the bus sees them.
class CallMonitor {
public:
    CallMonitor(const std::string& address, const std::string& client) : connection_(connectTo(address)) {
        if (connection_ == nullptr) {
            return;
        }
        DBusMessage* become = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                           "org.freedesktop.DBus.Monitoring", "BecomeMonitor");
        const std::string rule = "type='method_call',sender='" + client + "'";
        const char* rules[] = {rule.c_str()};
        const char** list = rules;
        const dbus_uint32_t flags = 0;
        dbus_message_append_args(become, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &list, 1, DBUS_TYPE_UINT32, &flags,
                                 DBUS_TYPE_INVALID);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection_, become, 5000, nullptr);
        dbus_message_unref(become);
        if (reply == nullptr) {
            return;
        }
        dbus_message_unref(reply);
        watching_ = true;
        reader_ = std::thread([this] {
            while (!stop_ && dbus_connection_read_write(connection_, 100)) {
                while (DBusMessage* message = dbus_connection_pop_message(connection_)) {
                    if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_CALL) {
                        const char* destination = dbus_message_get_destination(message);
                        const char* member = dbus_message_get_member(message);
                        std::lock_guard lock(mutex_);
                        ++calls_[std::string(destination != nullptr ? destination : "") + " " +
                                 (member != nullptr ? member : "")];
                    }
                    dbus_message_unref(message);
                }
            }
        });
    }
    ~CallMonitor() {
        stop_ = true;
        if (reader_.joinable()) {
            reader_.join();
        }
        disconnect(connection_);
    }
    bool watching() const { return watching_; }
    // "destination method" → how many.
    std::map<std::string, int> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    DBusConnection* connection_ = nullptr;
    bool watching_ = false;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::map<std::string, int> calls_;
    std::thread reader_;
};

// Sends an AT-SPI event as a toolkit does: the kind, two details, any
// data and the properties.
void sendEvent(DBusConnection* connection, const char* interface, const char* member, const char* kind,
               const std::string& path) {
    DBusMessage* signal = dbus_message_new_signal(path.c_str(), interface, member);
    DBusMessageIter args;
    dbus_message_iter_init_append(signal, &args);
    const dbus_int32_t detail = 0;
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &kind);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &detail);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &detail);
    DBusMessageIter any;
    dbus_message_iter_open_container(&args, DBUS_TYPE_VARIANT, "i", &any);
    dbus_message_iter_append_basic(&any, DBUS_TYPE_INT32, &detail);
    dbus_message_iter_close_container(&args, &any);
    DBusMessageIter properties;
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &properties);
    dbus_message_iter_close_container(&args, &properties);
    dbus_connection_send(connection, signal, nullptr);
    dbus_message_unref(signal);
}

class AtspiDesktopEventsTest : public test::AccessibilityBusFixture {
protected:
    template <class F>
    auto onThread(F work) {
        using Result = decltype(work());
        std::promise<Result> promise;
        std::future<Result> answer = promise.get_future();
        thread->post([&] { promise.set_value(work()); });
        return answer.get();
    }

    std::shared_ptr<AccessibilityThread> thread = AccessibilityThread::shared();
};

TEST_F(AtspiDesktopEventsTest, AFloodOfTreeEventsIsHeardWithoutACallAndNotAtAllFromThisProcess) {
    ASSERT_TRUE(eventually([&] { return onThread([&] { return thread->connected(); }); }));
    const std::string client =
        onThread([] { return std::string(dbus_bus_get_unique_name(AccessibilityThread::joinedBus())); });
    DBusConnection* sender = connectTo(accessibilityAddress);
    ASSERT_NE(sender, nullptr);
    const std::string senderName = dbus_bus_get_unique_name(sender);
    // A process that is not this one, whichever it is.
    const std::int32_t elsewhere = static_cast<std::int32_t>(::getppid());

    // Counts another process's events; it hears the same messages as they
    // are dispatched, so once it has heard the flood's last, every desktop
    // has been given all.
    std::atomic<int> witnessed{0};
    AtspiDesktop witness(thread, elsewhere);
    onThread([&] {
        witness.subscribe([&](std::int32_t processID, AccessibilityDesktop::Event event) {
            if (processID == ::getpid() && event == AccessibilityDesktop::Event::window) {
                ++witnessed;
            }
        });
        return 0;
    });
    // The witness learns the sender's process before the monitor watches.
    sendEvent(sender, "org.a11y.atspi.Event.Window", "Activate", "", "/org/a11y/atspi/accessible/window");
    dbus_connection_flush(sender);
    ASSERT_TRUE(eventually([&] { return witnessed > 0; })) << "the witness heard nothing";
    ASSERT_EQ(witnessed, 1);

    // row | the process the desktop counts as its own | whether the flood
    // is heard
    const struct {
        const char* name;
        std::int32_t own;
        bool heard;
    } cases[] = {{"another application", elsewhere, true}, {"this process", 0, false}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::mutex heardMutex;
        std::map<AccessibilityDesktop::Event, int> heard;
        std::unique_ptr<AtspiDesktop> desktop;
        onThread([&] {
            desktop = std::make_unique<AtspiDesktop>(thread, row.own);
            desktop->subscribe([&](std::int32_t processID, AccessibilityDesktop::Event event) {
                std::lock_guard lock(heardMutex);
                ++heard[processID == ::getpid() ? event : AccessibilityDesktop::Event::workspace];
            });
            return 0;
        });
        CallMonitor monitor(accessibilityAddress, client);
        ASSERT_TRUE(monitor.watching());
        const int before = witnessed;
        for (int index = 0; index < 2000; ++index) {
            sendEvent(sender, "org.a11y.atspi.Event.Object", "ChildrenChanged", "add",
                      "/org/a11y/atspi/accessible/" + std::to_string(index + 1));
        }
        sendEvent(sender, "org.a11y.atspi.Event.Window", "Activate", "", "/org/a11y/atspi/accessible/window");
        dbus_connection_flush(sender);
        ASSERT_TRUE(eventually([&] { return witnessed > before; })) << "the flood's last event never came";
        onThread([&] {
            desktop.reset();
            return 0;
        });
        std::map<AccessibilityDesktop::Event, int> expected;
        if (row.heard) {
            expected = {{AccessibilityDesktop::Event::tree, 2000}, {AccessibilityDesktop::Event::window, 1}};
        }
        EXPECT_EQ(heard, expected);
        // What was asked meanwhile: the sender's process once, of the bus;
        // nothing of the sender.
        std::map<std::string, int> calls = monitor.calls();
        calls.erase("org.freedesktop.DBus RemoveMatch");
        calls.erase("org.a11y.atspi.Registry DeregisterEvent");
        const std::map<std::string, int> once = {{"org.freedesktop.DBus GetConnectionUnixProcessID", 1}};
        EXPECT_EQ(calls, once);
    }
    onThread([&] {
        witness.unsubscribe();
        return 0;
    });
    disconnect(sender);
}

} // namespace
} // namespace mirvak
