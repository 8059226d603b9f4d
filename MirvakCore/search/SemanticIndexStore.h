#pragma once

#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/search/SemanticMeetingIndex.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace mirvak {

// The semantic index files of a library: one JSON file per meeting, named by
// the SHA-256 of the meeting id, in one folder beside the catalog. A plain
// value naming the folder; it keeps no state and takes no lock. The
// application's engine is the only writer; each file is replaced atomically,
// so a reader in another process (the MCP server) sees a meeting's old file
// or its new one, never a part.
//
// File: {"formatVersion":1,"meetingID":…,"revision":…,"modelIdentity":…,
// "chunks":[{"sourceID","transcriptID","start","end","text","wordCount",
// "language","vector"}…]}, written compact in that key order; readers accept
// any order and white space and ignore other keys. `vector` is standard
// Base64 of the floats as IEEE 754 single precision, little-endian.
class SemanticIndexStore {
public:
    static constexpr std::int64_t formatVersion = 1;

    // What identifies one version of a file on disk, so that a reader can
    // tell which files changed since it read them.
    struct FileStamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;

        bool operator==(const FileStamp&) const = default;
    };

    // One file read: its stamp (of exactly the bytes read) and the index when
    // the file is usable.
    struct ReadFile {
        FileStamp stamp;
        std::optional<SemanticMeetingIndex> index;
    };

    struct LoadResult {
        std::vector<SemanticMeetingIndex> meetings; // sorted by meeting id
        std::int64_t discarded = 0;
    };

    explicit SemanticIndexStore(std::filesystem::path directory);

    // <support root of the library>/SemanticIndex/v1. Creates nothing.
    static std::filesystem::path defaultDirectory(const std::filesystem::path& archiveRoot);

    const std::filesystem::path& directory() const { return directory_; }
    // The folder plus the 64 lower-case hex digits of the SHA-256 of the
    // meeting id's UTF-8 bytes, plus ".json". Creates nothing.
    std::filesystem::path fileURL(std::string_view meetingID) const;

    // Creates the folder when missing, then replaces the meeting's file
    // atomically, writing through the opened folder; a symbolic link in
    // place of the folder or of its parent (SemanticIndex) is refused with
    // `PosixError` code ELOOP. Folder, encoding and write failures are
    // thrown; an earlier file then stays as it was.
    void save(const SemanticMeetingIndex& index) const;
    // Deletes the meeting's file in the opened folder; a missing file or
    // folder is success, any other failure (a link at either level
    // included) is thrown.
    void remove(std::string_view meetingID) const;

    // Every usable index and the number of unusable index files (deleted
    // too when `discardingUnusable`; a failed deletion is ignored). A folder
    // that cannot be listed, or a link in its place, gives nothing and 0. Never throws.
    LoadResult loadAll(bool discardingUnusable) const;

    // The same walk, handing each usable index to `usable` as it is read
    // (in listing order) with its file name and stamp, so that a large
    // folder never sits in memory as one list. Returns the discarded count.
    std::int64_t loadEach(bool discardingUnusable,
                          const std::function<void(const std::string& fileName, const FileStamp& stamp,
                                                   SemanticMeetingIndex&& index)>& usable) const;

    // Reads the file of that name in the folder: no value when it does not
    // exist; otherwise its stamp and the index, absent when the file is not
    // usable (unreadable, malformed, failing validation, or stored under a
    // name other than its meeting's). Never throws.
    std::optional<ReadFile> readFile(const std::string& fileName) const;

    // Whether a folder entry's name is one the store writes, and so the only
    // kind it reads or deletes: 64 lower-case hex digits and ".json".
    static bool isIndexFileName(std::string_view name);

    // The folder, opened from the one above SemanticIndex without following
    // a symbolic link at either of its two levels: no value when one is
    // missing, a link or not a folder. Readers and the
    // discarding walk go through it, so that nothing beyond a planted link
    // is read or deleted.
    std::optional<FileDescriptor> openFolder() const;

    // Decodes and validates one file's bytes; no value when they are not a
    // valid index. The file name is not checked here.
    static std::optional<SemanticMeetingIndex> decode(std::string_view bytes);
    // The compact document `save` writes.
    static std::string encode(const SemanticMeetingIndex& index);

private:
    std::optional<ReadFile> readFileAt(int folder, const std::string& fileName) const;

    std::filesystem::path directory_;
};

} // namespace mirvak
