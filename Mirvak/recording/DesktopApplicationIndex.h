#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// What the desktop's launcher entries say about the application a window
// belongs to: its display name and its theme icon.
struct DesktopApplication {
    std::string name;
    // A theme icon name or an absolute file path; empty when the entry
    // names none.
    std::string icon;
};

// The installed desktop entries (".desktop" files under the XDG data
// folders' "applications"), looked up by a window's WM_CLASS class: an
// entry matches when its StartupWMClass equals the class, or, without one,
// when its file name (less ".desktop") does; both ignore ASCII case.
// Folders earlier in the list win, as the XDG search order says.
class DesktopApplicationIndex {
public:
    explicit DesktopApplicationIndex(const std::vector<std::filesystem::path>& applicationFolders);
    // $XDG_DATA_HOME (default ~/.local/share), then $XDG_DATA_DIRS
    // (default /usr/local/share:/usr/share), each with "applications".
    static std::vector<std::filesystem::path> standardFolders();

    std::optional<DesktopApplication> forWindowClass(std::string_view windowClass) const;

private:
    std::map<std::string, DesktopApplication> byStartupClass_;
    std::map<std::string, DesktopApplication> byFileName_;
};

} // namespace mirvak
