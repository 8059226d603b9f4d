#include "MirvakCore/detection/CaptureLeaseFile.h"

#include "MirvakCore/detection/BridgeFileReader.h"
#include "MirvakCore/detection/DetectionInputError.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Error.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {

namespace {

constexpr mode_t leaseMode = 0600;

bool isSymbolicLink(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

} // namespace

CaptureLeaseFile::CaptureLeaseFile(DetectionInbox inbox, std::string fileName, Messages messages)
    : inbox_(std::move(inbox)), fileName_(std::move(fileName)), messages_(messages) {}

void CaptureLeaseFile::rejectSymlinks() const {
    if (isSymbolicLink(inbox_.root()) || isSymbolicLink(file())) {
        throw DetectionInputError::invalid(messages_.symlink);
    }
}

void CaptureLeaseFile::publish(std::string_view text) const {
    inbox_.prepare();
    rejectSymlinks();
    const std::filesystem::path target = file();
    writeFileAtomically(target, text, leaseMode);
    if (::chmod(target.c_str(), leaseMode) != 0) {
        throw PosixError(errno, target.string(), "Secure the capture lease");
    }
}

std::optional<std::string> CaptureLeaseFile::load() const {
    rejectSymlinks();
    std::optional<std::string> text;
    try {
        text = readBridgeFile(file(), sizeLimit);
    } catch (const PosixError& error) {
        if (error.code() == ENOENT) {
            return std::nullopt;
        }
        throw;
    }
    if (!text) {
        throw DetectionInputError::invalid(messages_.invalidFile);
    }
    return text;
}

std::optional<std::string> CaptureLeaseFile::loadForClear() const {
    rejectSymlinks();
    try {
        return readBridgeFile(file(), sizeLimit);
    } catch (const PosixError&) {
        return std::nullopt;
    }
}

void CaptureLeaseFile::remove() const {
    const std::filesystem::path target = file();
    if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
        throw PosixError(errno, target.string(), "Remove the capture lease");
    }
}

} // namespace mirvak
