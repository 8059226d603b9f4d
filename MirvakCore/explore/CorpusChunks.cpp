/*
 * Splits a range of items into chunks and runs them in parallel, with the calling thread taking
 * the first.
 */
#include "MirvakCore/explore/CorpusChunks.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace mirvak::CorpusChunks {

std::size_t count(std::size_t items, std::size_t minimumPerChunk) {
    // hardware_concurrency may return 0 when the number is unknown; the clamp makes that 1.
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    const std::size_t bySize = items / std::max<std::size_t>(minimumPerChunk, 1);
    return std::clamp<std::size_t>(bySize, 1, threads);
}

void run(std::size_t items, std::size_t chunks,
         const std::function<void(std::size_t chunk, std::size_t first, std::size_t last)>& work) {
    chunks = std::max<std::size_t>(chunks, 1);
    // Ten items in three chunks give the bounds 0, 3, 6 and 10, without gap or overlap.
    const auto bounds = [&](std::size_t chunk) { return items * chunk / chunks; };
    std::vector<std::exception_ptr> failures(chunks);
    const auto guarded = [&](std::size_t chunk) {
        try {
            work(chunk, bounds(chunk), bounds(chunk + 1));
        } catch (...) {
            // An exception leaving a thread would end the program. Each chunk writes only its own
            // slot, so no lock is needed.
            failures[chunk] = std::current_exception();
        }
    };
    {
        // The jthreads join at the end of this block, before the failures are read.
        std::vector<std::jthread> threads;
        threads.reserve(chunks - 1);
        for (std::size_t chunk = 1; chunk < chunks; ++chunk) {
            threads.emplace_back(guarded, chunk);
        }
        guarded(0);
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            // Only the failure of the lowest chunk is thrown; later ones are dropped.
            std::rethrow_exception(failure);
        }
    }
}

} // namespace mirvak::CorpusChunks
