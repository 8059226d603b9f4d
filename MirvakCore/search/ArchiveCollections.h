#pragma once

#include "MirvakCore/search/MeetingCollection.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// All collections of one library, in creation order, as stored in
// `collections.json` directly in the library root (pretty-printed, keys
// sorted, no version field).
//
// A plain value without caching: every writer loads the file, applies one
// edit and saves it, which inside the application happens on the catalog
// service's executor only. An edit that fails leaves the value unchanged.
// Errors are `CatalogError::invalid` with the user-facing message.
struct ArchiveCollections {
    std::vector<MeetingCollection> collections;

    bool operator==(const ArchiveCollections&) const = default;

    static constexpr std::string_view fileName = "collections.json";

    // The saved collections; empty, creating nothing, when the file does not
    // exist. Read and decoding failures pass through unchanged; two
    // collections with one id fail with "Collections contain duplicate
    // identifiers". Names are not checked when loading.
    static ArchiveCollections load(const std::filesystem::path& root);
    // Writes the file atomically, creating the root folder when missing.
    void save(const std::filesystem::path& root) const;

    // Appends a new, empty collection under a fresh upper-case UUID and
    // returns it. The name is trimmed and must have 1 to 80 characters and
    // no control characters ("Use a collection name of 1–80 characters
    // without line breaks"), and differ from every other name when case and
    // accents are ignored ("A collection with that name already exists").
    MeetingCollection create(std::string_view name);
    // Renames the first collection with the id ("Collection no longer
    // exists" otherwise, tested before the name); the collection is not
    // compared with itself, so a change of case alone is allowed.
    void rename(std::string_view id, std::string_view name);
    // Drops every collection with the id; an unknown id changes nothing.
    void remove(std::string_view id);
    // Adds the meeting to, or takes it out of, the first collection with
    // the id. An empty meeting id or an unknown collection fails with
    // "Meeting or collection no longer exists". Whether the meeting exists
    // is the caller's concern.
    void setMembership(std::string_view meetingID, std::string_view collectionID, bool included);

    static ArchiveCollections fromJSON(const nlohmann::json& value);
    nlohmann::json toJSON() const;
};

} // namespace mirvak
