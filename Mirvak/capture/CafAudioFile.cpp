#include "Mirvak/capture/CafAudioFile.h"

#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/Error.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

namespace mirvak {

namespace {

// CAF stores every header field big-endian.
void putBig(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void putType(std::vector<std::uint8_t>& out, const char (&type)[5]) {
    out.insert(out.end(), type, type + 4);
}

constexpr std::uint32_t cafIsFloat = 1;
constexpr std::uint32_t cafIsLittleEndian = 2;
// Offset of the data chunk's size field: file header (8) + desc chunk
// header (12) + description (32) + data chunk type (4).
constexpr off_t dataSizeOffset = 8 + 12 + 32 + 4;

} // namespace

CafAudioFile::CafAudioFile(std::filesystem::path path, const AudioFormat& format)
    : path_(std::move(path)), format_(format) {
    const std::uint32_t bytesPerChannel = format.bitsPerChannel / 8;
    const bool usable = format.encoding == AudioFormat::Encoding::linearPCM && format.channelsPerFrame > 0 &&
                        format.sampleRate > 0 && format.bitsPerChannel % 8 == 0 && bytesPerChannel > 0 &&
                        ((format.flags & AudioFormat::isFloat) == 0 || bytesPerChannel == 4 || bytesPerChannel == 8) &&
                        ((format.flags & (AudioFormat::isFloat | AudioFormat::isSignedInteger)) != 0 ||
                         bytesPerChannel == 1);
    if (!usable) {
        throw Error("The audio format cannot be stored in a CAF file.");
    }
    fd_ = FileDescriptor(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd_) {
        throw PosixError(errno, path_.string(), "Cannot create audio file");
    }

    std::uint32_t flags = 0;
    if ((format.flags & AudioFormat::isFloat) != 0) {
        flags |= cafIsFloat;
    }
    if ((format.flags & AudioFormat::isBigEndian) == 0 && bytesPerChannel > 1) {
        flags |= cafIsLittleEndian;
    }
    const std::uint32_t frameBytes = bytesPerChannel * format.channelsPerFrame;

    std::vector<std::uint8_t> header;
    putType(header, "caff");
    putBig(header, 1, 2); // version
    putBig(header, 0, 2); // flags
    putType(header, "desc");
    putBig(header, 32, 8);
    putBig(header, std::bit_cast<std::uint64_t>(format.sampleRate), 8);
    putType(header, "lpcm");
    putBig(header, flags, 4);
    putBig(header, frameBytes, 4);
    putBig(header, 1, 4); // frames per packet
    putBig(header, format.channelsPerFrame, 4);
    putBig(header, format.bitsPerChannel, 4);
    putType(header, "data");
    putBig(header, ~std::uint64_t{0}, 8); // size unknown until closed
    putBig(header, 0, 4);                 // edit count
    write(header.data(), header.size());
}

CafAudioFile::~CafAudioFile() {
    try {
        close();
    } catch (...) {
        // The file stays readable with an open-ended data chunk.
    }
}

void CafAudioFile::write(const void* bytes, std::size_t count) {
    writeAllToDescriptor(fd_.get(), std::string_view(static_cast<const char*>(bytes), count), path_.string(),
                         "Cannot write audio file");
}

void CafAudioFile::append(const MediaSample& sample) {
    if (!fd_) {
        throw Error("The audio file is closed.");
    }
    const AudioFormat* format = sample.audioFormat();
    if (format == nullptr || !(*format == format_) || !sample.dataReady || sample.sampleCount < 0) {
        throw Error("The audio sample does not match the file's format.");
    }
    const std::size_t needed = sample.audioByteCount();
    const auto data = sample.data();
    if (needed == 0 || data.size() < needed) {
        throw Error("The audio sample is incomplete.");
    }
    if (format->interleaved() || format->channelsPerFrame == 1) {
        write(data.data(), needed);
    } else {
        const std::size_t width = format->bitsPerChannel / 8;
        const std::size_t frames = static_cast<std::size_t>(sample.sampleCount);
        const std::size_t channels = format->channelsPerFrame;
        const std::size_t plane = frames * format->bytesPerFrame;
        std::vector<std::uint8_t> interleaved(frames * channels * width);
        for (std::size_t frame = 0; frame < frames; ++frame) {
            for (std::size_t channel = 0; channel < channels; ++channel) {
                std::memcpy(&interleaved[(frame * channels + channel) * width],
                            &data[channel * plane + frame * format->bytesPerFrame], width);
            }
        }
        write(interleaved.data(), interleaved.size());
    }
    frames_ += sample.sampleCount;
    dataBytes_ += needed;
}

void CafAudioFile::close() {
    if (!fd_) {
        return;
    }
    std::vector<std::uint8_t> size;
    putBig(size, dataBytes_ + 4, 8); // the edit count belongs to the chunk
    const FileDescriptor file = std::move(fd_);
    if (::pwrite(file.get(), size.data(), size.size(), dataSizeOffset) != static_cast<ssize_t>(size.size())) {
        throw PosixError(errno, path_.string(), "Cannot write audio file");
    }
}

} // namespace mirvak
