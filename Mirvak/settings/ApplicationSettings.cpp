/*
 * Reads and writes the settings and reports changes by comparing the stored values with the last
 * ones seen. Setters and the folder watcher both end in fileChanged(), so one comparison serves
 * both. When the watcher later reports a write made here, the values already match and no second
 * signal follows.
 */
#include "Mirvak/settings/ApplicationSettings.h"

#include "Mirvak/ui/WallpaperSetting.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QFileSystemWatcher>

#include <filesystem>

namespace mirvak {

ApplicationSettings::ApplicationSettings(std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), watcher_(new QFileSystemWatcher(this)) {
    // Taken before watching starts, so that the first notification has values to compare with and
    // existing settings aren't reported as changes.
    showsExtra_ = showsMenuBarExtra();
    storedTheme_ = defaults_->string(themeKey).value_or("");
    storedWallpaper_ = defaults_->string(WallpaperSetting::key).value_or("");
    const std::filesystem::path folder = defaults_->file().parent_path();
    std::error_code ignored;
    // Only an existing folder can be watched. A failure here is ignored, and the object still
    // reports its own writes.
    std::filesystem::create_directories(folder, ignored);
    watcher_->addPath(QString::fromStdString(folder.string()));
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &ApplicationSettings::fileChanged);
}

ApplicationSettings::~ApplicationSettings() = default;

bool ApplicationSettings::showsMenuBarExtra() const { return defaults_->boolean(showsMenuBarExtraKey).value_or(true); }

void ApplicationSettings::setShowsMenuBarExtra(bool shows) {
    // An absent value reads as true, so setting true on fresh settings writes nothing.
    if (showsMenuBarExtra() == shows) {
        return;
    }
    defaults_->setBoolean(showsMenuBarExtraKey, shows);
    fileChanged();
}

Theme::Selection ApplicationSettings::themeSelection() const {
    return Theme::selectionOrDefault(defaults_->string(themeKey));
}

void ApplicationSettings::setThemeSelection(Theme::Selection selection) {
    defaults_->setString(themeKey, Theme::rawValue(selection));
    fileChanged();
}

void ApplicationSettings::fileChanged() {
    const bool shows = showsMenuBarExtra();
    const std::string theme = defaults_->string(themeKey).value_or("");
    if (shows != showsExtra_) {
        // Remembered before the signal, so that a handler that changes a setting and comes back
        // here doesn't trigger the same report again.
        showsExtra_ = shows;
        emit changed(showsMenuBarExtraKey);
    }
    if (theme != storedTheme_) {
        storedTheme_ = theme;
        emit changed(themeKey);
    }
    const std::string wallpaper = defaults_->string(WallpaperSetting::key).value_or("");
    if (wallpaper != storedWallpaper_) {
        storedWallpaper_ = wallpaper;
        emit changed(WallpaperSetting::key);
    }
}

} // namespace mirvak
