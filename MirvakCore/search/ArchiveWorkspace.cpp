#include "MirvakCore/search/ArchiveWorkspace.h"

#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "MirvakCore/search/ArchiveFilter.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace mirvak {

namespace {

constexpr const char* invalidTags = "Use tags of 1\u201340 characters, without commas or line breaks.";
constexpr const char* tooManyTags = "Use up to 20 tags per meeting.";
constexpr const char* invalidMeetingID = "This meeting has an invalid identifier.";
constexpr const char* invalidSearchName = "Choose a unique saved search name of 1\u201380 characters.";
constexpr const char* invalidSearchRange = "Choose a valid search and date range.";
constexpr const char* unsupported = "Archive organization is unsupported or exceeds its storage limits.";
constexpr const char* invalidMeetingTags = "Archive organization contains invalid meeting tags.";
constexpr const char* duplicateSearchNames = "Saved searches contain duplicate names.";
constexpr const char* invalidSearch = "Archive organization contains an invalid saved search.";
constexpr const char* invalidFilterTag = "A saved search contains an invalid tag.";

constexpr std::int64_t maximumTagCharacters = 40;
constexpr std::size_t maximumTags = 20;
constexpr std::int64_t maximumIDCharacters = 128;
constexpr std::int64_t maximumNameCharacters = 80;
constexpr std::int64_t maximumQueryCharacters = 2000;

bool hasControl(std::string_view value) {
    for (char32_t c : text::codePoints(value)) {
        if (text::isControl(c)) {
            return true;
        }
    }
    return false;
}

bool isValidID(std::string_view id) {
    return !id.empty() && text::characterCount(id) <= maximumIDCharacters;
}

bool isValidName(std::string_view name) {
    return !name.empty() && text::characterCount(name) <= maximumNameCharacters && !hasControl(name);
}

// Both days absent, or both present and forming a range whose first day
// does not follow its last in the user's calendar.
bool isValidDayRange(const ArchiveSavedSearch& search) {
    if (!search.fromDay && !search.throughDay) {
        return true;
    }
    if (!search.fromDay || !search.throughDay) {
        return false;
    }
    const ZonedCalendar calendar = ZonedCalendar::current();
    return ArchiveFilter::make(std::nullopt, search.fromDay, search.throughDay, calendar.calendar()).isValid();
}

std::string canonical(std::string_view value) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        return std::string(value);
    }
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(value.data(), static_cast<std::int32_t>(value.size())));
    const icu::UnicodeString normalized = nfc->normalize(source, status);
    if (U_FAILURE(status)) {
        return std::string(value);
    }
    std::string result;
    normalized.toUTF8String(result);
    return result;
}

void sortTags(std::vector<std::string>& tags) {
    std::sort(tags.begin(), tags.end(), [](const std::string& a, const std::string& b) {
        return ArchiveWorkspace::tagPrecedes(a, b);
    });
}

// The rules of `normalizedTags` without the sorting, which validation of
// a stored list (compared as a set) does not need.
std::vector<std::string> cleanedTags(const std::vector<std::string>& tags) {
    std::vector<std::string> kept;
    std::unordered_set<std::string> keys;
    for (const std::string& tag : tags) {
        std::string trimmed = text::trimmed(tag);
        if (trimmed.empty()) {
            continue;
        }
        if (text::characterCount(trimmed) > maximumTagCharacters || hasControl(trimmed) ||
            trimmed.find(',') != std::string::npos) {
            throw CatalogError::invalid(invalidTags);
        }
        if (keys.insert(ArchiveWorkspace::tagKey(trimmed)).second) {
            kept.push_back(std::move(trimmed));
        }
    }
    if (kept.size() > maximumTags) {
        throw CatalogError::invalid(tooManyTags);
    }
    return kept;
}

} // namespace

ArchiveSavedSearch ArchiveSavedSearch::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    ArchiveSavedSearch search;
    search.id = json::required<std::string>(value, "id");
    search.name = json::required<std::string>(value, "name");
    search.query = json::required<std::string>(value, "query");
    search.usesMeaning = json::required<bool>(value, "usesMeaning");
    search.provider = json::optional<MeetingProvider>(value, "provider");
    search.fromDay = json::optionalReferenceDate(value, "fromDay");
    search.throughDay = json::optionalReferenceDate(value, "throughDay");
    search.collectionID = json::optional<std::string>(value, "collectionID");
    search.filter = json::required<ArchiveWorkspaceFilter>(value, "filter");
    return search;
}

nlohmann::json ArchiveSavedSearch::toJSON() const {
    nlohmann::json value = nlohmann::json::object();
    value["id"] = id;
    value["name"] = name;
    value["query"] = query;
    value["usesMeaning"] = usesMeaning;
    json::setOptional(value, "provider", provider);
    if (fromDay) {
        value["fromDay"] = json::referenceDate(*fromDay);
    }
    if (throughDay) {
        value["throughDay"] = json::referenceDate(*throughDay);
    }
    json::setOptional(value, "collectionID", collectionID);
    value["filter"] = filter.toJSON();
    return value;
}

MeetingWorkspaceMetadata ArchiveWorkspace::metadata(std::string_view meetingID) const {
    const auto found = meetings.find(std::string(meetingID));
    return found == meetings.end() ? MeetingWorkspaceMetadata{} : found->second;
}

std::vector<std::string> ArchiveWorkspace::allTags() const {
    // Fold → the written form kept so far, with its NFC form for comparing.
    std::unordered_map<std::string, std::pair<std::string, std::string>> kept;
    for (const auto& [id, record] : meetings) {
        for (const std::string& tag : record.tags) {
            std::string normal = canonical(tag);
            auto [entry, inserted] = kept.try_emplace(tagKey(tag), tag, normal);
            if (!inserted && normal < entry->second.second) {
                entry->second = {tag, std::move(normal)};
            }
        }
    }
    std::vector<std::string> tags;
    tags.reserve(kept.size());
    for (auto& [key, form] : kept) {
        tags.push_back(std::move(form.first));
    }
    sortTags(tags);
    return tags;
}

std::string ArchiveWorkspace::tagKey(std::string_view tag) {
    return text::folded(tag);
}

bool ArchiveWorkspace::tagPrecedes(std::string_view a, std::string_view b) {
    const int order = text::localizedStandardCompare(a, b);
    if (order != 0) {
        return order < 0;
    }
    // UTF-8 byte order is code-point order.
    return a < b;
}

std::vector<std::string> ArchiveWorkspace::normalizedTags(const std::vector<std::string>& tags) {
    std::vector<std::string> kept = cleanedTags(tags);
    sortTags(kept);
    return kept;
}

void ArchiveWorkspace::apply(const ArchiveWorkspaceChange& change) {
    ArchiveWorkspace copy = *this;
    const auto checkID = [](const std::string& meetingID) {
        if (!isValidID(meetingID)) {
            throw CatalogError::invalid(invalidMeetingID);
        }
    };
    const auto store = [&copy](const std::string& meetingID, MeetingWorkspaceMetadata record) {
        if (record.isEmpty()) {
            copy.meetings.erase(meetingID);
        } else {
            copy.meetings[meetingID] = std::move(record);
        }
    };
    std::visit(
        [&](const auto& edit) {
            using Edit = std::decay_t<decltype(edit)>;
            if constexpr (std::is_same_v<Edit, ArchiveWorkspaceChange::Favorite>) {
                checkID(edit.meetingID);
                MeetingWorkspaceMetadata record = copy.metadata(edit.meetingID);
                record.isFavorite = edit.flag;
                store(edit.meetingID, std::move(record));
            } else if constexpr (std::is_same_v<Edit, ArchiveWorkspaceChange::ReviewLater>) {
                checkID(edit.meetingID);
                MeetingWorkspaceMetadata record = copy.metadata(edit.meetingID);
                record.reviewLater = edit.flag;
                store(edit.meetingID, std::move(record));
            } else if constexpr (std::is_same_v<Edit, ArchiveWorkspaceChange::Tags>) {
                std::vector<std::string> tags = normalizedTags(edit.tags);
                checkID(edit.meetingID);
                MeetingWorkspaceMetadata record = copy.metadata(edit.meetingID);
                record.tags = std::move(tags);
                store(edit.meetingID, std::move(record));
            } else if constexpr (std::is_same_v<Edit, ArchiveWorkspaceChange::SaveSearch>) {
                ArchiveSavedSearch search = edit.search;
                search.name = text::trimmed(search.name);
                if (!isValidName(search.name)) {
                    throw CatalogError::invalid(invalidSearchName);
                }
                const std::string key = tagKey(search.name);
                for (const ArchiveSavedSearch& other : copy.savedSearches) {
                    if (other.id != search.id && tagKey(other.name) == key) {
                        throw CatalogError::invalid(invalidSearchName);
                    }
                }
                if (text::characterCount(search.query) > maximumQueryCharacters || !isValidDayRange(search)) {
                    throw CatalogError::invalid(invalidSearchRange);
                }
                std::erase_if(copy.savedSearches,
                              [&](const ArchiveSavedSearch& other) { return other.id == search.id; });
                copy.savedSearches.push_back(std::move(search));
            } else {
                std::erase_if(copy.savedSearches,
                              [&](const ArchiveSavedSearch& other) { return other.id == edit.id; });
            }
        },
        change.edit);
    copy.validate();
    *this = std::move(copy);
}

void ArchiveWorkspace::validate() const {
    if (version != 1 || meetings.size() > maximumMeetings || savedSearches.size() > maximumSavedSearches) {
        throw CatalogError::invalid(unsupported);
    }
    {
        std::set<std::string> ids;
        for (const ArchiveSavedSearch& search : savedSearches) {
            if (!ids.insert(search.id).second) {
                throw CatalogError::invalid(unsupported);
            }
        }
    }
    for (const auto& [id, record] : meetings) {
        if (!isValidID(id)) {
            throw CatalogError::invalid(invalidMeetingTags);
        }
        const std::vector<std::string> normalized = cleanedTags(record.tags);
        const std::set<std::string> normalizedSet(normalized.begin(), normalized.end());
        const std::set<std::string> storedSet(record.tags.begin(), record.tags.end());
        std::set<std::string> keys;
        for (const std::string& tag : record.tags) {
            if (!keys.insert(tagKey(tag)).second) {
                throw CatalogError::invalid(invalidMeetingTags);
            }
        }
        if (normalizedSet != storedSet) {
            throw CatalogError::invalid(invalidMeetingTags);
        }
    }
    {
        std::set<std::string> names;
        for (const ArchiveSavedSearch& search : savedSearches) {
            if (!names.insert(tagKey(search.name)).second) {
                throw CatalogError::invalid(duplicateSearchNames);
            }
        }
    }
    for (const ArchiveSavedSearch& search : savedSearches) {
        const bool valid = isValidID(search.id) && isValidName(search.name) &&
                           text::trimmed(search.name) == search.name &&
                           text::characterCount(search.query) <= maximumQueryCharacters &&
                           (!search.collectionID || isValidID(*search.collectionID)) && isValidDayRange(search);
        if (!valid) {
            throw CatalogError::invalid(invalidSearch);
        }
        if (search.filter.tag) {
            const std::vector<std::string> single = normalizedTags({*search.filter.tag});
            if (single.size() != 1 || single.front() != *search.filter.tag) {
                throw CatalogError::invalid(invalidFilterTag);
            }
        }
    }
}

ArchiveWorkspace ArchiveWorkspace::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    ArchiveWorkspace workspace;
    workspace.version = json::required<int>(value, "version");
    const nlohmann::json& meetings = json::required<nlohmann::json>(value, "meetings");
    if (!meetings.is_object()) {
        throw json::DecodingError("Expected an object", {"meetings"});
    }
    for (const auto& [id, record] : meetings.items()) {
        try {
            workspace.meetings.emplace(id, MeetingWorkspaceMetadata::fromJSON(record));
        } catch (const json::DecodingError& error) {
            throw error.prefixed(id).prefixed("meetings");
        }
    }
    workspace.savedSearches = json::required<std::vector<ArchiveSavedSearch>>(value, "savedSearches");
    return workspace;
}

nlohmann::json ArchiveWorkspace::toJSON() const {
    nlohmann::json value = nlohmann::json::object();
    value["version"] = version;
    nlohmann::json records = nlohmann::json::object();
    for (const auto& [id, record] : meetings) {
        records[id] = record.toJSON();
    }
    value["meetings"] = std::move(records);
    nlohmann::json searches = nlohmann::json::array();
    for (const ArchiveSavedSearch& search : savedSearches) {
        searches.push_back(search.toJSON());
    }
    value["savedSearches"] = std::move(searches);
    return value;
}

} // namespace mirvak
