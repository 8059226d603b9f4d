/*
 * Gives FFmpeg read, write and seek callbacks over a plain descriptor. The constructor hands them
 * a heap-allocated Position as their opaque pointer, and they share its offset: a seek only
 * changes that number, and the next pread or pwrite uses it. The kernel's own file offset is never
 * moved.
 */
#include "Mirvak/media/DescriptorIO.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cerrno>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {

namespace {
constexpr int bufferSize = 64 * 1024;
}

DescriptorIO::DescriptorIO(int descriptor, bool writable) : position_(std::make_unique<Position>()) {
    position_->descriptor = descriptor;
    auto* buffer = static_cast<unsigned char*>(av_malloc(bufferSize));
    if (buffer == nullptr) {
        throw std::bad_alloc();
    }
    context_ = avio_alloc_context(buffer, bufferSize, writable ? 1 : 0, position_.get(), read,
                                  writable ? write : nullptr, seek);
    if (context_ == nullptr) {
        // The buffer still belongs to this code when no context was made to hold it.
        av_free(buffer);
        throw std::bad_alloc();
    }
}

DescriptorIO::~DescriptorIO() {
    if (context_ != nullptr) {
        // Freed through the context, since FFmpeg may have replaced the buffer allocated at
        // construction; avio_context_free does not free it.
        av_freep(&context_->buffer);
        avio_context_free(&context_);
    }
}

int DescriptorIO::read(void* opaque, std::uint8_t* buffer, int size) {
    auto* position = static_cast<Position*>(opaque);
    for (;;) {
        const ssize_t count = ::pread(position->descriptor, buffer, static_cast<std::size_t>(size), position->offset);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return AVERROR(errno);
        }
        if (count == 0) {
            // FFmpeg expects an error code at the end of the file, not a count of 0.
            return AVERROR_EOF;
        }
        position->offset += count;
        return static_cast<int>(count);
    }
}

int DescriptorIO::write(void* opaque, std::uint8_t* buffer, int size) {
    auto* position = static_cast<Position*>(opaque);
    int written = 0;
    while (written < size) {
        const ssize_t count = ::pwrite(position->descriptor, buffer + written,
                                       static_cast<std::size_t>(size - written), position->offset);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return AVERROR(errno);
        }
        // pwrite may take less than asked: of 100 bytes, a first call writing 60 leaves 40 for the
        // next round, at an offset 60 further on.
        written += static_cast<int>(count);
        position->offset += count;
    }
    position->end = std::max(position->end, position->offset);
    return written;
}

std::int64_t DescriptorIO::seek(void* opaque, std::int64_t offset, int whence) {
    auto* position = static_cast<Position*>(opaque);
    struct stat status {};
    // AVSEEK_FORCE is a flag FFmpeg may add to whence, so it is masked out before the comparison.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        if (::fstat(position->descriptor, &status) != 0) {
            return AVERROR(errno);
        }
        // A size query leaves the offset where it was.
        return std::max<std::int64_t>(status.st_size, position->end);
    case SEEK_SET:
        position->offset = offset;
        return position->offset;
    case SEEK_CUR:
        position->offset += offset;
        return position->offset;
    case SEEK_END:
        if (::fstat(position->descriptor, &status) != 0) {
            return AVERROR(errno);
        }
        // With a size of 1000, an end of 0 and an offset of -100, the position becomes 900.
        position->offset = std::max<std::int64_t>(status.st_size, position->end) + offset;
        return position->offset;
    default:
        return AVERROR(EINVAL);
    }
}

} // namespace mirvak
