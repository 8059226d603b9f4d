/*
 * Turns starting at login on and off through a desktop entry in the autostart folder. The status
 * is worked out from the disk and not from what was last asked for: `statusOf()` parses the entry,
 * and `setEnabled()` reads it again before and after its change. Status, problem and the updating
 * flag pass through setters that call `changed` only when the value differs.
 */
#include "Mirvak/settings/LoginItemController.h"

#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/XdgPaths.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include <unistd.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

// Stripping `\r` as well lets files with Windows line endings parse. Text of blanks alone gives an
// empty string.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The first word of an Exec line, with the desktop-entry quoting undone.
std::string execProgram(const std::string& exec) {
    // `"/opt/My App/mirvak" --flag` gives `/opt/My App/mirvak`: the quotes are dropped, the space
    // inside them is kept, and the first space outside ends the word.
    std::string program;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size()) {
                program += exec[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                program += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ' ') {
            // Leading spaces are skipped, since nothing has been collected yet.
            if (!program.empty()) {
                break;
            }
        } else {
            program += c;
        }
    }
    return program;
}

// Quotes an Exec argument the way the desktop-entry format asks: inside
// double quotes, with ", `, $ and \ escaped by a backslash.
std::string execQuoted(const std::string& argument) {
    // `/opt/a$b` becomes `"/opt/a\$b"`, which `execProgram()` turns back into the same path.
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

fs::path currentExecutable() {
    std::error_code error;
    // On Linux this link leads to the running program. A failure gives an empty path instead of an
    // exception.
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : executable;
}

} // namespace

LoginItemController::LoginItemController(Options options) : options_(std::move(options)) {
    if (options_.autostartFolder.empty()) {
        options_.autostartFolder = xdg::configHome() / "autostart";
    }
    if (options_.executable.empty()) {
        options_.executable = currentExecutable();
    }
    // Set directly and not through `setStatus()`, so construction does not call `changed`.
    status_ = statusOf(options_.autostartFolder);
}

LoginItemStatus LoginItemController::statusOf(const fs::path& folder) {
    std::error_code error;
    const fs::file_status folderStatus = fs::status(folder, error);
    // Tested before `error`, because a missing folder can set that too and would then count as
    // unavailable.
    if (folderStatus.type() == fs::file_type::not_found) {
        // Turning on creates it; the parent decides whether that can work.
        return LoginItemStatus::notRegistered;
    }
    if (error || folderStatus.type() != fs::file_type::directory ||
        ::access(folder.c_str(), R_OK | W_OK | X_OK) != 0) {
        return LoginItemStatus::unavailable;
    }
    // An entry that cannot be opened, whether missing or unreadable, counts as not registered.
    std::ifstream entry(folder / entryFileName);
    if (!entry) {
        return LoginItemStatus::notRegistered;
    }
    bool inEntryGroup = false;
    bool hidden = false;
    bool switchedOff = false;
    std::string program;
    std::string line;
    while (std::getline(entry, line)) {
        line = trimmed(line);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // Keys count only inside this group; the next header, such as `[Desktop Action New]`,
            // ends it.
            inEntryGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inEntryGroup || equals == std::string::npos) {
            continue;
        }
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = trimmed(line.substr(equals + 1));
        if (key == "Hidden") {
            // When a key repeats, the last one wins. The comparison is exact, so `True` does not
            // hide the entry.
            hidden = value == "true";
        } else if (key == "X-GNOME-Autostart-enabled") {
            switchedOff = value == "false";
        } else if (key == "Exec") {
            program = execProgram(value);
        }
    }
    if (hidden || switchedOff || program.empty()) {
        return LoginItemStatus::notRegistered;
    }
    // A bare name such as `mirvak` is not looked up in `PATH`. An entry whose program has moved
    // away reads as not registered, so turning on writes a new one.
    const fs::path executable(program);
    if (!executable.is_absolute() || ::access(executable.c_str(), X_OK) != 0) {
        return LoginItemStatus::notRegistered;
    }
    return LoginItemStatus::enabled;
}

// `statusOf()` has to accept this text, or turning on would end in the message that it was not
// enabled.
std::string LoginItemController::entryText(const fs::path& executable) {
    std::ostringstream text;
    text << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Name=Mirvak\n"
         << "Comment=Open Mirvak automatically when you log in\n"
         << "Exec=" << execQuoted(executable.string()) << " " << startedAtLoginArgument << "\n"
         << "Icon=local.mirvak.Recorder\n"
         << "Terminal=false\n"
         << "X-GNOME-Autostart-enabled=true\n";
    return text.str();
}

void LoginItemController::refresh() { setStatus(statusOf(options_.autostartFolder)); }

void LoginItemController::setEnabled(bool enabled) {
    // `changed` handlers run inside this method; a call they make while the entry is being changed
    // is dropped.
    if (isUpdating_) {
        return;
    }
    // Clears the old message even when there turns out to be nothing to do.
    setProblem(std::nullopt);
    refresh();
    if (enabled && (status_ == LoginItemStatus::enabled || status_ == LoginItemStatus::requiresApproval)) {
        return;
    }
    // An unavailable folder passes both early returns, so the attempt is made and its failure
    // supplies the message.
    if (!enabled && status_ == LoginItemStatus::notRegistered) {
        return;
    }
    setUpdating(true);
    try {
        if (enabled) {
            fs::create_directories(options_.autostartFolder);
            writeFileAtomically(entryPath(), entryText(options_.executable));
        } else {
            std::error_code error;
            // Removing a file that is already gone is no error, so another program deleting it
            // first does no harm.
            fs::remove(entryPath(), error);
            if (error) {
                // Thrown so that removal failures reach the same handler as those from creating
                // the folder.
                throw fs::filesystem_error("Couldn’t remove the autostart entry", entryPath(), error);
            }
        }
    } catch (const fs::filesystem_error& error) {
        // The system's sentence and the path, without the library's prefix.
        setProblem("Couldn’t change Start at Login. " + error.code().message() + ": " + error.path1().string());
    } catch (const std::exception& error) {
        setProblem("Couldn’t change Start at Login. " + describe(error));
    }
    refresh();
    // An earlier problem is kept, as it names the cause. Without one, this catches an entry that
    // was written but does not count, for example because the program is not executable.
    if (enabled && !problem_ && status_ != LoginItemStatus::enabled) {
        setProblem("Mirvak didn’t enable Start at Login. Check the startup applications in your desktop’s "
                   "settings.");
    }
    // Comes last, so handlers that see the update end also see the final status and problem.
    setUpdating(false);
}

void LoginItemController::setStatus(LoginItemStatus status) {
    if (status != status_) {
        status_ = status;
        notify();
    }
}

void LoginItemController::setProblem(std::optional<std::string> problem) {
    if (problem != problem_) {
        problem_ = std::move(problem);
        notify();
    }
}

void LoginItemController::setUpdating(bool updating) {
    if (updating != isUpdating_) {
        isUpdating_ = updating;
        notify();
    }
}

void LoginItemController::notify() {
    if (changed) {
        changed();
    }
}

} // namespace mirvak
