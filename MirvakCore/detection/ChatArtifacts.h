#pragma once

#include "MirvakCore/detection/ChatMessage.h"
#include "MirvakCore/platform/FileDescriptor.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace mirvak {

// The chat sidecar of one meeting: `chat-messages.jsonl` in its folder, one
// compact JSON `ChatMessage` per line, appended to by several processes
// under an advisory lock on the file. A record cut short by a crash may
// follow the last line feed; readers ignore it.
//
// The folder is reached without following a link at the meeting folder
// itself: its parent is resolved once (so a home or videos folder that is
// a link, or a library under /tmp, still works) and opened for traversal
// only, so folders above it need no read permission; the meeting folder is
// opened below it with O_NOFOLLOW, and the sidecar below that with
// O_NOFOLLOW. The sidecar must be a regular file with a single link and a
// bounded size.
//
// Errors: `CatalogError::invalid` with the messages below, `PosixError`
// naming the failed step ("open directory component <name>", "open chat
// sidecar for read", "open chat sidecar for append", "lock chat messages",
// "stat chat sidecar", "read chat records", "truncate partial chat record",
// "write chat record"), and the decoding and validation errors of a stored
// record.
class ChatArtifacts {
public:
    ChatArtifacts() = delete;

    static constexpr std::string_view filename = "chat-messages.jsonl";
    static constexpr std::int64_t maximumBytes = 16'777'216;
    static constexpr std::int64_t maximumMessages = 20'000;
    // Longest record plus its line feed, and most bytes tolerated after the
    // last line feed.
    static constexpr std::int64_t recordLimit = 32'768;
    static constexpr std::int64_t fileLimit = maximumBytes + recordLimit;
    // Offset distance, in seconds, within which an equal author and text
    // count as already stored.
    static constexpr double duplicateWindow = 5.0;

    // Every complete record, sorted by offset, equal offsets in file order;
    // empty, creating nothing, when the meeting has no sidecar. Holds a
    // shared lock on the file while reading. Refusals: "Chat messages need a
    // local archive directory", "Invalid archive directory component",
    // "Chat sidecar must be a bounded regular file with no hard links",
    // "Too many chat messages", "Invalid chat record size", "Oversized
    // partial chat record", and those of `ChatMessage::validate()`.
    static std::vector<ChatMessage> load(const std::filesystem::path& folder);

    // Appends the messages that are not stored yet and returns them, in
    // input order (empty when nothing was new). Several processes may call
    // it at once for one meeting: each append holds an exclusive lock on
    // the sidecar from its read to the end of its write.
    //
    // Steps: every message is validated and encoded first ("Oversized chat
    // record" for a record of 32,768 bytes or more), then the folder is
    // opened and the sidecar opened or created (mode 0600) under a short
    // exclusive lock on the folder, then the whole file is read and decoded
    // under the sidecar's lock. A message is skipped when its id is stored
    // or came earlier in this call, when it is backfilled and an equal
    // author and text (case and white space aside) is stored at any offset,
    // or when one is stored within `duplicateWindow` seconds of it. Writing
    // the rest must keep the file within 20,000 records and 16 MiB of
    // complete records ("Chat message size limit reached"); a partial tail
    // left by a crash is cut off first, then the new records go out in one
    // batch of writes (not flushed to storage).
    //
    // Refusals, besides those of `load` and of validation: "Chat messages
    // belong to another meeting" (the input or the file mixes meetings).
    // Every failure before the write leaves the file's bytes as they were;
    // a failed write may leave a partial record, which the next append
    // removes. An empty input opens nothing.
    static std::vector<ChatMessage> append(const std::vector<ChatMessage>& messages,
                                           const std::filesystem::path& folder);

    // The folder opened as described above, for the sidecar's readers and
    // writers.
    static FileDescriptor openDirectory(const std::filesystem::path& folder);
};

} // namespace mirvak
