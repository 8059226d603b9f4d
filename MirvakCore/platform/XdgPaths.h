#pragma once

#include <filesystem>

// The user's standard folders as the XDG Base Directory and user-dirs
// conventions define them. Every value is read from the environment when
// asked, so tests can point HOME and XDG_* at a temporary folder. An XDG
// variable holding a relative path is ignored, as the convention requires.
namespace mirvak::xdg {

// $HOME when it is an absolute path, else the home folder of the user's
// password-database entry.
std::filesystem::path home();

// The user's videos folder, as `xdg-user-dir VIDEOS` reports it: the
// XDG_VIDEOS_DIR entry of $XDG_CONFIG_HOME/user-dirs.dirs ("$HOME/..." or
// an absolute path), else ~/Videos.
std::filesystem::path videosFolder();

// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path dataHome();
// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path configHome();
// $XDG_CACHE_HOME, else ~/.cache.
std::filesystem::path cacheHome();
// $XDG_RUNTIME_DIR; without it /run/user/<uid> when that is a folder of
// ours, else cacheHome() (private to the user, though not cleared at logout).
std::filesystem::path runtimeDir();

// Where the application keeps its own support files: dataHome()/"Mirvak".
std::filesystem::path applicationSupport();

} // namespace mirvak::xdg
