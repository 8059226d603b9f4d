#include "Mirvak/recording/RecordingDiskCapacity.h"

#include "MirvakCore/archive/library/store/Archive.h"

namespace mirvak {

std::future<std::optional<std::int64_t>> RecordingDiskCapacity::freeBytes(std::filesystem::path root) {
    return executor_.submit([root = std::move(root)]() -> std::optional<std::int64_t> {
        try {
            return Archive::availableBytes(root);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    });
}

} // namespace mirvak
