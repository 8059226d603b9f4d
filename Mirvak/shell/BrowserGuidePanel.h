#pragma once

#include "Mirvak/onboarding/PermissionGuidePanel.h"
#include "Mirvak/ui/Theme.h"

#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace mirvak {

class RecorderStore;

// The companion panel of the setup guides for the browser connection: a
// small window kept above others at the right edge of the screen, holding
// the browser connection guide in a scroll area. The permission companion
// has no content on this desktop yet, so asking for it hides the panel.
// Closing the window runs `onClose`. GUI thread only.
class BrowserGuidePanel : public PermissionGuidePanel {
public:
    static constexpr int width = 440;
    static constexpr int height = 640;

    // `store` names the recorder once it exists (the panel is made by the
    // recorder itself, lazily); `activate` brings the main window forward.
    BrowserGuidePanel(std::function<RecorderStore*()> store, Theme theme, std::function<void()> activate);
    ~BrowserGuidePanel() override;

    void show(Content content, std::optional<std::string> companion, bool companionAllowsFileManager,
              std::string title, bool handoff) override;
    void hide() override;

    QWidget* window() const { return window_; }

private:
    std::function<RecorderStore*()> store_;
    Theme theme_;
    std::function<void()> activate_;
    QPointer<QWidget> window_;
};

} // namespace mirvak
