// Reads an application's text fields and labels over the accessibility bus
// as a screen reader that stays running does (Orca 43): it listens for the
// events Orca listens for, within libatspi's own main loop, so that
// libatspi keeps what it read of each node and renews it only as the
// application's events tell it of a change, as it does for Orca.
//
//   atspi-reader <application name> [seconds]
//
// prints "listening" once its listeners are registered. Then, each time
// the caret of one of the application's text nodes moves, it asks what
// Orca asks to speak the move (the word at the new offset and at the one
// before, the line, the character) and prints
//
//   caret\t<node's name>\t<offset>\t<word>\t<its start>\t<its end>\t
//   <previous offset>\t<word there>\t<its start>\t<its end>\t<line>\t
//   <character>\t<slowest answer in ms>
//
// (the previous offset and its word are -1 and empty at a node's first
// move), or "error\t<what failed>" when a question got no answer within a
// minute. Each change of description the application tells is printed as
// "described\t<node's name>\t<the description read then>". On its standard input it
// takes one command a line:
//
//   describe\t<role name>\t<accessible name>
//
// prints "description\t<text>" for the first showing node of the
// application with that role and name, as read through libatspi's store,
// or "missing" when there is none. It ends after the time (600 seconds by
// default) or when its input ends.
#include "tests/helpers/AtspiListening.h"

#include <atspi/atspi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using listening::oneLine;
using listening::take;

std::string application;
// The last caret offset seen on each text node, by its bus path.
std::map<std::string, int> lastOffsets;

bool ofApplication(AtspiAccessible* node) { return listening::ofApplication(node, application); }

double milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// The text of one unit, its start and its end; false with what failed.
struct Unit {
    std::string text;
    int start = -1;
    int end = -1;
};
bool unitAt(AtspiText* text, int offset, AtspiTextBoundaryType boundary, Unit& unit, std::string& failure,
            double& slowest) {
    const auto asked = std::chrono::steady_clock::now();
    GError* error = nullptr;
    AtspiTextRange* range = atspi_text_get_text_at_offset(text, offset, boundary, &error);
    slowest = std::max(slowest, milliseconds(asked));
    if (!range || error) {
        failure = error ? error->message : "no answer";
        g_clear_error(&error);
        if (range) {
            g_boxed_free(ATSPI_TYPE_TEXT_RANGE, range);
        }
        return false;
    }
    unit = {oneLine(range->content ? range->content : ""), range->start_offset, range->end_offset};
    g_boxed_free(ATSPI_TYPE_TEXT_RANGE, range);
    return true;
}

void caretMoved(AtspiEvent* event, void*) {
    if (!event->source || !ofApplication(event->source)) {
        return;
    }
    AtspiText* text = atspi_accessible_get_text_iface(event->source);
    if (!text) {
        return;
    }
    const int offset = event->detail1;
    const std::string path = ATSPI_OBJECT(event->source)->path ? ATSPI_OBJECT(event->source)->path : "";
    const auto known = lastOffsets.find(path);
    const int previous = known == lastOffsets.end() ? -1 : known->second;
    lastOffsets[path] = offset;

    double slowest = 0;
    std::string failure;
    Unit word, before, line, character;
    const bool answered =
        unitAt(text, offset, ATSPI_TEXT_BOUNDARY_WORD_START, word, failure, slowest) &&
        (previous < 0 || unitAt(text, previous, ATSPI_TEXT_BOUNDARY_WORD_START, before, failure, slowest)) &&
        unitAt(text, offset, ATSPI_TEXT_BOUNDARY_LINE_START, line, failure, slowest) &&
        unitAt(text, offset, ATSPI_TEXT_BOUNDARY_CHAR, character, failure, slowest);
    g_object_unref(text);
    if (!answered) {
        std::printf("error\tcaret at %d: %s\n", offset, failure.c_str());
    } else {
        std::printf("caret\t%s\t%d\t%s\t%d\t%d\t%d\t%s\t%d\t%d\t%s\t%s\t%.1f\n",
                    oneLine(take(atspi_accessible_get_name(event->source, nullptr))).c_str(), offset,
                    word.text.c_str(), word.start, word.end, previous, before.text.c_str(), before.start, before.end,
                    line.text.c_str(), character.text.c_str(), slowest);
    }
    std::fflush(stdout);
}

void described(AtspiEvent* event, void*) {
    if (!event->source || !ofApplication(event->source)) {
        return;
    }
    // Qt sends no text with the event: the description is read, as a
    // reader reads it after the change.
    std::printf("described\t%s\t%s\n", oneLine(take(atspi_accessible_get_name(event->source, nullptr))).c_str(),
                oneLine(take(atspi_accessible_get_description(event->source, nullptr))).c_str());
    std::fflush(stdout);
}

// Events libatspi must hear for its store to follow the application, as
// Orca hears them; only the caret's and the descriptions' are acted on here.
void ignored(AtspiEvent*, void*) {}

// The first showing node under `node` (a depth bound against cycles) with
// this role and name.
AtspiAccessible* find(AtspiAccessible* node, const std::string& role, const std::string& name, int depth) {
    if (depth > 64) {
        return nullptr;
    }
    const gint count = atspi_accessible_get_child_count(node, nullptr);
    for (gint index = 0; index < count; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, index, nullptr);
        if (!child) {
            continue;
        }
        AtspiStateSet* states = atspi_accessible_get_state_set(child);
        const bool showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
        if (states) {
            g_object_unref(states);
        }
        if (showing && take(atspi_accessible_get_role_name(child, nullptr)) == role &&
            take(atspi_accessible_get_name(child, nullptr)) == name) {
            return child;
        }
        AtspiAccessible* below = showing ? find(child, role, name, depth + 1) : nullptr;
        g_object_unref(child);
        if (below) {
            return below;
        }
    }
    return nullptr;
}

void describe(const std::string& role, const std::string& name) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* found = nullptr;
    const gint count = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint index = 0; index < count && !found; ++index) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, index, nullptr);
        if (app && take(atspi_accessible_get_name(app, nullptr)) == application) {
            found = find(app, role, name, 0);
        }
        if (app) {
            g_object_unref(app);
        }
    }
    g_object_unref(desktop);
    if (!found) {
        std::printf("missing\n");
    } else {
        std::printf("description\t%s\n", oneLine(take(atspi_accessible_get_description(found, nullptr))).c_str());
        g_object_unref(found);
    }
    std::fflush(stdout);
}

gboolean command(GIOChannel* channel, GIOCondition, gpointer) {
    gchar* line = nullptr;
    gsize length = 0;
    const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
    if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
        g_free(line);
        atspi_event_quit();
        return G_SOURCE_REMOVE;
    }
    std::string text = take(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = text.find('\t', start);
        fields.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) {
            break;
        }
        start = tab + 1;
    }
    if (fields.size() == 3 && fields[0] == "describe") {
        describe(fields[1], fields[2]);
    } else if (!text.empty()) {
        std::printf("unknown\t%s\n", text.c_str());
        std::fflush(stdout);
    }
    return G_SOURCE_CONTINUE;
}

gboolean timeUp(gpointer) {
    atspi_event_quit();
    return G_SOURCE_REMOVE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: atspi-reader <application> [seconds]\n");
        return 2;
    }
    application = argv[1];
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 600;
    if (atspi_init() < 0) {
        std::fprintf(stderr, "no accessibility bus\n");
        return 1;
    }
    // A question the application takes long over is waited for, within a
    // bound only an application stuck for good exceeds.
    atspi_set_timeout(60'000, 60'000);
    listening::Listeners listeners;
    bool listened = true;
    auto listen = [&](AtspiEventListenerCB callback, const char* type) {
        listened = listened && listeners.listen(callback, type);
    };
    listen(caretMoved, "object:text-caret-moved");
    listen(described, "object:property-change:accessible-description");
    for (const char* type : {"focus:", "object:property-change:accessible-name", "object:text-changed:insert",
                             "object:text-changed:delete", "object:children-changed:add",
                             "object:children-changed:remove", "object:state-changed:focused",
                             "object:state-changed:showing", "object:state-changed:sensitive",
                             "object:text-selection-changed", "object:value-changed", "window:activate"}) {
        listen(ignored, type);
    }
    if (!listened) {
        std::fprintf(stderr, "could not listen: %s\n", listeners.failure().c_str());
        return 1;
    }
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), command, nullptr);
    g_timeout_add_seconds(static_cast<guint>(seconds), timeUp, nullptr);
    std::printf("listening\n");
    std::fflush(stdout);
    // libatspi's own loop, as Orca runs it: within it libatspi keeps what
    // it read of each node.
    atspi_event_main();
    g_io_channel_unref(input);
    return 0;
}
