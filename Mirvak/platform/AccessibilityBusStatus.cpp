#include "Mirvak/platform/AccessibilityBusStatus.h"

#include <gio/gio.h>

#include <cstdlib>
#include <memory>

namespace mirvak {
namespace {

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};

constexpr const char* launcher = "org.a11y.Bus";
constexpr const char* launcherPath = "/org/a11y/bus";

GVariant* call(GDBusConnection* connection, const char* interface, const char* method, GVariant* arguments,
               const GVariantType* reply, std::chrono::milliseconds bound) {
    return g_dbus_connection_call_sync(connection, launcher, launcherPath, interface, method, arguments, reply,
                                       G_DBUS_CALL_FLAGS_NONE, static_cast<gint>(bound.count()), nullptr, nullptr);
}

} // namespace

bool AccessibilityBusStatus::enabled(const std::string& sessionBus, std::chrono::milliseconds bound) {
    std::string address = sessionBus;
    if (address.empty()) {
        const char* fromEnvironment = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (fromEnvironment == nullptr || *fromEnvironment == '\0') {
            return false;
        }
        address = fromEnvironment;
    }
    std::unique_ptr<GDBusConnection, Unref> connection(g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
    if (!connection) {
        return false;
    }
    bool result = false;
    // The launcher must answer first.
    if (std::unique_ptr<GVariant, VariantUnref> answered{
            call(connection.get(), launcher, "GetAddress", nullptr, G_VARIANT_TYPE("(s)"), bound)}) {
        std::unique_ptr<GVariant, VariantUnref> status{call(connection.get(), "org.freedesktop.DBus.Properties", "Get",
                                                            g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"),
                                                            G_VARIANT_TYPE("(v)"), bound)};
        if (status) {
            GVariant* inner = nullptr;
            g_variant_get(status.get(), "(v)", &inner);
            std::unique_ptr<GVariant, VariantUnref> value{inner};
            result = value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) &&
                     g_variant_get_boolean(value.get());
        }
    }
    g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
    return result;
}

} // namespace mirvak
