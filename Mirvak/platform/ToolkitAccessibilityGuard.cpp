/*
 * Probes the accessibility bus once and, only when it is silent, overrides two environment
 * variables, remembering their earlier values until restore() or the destructor puts them back.
 */
#include "Mirvak/platform/ToolkitAccessibilityGuard.h"

#include "Mirvak/platform/AccessibilityBusStatus.h"
#include "MirvakCore/platform/SystemLog.h"

#include <cstdlib>

namespace mirvak {

ToolkitAccessibilityGuard::ToolkitAccessibilityGuard(std::chrono::milliseconds bound) {
    if (AccessibilityBusStatus::reach(bound) != AccessibilityBusStatus::Reach::silent) {
        return;
    }
    keptOff_ = true;
    set("AT_SPI_BUS_ADDRESS", unreachableAddress);
    set("NO_AT_BRIDGE", "1");
    SystemLog("Accessibility")
        .error("The accessibility bus does not answer: screen readers cannot read this application until it is "
               "started again, and native-meeting detection waits for the bus");
}

ToolkitAccessibilityGuard::~ToolkitAccessibilityGuard() { restore(); }

void ToolkitAccessibilityGuard::set(const char* name, const char* value) {
    const char* earlier = std::getenv(name);
    // The value is copied before setenv can invalidate the pointer. No value means the variable
    // was unset, which restore() keeps apart from an empty one.
    saved_.emplace(name, earlier != nullptr ? std::optional<std::string>(earlier) : std::nullopt);
    ::setenv(name, value, 1);
}

void ToolkitAccessibilityGuard::restore() {
    for (const auto& [name, value] : saved_) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    // Emptied so that the destructor's second call changes nothing.
    saved_.clear();
}

} // namespace mirvak
