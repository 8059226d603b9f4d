/*
 * Keeps the user's named groups of meetings as a list that is loaded from one JSON file, edited in
 * memory and saved back whole. The edits change only the value in memory, so nothing lasts until
 * save is called. create and rename share checkedName, which validates a name against the current
 * list before either of them touches it.
 */
#include "MirvakCore/search/ArchiveCollections.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/Uuid.h"

#include <algorithm>
#include <cerrno>
#include <set>

#include <sys/stat.h>

namespace mirvak {

namespace {

namespace fs = std::filesystem;

constexpr const char* invalidName = "Use a collection name of 1\u201380 characters without line breaks";

// The trimmed name when it passes the rules; `skip` is the collection being
// renamed, which is not compared with itself.
std::string checkedName(const std::vector<MeetingCollection>& collections, std::string_view name,
                        const MeetingCollection* skip) {
    // Trimming comes first, so surrounding blanks neither count towards the 80 characters nor make
    // a blank name acceptable, and the returned text is the one to store.
    std::string trimmed = text::trimmed(name);
    if (trimmed.empty() || text::characterCount(trimmed) > 80) {
        throw CatalogError::invalid(invalidName);
    }
    for (char32_t c : text::codePoints(trimmed)) {
        if (text::isControl(c)) {
            throw CatalogError::invalid(invalidName);
        }
    }
    for (const MeetingCollection& other : collections) {
        // The exception works by address, so `skip` must point into `collections` itself; a
        // pointer to a copy would make a collection clash with its own name.
        if (&other != skip && text::equalsInsensitive(other.name, trimmed)) {
            throw CatalogError::invalid("A collection with that name already exists");
        }
    }
    return trimmed;
}

} // namespace

ArchiveCollections ArchiveCollections::load(const fs::path& root) {
    const fs::path file = root / fileName;
    struct stat status {};
    // Only a missing file means an empty list. Any other lstat failure goes on to the decoder, so
    // an unreadable file is not mistaken for an empty one and then overwritten by the next save.
    // lstat does not follow links, so a dangling link counts as present.
    if (::lstat(file.c_str(), &status) != 0 && errno == ENOENT) {
        return {};
    }
    ArchiveCollections value = fromJSON(Archive::decodeJson(file));
    std::set<std::string> ids;
    for (const MeetingCollection& collection : value.collections) {
        // Ids must be unique because rename and setMembership stop at the first match, while
        // remove drops every match.
        if (!ids.insert(collection.id).second) {
            throw CatalogError::invalid("Collections contain duplicate identifiers");
        }
    }
    return value;
}

void ArchiveCollections::save(const fs::path& root) const {
    fs::create_directories(root);
    Archive::encodeJson(toJSON(), root / fileName);
}

MeetingCollection ArchiveCollections::create(std::string_view name) {
    MeetingCollection collection;
    collection.id = Uuid::random().text();
    // A refused name throws before the list grows, which leaves it as it was.
    collection.name = checkedName(collections, name, nullptr);
    collections.push_back(collection);
    return collection;
}

void ArchiveCollections::rename(std::string_view id, std::string_view name) {
    auto target = std::find_if(collections.begin(), collections.end(),
                               [&](const MeetingCollection& collection) { return collection.id == id; });
    if (target == collections.end()) {
        throw CatalogError::invalid("Collection no longer exists");
    }
    // The old name is replaced only after the check returns, so a refused name keeps it.
    target->name = checkedName(collections, name, &*target);
}

void ArchiveCollections::remove(std::string_view id) {
    std::erase_if(collections, [&](const MeetingCollection& collection) { return collection.id == id; });
}

void ArchiveCollections::setMembership(std::string_view meetingID, std::string_view collectionID, bool included) {
    auto target = std::find_if(collections.begin(), collections.end(),
                               [&](const MeetingCollection& collection) { return collection.id == collectionID; });
    // Tested for both directions: taking a meeting out of an unknown collection fails as well,
    // unlike remove, which ignores an unknown id.
    if (meetingID.empty() || target == collections.end()) {
        throw CatalogError::invalid("Meeting or collection no longer exists");
    }
    if (included) {
        target->meetingIDs.insert(std::string(meetingID));
    } else {
        target->meetingIDs.erase(std::string(meetingID));
    }
}

ArchiveCollections ArchiveCollections::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    // The key is required, so an object without "collections" is an error, whereas a missing file
    // is not.
    return {json::required<std::vector<MeetingCollection>>(value, "collections")};
}

nlohmann::json ArchiveCollections::toJSON() const {
    nlohmann::json list = nlohmann::json::array();
    for (const MeetingCollection& collection : collections) {
        list.push_back(collection.toJSON());
    }
    nlohmann::json value = nlohmann::json::object();
    value["collections"] = std::move(list);
    return value;
}

} // namespace mirvak
