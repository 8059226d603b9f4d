/*
 * Finds a picture for a symbol name: an icon from the desktop's theme or, where that has none, a
 * short text. Both lookups read one table, and a name missing from it gives a null icon and an
 * empty text, so a caller tests the icon first and then asks for the text. The folders and theme
 * names set by useDesktopIconThemes count only for lookups made after it.
 */
#include "widgets/RecorderWidgetSymbols.h"

#include "MirvakCore/platform/XdgPaths.h"

#include <QStringList>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

namespace mirvak {

namespace {

struct Symbol {
    std::vector<QString> iconNames; // tried in order
    QString fallback;
};

const std::map<std::string, Symbol>& symbols() {
    // The one-colour symbolic forms first: they match the widget's text;
    // the full-colour names are for themes without symbolic icons.
    static const std::map<std::string, Symbol> table = {
        {"record.circle", {{"media-record-symbolic", "media-record"}, QStringLiteral("\u25cf")}},
        {"arrow.up.forward.app", {{"go-jump-symbolic", "go-jump"}, QStringLiteral("\u2197")}},
        {"pause.fill", {{"media-playback-pause-symbolic", "media-playback-pause"}, QStringLiteral("\u275a\u275a")}},
        {"play.fill", {{"media-playback-start-symbolic", "media-playback-start"}, QStringLiteral("\u25b6")}},
        {"stop.fill", {{"media-playback-stop-symbolic", "media-playback-stop"}, QStringLiteral("\u25a0")}},
    };
    return table;
}

} // namespace

QIcon symbolIcon(const std::string& symbol) {
    const auto found = symbols().find(symbol);
    if (found == symbols().end()) {
        return {};
    }
    // The first name the theme has wins, so a theme with only "media-record" still gives an icon
    // instead of the text.
    for (const QString& name : found->second.iconNames) {
        if (QIcon::hasThemeIcon(name)) {
            return QIcon::fromTheme(name);
        }
    }
    return {};
}

void useDesktopIconThemes() {
    QStringList paths = QIcon::themeSearchPaths();
    const auto add = [&paths](const std::filesystem::path& folder) {
        const QString path = QString::fromStdString(folder.string());
        // Appending keeps the platform's own folders ahead, and a folder named twice is listed
        // once.
        if (!paths.contains(path)) {
            paths.append(path);
        }
    };
    add(xdg::home() / ".icons");
    add(xdg::dataHome() / "icons");
    // An empty variable counts as unset, as in the XDG base directory specification.
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    const QString dirs = dataDirs != nullptr && *dataDirs != '\0' ? QString::fromLocal8Bit(dataDirs)
                                                                  : QStringLiteral("/usr/local/share:/usr/share");
    // Empty parts are skipped, since they would become the relative folder "icons": "/a::/b" adds
    // /a/icons and /b/icons.
    for (const QString& dir : dirs.split(u':', Qt::SkipEmptyParts)) {
        add(std::filesystem::path(dir.toStdString()) / "icons");
    }
    QIcon::setThemeSearchPaths(paths);
    if (QIcon::themeName().isEmpty()) {
        QIcon::setThemeName(QStringLiteral("hicolor"));
    }
    // "hicolor" is where every theme ends anyway; behind it stands a theme
    // that has the symbols.
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QStringLiteral("hicolor")) {
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    }
}

QString symbolFallbackText(const std::string& symbol) {
    const auto found = symbols().find(symbol);
    return found == symbols().end() ? QString() : found->second.fallback;
}

} // namespace mirvak
