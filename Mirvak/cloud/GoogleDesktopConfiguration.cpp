/*
 * Turns a Google client file, or the record stored from one, into a client ID and optional secret,
 * and writes that record as JSON. An import parses the bytes and hands the nested `installed`
 * object to the same decoder that reads the stored form. The checks on the ID and the secret
 * follow that decoding, and they belong to the import alone: reading the stored form does not
 * repeat them.
 */
#include "Mirvak/cloud/GoogleDesktopConfiguration.h"

#include "Mirvak/cloud/CloudUploadError.h"
#include "MirvakCore/platform/GoogleEndpoints.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace mirvak {

namespace {

// Works on decoded code points rather than bytes, so a character that takes several UTF-8 bytes is
// tested as a whole.
bool holdsWhitespace(std::string_view text) {
    const std::u32string points = text::codePoints(text);
    return std::any_of(points.begin(), points.end(), [](char32_t c) { return text::isWhitespace(c); });
}

bool holdsLineBreak(std::string_view text) {
    const std::u32string points = text::codePoints(text);
    return std::any_of(points.begin(), points.end(), [](char32_t c) { return text::isLineBreak(c); });
}

} // namespace

GoogleDesktopConfiguration GoogleDesktopConfiguration::fromClientFile(std::string_view bytes) {
    const nlohmann::json document = json::parse(bytes);
    json::expectObject(document);
    const GoogleDesktopConfiguration configuration = fromJSON(json::required<nlohmann::json>(document, "installed"));
    // Nothing is required before the suffix: Google decides what its IDs
    // look like.
    const std::string_view id = configuration.client_id;
    const bool idAccepted = id.ends_with(google::installedClientIDSuffix) && !holdsWhitespace(id);
    // An absent secret passes. A present one may be empty or hold spaces, as only a line break is
    // refused.
    const bool secretAccepted = !configuration.client_secret || !holdsLineBreak(*configuration.client_secret);
    if (!idAccepted || !secretAccepted) {
        throw CloudUploadError::invalid("Import a Google OAuth client registered as Desktop app.");
    }
    return configuration;
}

GoogleDesktopConfiguration GoogleDesktopConfiguration::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    GoogleDesktopConfiguration configuration;
    configuration.client_id = json::required<std::string>(json, "client_id");
    configuration.client_secret = json::optional<std::string>(json, "client_secret");
    return configuration;
}

nlohmann::json GoogleDesktopConfiguration::toJSON() const {
    nlohmann::json json = nlohmann::json::object();
    json["client_id"] = client_id;
    json::setOptional(json, "client_secret", client_secret);
    return json;
}

} // namespace mirvak
