#pragma once

#include <cstdint>
#include <memory>

struct AVIOContext;

namespace mirvak {

// FFmpeg's I/O over a descriptor the caller opened itself, never again by
// path: a media file cannot be swapped for a FIFO or a link between the
// check and the read, and a writer writes into the very file it claimed.
// Each context keeps its own position and uses pread/pwrite, so several
// contexts can share one descriptor. The descriptor stays the caller's and
// must outlive the context.
class DescriptorIO {
public:
    // Throws std::bad_alloc when FFmpeg cannot allocate the context.
    DescriptorIO(int descriptor, bool writable);
    ~DescriptorIO();
    DescriptorIO(const DescriptorIO&) = delete;
    DescriptorIO& operator=(const DescriptorIO&) = delete;

    AVIOContext* context() const { return context_; }

private:
    struct Position {
        int descriptor = -1;
        std::int64_t offset = 0;
        std::int64_t end = 0; // for writers: the furthest byte written
    };

    static int read(void* opaque, std::uint8_t* buffer, int size);
    static int write(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);

    std::unique_ptr<Position> position_;
    AVIOContext* context_ = nullptr;
};

} // namespace mirvak
