/*
 * Keeps named JSON values in one file, with a copy in memory guarded by a mutex. Every getter goes
 * through value(), which first compares the file's signature with the remembered one and reloads
 * when they differ, so edits by other processes show up without a restart. Every setter goes
 * through change(), which takes the mutex, then the folder lock, reads the file again, alters one
 * key and writes the whole object back.
 */
#include "MirvakCore/platform/UserDefaults.h"

#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/DocumentLimits.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/FolderLock.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/XdgPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace mirvak {
namespace {

// Readers see missing and unreadable alike, as no values. Writers need the difference: an
// unreadable file is moved aside before a new one takes its place.
enum class Contents { missing, unreadable, object };

struct Loaded {
    Contents contents = Contents::missing;
    nlohmann::json values = nlohmann::json::object();
};

// Reads the settings file. Only a regular file is read: a symbolic link,
// FIFO or device in its place is unreadable, like a file that cannot be
// opened or read, or text that is not a JSON object. Opening never blocks,
// so a FIFO planted there cannot stall every settings read and write.
Loaded load(const std::filesystem::path& file) {
    Loaded result;
    try {
        const std::optional<FileDescriptor> opened =
            openRegularFile(AT_FDCWD, file, O_RDONLY, file.string(), "Read the settings");
        if (opened) {
            nlohmann::json parsed = json::parse(
                readDocumentFromDescriptor(opened->get(), documentLimits::document, file.string(), "Read the settings"));
            if (parsed.is_object()) {
                result.contents = Contents::object;
                result.values = std::move(parsed);
                return result;
            }
        }
    } catch (const PosixError& error) {
        // Only a file that does not exist counts as missing; a refused permission, for one, falls
        // through to unreadable.
        if (error.code() == ENOENT) {
            return result;
        }
    } catch (const json::DecodingError&) {
    }
    result.contents = Contents::unreadable;
    return result;
}

} // namespace

// Size and time alone could miss a replacement of equal length within one timestamp step; the
// inode can still tell the two files apart.
bool UserDefaults::Signature::operator==(const Signature& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

UserDefaults::UserDefaults() : UserDefaults(standardLocation()) {}

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path UserDefaults::standardLocation() {
    return xdg::configHome() / "Mirvak" / "defaults.json";
}

// The caller holds mutex_. The status is taken before the file is read: if a write lands in
// between, the old signature stays with the newer values and the next call merely loads again. The
// other order could pair old values with the new signature and keep them.
void UserDefaults::refreshLocked() const {
    struct stat status {};
    std::optional<Signature> current;
    if (::stat(file_.c_str(), &status) == 0) {
        current = Signature{status.st_dev, status.st_ino, status.st_size, status.st_mtim};
    }
    // With no file, both signatures are absent and compare equal. Values may still be held then,
    // after a change() that could not stat its file, so the copy is trusted only if it is empty.
    if (current == signature_ && (signature_ || values_.empty())) {
        return;
    }
    values_ = load(file_).values;
    signature_ = current;
}

// Returns a copy, which stays valid after the lock is released and another thread reloads the
// values.
std::optional<nlohmann::json> UserDefaults::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    refreshLocked();
    const auto found = values_.find(std::string(key));
    if (found == values_.end()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
    const auto found = value(key);
    if (!found || !found->is_boolean()) {
        return std::nullopt;
    }
    return found->get<bool>();
}

// A number stored as 3.0 reads as 3, while 3.5 gives nothing rather than a rounded value.
std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const {
    const auto found = value(key);
    if (!found) {
        return std::nullopt;
    }
    // Unsigned first: nlohmann counts unsigned numbers as integers too.
    if (found->is_number_unsigned()) {
        const auto number = found->get<std::uint64_t>();
        // 9223372036854775808 would turn negative in the cast, so it gives nothing.
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    if (found->is_number_integer()) {
        return found->get<std::int64_t>();
    }
    if (found->is_number_float()) {
        const double number = found->get<double>();
        // 2^63 itself is out of range; every smaller integral double fits.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -9223372036854775808.0 &&
            number < 9223372036854775808.0) {
            return static_cast<std::int64_t>(number);
        }
    }
    return std::nullopt;
}

// Accepts integers too: a stored 3 reads as 3.0.
std::optional<double> UserDefaults::real(std::string_view key) const {
    const auto found = value(key);
    if (!found || !found->is_number()) {
        return std::nullopt;
    }
    return found->get<double>();
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    const auto found = value(key);
    if (!found || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

// One element that is not a string rejects the whole array; an empty array gives an empty vector,
// not nothing.
std::optional<std::vector<std::string>> UserDefaults::stringArray(std::string_view key) const {
    const auto found = value(key);
    if (!found || !found->is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> result;
    for (const auto& element : *found) {
        if (!element.is_string()) {
            return std::nullopt;
        }
        result.push_back(element.get<std::string>());
    }
    return result;
}

// Works for a value of any type, as compact JSON text: a stored string comes back with its quotes.
std::optional<std::string> UserDefaults::data(std::string_view key) const {
    const auto found = value(key);
    if (!found) {
        return std::nullopt;
    }
    return json::compact(*found, json::SlashStyle::unescaped);
}

// A key that holds JSON null counts as present.
bool UserDefaults::contains(std::string_view key) const {
    return value(key).has_value();
}

void UserDefaults::setBoolean(std::string_view key, bool value) {
    change(key, nlohmann::json(value));
}

void UserDefaults::setInteger(std::string_view key, std::int64_t value) {
    change(key, nlohmann::json(value));
}

void UserDefaults::setReal(std::string_view key, double value) {
    change(key, nlohmann::json(value));
}

void UserDefaults::setString(std::string_view key, std::string_view value) {
    change(key, nlohmann::json(std::string(value)));
}

void UserDefaults::setStringArray(std::string_view key, const std::vector<std::string>& value) {
    change(key, nlohmann::json(value));
}

// Parses before change() is called, so text that is not JSON leaves the file and the held values
// alone.
void UserDefaults::setData(std::string_view key, std::string_view text) {
    nlohmann::json parsed;
    try {
        parsed = json::parse(text);
    } catch (const json::DecodingError&) {
        throw json::DecodingError("The data is not valid JSON.");
    }
    change(key, std::move(parsed));
}

void UserDefaults::remove(std::string_view key) {
    change(key, std::nullopt);
}

// The one path by which values are written; no value means the key is removed. A failure throws,
// and values_ and signature_ are replaced only once the file has been written.
void UserDefaults::change(std::string_view key, std::optional<nlohmann::json> value) {
    std::lock_guard lock(mutex_);
    // A bare file name has no parent path, and the folder calls below need a name to work on.
    const std::filesystem::path folder = file_.parent_path().empty() ? "." : file_.parent_path();
    std::error_code created;
    std::filesystem::create_directories(folder, created);
    if (created) {
        throw PosixError(created.value(), folder.string(), "create folder");
    }
    // Serialises writers of the file, across processes too.
    const FolderLock folderLock(folder);
    // Temporaries of writers killed part way would otherwise pile up beside
    // the file; the library's sweep never reaches this folder.
    if (const FileDescriptor open{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)}) {
        // A leftover that cannot be removed is only logged; the setting is still written.
        for (const auto& [name, code] : removeAbandonedTemporaryFiles(open.get())) {
            SystemLog("Settings").error("Cannot remove abandoned temporary item " + (folder / name).string() + ": " +
                                        std::strerror(code));
        }
    }

    // Starts from the file, not from values_: if another process has saved key "b" since the last
    // read, writing the held copy with a new "a" would drop "b".
    Loaded current = load(file_);
    const std::string name(key);
    if (value) {
        current.values[name] = std::move(*value);
    } else if (current.values.erase(name) == 0 && current.contents != Contents::unreadable) {
        return; // nothing to remove
    }
    // Throws for values JSON cannot hold before anything is touched.
    const std::string text = json::pretty(current.values, json::SlashStyle::unescaped) + "\n";

    // Keeps the old content for recovery under the name with ".unreadable" added; a file already
    // there from an earlier time is replaced.
    if (current.contents == Contents::unreadable) {
        std::filesystem::path aside = file_;
        aside += ".unreadable";
        if (::rename(file_.c_str(), aside.c_str()) != 0) {
            throw PosixError(errno, file_.string(), "rename");
        }
    }
    // Mode 0600 lets only the owner read and write the settings.
    writeFileAtomically(file_, text, 0600);

    values_ = std::move(current.values);
    struct stat status {};
    // Remembers the file just written, so the next read need not load it again. If the status
    // fails, the cleared signature makes the next read check against the file afresh.
    if (::stat(file_.c_str(), &status) == 0) {
        signature_ = Signature{status.st_dev, status.st_ino, status.st_size, status.st_mtim};
    } else {
        signature_.reset();
    }
}

} // namespace mirvak
