// What a hostile or broken parent costs the capture worker's command
// reader: one line of 64 MiB without a line feed, then a command, pushed
// through a pipe as fast as the reader takes it. The line is skipped in
// linear time and without holding it: the time per run should be a small
// fraction of a second and the reader's buffer should stay near the line
// limit plus one read (`buffer_peak_bytes` is the process's peak resident
// set growth, which includes the writer's own 1 MiB block).
//   build/bench/InputLineReaderBench

#include "Mirvak/capture/InputLineReader.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace {

long peakResidentKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void writeAll(int descriptor, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t count = ::write(descriptor, data, size);
        if (count <= 0) {
            return;
        }
        data += count;
        size -= static_cast<std::size_t>(count);
    }
}

void OverlongLine(benchmark::State& state) {
    const std::size_t lineBytes = static_cast<std::size_t>(state.range(0)) << 20;
    const std::vector<char> block(1 << 20, 'x');
    const long before = peakResidentKilobytes();
    for (auto _ : state) {
        int ends[2];
        if (::pipe(ends) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        std::thread writer([&] {
            for (std::size_t sent = 0; sent < lineBytes; sent += block.size()) {
                writeAll(ends[1], block.data(), block.size());
            }
            writeAll(ends[1], "\nstop\n", 6);
            ::close(ends[1]);
        });
        int overlong = 0;
        mirvak::InputLineReader reader(ends[0], mirvak::InputLineReader::defaultLimit, [&] { ++overlong; });
        const auto line = reader.next();
        writer.join();
        ::close(ends[0]);
        if (!line || *line != "stop" || overlong != 1) {
            state.SkipWithError("the command after the long line was not read");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * lineBytes));
    state.counters["buffer_peak_bytes"] = static_cast<double>(peakResidentKilobytes() - before) * 1024;
}
BENCHMARK(OverlongLine)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
