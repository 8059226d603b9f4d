#pragma once

#include "Mirvak/ui/Theme.h"

#include <QObject>

#include <memory>
#include <string>

class QFileSystemWatcher;

namespace mirvak {

class UserDefaults;

// The two settings the application object watches for every window:
// whether the tray icon is shown ("menuBar.showsExtra", default true) and
// the colour theme ("appearance.theme", default "default"); it also tells
// of changes to the stored wallpaper ("appearance.wallpaper"). Emits
// changed(key) for its own writes and for writes of other processes to the
// settings file (the file is replaced atomically, so its folder is watched).
class ApplicationSettings : public QObject {
    Q_OBJECT

public:
    // Stored as "menuBar." as in the first settings files; it is the tray
    // icon's switch.
    static constexpr const char* showsMenuBarExtraKey = "menuBar.showsExtra";
    static constexpr const char* themeKey = "appearance.theme";

    explicit ApplicationSettings(std::shared_ptr<UserDefaults> defaults, QObject* parent = nullptr);
    ~ApplicationSettings() override;

    bool showsMenuBarExtra() const;
    // Writes only when the value differs from the stored one.
    void setShowsMenuBarExtra(bool shows);
    Theme::Selection themeSelection() const;
    // Stores the raw value of `selection`.
    void setThemeSelection(Theme::Selection selection);

signals:
    void changed(const QString& key);

private:
    void fileChanged();

    std::shared_ptr<UserDefaults> defaults_;
    QFileSystemWatcher* watcher_;
    bool showsExtra_;
    std::string storedTheme_;
    std::string storedWallpaper_;
};

} // namespace mirvak
