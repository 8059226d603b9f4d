// Listens on the accessibility bus as a screen reader listens for what it
// speaks without the focus moving there, and prints each notice of one
// application that it hears:
//
//   atspi-notices <application name> [seconds]
//
// prints "listening" once its listeners are registered, then one line per
// notice, "<role>\t<text>": a node of role notification or alert that
// becomes showing (its text as a screen reader speaks it: its name, with
// whatever else it exposes that the name does not hold), and each
// announcement event. It ends after the time (60 seconds by default).
#include <atspi/atspi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string application;

std::string take(gchar* text) {
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

std::string oneLine(std::string text) {
    for (char& character : text) {
        if (character == '\n' || character == '\t') {
            character = ' ';
        }
    }
    return text;
}

bool ofApplication(AtspiAccessible* node) {
    AtspiAccessible* app = atspi_accessible_get_application(node, nullptr);
    if (!app) {
        return false;
    }
    const bool matches = take(atspi_accessible_get_name(app, nullptr)) == application;
    g_object_unref(app);
    return matches;
}

// The labels right under the node, in their order.
std::vector<std::string> labelsUnder(AtspiAccessible* node) {
    std::vector<std::string> labels;
    const gint count = atspi_accessible_get_child_count(node, nullptr);
    for (gint index = 0; index < count; ++index) {
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node, index, nullptr)) {
            if (atspi_accessible_get_role(child, nullptr) == ATSPI_ROLE_LABEL) {
                labels.push_back(take(atspi_accessible_get_name(child, nullptr)));
            }
            g_object_unref(child);
        }
    }
    return labels;
}

// What a screen reader speaks for the node, as Orca puts it together: the
// node's name, then the labels under it that the name does not already
// hold, else its description when no such label is there. A node that
// exposes anything beside its sentence is heard with that appended.
std::string textOf(AtspiAccessible* node) {
    const std::string name = take(atspi_accessible_get_name(node, nullptr));
    std::string text = name;
    bool labelled = false;
    for (const std::string& label : labelsUnder(node)) {
        if (!label.empty() && name.find(label) == std::string::npos) {
            text += (text.empty() ? "" : " ") + label;
            labelled = true;
        }
    }
    const std::string description = take(atspi_accessible_get_description(node, nullptr));
    if (!labelled && !description.empty() && name.find(description) == std::string::npos) {
        text += (text.empty() ? "" : " ") + description;
    }
    return text;
}

void print(const std::string& role, const std::string& text) {
    std::printf("%s\t%s\n", role.c_str(), oneLine(text).c_str());
    std::fflush(stdout);
}

void heardShowing(AtspiEvent* event, void*) {
    if (!event->source || event->detail1 != 1 || !ofApplication(event->source)) {
        return;
    }
    const AtspiRole role = atspi_accessible_get_role(event->source, nullptr);
    if (role == ATSPI_ROLE_NOTIFICATION || role == ATSPI_ROLE_ALERT) {
        print(take(atspi_accessible_get_role_name(event->source, nullptr)), textOf(event->source));
    }
}

void heardAnnouncement(AtspiEvent* event, void*) {
    if (!event->source || !ofApplication(event->source)) {
        return;
    }
    print("announcement", G_VALUE_HOLDS_STRING(&event->any_data) ? g_value_get_string(&event->any_data) : "");
}

gboolean timeUp(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: atspi-notices <application> [seconds]\n");
        return 2;
    }
    application = argv[1];
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    if (atspi_init() < 0) {
        std::fprintf(stderr, "no accessibility bus\n");
        return 1;
    }
    AtspiEventListener* showing = atspi_event_listener_new(heardShowing, nullptr, nullptr);
    AtspiEventListener* announcement = atspi_event_listener_new(heardAnnouncement, nullptr, nullptr);
    GError* error = nullptr;
    if (!atspi_event_listener_register(showing, "object:state-changed:showing", &error) ||
        !atspi_event_listener_register(announcement, "object:announcement", &error)) {
        std::fprintf(stderr, "could not listen: %s\n", error ? error->message : "");
        return 1;
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_timeout_add_seconds(static_cast<guint>(seconds), timeUp, loop);
    std::printf("listening\n");
    std::fflush(stdout);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    g_object_unref(showing);
    g_object_unref(announcement);
    return 0;
}
