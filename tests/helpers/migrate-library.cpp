// Runs one library migration in its own process, so that tests can race
// several of them on the same roots.
//
//   migrate-library <legacy root> <destination> <hook log> <start file>
//
// Waits until <start file> exists (so that racers begin together), then
// prepares <destination>. The staged-archive hook appends one line to
// <hook log> and lingers a little, so that a racer has to wait for the
// lock. Prints "prepared <path>" and exits 0, or prints the error's
// description and exits 1.
#include "MirvakCore/archive/library/store/ArchiveMigration.h"
#include "MirvakCore/platform/Error.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: migrate-library <legacy root> <destination> <hook log> <start file>\n");
        return 64;
    }
    std::filesystem::path hookLog = argv[3];
    std::filesystem::path startFile = argv[4];
    for (int i = 0; i < 6000 && !std::filesystem::exists(startFile); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    mirvak::ArchiveMigration migration(argv[1], argv[2],
                                       [&](const std::filesystem::path& staging, const std::filesystem::path&,
                                           const std::filesystem::path&) {
                                           std::string line = staging.string() + "\n";
                                           int fd = ::open(hookLog.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
                                           if (fd >= 0) {
                                               (void)!::write(fd, line.data(), line.size());
                                               ::close(fd);
                                           }
                                           std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                       });
    try {
        std::filesystem::path root = migration.prepare();
        std::printf("prepared %s\n", root.c_str());
        return 0;
    } catch (const mirvak::Error& error) {
        std::printf("%s\n", error.description().c_str());
    } catch (const std::exception& error) {
        std::printf("%s\n", error.what());
    }
    return 1;
}
