#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mirvak {

// The manifest file of a meeting folder, for the changes that rewrite it in
// place (a rename, a processing request): they read it, check that nobody
// changed it meanwhile by reading it again, and replace it atomically.
class MeetingManifestFile {
public:
    static constexpr const char* ownManifest = "The meeting must have its own regular manifest file.";

    // Refuses a manifest that is not a regular file of its own (a link, a
    // folder …): CatalogError::invalid(refusal), each change passing the
    // text its users know; a manifest that cannot be looked at fails with
    // PosixError ("Check the meeting manifest").
    static void requireOwn(const std::filesystem::path& manifest, std::string_view refusal = ownManifest);

    // The manifest's bytes, read without following a link that replaced it
    // after it was checked: a link or another kind of file is
    // CatalogError::invalid(refusal); one larger than a stored document may
    // be, or unreadable, fails with the reader's error.
    static std::string read(const std::filesystem::path& manifest, std::string_view refusal = ownManifest);
};

} // namespace mirvak
