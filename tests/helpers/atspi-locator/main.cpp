// Finds a control of a running application through the accessibility bus
// and prints its rectangle on the screen, so that a test can click it with
// xdotool as a person would:
//
//   atspi-locator <application name> <role name> <accessible name> [seconds]
//
// prints "x y width height" and exits 0 once a showing control with that
// role and name is found under the application, or exits 1 when none
// appeared within the time (10 seconds by default). Role names are those of
// AT-SPI ("push button", "check box", "text", …). A name ending in "*"
// matches every name that begins with the rest (a row whose label ends in
// text the test does not know in full); the role "*" matches every role.
//
//   atspi-locator --table <application> <accessible name> [seconds]
//
// finds a showing table of that name instead and prints one line per row:
// the screen rectangle of its first cell, then each cell's text, separated
// by tabs ("x y width height\tMon 5 Jan\t12 minutes").
//
//   atspi-locator --in-view <application> <role name> <accessible name> [seconds]
//
// is for a click: it prints only the part of the control that the
// containers holding it show (a scrolled column clips it), waits while
// none of it is in view, and answers once two readings a moment apart
// agree, so that a column still scrolling or laying itself out under load
// is not clicked where the control was. It also waits while the control is
// not enabled: a click on a disabled control does nothing, so the test
// would wait for an effect that can never come. Qt calls a control
// "showing" even when it is scrolled out of its view.
//
//   atspi-locator --unless-described <description> <application> <role name> <accessible name> [seconds]
//
// finds the control only once its accessible description is no longer
// that (a tile whose "Loading preview" gave way to its picture).
#include <atspi/atspi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Found {
    bool found = false;
    // The control itself, with --in-view (a reference the caller drops).
    AtspiAccessible* node = nullptr;
    AtspiRect rect{};
    // The table's rows, with --table.
    std::vector<std::string> rows;
};

std::string take(gchar* text) {
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

bool inState(AtspiAccessible* node, AtspiStateType state) {
    AtspiStateSet* states = atspi_accessible_get_state_set(node);
    if (!states) {
        return false;
    }
    const bool result = atspi_state_set_contains(states, state);
    g_object_unref(states);
    return result;
}

bool showing(AtspiAccessible* node) { return inState(node, ATSPI_STATE_SHOWING); }

// Whether a control takes input: Qt reports a disabled widget as neither
// enabled nor sensitive.
bool enabled(AtspiAccessible* node) {
    return inState(node, ATSPI_STATE_ENABLED) && inState(node, ATSPI_STATE_SENSITIVE);
}

bool extents(AtspiAccessible* node, AtspiRect& into) {
    bool known = false;
    if (AtspiComponent* component = atspi_accessible_get_component_iface(node)) {
        if (AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)) {
            into = *rect;
            known = true;
            g_free(rect);
        }
        g_object_unref(component);
    }
    return known;
}

// The part of `rect` that the widgets holding `node` show. Qt clips a
// widget to its parent, and a scrolled column is a parent smaller than its
// content, so every container above the control up to its window clips it.
// A window, a menu or a picker above ends the walk: a pop-up list or menu
// names its opener as its parent though it stands outside it.
AtspiRect inView(AtspiAccessible* node, AtspiRect rect) {
    AtspiAccessible* current = static_cast<AtspiAccessible*>(g_object_ref(node));
    for (int depth = 0; depth < 64; ++depth) {
        AtspiAccessible* parent = atspi_accessible_get_parent(current, nullptr);
        g_object_unref(current);
        if (!parent) {
            return rect;
        }
        current = parent;
        const AtspiRole role = atspi_accessible_get_role(current, nullptr);
        if (role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG ||
            role == ATSPI_ROLE_MENU || role == ATSPI_ROLE_POPUP_MENU || role == ATSPI_ROLE_COMBO_BOX ||
            role == ATSPI_ROLE_APPLICATION) {
            break;
        }
        AtspiRect view{};
        if (!extents(current, view) || view.width <= 0 || view.height <= 0) {
            continue;
        }
        const int left = std::max(rect.x, view.x);
        const int top = std::max(rect.y, view.y);
        const int right = std::min(rect.x + rect.width, view.x + view.width);
        const int bottom = std::min(rect.y + rect.height, view.y + view.height);
        rect = {left, top, std::max(0, right - left), std::max(0, bottom - top)};
    }
    g_object_unref(current);
    return rect;
}

// Depth-first, bounded, since a broken tree may repeat itself.
bool named(const std::string& actual, const std::string& wanted) {
    if (!wanted.empty() && wanted.back() == '*') {
        return actual.compare(0, wanted.size() - 1, wanted, 0, wanted.size() - 1) == 0;
    }
    return actual == wanted;
}

// The rows of a table: its first cell's rectangle and every cell's name.
bool readTable(AtspiAccessible* node, Found& found) {
    AtspiTable* table = atspi_accessible_get_table_iface(node);
    if (!table) {
        return false;
    }
    const gint rows = atspi_table_get_n_rows(table, nullptr);
    const gint columns = atspi_table_get_n_columns(table, nullptr);
    for (gint row = 0; row < rows; ++row) {
        std::string line;
        for (gint column = 0; column < columns; ++column) {
            AtspiAccessible* cell = atspi_table_get_accessible_at(table, row, column, nullptr);
            if (!cell) {
                line += '\t';
                continue;
            }
            if (column == 0) {
                AtspiRect box{};
                if (AtspiComponent* component = atspi_accessible_get_component_iface(cell)) {
                    if (AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)) {
                        box = *rect;
                        g_free(rect);
                    }
                    g_object_unref(component);
                }
                line += std::to_string(box.x) + " " + std::to_string(box.y) + " " + std::to_string(box.width) + " " +
                        std::to_string(box.height);
            }
            line += '\t' + take(atspi_accessible_get_name(cell, nullptr));
            g_object_unref(cell);
        }
        found.rows.push_back(line);
    }
    g_object_unref(table);
    return true;
}

// The description a found control must no longer have, with
// --unless-described.
const std::string* waitedOutDescription = nullptr;

bool described(AtspiAccessible* node) {
    return !waitedOutDescription || take(atspi_accessible_get_description(node, nullptr)) != *waitedOutDescription;
}

void search(AtspiAccessible* node, const std::string& role, const std::string& name, bool table, int depth,
            Found& found) {
    if (found.found || depth > 64) {
        return;
    }
    if (table) {
        if (named(take(atspi_accessible_get_name(node, nullptr)), name) && showing(node) && readTable(node, found)) {
            found.found = true;
            return;
        }
    } else if ((role == "*" || take(atspi_accessible_get_role_name(node, nullptr)) == role) &&
               named(take(atspi_accessible_get_name(node, nullptr)), name) && showing(node) && described(node)) {
        found.found = extents(node, found.rect) && found.rect.width > 0 && found.rect.height > 0;
        if (found.found) {
            found.node = static_cast<AtspiAccessible*>(g_object_ref(node));
            return;
        }
    }
    const gint count = atspi_accessible_get_child_count(node, nullptr);
    for (gint index = 0; index < count && !found.found; ++index) {
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node, index, nullptr)) {
            search(child, role, name, table, depth + 1, found);
            g_object_unref(child);
        }
    }
}

Found locate(const std::string& application, const std::string& role, const std::string& name, bool table) {
    Found found;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    const gint count = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint index = 0; index < count && !found.found; ++index) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, index, nullptr);
        if (!app) {
            continue;
        }
        if (take(atspi_accessible_get_name(app, nullptr)) == application) {
            search(app, role, name, table, 0, found);
        }
        g_object_unref(app);
    }
    g_object_unref(desktop);
    return found;
}

} // namespace

int main(int argc, char** argv) {
    std::string description;
    if (argc > 2 && std::string(argv[1]) == "--unless-described") {
        description = argv[2];
        waitedOutDescription = &description;
        argv += 2;
        argc -= 2;
    }
    const bool table = argc > 1 && std::string(argv[1]) == "--table";
    const bool clicking = argc > 1 && std::string(argv[1]) == "--in-view";
    std::vector<std::string> arguments(argv + (table || clicking ? 2 : 1), argv + argc);
    if (table) {
        // The table's role stands in the place of the control's.
        arguments.insert(arguments.begin() + std::min<std::size_t>(1, arguments.size()), "table");
    }
    if (arguments.size() < 3 || arguments.size() > 4) {
        std::fprintf(stderr, "usage: atspi-locator <application> <role> <name> [seconds]\n"
                             "       atspi-locator --table <application> <name> [seconds]\n"
                             "       atspi-locator --in-view <application> <role> <name> [seconds]\n"
                             "       atspi-locator --unless-described <description> <application> <role> <name> [seconds]\n");
        return 2;
    }
    const double seconds = arguments.size() == 4 ? std::atof(arguments[3].c_str()) : 10;
    if (atspi_init() < 0) {
        std::fprintf(stderr, "atspi-locator: the accessibility bus is not reachable\n");
        return 1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // With --in-view, the visible part seen at the previous reading.
    bool seenBefore = false;
    AtspiRect before{};
    const char* missing = "";
    while (true) {
        // The tree has no event for "this control now exists" that a fresh
        // client could wait on reliably, so it is read again until found.
        Found found = locate(arguments[0], arguments[1], arguments[2], table);
        bool takesClicks = true;
        if (found.node) {
            if (clicking) {
                found.rect = inView(found.node, found.rect);
                takesClicks = enabled(found.node);
            }
            g_object_unref(found.node);
            found.node = nullptr;
        }
        if (clicking && found.found) {
            const AtspiRect now = found.rect;
            const bool visible = now.width > 0 && now.height > 0;
            const bool still = seenBefore && now.x == before.x && now.y == before.y && now.width == before.width &&
                               now.height == before.height;
            missing = !visible ? " in view" : !takesClicks ? " that was enabled"
                                                           : " that stood still";
            found.found = visible && still && takesClicks;
            seenBefore = visible;
            before = now;
        }
        if (found.found) {
            if (table) {
                for (const std::string& row : found.rows) {
                    std::printf("%s\n", row.c_str());
                }
            } else {
                std::printf("%d %d %d %d\n", found.rect.x, found.rect.y, found.rect.width, found.rect.height);
            }
            return 0;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "atspi-locator: no showing %s named \"%s\"%s in %s\n", arguments[1].c_str(),
                         arguments[2].c_str(), missing, arguments[0].c_str());
            return 1;
        }
        // A reading for a click waits longer, so that two that agree mean
        // the control stands still rather than that nothing was repainted.
        std::this_thread::sleep_for(std::chrono::milliseconds(clicking ? 400 : 200));
    }
}
