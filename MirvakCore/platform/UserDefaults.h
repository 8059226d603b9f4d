#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirvak {

// The user's settings: one JSON object in a file, by default
// $XDG_CONFIG_HOME/Mirvak/defaults.json. Dotted keys ("capture.primaryMic")
// are flat keys of that object, not nested objects.
//
// Reads are typed: a value stored under the key with another type reads as
// absent, exactly like a missing key (an integer does read as a real, and an
// integral real as an integer). `data` is any JSON value, returned as its
// compact JSON text, for settings stored as whole documents.
//
// Every write reads the file afresh, changes the one key and replaces the
// file atomically, under a lock on its folder, so that processes sharing the
// file never lose each other's changes (and first removes the temporary
// files that writers killed part way left in the folder); reads pick up changes made by other
// processes. A file that cannot be read as a JSON object reads as empty;
// before the first write replaces it, it is kept beside it as
// "<name>.unreadable". That includes anything that is not a regular file
// (a symbolic link, a FIFO, a device), which is never opened through.
// Failed writes throw (PosixError, json::EncodingError) and change nothing.
// Safe to use from several threads.
class UserDefaults {
public:
    // The standard file.
    UserDefaults();
    explicit UserDefaults(std::filesystem::path file);

    static std::filesystem::path standardLocation();
    const std::filesystem::path& file() const { return file_; }

    std::optional<bool> boolean(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<double> real(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    std::optional<std::vector<std::string>> stringArray(std::string_view key) const;
    std::optional<std::string> data(std::string_view key) const;
    bool contains(std::string_view key) const;

    void setBoolean(std::string_view key, bool value);
    void setInteger(std::string_view key, std::int64_t value);
    // Throws json::EncodingError for a value that is not finite.
    void setReal(std::string_view key, double value);
    void setString(std::string_view key, std::string_view value);
    void setStringArray(std::string_view key, const std::vector<std::string>& value);
    // `json` must be JSON text (any value); throws json::DecodingError
    // otherwise. Stored as the value itself, so the file stays readable.
    void setData(std::string_view key, std::string_view json);
    void remove(std::string_view key);

private:
    struct Signature {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        std::timespec modified {};
        bool operator==(const Signature& other) const;
    };

    std::optional<nlohmann::json> value(std::string_view key) const;
    void change(std::string_view key, std::optional<nlohmann::json> value);
    void refreshLocked() const;

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    mutable std::optional<Signature> signature_;
    mutable nlohmann::json values_ = nlohmann::json::object();
};

} // namespace mirvak
