/*
 * Times one call of hostUptime per iteration, keeping its result alive.
 */
#include "MirvakCore/platform/UptimeClock.h"

#include <benchmark/benchmark.h>

static void BM_HostUptime(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(mirvak::hostUptime());
    }
}
BENCHMARK(BM_HostUptime);
