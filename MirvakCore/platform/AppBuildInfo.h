#pragma once

#include "MirvakCore/platform/Date.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// The version, build number and build date of the running application, as
// the build wrote them to "resources/version.json" beside the executables:
//   {"build": …, "buildDate": "2026-12-18T11:00:00Z", "shortVersion": …}
// The application's About window and the MCP tool read the same file.
//
// Nothing here fails: a missing file, text that is not JSON, or a value that
// is missing or not a string gives "Unavailable"; a build date that is not
// an ISO 8601 internet date-time with a zone gives no date.
struct AppBuildInfo {
    static constexpr std::string_view unavailable = "Unavailable";

    std::string version{unavailable};
    std::string build{unavailable};
    std::optional<Date> date;

    bool operator==(const AppBuildInfo&) const = default;

    // The file's place beside an executable in `folder`.
    static std::filesystem::path fileURL(const std::filesystem::path& folder);
    static AppBuildInfo read(const std::filesystem::path& file);
    static AppBuildInfo decode(std::string_view text);
    // Of the running executable (symbolic links resolved), read on first
    // use and kept for the life of the process.
    static const AppBuildInfo& current();
};

} // namespace mirvak
