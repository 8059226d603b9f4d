#pragma once

#include "MirvakCore/platform/Json.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The value forms of the queue file that the platform's JSON helpers do not
// have: file URLs and bytes. Instants are `json::referenceDate` (seconds
// since 2001, written in the shortest form that reads back to the same
// double) and the file's text comes from `json::compact`, so the queue has
// one encoder like every other record of the system.
namespace mirvak::cloudjson {

// A local location as its file URL text ("file:///…", a final "/" for a
// folder); read back without the final "/". A text that is no file URL
// is a `json::DecodingError` at `key`.
nlohmann::json fileUrl(const std::filesystem::path& path, bool isDirectory);
std::filesystem::path requiredFileUrl(const nlohmann::json& object, std::string_view key);
std::optional<std::filesystem::path> optionalFileUrl(const nlohmann::json& object, std::string_view key);

// Bytes as standard padded Base64 without line breaks. Text that is not
// such Base64 (a stray character, wrong padding, a line break) is a
// `json::DecodingError` at `key`.
std::string base64(std::string_view bytes);
std::optional<std::string> fromBase64(std::string_view text);
std::optional<std::string> optionalBytes(const nlohmann::json& object, std::string_view key);

} // namespace mirvak::cloudjson
