#pragma once

#include <cstddef>
#include <functional>

namespace mirvak {

// Work over a corpus's meetings shared out to threads: the meetings are cut
// into consecutive chunks and each chunk runs on a thread of its own, so
// that a caller merging the chunks' results in chunk order gets what one
// walk in corpus order gives. The threads are the call's own and are
// joined before it returns.
namespace CorpusChunks {

// The number of chunks `run` cuts `count` items into: one per thread the
// machine offers, at most 8, and none smaller than `minimumPerChunk` (so a
// small corpus is one chunk, walked on the calling thread). At least 1.
std::size_t count(std::size_t items, std::size_t minimumPerChunk);

// Calls `work(chunk, first, last)` for each of `chunks` consecutive ranges
// [first, last) of [0, items), the first one on the calling thread. An
// exception of any chunk is thrown again here once all have ended.
void run(std::size_t items, std::size_t chunks,
         const std::function<void(std::size_t chunk, std::size_t first, std::size_t last)>& work);

} // namespace CorpusChunks

} // namespace mirvak
