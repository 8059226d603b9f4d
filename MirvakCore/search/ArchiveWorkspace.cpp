#include "MirvakCore/search/ArchiveWorkspace.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "MirvakCore/search/ArchiveFilter.h"

#include <algorithm>
#include <optional>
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

// Whether `value` has at most `maximum` characters. Text never has more
// characters (grapheme clusters) than bytes, so text short in bytes needs
// no segmentation.
bool fitsCharacters(std::string_view value, std::int64_t maximum) {
    return static_cast<std::int64_t>(value.size()) <= maximum || text::characterCount(value) <= maximum;
}

bool isValidID(std::string_view id) {
    return !id.empty() && fitsCharacters(id, maximumIDCharacters);
}

bool isValidName(std::string_view name) {
    return !name.empty() && fitsCharacters(name, maximumNameCharacters) && !hasControl(name);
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

// What the tag rules make of one written tag. The rules depend on the text
// alone, and a library uses a small vocabulary of tags across many
// meetings, so a validation of the whole document works each distinct text
// out once instead of once per meeting.
class TagFacts {
public:
    struct Facts {
        std::string trimmed;
        bool acceptable = false;        // trimmed: 1–40 characters, no control character, no comma
        std::string trimmedKey;         // the fold of `trimmed`, when acceptable
        std::optional<std::string> key; // the fold of the tag as written, once asked for
    };

    const Facts& of(const std::string& tag) { return entry(tag); }

    const std::string& key(const std::string& tag) {
        Facts& facts = entry(tag);
        if (!facts.key) {
            facts.key = facts.acceptable && facts.trimmed == tag ? facts.trimmedKey : ArchiveWorkspace::tagKey(tag);
        }
        return *facts.key;
    }

private:
    Facts& entry(const std::string& tag) {
        auto [found, added] = facts_.try_emplace(tag);
        Facts& facts = found->second;
        if (added) {
            facts.trimmed = text::trimmed(tag);
            facts.acceptable = !facts.trimmed.empty() && fitsCharacters(facts.trimmed, maximumTagCharacters) &&
                               !hasControl(facts.trimmed) && facts.trimmed.find(',') == std::string::npos;
            if (facts.acceptable) {
                facts.trimmedKey = ArchiveWorkspace::tagKey(facts.trimmed);
            }
        }
        return facts;
    }

    std::unordered_map<std::string, Facts> facts_;
};

// The rules of `normalizedTags` without the sorting, which validation of
// a stored list (compared as a set) does not need.
std::vector<std::string> cleanedTags(const std::vector<std::string>& tags, TagFacts& known) {
    std::vector<std::string> kept;
    std::unordered_set<std::string_view> keys;
    for (const std::string& tag : tags) {
        const TagFacts::Facts& facts = known.of(tag);
        if (facts.trimmed.empty()) {
            continue;
        }
        if (!facts.acceptable) {
            throw CatalogError::invalid(invalidTags);
        }
        if (keys.insert(facts.trimmedKey).second) {
            kept.push_back(facts.trimmed);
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
    TagFacts known;
    std::vector<std::string> kept = cleanedTags(tags, known);
    sortTags(kept);
    return kept;
}

namespace {

// What one change makes of the workspace, worked out before anything is
// stored: the record it replaces (an empty one is removed) and, for the
// saved-search changes, the new list.
struct Outcome {
    std::optional<std::string> meetingID;
    MeetingWorkspaceMetadata record;
    std::optional<std::vector<ArchiveSavedSearch>> savedSearches;
};

// The refusals that belong to the change itself, in the order the user
// meets them; what the stored document must satisfy is checked afterwards.
Outcome outcomeOf(const ArchiveWorkspace& workspace, const ArchiveWorkspaceChange& change) {
    const auto checkID = [](const std::string& meetingID) {
        if (!isValidID(meetingID)) {
            throw CatalogError::invalid(invalidMeetingID);
        }
    };
    Outcome outcome;
    std::visit(
        [&](const auto& edit) {
            using Edit = std::decay_t<decltype(edit)>;
            if constexpr (std::is_same_v<Edit, ArchiveWorkspaceChange::Favorite>) {
                checkID(edit.meetingID);
                outcome.meetingID = edit.meetingID;
                outcome.record = workspace.metadata(edit.meetingID);
                outcome.record.isFavorite = edit.flag;
            } else if constexpr (std::is_same_v<Edit, ArchiveWorkspaceChange::ReviewLater>) {
                checkID(edit.meetingID);
                outcome.meetingID = edit.meetingID;
                outcome.record = workspace.metadata(edit.meetingID);
                outcome.record.reviewLater = edit.flag;
            } else if constexpr (std::is_same_v<Edit, ArchiveWorkspaceChange::Tags>) {
                std::vector<std::string> tags = ArchiveWorkspace::normalizedTags(edit.tags);
                checkID(edit.meetingID);
                outcome.meetingID = edit.meetingID;
                outcome.record = workspace.metadata(edit.meetingID);
                outcome.record.tags = std::move(tags);
            } else if constexpr (std::is_same_v<Edit, ArchiveWorkspaceChange::SaveSearch>) {
                ArchiveSavedSearch search = edit.search;
                search.name = text::trimmed(search.name);
                if (!isValidName(search.name)) {
                    throw CatalogError::invalid(invalidSearchName);
                }
                const std::string key = ArchiveWorkspace::tagKey(search.name);
                for (const ArchiveSavedSearch& other : workspace.savedSearches) {
                    if (other.id != search.id && ArchiveWorkspace::tagKey(other.name) == key) {
                        throw CatalogError::invalid(invalidSearchName);
                    }
                }
                if (!fitsCharacters(search.query, maximumQueryCharacters) || !isValidDayRange(search)) {
                    throw CatalogError::invalid(invalidSearchRange);
                }
                outcome.savedSearches = workspace.savedSearches;
                std::erase_if(*outcome.savedSearches,
                              [&](const ArchiveSavedSearch& other) { return other.id == search.id; });
                outcome.savedSearches->push_back(std::move(search));
            } else {
                outcome.savedSearches = workspace.savedSearches;
                std::erase_if(*outcome.savedSearches,
                              [&](const ArchiveSavedSearch& other) { return other.id == edit.id; });
            }
        },
        change.edit);
    return outcome;
}

void store(ArchiveWorkspace& workspace, Outcome&& outcome) {
    if (outcome.meetingID) {
        if (outcome.record.isEmpty()) {
            workspace.meetings.erase(*outcome.meetingID);
        } else {
            workspace.meetings[*outcome.meetingID] = std::move(outcome.record);
        }
    }
    if (outcome.savedSearches) {
        workspace.savedSearches = std::move(*outcome.savedSearches);
    }
}

// The rules of a stored document, one part at a time, so that a change to
// a document known to be valid can be checked by the parts it touches. A
// whole validation runs them in this order: the shape, every meeting
// record in id order, the saved searches.

void validateShape(int version, std::size_t meetingCount, const std::vector<ArchiveSavedSearch>& savedSearches) {
    if (version != 1 || meetingCount > ArchiveWorkspace::maximumMeetings ||
        savedSearches.size() > ArchiveWorkspace::maximumSavedSearches) {
        throw CatalogError::invalid(unsupported);
    }
    std::set<std::string_view> ids;
    for (const ArchiveSavedSearch& search : savedSearches) {
        if (!ids.insert(search.id).second) {
            throw CatalogError::invalid(unsupported);
        }
    }
}

// `keys` is scratch space, kept by the caller so that checking ten
// thousand records does not allocate ten thousand sets.
void validateRecord(const std::string& id, const MeetingWorkspaceMetadata& record, TagFacts& known,
                    std::vector<std::string_view>& keys) {
    if (!isValidID(id)) {
        throw CatalogError::invalid(invalidMeetingTags);
    }
    // The rules of the tag list, as `normalizedTags` applies them.
    keys.clear();
    for (const std::string& tag : record.tags) {
        const TagFacts::Facts& facts = known.of(tag);
        if (facts.trimmed.empty()) {
            continue;
        }
        if (!facts.acceptable) {
            throw CatalogError::invalid(invalidTags);
        }
        keys.push_back(facts.trimmedKey);
    }
    std::sort(keys.begin(), keys.end());
    if (static_cast<std::size_t>(std::unique(keys.begin(), keys.end()) - keys.begin()) > maximumTags) {
        throw CatalogError::invalid(tooManyTags);
    }
    // No two stored tags of one fold.
    keys.clear();
    bool allTrimmed = true;
    for (const std::string& tag : record.tags) {
        keys.push_back(known.key(tag));
        allTrimmed = allTrimmed && !tag.empty() && known.of(tag).trimmed == tag;
    }
    std::sort(keys.begin(), keys.end());
    if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) {
        throw CatalogError::invalid(invalidMeetingTags);
    }
    // Stored tags that are all non-blank, trimmed and of distinct folds are
    // their own normalised list; any other list must hold the same tags as
    // its normalised form.
    if (!allTrimmed) {
        const std::vector<std::string> normalized = cleanedTags(record.tags, known);
        const std::set<std::string> normalizedSet(normalized.begin(), normalized.end());
        const std::set<std::string> storedSet(record.tags.begin(), record.tags.end());
        if (normalizedSet != storedSet) {
            throw CatalogError::invalid(invalidMeetingTags);
        }
    }
}

void validateSearches(const std::vector<ArchiveSavedSearch>& savedSearches) {
    {
        std::set<std::string> names;
        for (const ArchiveSavedSearch& search : savedSearches) {
            if (!names.insert(ArchiveWorkspace::tagKey(search.name)).second) {
                throw CatalogError::invalid(duplicateSearchNames);
            }
        }
    }
    for (const ArchiveSavedSearch& search : savedSearches) {
        const bool valid = isValidID(search.id) && isValidName(search.name) &&
                           text::trimmed(search.name) == search.name &&
                           fitsCharacters(search.query, maximumQueryCharacters) &&
                           (!search.collectionID || isValidID(*search.collectionID)) && isValidDayRange(search);
        if (!valid) {
            throw CatalogError::invalid(invalidSearch);
        }
        if (search.filter.tag) {
            const std::vector<std::string> single = ArchiveWorkspace::normalizedTags({*search.filter.tag});
            if (single.size() != 1 || single.front() != *search.filter.tag) {
                throw CatalogError::invalid(invalidFilterTag);
            }
        }
    }
}

} // namespace

void ArchiveWorkspace::apply(const ArchiveWorkspaceChange& change) {
    Outcome outcome = outcomeOf(*this, change);
    ArchiveWorkspace copy = *this;
    store(copy, std::move(outcome));
    copy.validate();
    *this = std::move(copy);
}

void ArchiveWorkspace::applyToValid(const ArchiveWorkspaceChange& change) {
    Outcome outcome = outcomeOf(*this, change);
    std::size_t meetingCount = meetings.size();
    if (outcome.meetingID) {
        const bool present = meetings.contains(*outcome.meetingID);
        if (present && outcome.record.isEmpty()) {
            --meetingCount;
        } else if (!present && !outcome.record.isEmpty()) {
            ++meetingCount;
        }
    }
    const std::vector<ArchiveSavedSearch>& searches = outcome.savedSearches ? *outcome.savedSearches : savedSearches;
    // The checks `validate` would make of the changed document, less those
    // of the records this change leaves alone, which passed already.
    validateShape(version, meetingCount, searches);
    if (outcome.meetingID && !outcome.record.isEmpty()) {
        TagFacts known;
        std::vector<std::string_view> keys;
        validateRecord(*outcome.meetingID, outcome.record, known, keys);
    }
    validateSearches(searches);
    store(*this, std::move(outcome));
}

void ArchiveWorkspace::validate() const {
    validateShape(version, meetings.size(), savedSearches);
    TagFacts known;
    std::vector<std::string_view> keys;
    for (const auto& [id, record] : meetings) {
        validateRecord(id, record, known, keys);
    }
    validateSearches(savedSearches);
}

ArchiveWorkspace ArchiveWorkspace::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    ArchiveWorkspace workspace;
    workspace.version = json::required<int>(value, "version");
    // Read in place: the member holds every record, too much to copy.
    const auto found = value.find("meetings");
    if (found == value.end()) {
        (void)json::required<nlohmann::json>(value, "meetings"); // the missing-key error
    }
    const nlohmann::json& meetings = *found;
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
