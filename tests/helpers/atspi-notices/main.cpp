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
//
//   atspi-notices --as-orca <application name> [seconds]
//
// listens as Orca 43 does instead, and hears only what Orca would speak.
// Orca registers for some thirty kinds of events. Its one thread takes in
// each event as it comes, asking the event's node for its state and role
// (which costs it about 2 ms), ignores some outright (the names of labels,
// the showing of most roles, nodes that no longer answer) and queues the
// rest; it works on its queue, about 10 ms an event on a loaded machine
// (ATSPI_NOTICES_PACE_MS), only while no new event waits to be taken in.
// An event taken in while more than 100 wait is thrown away if it is of
// the kinds Orca drops in a "deluge" (a node that shows or hides, a name,
// a description, inserted text, a sensitive state: the showing of a
// notification among them), and a focus or window event taken in while
// more than 50 wait prunes the queue of those kinds. The listener runs a
// model of that thread on the times the events reach it. It prints a
// notice as "notification\t<text>" once the model reaches it in its queue,
// and one thrown away as "unheard\tnotification\t<text>\t<events
// waiting>". Besides, it prints every event of the application it
// receives, the ones Orca ignores too, as "event\t<monotonic
// ms>\t<type>\t<role>", where the role is AT-SPI's name, or "gone" for a
// node that no longer answers (the application sent the event for a node
// it had already destroyed).
#include "tests/helpers/AtspiListening.h"

#include <atspi/atspi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace {

using listening::oneLine;
using listening::print;
using listening::take;

std::string application;

bool ofApplication(AtspiAccessible* node) { return listening::ofApplication(node, application); }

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

bool isNotice(AtspiRole role) { return role == ATSPI_ROLE_NOTIFICATION || role == ATSPI_ROLE_ALERT; }

void heardShowing(AtspiEvent* event, void*) {
    if (!event->source || event->detail1 != 1 || !ofApplication(event->source)) {
        return;
    }
    const AtspiRole role = atspi_accessible_get_role(event->source, nullptr);
    if (isNotice(role)) {
        print(take(atspi_accessible_get_role_name(event->source, nullptr)), textOf(event->source));
    }
}

void heardAnnouncement(AtspiEvent* event, void*) {
    if (!event->source || !ofApplication(event->source)) {
        return;
    }
    print("announcement", G_VALUE_HOLDS_STRING(&event->any_data) ? g_value_get_string(&event->any_data) : "");
}

// Orca 43 as far as its event manager decides what it speaks.
namespace orca {

// The events Orca's default script listens for.
const char* const listened[] = {
    "focus:",
    "document:reload",
    "document:load-complete",
    "document:load-stopped",
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
    "object:property-change:accessible-value",
    "object:text-caret-moved",
    "object:text-changed:delete",
    "object:text-changed:insert",
    "object:text-attributes-changed",
    "object:text-selection-changed",
    "object:active-descendant-changed",
    "object:children-changed:add",
    "object:children-changed:remove",
    "object:state-changed:active",
    "object:state-changed:busy",
    "object:state-changed:focused",
    "object:state-changed:showing",
    "object:state-changed:checked",
    "object:state-changed:pressed",
    "object:state-changed:indeterminate",
    "object:state-changed:expanded",
    "object:state-changed:selected",
    "object:state-changed:sensitive",
    "object:selection-changed",
    "object:value-changed",
    "object:column-reordered",
    "object:row-reordered",
    "window:activate",
    "window:deactivate",
    "window:create",
    "window:destroy",
};

// More waiting than this is a deluge; more than floodSize a flood.
constexpr std::size_t delugeSize = 100;
constexpr std::size_t floodSize = 50;
double pace = 10;

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The kinds Orca throws away in a deluge, and prunes in a flood (unless
// they come from the focus, which a notice never is).
bool droppedInDeluge(const std::string& type) {
    static const char* const kinds[] = {
        "object:text-changed:delete",
        "object:text-changed:insert",
        "object:text-changed:delete:system",
        "object:text-changed:insert:system",
        "object:text-attributes-changed",
        "object:children-changed:add",
        "object:children-changed:add:system",
        "object:property-change:accessible-name",
        "object:property-change:accessible-description",
        "object:state-changed:showing",
        "object:state-changed:sensitive",
    };
    return std::any_of(std::begin(kinds), std::end(kinds), [&](const char* kind) { return type == kind; });
}

// The events that make Orca prune a flooded queue.
bool prioritized(const std::string& type, AtspiRole role, int detail1) {
    if (startsWith(type, "object:state-changed:focused") || startsWith(type, "object:state-changed:selected")) {
        return detail1 != 0;
    }
    if (startsWith(type, "object:state-changed:active")) {
        return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW;
    }
    return startsWith(type, "object:text-selection-changed") || startsWith(type, "window:activate") ||
           startsWith(type, "window:deactivate") || startsWith(type, "document:load-complete") ||
           startsWith(type, "object:state-changed:busy");
}

bool oneOf(AtspiRole role, std::initializer_list<AtspiRole> roles) {
    return std::find(roles.begin(), roles.end(), role) != roles.end();
}

// Orca's filters by the event's role: what it ignores outright, whatever
// else waits.
bool ignoredByRole(const std::string& type, AtspiRole role, int detail1, AtspiAccessible* source) {
    if (startsWith(type, "object:property-change:accessible-name")) {
        return oneOf(role, {ATSPI_ROLE_CANVAS, ATSPI_ROLE_ICON, ATSPI_ROLE_LABEL, ATSPI_ROLE_LIST_ITEM,
                            ATSPI_ROLE_LIST, ATSPI_ROLE_SECTION, ATSPI_ROLE_TABLE_ROW, ATSPI_ROLE_TABLE_CELL,
                            ATSPI_ROLE_MENU, ATSPI_ROLE_MENU_ITEM});
    }
    if (startsWith(type, "object:state-changed:sensitive")) {
        return oneOf(role, {ATSPI_ROLE_MENU_ITEM, ATSPI_ROLE_MENU, ATSPI_ROLE_FILLER, ATSPI_ROLE_PANEL,
                            ATSPI_ROLE_CHECK_MENU_ITEM, ATSPI_ROLE_RADIO_MENU_ITEM});
    }
    if (startsWith(type, "object:state-changed:selected")) {
        return detail1 == 0 && role == ATSPI_ROLE_PUSH_BUTTON;
    }
    if (startsWith(type, "object:state-changed:showing")) {
        if (!oneOf(role, {ATSPI_ROLE_ALERT, ATSPI_ROLE_ANIMATION, ATSPI_ROLE_INFO_BAR, ATSPI_ROLE_MENU,
                          ATSPI_ROLE_NOTIFICATION, ATSPI_ROLE_DIALOG, ATSPI_ROLE_PANEL, ATSPI_ROLE_STATUS_BAR,
                          ATSPI_ROLE_TOOL_TIP})) {
            return true;
        }
        return role == ATSPI_ROLE_PANEL && (detail1 == 0 || take(atspi_accessible_get_name(source, nullptr)).empty());
    }
    if (startsWith(type, "object:children-changed") || startsWith(type, "object:active-descendant-changed")) {
        return oneOf(role, {ATSPI_ROLE_MENU, ATSPI_ROLE_LAYERED_PANE, ATSPI_ROLE_MENU_ITEM});
    }
    return false;
}

// An event as it reached the listener, with what Orca asks of its node.
struct Arrival {
    double at = 0;
    std::string type;
    // The node no longer answers: the application destroyed it.
    bool gone = false;
    bool ignored = false;
    bool prioritized = false;
    // The notice's text, for the showing of a notification.
    std::optional<std::string> notice;
};

// Orca's one thread: it takes in each event as it comes (asking the
// node's state and role), and works on its queue only while nothing new
// waits to be taken in.
std::deque<Arrival> incoming;
std::deque<Arrival> queue;
// When the thread is next free, on the monotonic clock in milliseconds.
double freeAt = 0;
// What taking an event in costs Orca.
constexpr double intake = 2;

double now() { return static_cast<double>(g_get_monotonic_time()) / 1000.0; }

void unheard(const Arrival& event, std::size_t waiting) {
    std::printf("unheard\tnotification\t%s\t%zu\n", oneLine(*event.notice).c_str(), waiting);
    std::fflush(stdout);
}

// Orca's decision on an event it takes in while `queue` waits.
void takeIn(Arrival event) {
    if (queue.size() > delugeSize && (event.gone || droppedInDeluge(event.type))) {
        if (event.notice) {
            unheard(event, queue.size());
        }
        return;
    }
    if (event.gone || event.ignored) {
        return;
    }
    if (queue.size() > floodSize && event.prioritized) {
        const std::size_t before = queue.size();
        std::deque<Arrival> kept;
        for (const Arrival& queued : queue) {
            if (!droppedInDeluge(queued.type)) {
                kept.push_back(queued);
            } else if (queued.notice) {
                unheard(queued, before);
            }
        }
        queue = std::move(kept);
    }
    queue.push_back(std::move(event));
}

// Runs Orca's thread up to `time`, saying each notice it reaches.
void advance(double time) {
    while (freeAt <= time) {
        if (!incoming.empty() && incoming.front().at <= freeAt) {
            takeIn(std::move(incoming.front()));
            incoming.pop_front();
            freeAt += intake;
        } else if (!queue.empty()) {
            if (queue.front().notice) {
                print("notification", *queue.front().notice);
            }
            queue.pop_front();
            freeAt += pace;
        } else if (!incoming.empty()) {
            freeAt = incoming.front().at;
        } else {
            freeAt = time;
            break;
        }
    }
}

void heard(AtspiEvent* event, void*) {
    if (!event->source || !event->type || !ofApplication(event->source)) {
        return;
    }
    Arrival arrival;
    arrival.at = now();
    arrival.type = event->type;
    GError* error = nullptr;
    AtspiStateSet* states = atspi_accessible_get_state_set(event->source);
    const bool defunct = !states || atspi_state_set_contains(states, ATSPI_STATE_DEFUNCT);
    if (states) {
        g_object_unref(states);
    }
    const AtspiRole role = defunct ? ATSPI_ROLE_INVALID : atspi_accessible_get_role(event->source, &error);
    arrival.gone = defunct || error;
    g_clear_error(&error);
    if (!arrival.gone) {
        arrival.ignored = ignoredByRole(arrival.type, role, event->detail1, event->source);
        arrival.prioritized = prioritized(arrival.type, role, event->detail1);
        if (arrival.type == "object:state-changed:showing" && event->detail1 == 1 && isNotice(role)) {
            arrival.notice = textOf(event->source);
        }
    }
    std::printf("event\t%.1f\t%s\t%s\n", arrival.at, arrival.type.c_str(),
                arrival.gone ? "gone" : take(atspi_role_get_name(role)).c_str());
    std::fflush(stdout);
    incoming.push_back(std::move(arrival));
    advance(now());
}

gboolean tick(gpointer) {
    advance(now());
    return G_SOURCE_CONTINUE;
}

} // namespace orca

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    bool asOrca = false;
    if (!arguments.empty() && arguments.front() == "--as-orca") {
        asOrca = true;
        arguments.erase(arguments.begin());
    }
    if (arguments.empty()) {
        std::fprintf(stderr, "usage: atspi-notices [--as-orca] <application> [seconds]\n");
        return 2;
    }
    application = arguments[0];
    const int seconds = arguments.size() > 1 ? std::atoi(arguments[1].c_str()) : 60;
    if (const char* pace = std::getenv("ATSPI_NOTICES_PACE_MS")) {
        orca::pace = std::atof(pace);
    }
    if (atspi_init() < 0) {
        std::fprintf(stderr, "no accessibility bus\n");
        return 1;
    }
    listening::Listeners listeners;
    bool listened = true;
    if (asOrca) {
        for (const char* type : orca::listened) {
            listened = listened && listeners.listen(orca::heard, type);
        }
        g_timeout_add(5, orca::tick, nullptr);
    } else {
        listened = listeners.listen(heardShowing, "object:state-changed:showing") &&
                   listeners.listen(heardAnnouncement, "object:announcement");
    }
    if (!listened) {
        std::fprintf(stderr, "could not listen: %s\n", listeners.failure().c_str());
        return 1;
    }
    listening::listenFor(seconds);
    return 0;
}
