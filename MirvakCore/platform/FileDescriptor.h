#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include <sys/types.h>

namespace mirvak {

// An open file descriptor, closed when its owner goes away. An error while
// closing is of no use to anyone at that point and is ignored; a writer
// that must know its data is safe calls fsync before.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) noexcept : descriptor_(descriptor) {}
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const noexcept { return descriptor_; }
    explicit operator bool() const noexcept { return descriptor_ >= 0; }
    // Closes the descriptor now, ignoring a failure.
    void reset() noexcept;
    // Closes the descriptor now and reports a failure, for a writer whose
    // data is only safe once the close succeeded: throws `PosixError`
    // naming `shownPath` and `operation` (the descriptor is gone either way).
    void close(const std::string& shownPath, const std::string& operation);
    // Gives up ownership: returns the descriptor, which the caller must
    // close, and leaves this object empty.
    [[nodiscard]] int release() noexcept { return std::exchange(descriptor_, -1); }

private:
    int descriptor_ = -1;
};

// Opens the regular file `name` below the open folder `directory` (AT_FDCWD
// for a path) with `flags`, never following a final symbolic link, and
// with O_NONBLOCK so that a FIFO planted in its place cannot stall the
// caller. No value when the item is a symbolic link or not a regular file
// (a FIFO that nobody reads, refused by the open itself, included): the
// caller refuses it in its own words. Other failures throw PosixError
// naming `shownPath` and `operation`.
std::optional<FileDescriptor> openRegularFile(int directory, const std::filesystem::path& name, int flags,
                                              const std::string& shownPath, const std::string& operation,
                                              mode_t mode = 0);

} // namespace mirvak
