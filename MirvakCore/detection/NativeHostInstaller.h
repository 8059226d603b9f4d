#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Installs the native-messaging host for one browser: a launcher script
// that starts the application executable in its host mode, and the host
// manifest the browser looks for in its own per-user folder of hosts.
//
// Files, for browser key B, configuration folder C and data folder D
// (the caller passes $XDG_CONFIG_HOME and $XDG_DATA_HOME):
//   D/Mirvak/Detection/NativeHosts/           launchers, 0700 when created
//   D/Mirvak/Detection/NativeHosts/B-host     "#!/bin/sh\nexec '<exe>' --native-host B \"$@\"\n", 0700
//   C/<locations[B]>/local.mirvak.detector.json
//       {allowed_origins, description, name, path (the launcher), type "stdio"},
//       pretty-printed with sorted keys
// Both files are replaced atomically, so installing again rewrites them
// with the current executable. Nothing is ever removed here.
class NativeHostInstaller {
public:
    NativeHostInstaller() = delete;

    // The browsers' manifest folders, relative to the configuration folder.
    static const std::map<std::string, std::string, std::less<>>& locations();

    static constexpr std::string_view manifestDescription = "Mirvak local meeting detection";

    // Writes launcher and manifest and returns the manifest's path.
    // `allowedOrigins` are the extension origins the manifest lets in.
    // Throws `DetectionInputError` "Build Mirvak before installing its
    // browser bridge" when the browser key is unknown or `executable` is
    // not an absolute path of an executable file (nothing is created), and
    // the file system's errors otherwise (files written so far stay).
    static std::filesystem::path install(std::string_view browser, const std::filesystem::path& executable,
                                         const std::filesystem::path& configHome,
                                         const std::filesystem::path& dataHome,
                                         const std::vector<std::string>& allowedOrigins);

    // Whether the browser's manifest exists, is a JSON object and its
    // `path` is text naming an executable file. Never throws.
    static bool isInstalled(std::string_view browser, const std::filesystem::path& configHome) noexcept;

    // The launcher's text for an executable path: the path single-quoted,
    // every quote in it written as '\''.
    static std::string launcherScript(std::string_view browser, const std::filesystem::path& executable);
};

} // namespace mirvak
