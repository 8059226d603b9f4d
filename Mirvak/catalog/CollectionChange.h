#pragma once

#include <string>

namespace mirvak {

// One edit of the saved collections, as the collection views send it to the
// catalog service. Only the fields of its kind carry meaning.
struct CollectionChange {
    enum class Kind {
        create,     // name
        rename,     // collectionID, name
        remove,     // collectionID
        membership, // meetingID, collectionID, included (true adds, false removes)
    };

    Kind kind = Kind::create;
    std::string name;
    std::string collectionID;
    std::string meetingID;
    bool included = false;

    static CollectionChange create(std::string name) { return {Kind::create, std::move(name), {}, {}, false}; }
    static CollectionChange rename(std::string collectionID, std::string name) {
        return {Kind::rename, std::move(name), std::move(collectionID), {}, false};
    }
    static CollectionChange remove(std::string collectionID) {
        return {Kind::remove, {}, std::move(collectionID), {}, false};
    }
    static CollectionChange membership(std::string meetingID, std::string collectionID, bool included) {
        return {Kind::membership, {}, std::move(collectionID), std::move(meetingID), included};
    }

    bool operator==(const CollectionChange&) const = default;
};

} // namespace mirvak
