#pragma once

#include "MirvakCore/archive/transcripts/SpeakerSample.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mirvak {

// The speaker-events sidecar `speaker-events.jsonl` of a meeting folder:
// one canonical SpeakerSample per line, each ending in a line feed, only
// ever appended to. A last line without its line feed is a torn record of
// an interrupted append: reads ignore it (up to 32,768 bytes) and the next
// append cuts it off. The file is created with mode 0600, must be a regular
// file with one link and never exceeds `maximumBytes`.
//
// The meeting folder is reached from the library root: the root's path is
// resolved (links in it are followed, so a library under a linked folder
// works), opened, and every folder below it is opened relative to the one
// before with O_NOFOLLOW | O_DIRECTORY, so no link below the root is ever
// followed. The folder must lie strictly below the root and its path may
// hold no "." or ".." component.
//
// Locks are advisory whole-file locks (flock) shared with every other
// process: an append locks the folder exclusively only while it opens or
// creates the sidecar, then the sidecar exclusively from its size check to
// the end of its write; a load locks the sidecar shared while it reads.
// Waits are unbounded; interrupted calls are retried. Nothing is cached:
// every call opens, locks and closes its own descriptors, from any thread.
//
// Rule failures are CatalogError::invalid with the messages below; failed
// system calls are PosixError with the operation named ("open directory
// component <name>", "lock speaker evidence", "open sidecar for append",
// "open sidecar for read", "stat sidecar", "read speaker records at
// <offset>, result <value>", "truncate partial record", "write speaker
// record", "open archive root").
struct SpeakerArtifacts {
    static constexpr const char* fileName = "speaker-events.jsonl";
    static constexpr std::int64_t maximumBytes = 67'108'864;
    static constexpr std::size_t maximumSamples = 200'000;
    // Less than the shortest stored line: its keys alone are longer.
    static constexpr std::int64_t minimumRecordBytes = 64;
    // One stored line, line feed included, and a torn tail, at most.
    static constexpr std::int64_t recordLimit = 32'768;
    // What an append reads of the file's end: two largest records.
    static constexpr std::int64_t appendWindow = 65'538;

    // Appends one sample. Before writing it checks, in order: the sample
    // (its validation, "Oversized speaker record"); the file ("Speaker
    // sidecar must be a bounded regular file with no hard links"); a torn
    // tail of more than 32,768 bytes ("Oversized partial speaker record");
    // the last stored record, which must decode, and the order against it:
    // same meeting, time not earlier, and in the same epoch a later time and
    // a higher sequence ("Speaker observation is duplicate, reordered or
    // belongs to another meeting"); the size after the append ("Speaker
    // evidence size limit reached"); the number of records, which must stay
    // within what a load accepts ("Too many speaker observations"). Then a torn tail is cut off and the
    // line written whole (not flushed to storage). A failure before the
    // write leaves the file as it was (a sidecar just created stays empty);
    // a failed write can leave a torn line, which the next append removes.
    static void append(const SpeakerSample& sample, const std::filesystem::path& meetingFolder,
                       const std::filesystem::path& libraryRoot);

    // Every complete record in file order, decoded and validated; an empty
    // list when there is no sidecar. Only the first 200,000 records are
    // read: what follows them is ignored. An empty or overlong line
    // ("Invalid speaker record size"), a record that does not decode or
    // validate, or a torn tail of more than 32,768 bytes fail the whole
    // load. The order of the records is not checked here.
    static std::vector<SpeakerSample> load(const std::filesystem::path& meetingFolder,
                                           const std::filesystem::path& libraryRoot);

    // SHA-256 (lower-case hex) of the samples' canonical lines, each with
    // its line feed, in order. More than 200,000 samples or more than 64
    // MiB of lines fail; so does a sample that is invalid or oversized.
    static std::string fingerprint(const std::vector<SpeakerSample>& samples);

    // One stored line without its line feed: its size checked ("Invalid
    // speaker record size"), decoded (the decoder's error passes through)
    // and validated.
    static SpeakerSample decodeRecord(std::string_view line);
};

} // namespace mirvak
