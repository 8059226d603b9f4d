#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace mirvak {

// Keeps the toolkits' own accessibility bridges (Qt's, and GTK's where a
// platform theme loads GTK) off an accessibility bus that does not answer.
// Both look for the bus on the GUI thread and wait for it without a bound
// of ours (Qt's connection to the bus and its reads of the launcher's
// switches), which kept the application from opening its library and from
// quitting. Both read their variables once, when the bridge is made, and
// a bridge told of an address tries that one alone: where the bus is
// silent, AT_SPI_BUS_ADDRESS names an address no connection can be made
// to (the attempt fails at once) and NO_AT_BRIDGE keeps GTK's bridge
// unloaded. Screen readers then cannot read this application until it is
// started again; detection joins the bus by itself once it answers
// (AccessibilityThread).
//
// Made before the application object, while the process has no other
// thread that reads its environment; `restore` puts the variables back as
// they were once the bridges have been made, so that the programs this one
// starts look for the bus themselves. The destructor restores too.
class ToolkitAccessibilityGuard {
public:
    // Looks for the bus within `bound` per step (AccessibilityBusStatus::reach).
    explicit ToolkitAccessibilityGuard(std::chrono::milliseconds bound = std::chrono::milliseconds(1000));
    ~ToolkitAccessibilityGuard();
    ToolkitAccessibilityGuard(const ToolkitAccessibilityGuard&) = delete;
    ToolkitAccessibilityGuard& operator=(const ToolkitAccessibilityGuard&) = delete;

    // Whether the bridges were kept off the bus.
    bool keptOff() const { return keptOff_; }
    void restore();

    // The address the bridges are given instead: a path below a file,
    // which can never exist.
    static constexpr const char* unreachableAddress = "unix:path=/dev/null/accessibility-bus";

private:
    void set(const char* name, const char* value);

    bool keptOff_ = false;
    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace mirvak
