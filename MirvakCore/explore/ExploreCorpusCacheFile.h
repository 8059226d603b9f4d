#pragma once

#include "MirvakCore/explore/ExploreCorpusLoader.h"

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>

namespace mirvak {

// A copy on disk of the corpus loader's cache, so that the first build
// after a start reads only the meetings that changed while the program was
// not running. It is a cache and nothing more: each entry keeps the
// fingerprint its meeting was read under, and the loader compares that with
// the folder as it is now, so a stale entry is read again as if it were
// missing. A file that is missing, made for another library or under
// another analysis, or damaged in any way is not read at all.
//
// Layout: the 8 bytes "MirvakEC", the format version (4 bytes), then
// blocks, each its payload's length (4 bytes), a checksum of the payload
// (8 bytes) and the payload: first the header (library, analysis identity,
// whether language was analysed, entry count), then one block per entry
// (meeting id, fingerprint, the whole ExploreMeeting with its features and
// prepared texts). Numbers are in the machine's byte order; a file from a
// machine of the other order fails the format check. Shared pointers inside
// a meeting (words, moments and their ids) are written once per meeting and
// read back shared as they were written, the moments and ids of a meeting
// in one block.
//
// Writing streams one entry at a time and reading a batch of entries at a
// time: neither holds the whole file in memory beside the cache. Both are plain functions of their
// arguments and may run on any thread.
namespace ExploreCorpusCacheFile {

// Raised whenever the layout of the file or of any value in it changes.
inline constexpr std::uint32_t formatVersion = 4;

// What the entries were read under; a file of another key is foreign.
struct Key {
    // The library's root folder.
    std::string library;
    // ExploreAnalysis::identity() of the program that read the meetings: a
    // program of another analysis reads them again, another build of the
    // same analysis keeps them.
    std::string analysis;
    bool analyzesLanguage = true;
    bool operator==(const Key&) const = default;
};

enum class Outcome {
    loaded,
    // No file.
    missing,
    // Another format version, library, analysis or language setting.
    foreign,
    // Cut short, a checksum that does not match, or a value that does not
    // decode.
    damaged,
    // The file exists but could not be opened or read.
    unreadable,
};

struct Reading {
    Outcome outcome = Outcome::missing;
    // Empty unless loaded.
    ExploreCorpusLoader::Cache cache;
    // What went wrong, for the log: positions and error texts, never a
    // meeting's content.
    std::string detail;
};

// The file's entries when it holds `key`'s, decoded on `threads` threads
// (0: up to four) a few hundred at a time; never throws but
// CancellationError, tested before each entry is read and while one is
// decoded. One damaged entry refuses the whole file. Only a regular file is
// read (a link, a FIFO or a folder is unreadable), and what reading it
// costs is bounded by its size: a count or a length that its bytes cannot
// hold is damage.
Reading read(const std::filesystem::path& file, const Key& key, std::stop_token stop = {}, unsigned threads = 0);

// Replaces `file` with the entries of `cache` (those with a meeting) under
// `key`: written to a temporary file in the same folder (mode 0600: the
// entries hold transcripts), synchronised and renamed over `file`, and the
// folder synchronised; the folder is made (mode 0700) when missing. A stop
// between two entries throws CancellationError; every failure throws
// mirvak::Error. Either way the temporary file is removed and `file` is
// left as it was.
void write(const std::filesystem::path& file, const Key& key, const ExploreCorpusLoader::Cache& cache,
           std::stop_token stop = {});

} // namespace ExploreCorpusCacheFile

std::string_view toString(ExploreCorpusCacheFile::Outcome outcome);

} // namespace mirvak
