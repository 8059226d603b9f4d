#pragma once

#include <functional>
#include <optional>
#include <string>

namespace mirvak {

// The floating panel that guides the user beside another application's
// window: the browser while its extension is connected, or (where the
// desktop has one) the settings application while a permission is given.
// The panel object is made once and reused; hide() keeps it.
class PermissionGuidePanel {
public:
    // What the panel shows.
    enum class Content { browserConnectionGuide, permissionCompanion };

    virtual ~PermissionGuidePanel() = default;
    // Shows or updates the panel beside the companion application (its
    // stored identity, as ApplicationIdentity gives it for a window; none:
    // the panel stands alone), the file manager counting as companion too
    // when `companionAllowsFileManager`.
    virtual void show(Content content, std::optional<std::string> companion, bool companionAllowsFileManager,
                      std::string title, bool handoff) = 0;
    virtual void hide() = 0;

    // Run when the user closes the panel.
    std::function<void()> onClose;
};

} // namespace mirvak
