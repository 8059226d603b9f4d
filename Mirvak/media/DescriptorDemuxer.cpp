/*
 * Opens a media file for FFmpeg over a DescriptorIO, so reads go through the caller's descriptor
 * while the stop token is polled as the interrupt callback.
 */
#include "Mirvak/media/DescriptorDemuxer.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <new>

namespace mirvak {

int DescriptorDemuxer::interrupted(void* stop) {
    // A null token never interrupts.
    return stop != nullptr && static_cast<const std::stop_token*>(stop)->stop_requested() ? 1 : 0;
}

DescriptorDemuxer::DescriptorDemuxer(int descriptor) : io_(descriptor, false) {}

DescriptorDemuxer::~DescriptorDemuxer() {
    if (context_ != nullptr) {
        // Runs before io_ is destroyed, as closing the input may still use its I/O context.
        avformat_close_input(&context_);
    }
}

std::unique_ptr<DescriptorDemuxer> DescriptorDemuxer::open(int descriptor, const std::filesystem::path& name,
                                                           const std::stop_token* stop) {
    std::unique_ptr<DescriptorDemuxer> demuxer(new DescriptorDemuxer(descriptor));
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr) {
        throw std::bad_alloc();
    }
    context->pb = demuxer->io_.context();
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->interrupt_callback = {interrupted, const_cast<std::stop_token*>(stop)};
    // On failure avformat_open_input frees the context itself.
    if (avformat_open_input(&context, name.c_str(), nullptr, nullptr) < 0) {
        // context_ is still null here, so the destructor skips the close and only io_ is released.
        return nullptr;
    }
    demuxer->context_ = context;
    return demuxer;
}

} // namespace mirvak
