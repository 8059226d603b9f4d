/*
 * Holds the decisions and texts behind the collection views as functions of their arguments, with
 * no widgets and no state. The views pass in what the store holds and get back a page, counts,
 * titles, dates or a filtered list. An empty locale or time zone argument means the default one.
 */
#include "Mirvak/catalog/CollectionsViewRules.h"

#include "MirvakCore/platform/Text.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace mirvak {

CollectionsViewRules::Body CollectionsViewRules::body(const ArchiveCollections& collections,
                                                      bool organizationLoaded) {
    return listBody(collections.collections.empty(), organizationLoaded);
}

std::map<std::string, std::int64_t> CollectionsViewRules::meetingCounts(const ArchiveCollections& collections,
                                                                        const std::vector<ArchiveEntry>& entries) {
    std::map<std::string, std::int64_t> counts;
    for (const MeetingCollection& collection : collections.collections) {
        std::int64_t count = 0;
        for (const ArchiveEntry& entry : entries) {
            // Counts only meetings among the entries: a collection with ids a, b and c and entries
            // a and c gives 2.
            count += collection.meetingIDs.contains(entry.meeting.id()) ? 1 : 0;
        }
        // A count of 0 is stored too, because the view looks up each collection by id. Of two
        // collections with the same id the first one's count stays.
        counts.emplace(collection.id, count);
    }
    return counts;
}

std::string CollectionsViewRules::meetingCountText(std::int64_t count) {
    return std::to_string(count) + " meetings";
}

bool CollectionsViewRules::saveEnabled(const std::string& name, bool collectionMutationPending) {
    return !collectionMutationPending && !text::trimmed(name).empty();
}

std::string CollectionsViewRules::displayTitle(const Meeting& meeting) {
    // A title of blanks only is treated like a missing one.
    std::string title = text::trimmed(meeting.title());
    return title.empty() ? "Untitled meeting" : title;
}

std::vector<ArchiveEntry> CollectionsViewRules::membershipFilter(const std::vector<ArchiveEntry>& entries,
                                                                 const std::string& search,
                                                                 const std::string& locale) {
    // The text is not trimmed, so a single space is a search of its own and does not list
    // everything.
    if (search.empty()) {
        return entries;
    }
    const std::string chosen = locale.empty() ? text::searchLocale() : locale;
    std::vector<ArchiveEntry> found;
    for (const ArchiveEntry& entry : entries) {
        // Searches the title as displayed, so "untitled" finds the meetings that have none.
        if (text::containsInsensitive(displayTitle(entry.meeting), search, text::CompareStrength::secondary,
                                      chosen)) {
            found.push_back(entry);
        }
    }
    return found;
}

bool CollectionsViewRules::isMember(const ArchiveCollections& collections, const std::string& collectionID,
                                    const std::string& meetingID) {
    for (const MeetingCollection& collection : collections.collections) {
        if (collection.id == collectionID) {
            // The first collection with the id decides; an id that matches none makes the meeting
            // no member.
            return collection.meetingIDs.contains(meetingID);
        }
    }
    return false;
}

std::string CollectionsViewRules::rowDate(Date startedAt, const std::string& locale, const std::string& timeZone) {
    const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    // The factory hands over a new object, or null when it cannot make one, in which case the row
    // gets an empty date.
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, chosen));
    if (!format) {
        return {};
    }
    if (!timeZone.empty()) {
        // The format takes ownership of the zone, so it must not be deleted here. ICU answers an
        // id it does not know with a zone equal to GMT.
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    }
    icu::UnicodeString text;
    // ICU counts in milliseconds: 1.5 seconds becomes 1500.
    format->format(startedAt.secondsSince1970 * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace mirvak
