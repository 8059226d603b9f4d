// Listens on the accessibility bus as a screen reader listens at the
// focus, and prints what it would speak there of one application:
//
//   atspi-focus <application name> [seconds]
//
// prints "listening" once its listeners are registered, then, in the
// order the events come, one line for each thing Orca 43 speaks:
//
//   focus\t<role>\t<name>      the focus reached another node (a focus
//                              event for the node it is on says nothing)
//   checked\t<name>\t<state>   the node at the focus told a new checked
//                              state: "checked" or "not checked"; the same
//                              state told again for it says nothing
//   value\t<name>\t<value>     the node at the focus told a new value, as
//                              its Value interface reads then; the value
//                              spoken last told again says nothing
//   notification\t<text>       a notification became showing
//
// It ends after the time (60 seconds by default). The listener is one
// process for the whole time, as a screen reader is: libatspi keeps the
// names and states it has read of each node until that node tells a
// change, and reads the ones of a node it has not met yet.
#include "tests/helpers/AtspiListening.h"

#include <atspi/atspi.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using listening::print;
using listening::take;

std::string application;

bool ofApplication(AtspiAccessible* node) { return listening::ofApplication(node, application); }

// Where the reader is: the node the focus reached last (Orca's locus of
// focus), held while it is the locus.
AtspiAccessible* locus = nullptr;
// The node and the state of the checked change spoken last.
AtspiAccessible* lastChecked = nullptr;
int lastCheckedState = -1;
// The value spoken last, of any node (Orca keeps one).
std::optional<double> lastValue;

void setLocus(AtspiAccessible* node) {
    if (locus) {
        g_object_unref(locus);
    }
    locus = node ? static_cast<AtspiAccessible*>(g_object_ref(node)) : nullptr;
}

void heardFocus(AtspiEvent* event, void*) {
    if (!event->source || event->detail1 != 1 || !ofApplication(event->source)) {
        return;
    }
    // The same node as the locus: libatspi hands one object per node.
    if (event->source == locus) {
        return;
    }
    setLocus(event->source);
    print("focus", take(atspi_accessible_get_role_name(event->source, nullptr)),
          take(atspi_accessible_get_name(event->source, nullptr)));
}

void heardChecked(AtspiEvent* event, void*) {
    if (!event->source || event->source != locus) {
        return;
    }
    const int state = event->detail1 != 0 ? 1 : 0;
    if (event->source == lastChecked && state == lastCheckedState) {
        return;
    }
    lastChecked = event->source;
    lastCheckedState = state;
    print("checked", take(atspi_accessible_get_name(event->source, nullptr)), state ? "checked" : "not checked");
}

void heardValue(AtspiEvent* event, void*) {
    if (!event->source || event->source != locus) {
        return;
    }
    AtspiValue* value = atspi_accessible_get_value_iface(event->source);
    if (!value) {
        return;
    }
    GError* error = nullptr;
    const double current = atspi_value_get_current_value(value, &error);
    g_object_unref(value);
    if (error) {
        g_clear_error(&error);
        return;
    }
    if (lastValue && *lastValue == current) {
        return;
    }
    lastValue = current;
    char text[64];
    std::snprintf(text, sizeof text, "%g", current);
    print("value", take(atspi_accessible_get_name(event->source, nullptr)), text);
}

void heardShowing(AtspiEvent* event, void*) {
    if (!event->source || event->detail1 != 1 || !ofApplication(event->source)) {
        return;
    }
    if (atspi_accessible_get_role(event->source, nullptr) == ATSPI_ROLE_NOTIFICATION) {
        print("notification", take(atspi_accessible_get_name(event->source, nullptr)));
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) {
        std::fprintf(stderr, "usage: atspi-focus <application> [seconds]\n");
        return 2;
    }
    application = arguments[0];
    const int seconds = arguments.size() > 1 ? std::atoi(arguments[1].c_str()) : 60;
    if (atspi_init() < 0) {
        std::fprintf(stderr, "no accessibility bus\n");
        return 1;
    }
    listening::Listeners listeners;
    const bool listened = listeners.listen(heardFocus, "object:state-changed:focused") &&
                          listeners.listen(heardChecked, "object:state-changed:checked") &&
                          listeners.listen(heardValue, "object:property-change:accessible-value") &&
                          listeners.listen(heardShowing, "object:state-changed:showing");
    if (!listened) {
        std::fprintf(stderr, "could not listen: %s\n", listeners.failure().c_str());
        return 1;
    }
    listening::listenFor(seconds);
    setLocus(nullptr);
    return 0;
}
