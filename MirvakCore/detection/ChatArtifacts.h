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
// The folder is reached without following any symbolic link of the
// library: the folder's parent is resolved once (so a home or videos
// folder that is itself a link still works), then every component of the
// resolved parent and the folder itself is opened below the previous one
// with O_NOFOLLOW. The sidecar must be a regular file with a single link
// and a bounded size.
//
// Errors: `CatalogError::invalid` with the messages below, `PosixError`
// naming the failed step ("open directory component <name>", "open chat
// sidecar for read", "lock chat messages", "stat chat sidecar", "read chat
// records"), and the decoding and validation errors of a stored record.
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

    // Every complete record, sorted by offset, equal offsets in file order;
    // empty, creating nothing, when the meeting has no sidecar. Holds a
    // shared lock on the file while reading. Refusals: "Chat messages need a
    // local archive directory", "Invalid archive directory component",
    // "Chat sidecar must be a bounded regular file with no hard links",
    // "Too many chat messages", "Invalid chat record size", "Oversized
    // partial chat record", and those of `ChatMessage::validate()`.
    static std::vector<ChatMessage> load(const std::filesystem::path& folder);

    // The folder opened as described above, for the sidecar's readers and
    // writers.
    static FileDescriptor openDirectory(const std::filesystem::path& folder);
};

} // namespace mirvak
