#pragma once

#include "Mirvak/media/DescriptorIO.h"

#include <filesystem>
#include <memory>
#include <stop_token>

struct AVFormatContext;

namespace mirvak {

// A demuxer reading a media file through a descriptor the caller opened
// (with `openRegularFile`, so that a FIFO or link named like the file is
// refused before FFmpeg sees it). FFmpeg's blocking reads and probing give
// up as soon as `stop` is requested, through its interrupt callback.
//
// `open` gives nothing when FFmpeg cannot read the file as media or `stop`
// was requested meanwhile; the caller tells the two apart by the token.
// The descriptor and the token stay the caller's and must outlive the
// demuxer. Any thread; one demuxer is used by one thread at a time.
class DescriptorDemuxer {
public:
    static std::unique_ptr<DescriptorDemuxer> open(int descriptor, const std::filesystem::path& name,
                                                   const std::stop_token* stop);
    ~DescriptorDemuxer();
    DescriptorDemuxer(const DescriptorDemuxer&) = delete;
    DescriptorDemuxer& operator=(const DescriptorDemuxer&) = delete;

    AVFormatContext* get() const { return context_; }

    // FFmpeg's interrupt callback over a `std::stop_token*` as its opaque
    // pointer, for writers that follow the same token.
    static int interrupted(void* stop);

private:
    explicit DescriptorDemuxer(int descriptor);

    DescriptorIO io_;
    AVFormatContext* context_ = nullptr;
};

} // namespace mirvak
