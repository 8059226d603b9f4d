#pragma once

#include "MirvakCore/archive/library/manifest/MeetingProvider.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/search/ArchiveWorkspaceFilter.h"
#include "MirvakCore/search/MeetingWorkspaceMetadata.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// A search the user kept under a name, with its organisation filter.
struct ArchiveSavedSearch {
    std::string id; // chosen by the caller; unique among saved searches
    std::string name;
    std::string query;
    bool usesMeaning = false;
    std::optional<MeetingProvider> provider;
    std::optional<Date> fromDay; // both days present or both absent
    std::optional<Date> throughDay;
    std::optional<std::string> collectionID;
    ArchiveWorkspaceFilter filter;

    bool operator==(const ArchiveSavedSearch&) const = default;

    // Dates as seconds since 2001-01-01T00:00:00Z; absent optionals are
    // not written. Keys nobody reads are ignored.
    static ArchiveSavedSearch fromJSON(const nlohmann::json& value);
    nlohmann::json toJSON() const;
};

// One edit of the workspace.
struct ArchiveWorkspaceChange {
    struct Favorite {
        std::string meetingID;
        bool flag = false;
    };
    struct ReviewLater {
        std::string meetingID;
        bool flag = false;
    };
    struct Tags {
        std::string meetingID;
        std::vector<std::string> tags;
    };
    struct SaveSearch {
        ArchiveSavedSearch search;
    };
    struct RemoveSearch {
        std::string id;
    };

    std::variant<Favorite, ReviewLater, Tags, SaveSearch, RemoveSearch> edit;

    static ArchiveWorkspaceChange favorite(std::string meetingID, bool flag) { return {Favorite{std::move(meetingID), flag}}; }
    static ArchiveWorkspaceChange reviewLater(std::string meetingID, bool flag) {
        return {ReviewLater{std::move(meetingID), flag}};
    }
    static ArchiveWorkspaceChange tags(std::string meetingID, std::vector<std::string> tags) {
        return {Tags{std::move(meetingID), std::move(tags)}};
    }
    static ArchiveWorkspaceChange saveSearch(ArchiveSavedSearch search) { return {SaveSearch{std::move(search)}}; }
    static ArchiveWorkspaceChange removeSearch(std::string id) { return {RemoveSearch{std::move(id)}}; }
};

// The user's organisation of one library besides collections: favourites,
// review-later marks, tags of each meeting, and saved searches. Stored as
// `archive-workspace.json` in the library root by ArchiveWorkspaceRepository.
//
// Only `apply` edits it: the change is made on a copy, the whole copy is
// validated, and only then does it replace the value, so a failed edit
// leaves the workspace exactly as it was. Errors are `CatalogError::invalid`
// carrying the user-facing message. Characters are counted as grapheme
// clusters.
struct ArchiveWorkspace {
    int version = 1;
    std::map<std::string, MeetingWorkspaceMetadata> meetings; // by meeting id
    std::vector<ArchiveSavedSearch> savedSearches;            // last saved at the end

    bool operator==(const ArchiveWorkspace&) const = default;

    static constexpr std::size_t maximumMeetings = 10000;
    static constexpr std::size_t maximumSavedSearches = 100;

    // The stored record, or the default one when the meeting has none.
    MeetingWorkspaceMetadata metadata(std::string_view meetingID) const;

    // Every tag in use, one written form per fold (the smallest in code-point
    // order of the NFC forms, so "Design" wins over "design"), sorted.
    std::vector<std::string> allTags() const;

    // The fold under which two tags are the same tag.
    static std::string tagKey(std::string_view tag);
    // Trimmed, blank entries dropped, the first written form of each fold
    // kept, sorted. Throws for a tag over 40 characters, with a control
    // character or a comma, and for more than 20 distinct tags.
    static std::vector<std::string> normalizedTags(const std::vector<std::string>& tags);
    // The order tag lists are shown and stored in: the file browser's order
    // of the current locale (case ignored, digits by value), then code
    // points, so that no two locales disagree about equal keys.
    static bool tagPrecedes(std::string_view a, std::string_view b);

    void apply(const ArchiveWorkspaceChange& change);
    // `apply` for a workspace that passed `validate` and has not changed
    // since: only the parts the change touches (the shape, the one meeting
    // record, the saved searches) are checked again, which gives the same
    // outcome without going over every record. On an unchecked workspace
    // it may accept a change that `apply` refuses.
    void applyToValid(const ArchiveWorkspaceChange& change);
    void validate() const;

    // Reading accepts extra keys; a missing required key or a value of the
    // wrong type throws `json::DecodingError`. Nothing is validated here.
    static ArchiveWorkspace fromJSON(const nlohmann::json& value);
    nlohmann::json toJSON() const;
};

} // namespace mirvak
