#pragma once

// What the listeners on the accessibility bus (atspi-focus, atspi-notices,
// atspi-reader) share: the strings libatspi hands over, the lines they
// print, which application a node belongs to, and the listeners they
// register.

#include <atspi/atspi.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace listening {

// The text libatspi allocated, freed; empty for none.
inline std::string take(gchar* text) {
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

// The text with its line breaks and tabs made spaces, so that it stays
// one field of one printed line.
inline std::string oneLine(std::string text) {
    for (char& character : text) {
        if (character == '\n' || character == '\t') {
            character = ' ';
        }
    }
    return text;
}

// Prints "<kind>\t<first>" or, with a second field, "<kind>\t<first>\t<second>",
// at once.
inline void print(const std::string& kind, const std::string& first, const std::string& second = {}) {
    if (second.empty()) {
        std::printf("%s\t%s\n", kind.c_str(), oneLine(first).c_str());
    } else {
        std::printf("%s\t%s\t%s\n", kind.c_str(), oneLine(first).c_str(), oneLine(second).c_str());
    }
    std::fflush(stdout);
}

// Whether the node belongs to the application named `application`, asked
// of the bus once per bus name (a listener asks it for every event).
inline bool ofApplication(AtspiAccessible* node, const std::string& application) {
    static std::map<std::string, bool> known;
    const AtspiApplication* owner = ATSPI_OBJECT(node)->app;
    const std::string bus = owner && owner->bus_name ? owner->bus_name : "";
    if (const auto found = known.find(bus); !bus.empty() && found != known.end()) {
        return found->second;
    }
    AtspiAccessible* app = atspi_accessible_get_application(node, nullptr);
    if (!app) {
        return false;
    }
    const bool matches = take(atspi_accessible_get_name(app, nullptr)) == application;
    g_object_unref(app);
    if (!bus.empty()) {
        known[bus] = matches;
    }
    return matches;
}

// The listeners one program registers, released with it.
class Listeners {
public:
    Listeners() = default;
    Listeners(const Listeners&) = delete;
    Listeners& operator=(const Listeners&) = delete;
    ~Listeners() {
        for (AtspiEventListener* listener : listeners_) {
            g_object_unref(listener);
        }
        g_clear_error(&error_);
    }

    // Registers `callback` for events of `type`; false when the bus refused.
    bool listen(AtspiEventListenerCB callback, const char* type) {
        AtspiEventListener* listener = atspi_event_listener_new(callback, nullptr, nullptr);
        listeners_.push_back(listener);
        g_clear_error(&error_);
        return atspi_event_listener_register(listener, type, &error_);
    }

    // Why the last registration failed; empty when the bus said nothing.
    std::string failure() const { return error_ ? error_->message : ""; }

private:
    std::vector<AtspiEventListener*> listeners_;
    GError* error_ = nullptr;
};

// Tells the test that the listeners are registered ("listening"), then
// hears events in a main loop for `seconds`.
inline void listenFor(int seconds) {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_timeout_add_seconds(
        static_cast<guint>(seconds),
        [](gpointer running) {
            g_main_loop_quit(static_cast<GMainLoop*>(running));
            return gboolean(G_SOURCE_REMOVE);
        },
        loop);
    std::printf("listening\n");
    std::fflush(stdout);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
}

} // namespace listening
