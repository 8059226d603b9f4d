// Cost of recording window video: BGRA frames converted and encoded to
// H.264 into a one-track movie, as a segment writer does at 15 frames per
// second. Real time needs well under 66 ms of CPU per 1280×720 frame, and
// the recording should leave most of one core to the meeting itself.
#include "Mirvak/capture/MovieWriter.h"
#include "Mirvak/capture/VideoFrameConverter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <sys/resource.h>
#include <thread>

namespace {

using namespace mirvak;

std::filesystem::path freshFolder() {
    std::string base = std::filesystem::temp_directory_path() / "mirvak-bench-XXXXXX";
    if (::mkdtemp(base.data()) == nullptr) {
        std::abort();
    }
    return base;
}

// A frame of a call window: a still backdrop (slides, names, controls)
// with a participant's video moving in one quarter of it, or, with
// `fullMotion`, every pixel changing from frame to frame (screen sharing of
// a video, scrolling): the encoder's worst case.
MediaSample frame(int width, int height, int index, bool fullMotion) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            bool moving = fullMotion || (x < width / 2 && y < height / 2);
            int t = moving ? index : 0;
            row[4 * x + 0] = static_cast<std::uint8_t>(x + t * 3);
            row[4 * x + 1] = static_cast<std::uint8_t>(y * 2 + t);
            row[4 * x + 2] = static_cast<std::uint8_t>((x ^ y) + t * 5);
            row[4 * x + 3] = 255;
        }
    }
    return MediaSample::bgraFrame(width, height, static_cast<std::size_t>(width) * 4, std::move(pixels),
                                  MediaTime::make(index, 15), MediaTime::make(1, 15));
}

void EncodeWindowVideo(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const bool fullMotion = state.range(2) != 0;
    constexpr int framesPerRun = 60;
    std::vector<MediaSample> frames;
    for (int i = 0; i < 16; ++i) {
        frames.push_back(frame(width, height, i, fullMotion));
    }
    std::filesystem::path folder = freshFolder();
    int run = 0;
    double cpuSeconds = 0;
    auto processCpu = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    };
    for (auto _ : state) {
        double before = processCpu();
        MovieWriter writer(folder / ("segment-" + std::to_string(run++) + ".mov"));
        writer.addInput(MovieWriter::VideoSettings{width, height, 3'000'000, 30, 15}, frames[0].format);
        writer.startWriting();
        writer.startSession(MediaTime::make(0, 15));
        for (int i = 0; i < framesPerRun; ++i) {
            while (!writer.isReadyForMoreMediaData()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            writer.append(frames[static_cast<std::size_t>(i) % frames.size()].retimed(MediaTime::make(i, 15),
                                                                                       MediaTime::make(1, 15)));
        }
        writer.endSession(MediaTime::make(framesPerRun, 15));
        std::promise<void> done;
        writer.finishWriting([&] { done.set_value(); });
        done.get_future().wait();
        cpuSeconds += processCpu() - before;
    }
    state.SetItemsProcessed(state.iterations() * framesPerRun);
    // CPU of every thread of the process (encoder threads included) per frame.
    state.counters["cpu_ms_per_frame"] =
        cpuSeconds * 1000 / static_cast<double>(state.iterations() * framesPerRun);
    std::filesystem::remove_all(folder);
}

// The colour conversion alone, screen pixels to the encoder's planes, for
// one frame of the full-motion picture: the quickest path of this
// processor (0) and the portable one (1).
void ConvertWindowPicture(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const auto path = state.range(2) == 0 ? VideoFrameConverter::Path::best : VideoFrameConverter::Path::portable;
    const MediaSample picture = frame(width, height, 3, true);
    const int chromaWidth = (width + 1) / 2;
    std::vector<std::uint8_t> y(static_cast<std::size_t>(width) * height);
    std::vector<std::uint8_t> u(static_cast<std::size_t>(chromaWidth) * ((height + 1) / 2));
    std::vector<std::uint8_t> v(u.size());
    for (auto _ : state) {
        VideoFrameConverter::bgrxToYuv420(picture.data().data(), picture.planes[0].stride, width, height,
                                          {y.data(), u.data(), v.data(), width, chromaWidth, chromaWidth}, path);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(ConvertWindowPicture)
    ->ArgNames({"width", "height", "portable"})
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(EncodeWindowVideo)
    ->ArgNames({"width", "height", "fullMotion"})
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
