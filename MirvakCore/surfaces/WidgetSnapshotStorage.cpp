/*
 * Keeps the widget's snapshot in one size-capped JSON file and reads it back. Writing encodes and
 * measures the text before it touches the disk, then makes the folder and replaces the file.
 * Reading passes through a bounded read, the JSON parser and a last check of the decoded values,
 * and a failure at any of these steps ends in the unavailable snapshot.
 */
#include "MirvakCore/surfaces/WidgetSnapshotStorage.h"

#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/XdgPaths.h"
#include "MirvakCore/surfaces/WidgetSnapshotError.h"

#include <cmath>
#include <fstream>
#include <system_error>

namespace mirvak {

namespace {

std::optional<std::string> readAtMost(const std::filesystem::path& file, std::int64_t limit) {
    std::error_code error;
    // The error-code overload reports a missing file without throwing. Anything but a regular file
    // is turned away before it is opened, since opening a FIFO, for one, could block the reader.
    if (!std::filesystem::is_regular_file(file, error)) {
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > static_cast<std::uintmax_t>(limit)) {
        return std::nullopt;
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    // One byte more than allowed tells a file that grew since its size was
    // read.
    std::string bytes(static_cast<std::size_t>(limit) + 1, '\0');
    stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file within the limit ends before the buffer is full, which sets eofbit and failbit, so
    // only badbit counts as a failure here; gcount() then gives the true length.
    if (stream.bad()) {
        return std::nullopt;
    }
    bytes.resize(static_cast<std::size_t>(stream.gcount()));
    if (static_cast<std::int64_t>(bytes.size()) > limit) {
        return std::nullopt;
    }
    return bytes;
}

bool isAcceptable(const RecorderWidgetSnapshot& snapshot) {
    // The version must match exactly, so a newer one is refused like an older one; a list of
    // exactly the maximum length passes.
    return snapshot.version == RecorderWidgetSnapshot::currentVersion &&
           snapshot.meetings.size() <= RecorderWidgetSnapshot::maximumMeetings &&
           std::isfinite(snapshot.elapsedSeconds);
}

} // namespace

WidgetSnapshotStorage::WidgetSnapshotStorage(const std::filesystem::path& container)
    : fileURL(container / fileName) {}

std::optional<WidgetSnapshotStorage> WidgetSnapshotStorage::shared() {
    const std::filesystem::path container = xdg::applicationSupport() / "Shared";
    // A relative base would make the file depend on the working directory of each program.
    if (!container.is_absolute()) {
        return std::nullopt;
    }
    return WidgetSnapshotStorage(container);
}

void WidgetSnapshotStorage::write(const RecorderWidgetSnapshot& snapshot) const {
    const std::string bytes = json::compact(snapshot.toJSON());
    if (static_cast<std::int64_t>(bytes.size()) > maximumBytes) {
        throw WidgetSnapshotError(static_cast<std::int64_t>(bytes.size()), maximumBytes);
    }
    const std::filesystem::path folder = fileURL.parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw PosixError(error.value(), folder.string(), "Create the widget's shared folder");
    }
    writeFileAtomically(fileURL, bytes);
}

RecorderWidgetSnapshot WidgetSnapshotStorage::read() const {
    try {
        const auto bytes = readAtMost(fileURL, maximumBytes);
        if (!bytes) {
            return RecorderWidgetSnapshot::unavailable();
        }
        RecorderWidgetSnapshot snapshot = RecorderWidgetSnapshot::fromJSON(json::parse(*bytes));
        return isAcceptable(snapshot) ? snapshot : RecorderWidgetSnapshot::unavailable();
    } catch (const std::exception&) {
        // Whatever is wrong with the file, the widget shows "Open Mirvak to
        // refresh"; there is nobody to report to.
        return RecorderWidgetSnapshot::unavailable();
    }
}

} // namespace mirvak
