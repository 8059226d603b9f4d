// A scripted stand-in for ffmpeg, run as the sentiment job runs the real
// one (the output file is the last argument):
//
//   fake-ffmpeg -nostdin -y -i <segment> ... -t <seconds> -f f32le <output>
//
// Steered by its environment:
//   FAKE_FFMPEG_BYTES  write this many zero bytes to the output (default 0)
//   FAKE_FFMPEG_HANG   when set, create the file it names and wait until
//                      killed, writing nothing
//   FAKE_FFMPEG_CALLS  when set, append the arguments, one call a line
//                      separated by spaces, to the file it names

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    if (const char* calls = std::getenv("FAKE_FFMPEG_CALLS")) {
        std::ofstream log(calls, std::ios::app);
        for (int i = 1; i < argc; ++i) {
            log << (i > 1 ? " " : "") << argv[i];
        }
        log << "\n";
    }
    if (const char* hang = std::getenv("FAKE_FFMPEG_HANG")) {
        std::ofstream(hang) << "started";
        for (;;) {
            ::pause();
        }
    }
    const char* bytes = std::getenv("FAKE_FFMPEG_BYTES");
    const long long count = bytes ? std::atoll(bytes) : 0;
    std::ofstream output(argv[argc - 1], std::ios::binary | std::ios::trunc);
    const std::string block(65536, '\0');
    for (long long left = count; left > 0; left -= static_cast<long long>(block.size())) {
        output.write(block.data(), static_cast<std::streamsize>(std::min<long long>(left, block.size())));
    }
    return output ? 0 : 1;
}
