/*
 * Keeps the last stored text of the choice in memory and turns it into a wallpaper on each read.
 * Writing, reloading and a new appearance each compare with the held state first and emit
 * `changed` only after updating it, so handlers read the new values.
 */
#include "Mirvak/ui/WallpaperSetting.h"

#include "MirvakCore/platform/UserDefaults.h"

#include <QPointer>
#include <QtGlobal>

#include <exception>

namespace mirvak {

namespace {

// The QPointer turns null when the installed setting is destroyed, so `installed` gives null, not
// a dangling pointer.
QPointer<WallpaperSetting>& installedSetting() {
    static QPointer<WallpaperSetting> setting;
    return setting;
}

} // namespace

// `stored_` is read through `defaults_`, which must therefore be non-null and stay declared first.
WallpaperSetting::WallpaperSetting(std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), stored_(defaults_->string(key)) {}

WallpaperSetting::~WallpaperSetting() = default;

AppWallpaper::Choice WallpaperSetting::wallpaper() const {
    if (!stored_) {
        return AppWallpaper::Choice::none;
    }
    return AppWallpaper::fromRawValue(*stored_).value_or(AppWallpaper::Choice::none);
}

void WallpaperSetting::setWallpaper(AppWallpaper::Choice choice) {
    const std::string raw(AppWallpaper::rawValue(choice));
    // With nothing stored, `wallpaper()` already gives `none`, yet choosing `none` still writes:
    // an empty optional equals no string.
    if (stored_ == raw) {
        return;
    }
    try {
        defaults_->setString(key, raw);
    } catch (const std::exception& error) {
        // The choice stays what the file holds; the pane shows that one.
        qWarning("Could not store the wallpaper: %s", error.what());
        return;
    }
    stored_ = raw;
    emit changed();
}

void WallpaperSetting::setAppearance(const Theme& theme, bool desktopIncreasedContrast) {
    if (theme_ == theme && desktopIncreasedContrast_ == desktopIncreasedContrast) {
        return;
    }
    theme_ = theme;
    desktopIncreasedContrast_ = desktopIncreasedContrast;
    emit changed();
}

void WallpaperSetting::reload() {
    std::optional<std::string> stored = defaults_->string(key);
    if (stored == stored_) {
        return;
    }
    stored_ = std::move(stored);
    emit changed();
}

WallpaperSetting* WallpaperSetting::installed() { return installedSetting().data(); }

void WallpaperSetting::install(WallpaperSetting* setting) { installedSetting() = setting; }

} // namespace mirvak
