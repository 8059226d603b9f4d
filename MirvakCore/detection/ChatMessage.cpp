/*
 * Builds, checks and converts the messages of a meeting's chat. An observed message goes through
 * `make`, which normalises text and author first and then hashes the results, so the id depends on
 * the cleaned values. A stored one comes in through `fromJSON`, which checks keys and types but no
 * limits. Neither path calls `validate`, so a caller has to run it before relying on the result.
 * Validation judges the values as they stand and changes nothing.
 */
#include "MirvakCore/detection/ChatMessage.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"
#include "MirvakCore/archive/transcripts/SpeakerParticipant.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/Uuid.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace mirvak {

namespace {

// Whether the text has at most `limit` characters. A character holds at
// least one scalar, so a text of no more scalars passes without the
// grapheme-cluster walk, which dominates reading a full sidecar.
bool atMostCharacters(std::string_view value, std::size_t scalarCount, std::int64_t limit) {
    // The cheap test comes first, and characters are counted only when it fails. With a limit of
    // 2,000, a text of 2,500 scalars made of pairs of letter and combining accent fails the first
    // test but passes the second with 1,250 characters.
    return static_cast<std::int64_t>(scalarCount) <= limit || text::characterCount(value) <= limit;
}

// General categories Cc and Cf; ASCII has only Cc (below U+0020 and
// U+007F) and is decided without a table look-up.
bool isControlScalar(char32_t c) { return c < 0x80 ? (c < 0x20 || c == 0x7F) : text::isControl(c); }

constexpr double maximumOffset = 315'576'000.0; // ten years of 365.25 days
// Byte limits stand beside the character limits because one character may carry a long run of
// combining marks, so a character count alone does not bound the size.
constexpr std::int64_t maximumTextBytes = 16'000;
constexpr std::int64_t maximumAuthorBytes = 1'000;
constexpr std::size_t identityKeyCharacters = 200;
constexpr char32_t unitSeparator = 0x1F;

// The first `count` user-perceived characters of `text`.
std::string firstCharacters(std::string_view text, std::size_t count) {
    // The list is taken to hold one byte offset more than there are characters, the end included,
    // so `boundaries[count]` is where the first `count` characters end and the cut never splits
    // one. It must not be empty, since `size() - 1` is unsigned.
    const std::vector<std::size_t> boundaries = characterBoundaries(text);
    if (boundaries.size() - 1 <= count) {
        return std::string(text);
    }
    return std::string(text.substr(0, boundaries[count]));
}

// Deliberately narrower than `isWhitespaceOrNewline`: inside a message only these three fold to a
// plain space, and other wide or narrow spaces, such as U+2003, stay as they were typed.
bool isChatSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0xA0;
}

// General category Zs with tab, the line breaks and U+0085: what the author
// rule folds and the validation trims.
bool isWhitespaceOrNewline(char32_t c) {
    return text::isWhitespace(c) || text::isLineBreak(c);
}

// Takes the full-width forms of the digits and of A to F as well as the ASCII ones.
bool isHexDigit(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F') ||
           (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF26) || (c >= 0xFF41 && c <= 0xFF46);
}

std::u32string trimmedScalars(std::u32string_view scalars) {
    std::size_t begin = 0;
    std::size_t end = scalars.size();
    while (begin < end && isWhitespaceOrNewline(scalars[begin])) {
        ++begin;
    }
    while (end > begin && isWhitespaceOrNewline(scalars[end - 1])) {
        --end;
    }
    return std::u32string(scalars.substr(begin, end - begin));
}

bool isAscii(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

[[noreturn]] void invalidMessage() {
    throw CatalogError::invalid("Invalid chat message");
}

} // namespace

std::string_view toString(ChatMessageSource source) {
    switch (source) {
    case ChatMessageSource::extension: return "extension";
    case ChatMessageSource::accessibility: return "accessibility";
    }
    return "extension";
}

std::optional<ChatMessageSource> parseChatMessageSource(std::string_view raw) {
    // Compares against `toString`, so each spelling exists once. A new source has to be added to
    // this list too, or it could be written but not read back.
    for (ChatMessageSource source : {ChatMessageSource::extension, ChatMessageSource::accessibility}) {
        if (toString(source) == raw) {
            return source;
        }
    }
    return std::nullopt;
}

std::string ChatMessage::normalizedText(std::string_view text) {
    // Starts with one empty line so that `lines.back()` is valid before the first line feed.
    std::vector<std::u32string> lines(1);
    for (char32_t c : text::codePoints(text)) {
        if (c == U'\n') {
            lines.emplace_back();
        } else if (c == U'\t' || !text::isControl(c)) {
            // A tab is kept here although it is a control character, because the folding below
            // turns it into a space; dropping it would join the words on either side.
            lines.back().push_back(c);
        }
    }
    // For the lines "", "a", "", "", "b", "" the loop skips the first, keeps "a", one blank and
    // "b", then a trailing blank, which the final loop removes; the result is "a", "", "b".
    std::vector<std::u32string> kept;
    for (const std::u32string& line : lines) {
        std::u32string folded;
        std::u32string piece;
        // Adds a space only when a piece follows earlier text, so a folded line neither starts nor
        // ends with one.
        const auto flush = [&] {
            if (!piece.empty()) {
                if (!folded.empty()) {
                    folded.push_back(U' ');
                }
                folded += piece;
                piece.clear();
            }
        };
        for (char32_t c : line) {
            if (isChatSpace(c)) {
                flush();
            } else {
                piece.push_back(c);
            }
        }
        flush();
        // One blank line at most between two lines with text, none at the
        // start; a trailing one is dropped below.
        if (!folded.empty() || (!kept.empty() && !kept.back().empty())) {
            kept.push_back(std::move(folded));
        }
    }
    while (!kept.empty() && kept.back().empty()) {
        kept.pop_back();
    }
    std::u32string joined;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) {
            joined.push_back(U'\n');
        }
        joined += kept[i];
    }
    const std::string result = text::utf8(joined);
    // A text of exactly 2,000 characters stays whole; one of 2,001 keeps 1,999 and gains the
    // ellipsis, which makes 2,000 again. The byte limit is not applied here, so `validate` can
    // still refuse a text made of very long characters.
    if (text::characterCount(result) <= maximumTextCharacters) {
        return result;
    }
    return firstCharacters(result, maximumTextCharacters - 1) + "\u2026";
}

std::string ChatMessage::normalizedAuthor(std::string_view author) {
    std::u32string folded;
    std::u32string piece;
    const auto flush = [&] {
        if (!piece.empty()) {
            if (!folded.empty()) {
                folded.push_back(U' ');
            }
            folded += piece;
            piece.clear();
        }
    };
    for (char32_t c : text::codePoints(author)) {
        // Control characters go before white space is looked at, so one that is also white space,
        // such as a tab, vanishes without leaving a space, while a no-break space still separates
        // two words.
        if (text::isControl(c)) {
            continue;
        }
        if (isWhitespaceOrNewline(c)) {
            flush();
        } else {
            piece.push_back(c);
        }
    }
    flush();
    // The cut follows the folding, so runs of spaces do not use up the limit. Unlike a long text,
    // a long name gets no ellipsis.
    return firstCharacters(text::utf8(folded), maximumAuthorCharacters);
}

std::string ChatMessage::identity(MeetingProvider provider, const std::optional<std::string>& author,
                                  std::string_view text, std::string_view key) {
    // The separator keeps neighbouring fields apart: author "ab" with text "c" and author "a" with
    // text "bc" hash differently. Normalised author and text cannot contain it, and the key, which
    // might, comes last. Any change to this layout gives the same message a new id, so it would no
    // longer match the ids already stored.
    const std::string separator = text::utf8(std::u32string(1, unitSeparator));
    const std::string joined = std::string(toString(provider)) + separator + author.value_or("") + separator +
                               std::string(text) + separator + firstCharacters(key, identityKeyCharacters);
    return sha256Hex(joined).substr(0, 32);
}

std::optional<ChatMessage> ChatMessage::make(std::string meetingID, double offset,
                                             const std::optional<std::string>& author, std::string_view text,
                                             std::string_view key, MeetingProvider provider,
                                             ChatMessageSource source, bool backfilled) {
    ChatMessage message;
    message.text = normalizedText(text);
    if (message.text.empty()) {
        return std::nullopt;
    }
    if (author) {
        std::string normalized = normalizedAuthor(*author);
        if (!normalized.empty()) {
            message.author = std::move(normalized);
        }
    }
    // Has to follow both normalisations: " Ann " and "Ann" then give one id. Offset, source and
    // the backfilled flag are left out of the hash, so seeing the same message again later, with
    // the same key, yields the same id.
    message.id = identity(provider, message.author, message.text, key);
    message.meetingID = std::move(meetingID);
    message.offset = offset;
    message.provider = provider;
    message.source = source;
    message.backfilled = backfilled;
    return message;
}

void ChatMessage::validate() const {
    if (schemaVersion != 1) {
        invalidMessage();
    }
    // ASCII, the common case when a full sidecar is read on every append,
    // is checked byte by byte: each byte is then one scalar, and the same
    // rules give the same answer without decoding the text into scalars.
    if (isAscii(id)) {
        if (id.size() != 32 || !std::all_of(id.begin(), id.end(), [](char c) { return isHexDigit(char32_t(c)); })) {
            invalidMessage();
        }
    } else {
        const std::u32string idScalars = text::codePoints(id);
        if (id.size() != 32 || !std::all_of(idScalars.begin(), idScalars.end(), isHexDigit)) {
            invalidMessage();
        }
    }
    if (meetingID.size() != 36 || !Uuid::parse(meetingID)) {
        invalidMessage();
    }
    // The finite test is needed for NaN, which would pass both comparisons.
    if (!std::isfinite(offset) || offset < 0 || offset > maximumOffset) {
        invalidMessage();
    }
    const auto isForbiddenControl = [](char32_t c) { return c != U'\t' && c != U'\n' && isControlScalar(c); };
    if (isAscii(text)) {
        const auto scalar = [](char c) { return char32_t(static_cast<unsigned char>(c)); };
        // `all_of` is true for an empty range, so an empty text counts as blank and is refused
        // here.
        const bool blank = std::all_of(text.begin(), text.end(), [&](char c) { return isWhitespaceOrNewline(scalar(c)); });
        const bool hasControl =
            std::any_of(text.begin(), text.end(), [&](char c) { return isForbiddenControl(scalar(c)); });
        if (blank || !atMostCharacters(text, text.size(), maximumTextCharacters) ||
            static_cast<std::int64_t>(text.size()) > maximumTextBytes || hasControl) {
            invalidMessage();
        }
    } else {
        const std::u32string textScalars = text::codePoints(text);
        const bool hasControl = std::any_of(textScalars.begin(), textScalars.end(), isForbiddenControl);
        // Trimming serves only to find out whether something visible remains; the stored text is
        // not altered.
        if (trimmedScalars(textScalars).empty() ||
            !atMostCharacters(text, textScalars.size(), maximumTextCharacters) ||
            text::byteCount(text) > maximumTextBytes || hasControl) {
            invalidMessage();
        }
    }
    // An absent author is valid. A present one must meet the character limit and the speaker rule,
    // and fails with its own error text.
    if (author && (!atMostCharacters(*author, text::codePoints(*author).size(), maximumAuthorCharacters) ||
                   !SpeakerParticipant::validText(*author, maximumAuthorBytes))) {
        throw CatalogError::invalid("Invalid chat author");
    }
}

ChatMessage ChatMessage::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    ChatMessage message;
    message.schemaVersion = json::required<std::int64_t>(value, "schemaVersion");
    message.id = json::required<std::string>(value, "id");
    message.meetingID = json::required<std::string>(value, "meetingID");
    message.offset = json::required<double>(value, "offset");
    message.author = json::optional<std::string>(value, "author");
    message.text = json::required<std::string>(value, "text");
    message.provider = json::required<MeetingProvider>(value, "provider");
    const auto source = json::required<std::string>(value, "source");
    const auto parsed = parseChatMessageSource(source);
    if (!parsed) {
        // An unknown source is a decoding error that names its key, not a validation error, and no
        // default takes its place.
        throw json::DecodingError("Unknown chat message source \"" + source + "\".", {"source"});
    }
    message.source = *parsed;
    message.backfilled = json::required<bool>(value, "backfilled");
    return message;
}

nlohmann::json ChatMessage::toJSON() const {
    nlohmann::json value = nlohmann::json::object();
    json::setOptional(value, "author", author);
    value["backfilled"] = backfilled;
    value["id"] = id;
    value["meetingID"] = meetingID;
    value["offset"] = offset;
    value["provider"] = std::string(toString(provider));
    value["schemaVersion"] = schemaVersion;
    value["source"] = std::string(toString(source));
    value["text"] = text;
    return value;
}

} // namespace mirvak
