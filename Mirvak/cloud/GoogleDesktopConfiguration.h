#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The Google OAuth client of the "Desktop app" kind that the user imports:
// its client ID and, when Google issued one, its secret. The JSON keys are
// Google's own names, as in its client files.
struct GoogleDesktopConfiguration {
    std::string client_id;
    std::optional<std::string> client_secret; // left out of the JSON when absent

    // Reads a client file Google hands out: its `installed` object (other
    // keys, in the file and in that object, are ignored). A file that is
    // not JSON or has no `installed` object with a string `client_id`
    // throws the JSON decoding error as it comes. A client ID that does not
    // end with Google's installed-app suffix or holds any white space, or a
    // secret with a line break, throws `CloudUploadError::invalid("Import a
    // Google OAuth client registered as Desktop app.")`.
    static GoogleDesktopConfiguration fromClientFile(std::string_view bytes);

    // The stored form (the record itself, not the client file).
    static GoogleDesktopConfiguration fromJSON(const nlohmann::json& json);
    nlohmann::json toJSON() const;

    bool operator==(const GoogleDesktopConfiguration&) const = default;
};

} // namespace mirvak
