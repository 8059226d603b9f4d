#pragma once

#include "MirvakCore/archive/library/manifest/MeetingProvider.h"

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// Which observer saw a chat message.
enum class ChatMessageSource {
    extension,     // the browser extension, through the chat bridge
    accessibility, // the application's reader of a native chat pane
};

std::string_view toString(ChatMessageSource source);
std::optional<ChatMessageSource> parseChatMessageSource(std::string_view raw);

// One message of a meeting's chat as stored: one line of the meeting's
// `chat-messages.jsonl`. A plain value; decoding does not validate, readers
// and writers call `validate()` themselves.
//
// JSON: {author?, backfilled, id, meetingID, offset, provider,
// schemaVersion, source, text}; every key but `author` is required,
// `author` may be absent or null, unknown keys are ignored.
struct ChatMessage {
    std::int64_t schemaVersion = 1;
    std::string id;        // 32 hexadecimal digits
    std::string meetingID; // the meeting's UUID text
    double offset = 0;     // seconds from the recording's start
    std::optional<std::string> author;
    std::string text; // normalised; line breaks are LF only
    MeetingProvider provider = MeetingProvider::meet;
    ChatMessageSource source = ChatMessageSource::extension;
    bool backfilled = false;

    bool operator==(const ChatMessage&) const = default;

    static constexpr std::int64_t maximumTextCharacters = 2000;
    static constexpr std::int64_t maximumAuthorCharacters = 160;

    // A message as an observer reports it: text and author normalised, an
    // author that normalises to nothing left out, the id derived from
    // provider, author, text and the observer's `key` (not stored). None
    // when the text normalises to nothing. Does not validate.
    static std::optional<ChatMessage> make(std::string meetingID, double offset,
                                           const std::optional<std::string>& author, std::string_view text,
                                           std::string_view key, MeetingProvider provider,
                                           ChatMessageSource source, bool backfilled);

    // Control and format characters other than tab and line feed removed
    // (so CR LF becomes LF), each line trimmed with runs of space, tab and
    // no-break space folded to one space, blank lines dropped at both ends
    // and runs of them folded to one; over 2,000 characters the first
    // 1,999 followed by "…".
    static std::string normalizedText(std::string_view text);
    // Control and format characters removed, white space of any kind
    // folded to one space and trimmed, then the first 160 characters.
    static std::string normalizedAuthor(std::string_view author);
    // The first 16 bytes of SHA-256 over provider, author (empty when
    // absent), text and the first 200 characters of `key`, joined by
    // U+001F, as 32 lower-case hexadecimal digits.
    static std::string identity(MeetingProvider provider, const std::optional<std::string>& author,
                                std::string_view text, std::string_view key);

    // Throws `CatalogError::invalid` "Invalid chat message" (schema version,
    // id, meeting id, offset from 0 to ten years, text: not blank, at most
    // 2,000 characters and 16,000 bytes, no control or format character
    // but tab and line feed) or "Invalid chat author" (more than 160
    // characters, or not a valid speaker text of at most 1,000 bytes).
    void validate() const;

    static ChatMessage fromJSON(const nlohmann::json& value);
    nlohmann::json toJSON() const;
};

} // namespace mirvak
