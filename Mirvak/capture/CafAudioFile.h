#pragma once

#include "Mirvak/media/MediaSample.h"
#include "MirvakCore/platform/FileDescriptor.h"

#include <cstdint>
#include <filesystem>

namespace mirvak {

// An audio file being written in the Core Audio Format (CAF): a `desc`
// chunk with the stream description and a `data` chunk of linear PCM in
// the incoming samples' own format (rate, channels, sample type, byte
// order), interleaved; nothing is converted except that non-interleaved
// channels are interleaved. The data chunk's size is written on `close()`;
// a file left unclosed still reads, its data running to the end.
class CafAudioFile {
public:
    // Creates the file, which must not exist yet. Throws `PosixError` when
    // it cannot be created and `Error` for a format CAF cannot describe
    // (not linear PCM, no channels, a sample rate not above zero, unsigned
    // samples wider than 8 bits).
    CafAudioFile(std::filesystem::path path, const AudioFormat& format);
    ~CafAudioFile();
    CafAudioFile(const CafAudioFile&) = delete;
    CafAudioFile& operator=(const CafAudioFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    const AudioFormat& format() const { return format_; }
    std::int64_t framesWritten() const { return frames_; }

    // Appends the frames of a ready sample of the file's format. Throws
    // `Error` for another format or incomplete data, `PosixError` when the
    // write fails.
    void append(const MediaSample& sample);
    // Writes the data size and closes the file; later calls do nothing.
    void close();

private:
    void write(const void* bytes, std::size_t count);

    std::filesystem::path path_;
    AudioFormat format_;
    FileDescriptor fd_;
    std::int64_t frames_ = 0;
    std::uint64_t dataBytes_ = 0;
};

} // namespace mirvak
