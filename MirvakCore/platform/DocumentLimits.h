#pragma once

#include <cstdint>

// The largest stored document of each kind a reader accepts
// (`readDocumentFromDescriptor`). Each limit is taken from the largest
// document a real library holds, with room to spare, so that no legitimate
// document is ever refused while a damaged or planted one of gigabytes
// costs neither memory nor time.
namespace mirvak::documentLimits {

inline constexpr std::int64_t mebibyte = 1024 * 1024;

// One transcript revision of a 10-hour meeting: some 90,000 words in about
// 15,000 utterances of at most 500 bytes each as stored (pretty-printed,
// with ids, times, speaker and confidence) is under 8 MiB; eight times that
// leaves room for very dense speech and long speaker texts.
inline constexpr std::int64_t transcript = 64 * mebibyte;

// The summary input snapshot: the transcripts of every source of a meeting
// (application audio, microphones), at most four of the largest.
inline constexpr std::int64_t transcriptSet = 4 * transcript;

// Every other stored document (action items, chapters, moments, assistant
// and live-insights documents, summaries, sentiment, meaning index,
// collections, manifests, job records, settings) is made from a meeting's
// transcript or by a user, and none outgrows the largest transcript.
inline constexpr std::int64_t document = transcript;

} // namespace mirvak::documentLimits
