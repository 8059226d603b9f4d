#pragma once

#include "Mirvak/ui/AppWallpaper.h"
#include "Mirvak/ui/Theme.h"

#include <QObject>

#include <memory>
#include <optional>
#include <string>

namespace mirvak {

class UserDefaults;

// The wallpaper the user chose ("appearance.wallpaper", the raw value as a
// string) together with what decides whether it may show: the window theme
// and the desktop's contrast setting. Every view that draws the wallpaper
// or clears its background for it follows `changed`, so that a choice in
// the Appearance pane, a theme change or the desktop's contrast reaches
// every open window at once.
//
// A stored value that names no wallpaper reads as `none` and is left in the
// file until the user picks one.
class WallpaperSetting : public QObject {
    Q_OBJECT

public:
    static constexpr const char* key = "appearance.wallpaper";

    explicit WallpaperSetting(std::shared_ptr<UserDefaults> defaults, QObject* parent = nullptr);
    ~WallpaperSetting() override;

    AppWallpaper::Choice wallpaper() const;
    // Stores the raw value; nothing happens when it is already stored.
    void setWallpaper(AppWallpaper::Choice choice);

    const Theme& theme() const { return theme_; }
    bool desktopIncreasedContrast() const { return desktopIncreasedContrast_; }
    void setAppearance(const Theme& theme, bool desktopIncreasedContrast);

    // A wallpaper may show under this theme and contrast.
    bool allowed() const { return AppWallpaper::isAllowed(theme_, desktopIncreasedContrast_); }
    // A wallpaper other than `none` shows now: backgrounds are cleared for it.
    bool showsWallpaper() const { return allowed() && wallpaper() != AppWallpaper::Choice::none; }

    // Reads the stored value again (another process may have written it);
    // emits `changed` when it differs from the last one seen.
    void reload();

    // The application's instance, which the main window's views follow;
    // none until the application installs one (then nothing is drawn).
    static WallpaperSetting* installed();
    static void install(WallpaperSetting* setting);

signals:
    void changed();

private:
    std::shared_ptr<UserDefaults> defaults_;
    std::optional<std::string> stored_;
    Theme theme_;
    bool desktopIncreasedContrast_ = false;
};

} // namespace mirvak
