#pragma once

#include "Mirvak/platform/WindowCapture.h"
#include "Mirvak/recording/WindowPickerSource.h"

#include <QSize>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QThreadPool;

namespace mirvak {

// The windows of the X server (X11 or XWayland) for the window picker.
//
// A listing takes the window manager's client list and keeps a window when
// its process is known and is not this one, its type is normal, it is
// larger than 100 × 100, shown, and not left out of task lists. Its title
// is the window's (else "Untitled window"); its application's name and
// icon come from the matching desktop entry, else its WM_CLASS and its own
// icon. Items are ordered by application, then title (as a file browser
// orders names), then window id.
//
// A preview is one picture of a window kept by the last listing, scaled to
// fit 640 × 360 with its proportions kept (small windows are enlarged).
//
// Threading: created and called on the GUI thread. Listings and previews
// run on a small pool of worker threads, each job with its own connection
// to the X server, and answer on the GUI thread; answers still under way
// when the source is destroyed are dropped (the destructor waits for
// running jobs).
class SystemWindowPickerSource : public WindowPickerSource {
public:
    static constexpr int previewWidth = 640;
    static constexpr int previewHeight = 360;
    static constexpr int iconSide = 26;

    // `ownProcessID` 0: this process's id.
    explicit SystemWindowPickerSource(std::int64_t ownProcessID = 0);
    ~SystemWindowPickerSource() override;
    SystemWindowPickerSource(const SystemWindowPickerSource&) = delete;
    SystemWindowPickerSource& operator=(const SystemWindowPickerSource&) = delete;

    void windows(std::stop_token stop, std::function<void(Listing)> done) override;
    void thumbnail(std::uint32_t windowID, std::stop_token stop, std::function<void(Preview)> done) override;
    // Any listing of the desktop's windows in this process counts, that of
    // a source since destroyed too.
    bool hasListed(std::uint32_t windowID) const override;

    // The windows kept by the last listing; a preview can only be taken of
    // one of them.
    const std::map<std::uint32_t, CapturableWindow>& windowsByID() const { return windowsByID_; }

    // Whether the picker offers the window, by the rules above.
    static bool offers(const CapturableWindow& window, std::int64_t ownProcessID);
    // The size of a window's preview: fitting 640 × 360, proportions kept,
    // each side at least 1.
    static QSize previewSize(int width, int height);
    // Sorts items by application, then title, then window id.
    static void sort(std::vector<WindowPickerItem>& items);

private:
    struct State;
    std::shared_ptr<State> state_;
    std::unique_ptr<QThreadPool> pool_;
    std::int64_t ownProcessID_;
    std::map<std::uint32_t, CapturableWindow> windowsByID_;
};

} // namespace mirvak
