/*
 * Finds, reads and decodes the version file in three separate steps, `fileURL`, `read` and
 * `decode`, which `current` chains once for the running process. Each step falls back to a default
 * value instead of reporting an error.
 */
#include "MirvakCore/platform/AppBuildInfo.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace mirvak {

namespace {

std::optional<std::string> stringValue(const nlohmann::json& document, const char* key) {
    const auto found = document.find(key);
    if (found == document.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

} // namespace

std::filesystem::path AppBuildInfo::fileURL(const std::filesystem::path& folder) {
    return folder / "resources" / "version.json";
}

// Fields are judged one by one: `{"shortVersion":"1.2","build":7}` gives version "1.2" but an
// unavailable build, because 7 is not a string.
AppBuildInfo AppBuildInfo::decode(std::string_view text) {
    AppBuildInfo info;
    try {
        const nlohmann::json document = json::parse(text);
        if (!document.is_object()) {
            return info;
        }
        info.version = stringValue(document, "shortVersion").value_or(std::string(unavailable));
        info.build = stringValue(document, "build").value_or(std::string(unavailable));
        if (const std::optional<std::string> date = stringValue(document, "buildDate")) {
            info.date = Date::tryParseISO8601(*date);
        }
    } catch (const std::exception&) {
        // Returns a fresh value, so fields filled before the exception do not leak out.
        return AppBuildInfo();
    }
    return info;
}

AppBuildInfo AppBuildInfo::read(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return AppBuildInfo();
    }
    std::stringstream bytes;
    bytes << stream.rdbuf();
    return decode(bytes.str());
}

const AppBuildInfo& AppBuildInfo::current() {
    // A local static is initialised once even when threads race, and later changes to the file are
    // not seen. A program at /opt/app/bin/tool reads /opt/app/bin/resources/version.json.
    static const AppBuildInfo info = [] {
        std::error_code error;
        const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
        return error ? AppBuildInfo() : read(fileURL(program.parent_path()));
    }();
    return info;
}

} // namespace mirvak
