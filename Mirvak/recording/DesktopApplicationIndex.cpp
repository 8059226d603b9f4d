/*
 * Builds two lookup maps from launcher entries on disk and answers which application a window
 * class belongs to. The constructor walks the given folders once, parses the ".desktop" files
 * through readEntry and stores valid results under lower-cased keys. forWindowClass afterwards
 * reads only these maps, so an entry installed later is not seen by an existing index.
 * standardFolders supplies a folder list whose order decides which of two duplicates is kept.
 */
#include "Mirvak/recording/DesktopApplicationIndex.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

// Stored keys and the queried class both pass through here, which is what makes the map lookups
// ignore case. The lambda takes unsigned char because std::tolower is undefined for negative
// values, which plain char can give for UTF-8 bytes.
std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// An unset variable and an empty one both come back as "", so callers apply their defaults to
// either.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

struct Entry {
    DesktopApplication application;
    std::string startupClass;
    bool valid = false;
};

// The keys of the "[Desktop Entry]" group that matter here; an entry
// without a Name, or one marked Hidden (deleted by the user), is no entry.
Entry readEntry(const fs::path& file) {
    Entry entry;
    std::ifstream input(file);
    std::string line;
    bool inMainGroup = false;
    bool hidden = false;
    while (std::getline(input, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // Later groups, such as the desktop actions, can have a Name and Icon of their own;
        // leaving the main group here keeps them from overwriting the application's.
        if (line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inMainGroup || equals == std::string::npos) {
            continue;
        }
        auto trim = [](std::string text) {
            const auto first = text.find_first_not_of(" \t");
            const auto last = text.find_last_not_of(" \t");
            // For " Files " first is 1 and last is 5, so five characters from index 1 remain; text
            // of blanks alone becomes empty.
            return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
        };
        // Splitting at the first '=' keeps any further ones in the value. Localized keys such as
        // "Name[de]" do not equal "Name" and are skipped.
        const std::string key = trim(line.substr(0, equals));
        const std::string value = trim(line.substr(equals + 1));
        if (key == "Name") {
            entry.application.name = value;
        } else if (key == "Icon") {
            entry.application.icon = value;
        } else if (key == "StartupWMClass") {
            entry.startupClass = value;
        } else if (key == "Hidden") {
            hidden = value == "true";
        }
    }
    entry.valid = !entry.application.name.empty() && !hidden;
    return entry;
}

} // namespace

DesktopApplicationIndex::DesktopApplicationIndex(const std::vector<fs::path>& applicationFolders) {
    for (const fs::path& folder : applicationFolders) {
        std::error_code error;
        // With the error_code overloads a missing or unreadable folder ends its own walk instead
        // of throwing, and the next folder is still read.
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            if (it->path().extension() != ".desktop" || !it->is_regular_file(error)) {
                continue;
            }
            const Entry entry = readEntry(it->path());
            if (!entry.valid) {
                continue;
            }
            if (!entry.startupClass.empty()) {
                // emplace leaves an existing key untouched, so the entry met first is kept.
                byStartupClass_.emplace(lowered(entry.startupClass), entry.application);
            }
            // An entry with a StartupWMClass is filed here as well, so it can be found by either
            // key.
            byFileName_.emplace(lowered(it->path().stem().string()), entry.application);
        }
    }
}

std::vector<fs::path> DesktopApplicationIndex::standardFolders() {
    std::vector<fs::path> folders;
    std::string home = environment("XDG_DATA_HOME");
    if (home.empty() && !environment("HOME").empty()) {
        home = environment("HOME") + "/.local/share";
    }
    if (!home.empty()) {
        folders.push_back(fs::path(home) / "applications");
    }
    std::string dirs = environment("XDG_DATA_DIRS");
    if (dirs.empty()) {
        dirs = "/usr/local/share:/usr/share";
    }
    std::istringstream list(dirs);
    std::string dir;
    // An empty element, as in "/a::/b", is skipped and does not become a relative "applications"
    // path.
    while (std::getline(list, dir, ':')) {
        if (!dir.empty()) {
            folders.push_back(fs::path(dir) / "applications");
        }
    }
    return folders;
}

std::optional<DesktopApplication> DesktopApplicationIndex::forWindowClass(std::string_view windowClass) const {
    if (windowClass.empty()) {
        return std::nullopt;
    }
    const std::string key = lowered(windowClass);
    // A startup class match is preferred to a file name match, whichever folders the two came
    // from.
    if (const auto found = byStartupClass_.find(key); found != byStartupClass_.end()) {
        return found->second;
    }
    if (const auto found = byFileName_.find(key); found != byFileName_.end()) {
        return found->second;
    }
    return std::nullopt;
}

} // namespace mirvak
