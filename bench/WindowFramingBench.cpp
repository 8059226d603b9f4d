// Cost of putting one captured window frame onto the recording canvas; the
// framer runs once per frame on the capture engine's writer queue, so at 30
// frames per second it has about 33 ms per frame for everything.
#include "Mirvak/capture/WindowVideoFramer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

mirvak::WindowFrame windowFrame(int width, int height) {
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> bytes(stride * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    mirvak::WindowFrame frame;
    frame.sample = mirvak::MediaSample::bgraFrame(width, height, stride, std::move(bytes), mirvak::MediaTime::make(1, 30));
    return frame;
}

void frameOntoCanvas(benchmark::State& state) {
    mirvak::WindowVideoFramer framer(1280, 720);
    mirvak::WindowFrame frame = windowFrame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        // Released at once, as a writer that keeps up releases it.
        benchmark::DoNotOptimize(framer.frame(frame));
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(frameOntoCanvas)->Args({640, 480})->Args({1920, 1080})->Args({2560, 1440})->Args({1280, 720})->Unit(benchmark::kMillisecond);
