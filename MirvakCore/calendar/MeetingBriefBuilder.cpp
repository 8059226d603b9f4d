/*
 * Builds the brief of one event by finding its people in earlier meetings. The event's attendees
 * and organiser become persons with comparable keys, each earlier meeting is reduced to the keys
 * of those present, and an index proposes persons that `match` then confirms or rejects. Confirmed
 * persons collect appearances and open items, while the meeting joins the related ones. Meetings
 * are visited newest first, and the lists are cut at the end on the strength of that order, after
 * the full counts are taken.
 */
#include "MirvakCore/calendar/MeetingBriefBuilder.h"

#include "MirvakCore/calendar/CalendarMatcher.h"
#include "MirvakCore/calendar/MeetingBriefPeople.h"
#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/explore/MeetingSeriesBuilder.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <unordered_map>

#include <unicode/uchar.h>

namespace mirvak {

namespace {

using People = MeetingBriefPeople;
using Keys = MeetingBriefBuilder::Keys;

// What one build works out once and meets again and again: the same people
// attend and speak in many meetings, and series share their titles.
struct BuildCache {
    // When `kept` is false the three keys stay empty, so a room or bot is remembered as such and
    // not examined again.
    struct AttendeeKeys {
        bool kept = false;
        std::optional<std::string> email; // normalised and folded
        std::optional<std::string> nameKey;
        std::optional<std::string> emailKey;
    };
    std::unordered_map<std::string, std::optional<std::string>> speakerKeys;
    std::unordered_map<std::string, AttendeeKeys> attendees; // by name, "\n", address
    std::unordered_map<std::string, std::string> seriesKeys; // by title
};

// A placeholder label gets an empty key, which is cached like any other result. The reference
// returned stays valid while more labels are added, because an unordered map does not move its
// elements when it grows.
const std::optional<std::string>& speakerKey(const std::string& label, BuildCache& cache) {
    auto found = cache.speakerKeys.find(label);
    if (found == cache.speakerKeys.end()) {
        std::optional<std::string> key;
        if (!ExploreCorpusLoader::isPlaceholderSpeaker(label)) {
            key = People::nameKey(label);
        }
        found = cache.speakerKeys.emplace(label, std::move(key)).first;
    }
    return found->second;
}

const BuildCache::AttendeeKeys& attendeeKeys(const CalendarAttendee& attendee, BuildCache& cache) {
    std::string id = attendee.name.value_or("");
    id += attendee.name ? "\n" : "\r";
    id += attendee.email.value_or("");
    id += attendee.email ? "\n" : "\r";
    auto found = cache.attendees.find(id);
    if (found == cache.attendees.end()) {
        BuildCache::AttendeeKeys keys;
        keys.kept = !People::isNonPerson(attendee.name.value_or(""), attendee.email);
        if (keys.kept) {
            if (const auto address = People::normalizedEmail(attendee.email)) {
                keys.email = People::fold(*address);
            }
            keys.nameKey = People::nameKey(attendee.name);
            keys.emailKey = People::nameKeyFromEmail(attendee.email);
        }
        found = cache.attendees.emplace(std::move(id), std::move(keys)).first;
    }
    return found->second;
}

const std::string& seriesKey(const std::string& title, BuildCache& cache) {
    auto found = cache.seriesKeys.find(title);
    if (found == cache.seriesKeys.end()) {
        found = cache.seriesKeys.emplace(title, MeetingSeriesBuilder::seriesKey(title)).first;
    }
    return found->second;
}

bool intersects(const Keys& a, const Keys& b) {
    return std::any_of(a.begin(), a.end(), [&](const std::string& key) { return b.contains(key); });
}

// A space marks a key of several words. Only such keys count as full names when people are
// compared; a single word has to pass the stricter first-name rule.
bool hasSpace(const std::string& key) {
    return key.find(' ') != std::string::npos;
}

// A key without a space comes back whole, because the search then yields `npos`: "anna berg" and
// "anna" both give "anna".
std::string firstWord(const std::string& key) {
    return key.substr(0, key.find(' '));
}

// The text as the mention test reads it: folded runs of letters between
// single spaces, with a space at either end.
std::string wordsOf(std::string_view value) {
    // The leading space and the one after each word let a search for " anna " find whole words
    // only. "ask anna-maria, today" becomes " ask anna maria today ".
    std::string prepared = " ";
    bool inWord = false;
    for (char32_t c : text::codePoints(People::fold(value))) {
        // A combining mark continues a word but cannot start one, so an accent stored separately
        // does not split a name. Digits and punctuation end the word.
        if (u_isalpha(static_cast<UChar32>(c)) || (inWord && text::isNonBase(c))) {
            prepared += text::utf8(std::u32string(1, c));
            inWord = true;
        } else if (inWord) {
            prepared += ' ';
            inWord = false;
        }
    }
    // A text that ends in a letter still needs its closing space, or its last word could not be
    // found.
    if (inWord) {
        prepared += ' ';
    }
    return prepared;
}

// Reduces a meeting to the keys `match` compares, kept apart by source because calendar names and
// speaker names give different kinds of match. The user is left out of the attendees by `isSelf`,
// and of the speakers by `isMine` and the user's own names.
MeetingBriefBuilder::Participants participantsOf(const ExploreMeeting& meeting, const Keys& selfNames,
                                                 BuildCache& cache) {
    MeetingBriefBuilder::Participants result;
    std::int64_t kept = 0;
    for (const CalendarAttendee& attendee : meeting.attendees) {
        if (attendee.isSelf) {
            continue;
        }
        const BuildCache::AttendeeKeys& keys = attendeeKeys(attendee, cache);
        if (!keys.kept) {
            continue;
        }
        // Counts invited entries, not distinct keys, so an attendee with neither address nor name
        // key still adds to the headcount.
        ++kept;
        if (keys.email) {
            result.emails.insert(*keys.email);
        }
        for (const auto* key : {&keys.nameKey, &keys.emailKey}) {
            if (*key) {
                result.calendarNames.insert(**key);
            }
        }
    }
    // A meeting has few speakers and many utterances: each label is looked
    // up once.
    std::vector<const std::string*> labels;
    for (const ExploreUtterance& utterance : meeting.utterances) {
        if (utterance.isMine || std::any_of(labels.begin(), labels.end(), [&](const std::string* seen) {
                return *seen == utterance.speaker;
            })) {
            continue;
        }
        // The pointers refer to labels inside the meeting, which outlives this loop; nothing is
        // copied.
        labels.push_back(&utterance.speaker.str());
        const std::optional<std::string>& key = speakerKey(utterance.speaker, cache);
        if (key && !selfNames.contains(*key)) {
            result.speakerNames.insert(*key);
        }
    }
    result.hasCalendarAttendees = kept > 0;
    // Without calendar attendees the distinct named speakers stand in: "anna berg" and "tom" give
    // 2. Speakers without a key are not counted.
    result.headcount = kept > 0 ? kept : static_cast<std::int64_t>(result.speakerNames.size());
    return result;
}

// Who of the event's people a meeting can match at all, found from the
// meeting's own keys: a meeting costs what it holds, not the number of the
// event's people. `match` still decides for each of them.
class PeopleIndex {
public:
    // The index has to cover every rule of `match`, under the same conditions. A rule added there
    // but not here would never be reached in `build`, as persons who are not proposed are not
    // tested.
    explicit PeopleIndex(const std::vector<MeetingBriefBuilder::Person>& persons) {
        for (std::size_t index = 0; index < persons.size(); ++index) {
            const MeetingBriefBuilder::Person& person = persons[index];
            if (person.email) {
                byEmail_[People::fold(*person.email)].push_back(index);
            }
            for (const std::string& key : person.nameKeys) {
                // `match` ignores single-word keys among the full names, so they are not indexed
                // here.
                if (hasSpace(key)) {
                    byName_[key].push_back(index);
                }
            }
            // `firstNameIsUnique` is set only for a person who has a first name, which is why the
            // optional can be read without a test.
            if (person.firstNameIsUnique) {
                byFirstName_[*person.firstName].push_back(index);
            }
        }
    }

    // The indexes, ascending and once each, of the people the meeting may
    // match.
    void candidates(const MeetingBriefBuilder::Participants& present, std::vector<std::size_t>& found) const {
        // The caller passes the same vector for each meeting, so the previous result has to go
        // first.
        found.clear();
        const auto add = [&](const Lookup& lookup, const std::string& key) {
            const auto hit = lookup.find(key);
            if (hit != lookup.end()) {
                found.insert(found.end(), hit->second.begin(), hit->second.end());
            }
        };
        for (const std::string& email : present.emails) {
            add(byEmail_, email);
        }
        for (const Keys* names : {&present.calendarNames, &present.speakerNames}) {
            for (const std::string& key : *names) {
                if (hasSpace(key)) {
                    add(byName_, key);
                }
            }
        }
        if (!present.hasCalendarAttendees) {
            // The whole speaker key is looked up: "tom" finds a person with that first name, "tom
            // hill" does not.
            for (const std::string& key : present.speakerNames) {
                add(byFirstName_, key);
            }
        }
        // A person can be found by address and by name alike. Sorting brings the repeats together
        // for `unique`, and also makes the persons come in the event's order.
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
    }

private:
    using Lookup = std::unordered_map<std::string, std::vector<std::size_t>>;
    Lookup byEmail_;
    Lookup byName_;
    Lookup byFirstName_;
};

// The title from the calendar goes before the meeting's own.
std::string cleanedTitle(const ExploreMeeting& meeting) {
    return MeetingSeriesBuilder::cleanTitle(meeting.calendarTitle.value_or(meeting.title));
}

} // namespace

namespace {

// What the rules of one entry make of an attendee or organiser: its
// address and keys when it may be a person of the event, nothing when it
// is the user, a room, a resource or a bot, or has neither address nor key.
struct Candidate {
    std::optional<std::string> email;
    std::optional<std::string> nameKey;
    std::optional<std::string> emailKey;
    MeetingBriefBuilder::Keys keys;
};

// The single test of who counts as a person. `hasPeople` and `people` both use it, so that they
// cannot disagree.
std::optional<Candidate> candidate(const CalendarAttendee& attendee, const MeetingBriefBuilder::Keys& selfNames) {
    if (attendee.isSelf || People::isNonPerson(attendee.name.value_or(""), attendee.email)) {
        return std::nullopt;
    }
    Candidate result;
    result.email = People::normalizedEmail(attendee.email);
    result.nameKey = People::nameKey(attendee.name);
    // The address serves as a source for a name key only if it could be normalised. An entry
    // without an address therefore has no key but the one from its name.
    result.emailKey = result.email ? People::nameKeyFromEmail(result.email) : std::nullopt;
    for (const auto& key : {result.nameKey, result.emailKey}) {
        if (key) {
            result.keys.insert(*key);
        }
    }
    // One shared key with the user's own names is enough to drop the entry, even when it carries
    // an address.
    if ((!result.email && result.keys.empty()) || intersects(result.keys, selfNames)) {
        return std::nullopt;
    }
    return result;
}

} // namespace

// True exactly when `people` would return someone, since the first accepted entry has nothing
// before it to repeat. It stops there and builds no list.
bool MeetingBriefBuilder::hasPeople(const CalendarEvent& event, const Keys& selfNames) {
    for (const CalendarAttendee& attendee : event.attendees) {
        if (candidate(attendee, selfNames)) {
            return true;
        }
    }
    return event.organizer && candidate(*event.organizer, selfNames);
}

std::vector<MeetingBriefBuilder::Person> MeetingBriefBuilder::people(const CalendarEvent& event,
                                                                     const Keys& selfNames) {
    std::optional<std::string> organizerEmail;
    std::optional<std::string> organizerNameKey;
    std::vector<const CalendarAttendee*> candidates;
    for (const CalendarAttendee& attendee : event.attendees) {
        candidates.push_back(&attendee);
    }
    if (event.organizer) {
        organizerEmail = People::normalizedEmail(event.organizer->email);
        organizerNameKey = People::nameKey(event.organizer->name);
        // The organiser goes last, so one who is also invited is kept at the attendee's place and
        // the second entry falls away as a repeat.
        candidates.push_back(&*event.organizer);
    }

    // Every rule below looks up what the earlier people hold instead of
    // going through them: an invitation of many thousands of attendees is
    // read in one pass.
    std::vector<Person> result;
    std::unordered_set<std::string> takenIDs;
    Keys takenKeys;
    for (const CalendarAttendee* entry : candidates) {
        std::optional<Candidate> kept = candidate(*entry, selfNames);
        if (!kept) {
            continue;
        }
        const std::optional<std::string>& email = kept->email;
        const std::optional<std::string>& nameKey = kept->nameKey;
        const std::optional<std::string>& emailKey = kept->emailKey;
        Keys& keys = kept->keys;
        // Without an address, `candidate` accepts an entry only for its name key, so `nameKey` is
        // present here.
        std::string id = email ? *email : "name:" + *nameKey;
        // An entry with an address is a repeat only if the address was seen, so two people named
        // "anna berg" with different addresses both stay. An entry without one is also dropped
        // when an earlier person holds any of its keys.
        if (takenIDs.contains(id) || (!email && intersects(keys, takenKeys))) {
            continue;
        }
        // Both sets take their copies before the id and the keys are moved into the person.
        takenIDs.insert(id);
        takenKeys.insert(keys.begin(), keys.end());
        Person person;
        person.id = std::move(id);
        const std::string name = text::trimmed(entry->name.value_or(""));
        person.name = name.empty() ? email.value_or("") : name;
        person.email = email;
        // Addresses decide when the entry has one; only without it are the name keys compared, and
        // two absent keys do not count as equal.
        person.isOrganizer = email ? organizerEmail == email : nameKey && organizerNameKey == nameKey;
        person.firstName = People::firstNameKey(nameKey ? nameKey : emailKey);
        person.nameKeys = std::move(keys);
        result.push_back(std::move(person));
    }
    // Uniqueness can be judged only once the list is complete, hence a pass for counting and
    // another for marking. With two persons called "anna", neither is marked, and a bare "anna" is
    // credited to nobody.
    std::unordered_map<std::string, std::size_t> firstNames;
    for (const Person& person : result) {
        if (person.firstName) {
            ++firstNames[*person.firstName];
        }
    }
    for (Person& person : result) {
        person.firstNameIsUnique = person.firstName && firstNames[*person.firstName] == 1;
    }
    return result;
}

MeetingBriefBuilder::Participants MeetingBriefBuilder::participants(const ExploreMeeting& meeting,
                                                                    const Keys& selfNames) {
    // A single call has nothing to share, so its cache lives only as long as the call.
    BuildCache cache;
    return participantsOf(meeting, selfNames, cache);
}

// The rules run from the strongest evidence to the weakest and the first hit is returned, so a
// person found by address is never reported as a name match.
std::optional<MeetingBriefMatch> MeetingBriefBuilder::match(const Person& person, const Participants& participants) {
    // The address is folded here because those in `participants` were folded when they were
    // collected.
    if (person.email && participants.emails.contains(People::fold(*person.email))) {
        return MeetingBriefMatch::email;
    }
    const auto anyMultiWord = [&](const Keys& names) {
        return std::any_of(person.nameKeys.begin(), person.nameKeys.end(),
                           [&](const std::string& key) { return hasSpace(key) && names.contains(key); });
    };
    if (anyMultiWord(participants.calendarNames)) {
        return MeetingBriefMatch::calendarName;
    }
    if (anyMultiWord(participants.speakerNames)) {
        return MeetingBriefMatch::speakerName;
    }
    // A first name counts only when the calendar names nobody, one person of the event bears it,
    // and one speaker starts with it. Speakers "tom" and "eva" match a person "tom"; "tom" and
    // "tom hill" do not, since two keys begin with that word.
    if (!participants.hasCalendarAttendees && person.firstNameIsUnique &&
        participants.speakerNames.contains(*person.firstName) &&
        std::count_if(participants.speakerNames.begin(), participants.speakerNames.end(),
                      [&](const std::string& key) { return firstWord(key) == *person.firstName; }) == 1) {
        return MeetingBriefMatch::speakerFirstName;
    }
    return std::nullopt;
}

bool MeetingBriefBuilder::mentions(const Person& person, std::string_view value) {
    std::vector<std::string> candidates;
    for (const std::string& key : person.nameKeys) {
        if (hasSpace(key)) {
            candidates.push_back(key);
        }
    }
    // First names of one or two characters are not searched for, as they too easily equal an
    // ordinary word.
    if (person.firstNameIsUnique && text::characterCount(*person.firstName) >= 3) {
        candidates.push_back(*person.firstName);
    }
    if (candidates.empty()) {
        return false;
    }
    const std::string prepared = wordsOf(value);
    return std::any_of(candidates.begin(), candidates.end(), [&](std::string candidate) {
        // `wordsOf` breaks words at hyphens, so the key has to do the same: "jean-luc moreau" is
        // searched as " jean luc moreau ". The lambda takes its own copy to change.
        std::replace(candidate.begin(), candidate.end(), '-', ' ');
        return prepared.find(" " + candidate + " ") != std::string::npos;
    });
}

// Gives each unfinished item at most one relation to the person, tried in the order owner, user,
// mention. The same item can come back for several persons of a meeting.
std::vector<MeetingBriefItem> MeetingBriefBuilder::openItems(const Person& person, const ExploreMeeting& meeting,
                                                             std::int64_t headcount) {
    std::vector<MeetingBriefItem> result;
    std::optional<std::string> title;
    for (const ActionItem& item : meeting.actionItems) {
        if (item.isDone || item.isDismissed) {
            continue;
        }
        const std::string& owner = item.effectiveOwner();
        const std::optional<std::string> ownerKey = People::nameKey(owner);
        std::optional<MeetingBriefItem::Relation> relation;
        if (ownerKey && (person.nameKeys.contains(*ownerKey) ||
                         (person.firstNameIsUnique && *ownerKey == *person.firstName))) {
            relation = MeetingBriefItem::Relation::theirs;
        } else if (ownerKey == "you" && headcount == 1) {
            // The user's own task is tied to the person only if they were the sole other
            // participant; with a headcount of 2 it would be unclear whom it concerns, and only a
            // mention can still link it.
            relation = MeetingBriefItem::Relation::yours;
        } else if (mentions(person, item.text)) {
            relation = MeetingBriefItem::Relation::mentions;
        }
        if (!relation) {
            continue;
        }
        // The title is cleaned at the first item kept and reused for the others, so a meeting
        // without a fitting item costs nothing here.
        if (!title) {
            title = cleanedTitle(meeting);
        }
        result.push_back({meeting.id, *title, meeting.startedAt, item.id, item.text, owner, *relation, item.dueDate,
                          item.sourceID, item.offset});
    }
    return result;
}

std::optional<MeetingBriefPoint> MeetingBriefBuilder::point(const SummaryClaim& claim, MeetingBriefPoint::Kind kind) {
    std::string statement = text::trimmed(claim.text);
    // A claim of white space alone makes no point.
    if (statement.empty()) {
        return std::nullopt;
    }
    MeetingBriefPoint result{kind, std::move(statement), std::nullopt, std::nullopt};
    // Only the first piece of evidence is carried over; without any, source and offset stay
    // absent.
    if (!claim.evidence.empty()) {
        result.sourceID = claim.evidence.front().sourceID;
        result.offset = claim.evidence.front().start;
    }
    return result;
}

std::vector<MeetingBriefPoint> MeetingBriefBuilder::points(const std::optional<SummaryDocument>& summary) {
    if (!summary) {
        return {};
    }
    std::vector<MeetingBriefPoint> all;
    // Only points that were made count towards the limit, so a blank claim does not use up a
    // place.
    const auto take = [&](const std::vector<SummaryClaim>& claims, MeetingBriefPoint::Kind kind, std::size_t count) {
        std::size_t taken = 0;
        for (const SummaryClaim& claim : claims) {
            if (taken == count) {
                break;
            }
            if (auto made = point(claim, kind)) {
                all.push_back(std::move(*made));
                ++taken;
            }
        }
    };
    // The four limits allow up to 1 + 2 + 4 + 1 = 8 points before repeats are removed.
    take({summary->overview}, MeetingBriefPoint::Kind::overview, 1);
    take(summary->decisions, MeetingBriefPoint::Kind::decision, 2);
    take(summary->topics, MeetingBriefPoint::Kind::topic, 4);
    take(summary->questions, MeetingBriefPoint::Kind::question, 1);

    std::vector<MeetingBriefPoint> result;
    Keys seen;
    for (MeetingBriefPoint& candidate : all) {
        // The first of several equal texts stays, so an overview wins over a topic that repeats
        // it. The place is not refilled: if one of four topics repeats the overview, three topics
        // remain.
        if (seen.insert(People::fold(candidate.text)).second) {
            result.push_back(std::move(candidate));
        }
        if (result.size() == pointLimit) {
            break;
        }
    }
    return result;
}

MeetingBrief MeetingBriefBuilder::build(const CalendarEvent& event,
                                        const std::vector<std::shared_ptr<const ExploreMeeting>>& meetings,
                                        std::vector<std::string> problems, const Keys& selfNames,
                                        const std::optional<std::string>& excluding, Date now) {
    const std::vector<Person> persons = people(event, selfNames);
    const std::string eventSeries = MeetingSeriesBuilder::seriesKey(event.title);

    std::vector<const ExploreMeeting*> earlier;
    for (const auto& meeting : meetings) {
        // Null entries are skipped. A meeting that starts at the very moment of the event is not
        // an earlier one.
        if (meeting && meeting->startedAt < event.start && (!excluding || meeting->id != *excluding)) {
            earlier.push_back(meeting.get());
        }
    }
    // Everything appended below inherits this newest-first order, and both the cuts and `lastMet`
    // depend on it. The id settles equal starts, so the result does not depend on the order of the
    // input.
    std::sort(earlier.begin(), earlier.end(), [](const ExploreMeeting* a, const ExploreMeeting* b) {
        if (a->startedAt != b->startedAt) {
            return a->startedAt > b->startedAt;
        }
        return a->id > b->id;
    });

    const PeopleIndex index(persons);
    std::vector<std::size_t> candidates;
    // Both lists run parallel to `persons`: the same index means the same person until the
    // attendees are made.
    std::vector<std::vector<MeetingBriefAppearance>> appearances(persons.size());
    std::vector<std::vector<MeetingBriefItem>> items(persons.size());
    std::vector<MeetingBriefMeeting> related;
    BuildCache cache;
    for (const ExploreMeeting* meeting : earlier) {
        const Participants present = participantsOf(*meeting, selfNames, cache);
        std::vector<std::string> attendeeIDs;
        std::optional<std::string> title;
        index.candidates(present, candidates);
        for (const std::size_t person : candidates) {
            // The index proposes more than the rules allow. With speakers "tom" and "tom hill" it
            // names the person "tom", whom `match` rejects.
            const std::optional<MeetingBriefMatch> found = match(persons[person], present);
            if (!found) {
                continue;
            }
            if (!title) {
                title = cleanedTitle(*meeting);
            }
            appearances[person].push_back({meeting->id, *title, meeting->startedAt, *found});
            for (MeetingBriefItem& item : openItems(persons[person], *meeting, present.headcount)) {
                items[person].push_back(std::move(item));
            }
            attendeeIDs.push_back(persons[person].id);
        }
        // An event without a series key belongs to no series; without this test, two empty keys
        // would count as the same one.
        const bool sameSeries =
            !eventSeries.empty() &&
            seriesKey(meeting->calendarTitle.value_or(meeting->title), cache) == eventSeries;
        // One recognised person or the shared series is enough, so an earlier session in which
        // nobody was recognised still appears, with an empty list of attendees.
        if (attendeeIDs.empty() && !sameSeries) {
            continue;
        }
        related.push_back({meeting->id, title ? *title : cleanedTitle(*meeting), meeting->startedAt,
                           meeting->duration, std::move(attendeeIDs), sameSeries, points(meeting->summary),
                           meeting->summary.has_value()});
    }

    MeetingBrief brief;
    for (std::size_t index = 0; index < persons.size(); ++index) {
        const Person& person = persons[index];
        MeetingBriefAttendee attendee;
        attendee.id = person.id;
        attendee.name = person.name;
        attendee.email = person.email;
        attendee.isOrganizer = person.isOrganizer;
        if (person.email) {
            if (const auto organization = People::organization(*person.email)) {
                attendee.domain = organization->domain;
                attendee.organization = organization->name;
            }
        }
        // The counts are taken before the lists are cut: with a limit of five, eight earlier
        // meetings give a count of 8 and five entries.
        attendee.meetingCount = static_cast<std::int64_t>(appearances[index].size());
        attendee.openItemCount = static_cast<std::int64_t>(items[index].size());
        // The minimum makes `resize` only ever shorten a list; a shorter one gets no blank
        // entries.
        appearances[index].resize(std::min(appearances[index].size(), appearanceLimit));
        items[index].resize(std::min(items[index].size(), itemLimit));
        attendee.appearances = std::move(appearances[index]);
        attendee.openItems = std::move(items[index]);
        brief.attendees.push_back(std::move(attendee));
    }
    // People order is the attendees' order here, so a stable sort keeps it
    // among equal counts.
    std::stable_sort(brief.attendees.begin(), brief.attendees.end(),
                     [](const MeetingBriefAttendee& a, const MeetingBriefAttendee& b) {
                         return a.meetingCount > b.meetingCount;
                     });
    brief.eventIdentity = event.identity();
    brief.title = event.title;
    brief.start = event.start;
    brief.end = event.end;
    brief.joinURL = CalendarMatcher::safeWebURL(event.joinURL);
    // Counted before the cut as well, so it can exceed the number of recent meetings shown.
    brief.relatedMeetingCount = static_cast<std::int64_t>(related.size());
    related.resize(std::min(related.size(), meetingLimit));
    brief.recentMeetings = std::move(related);
    brief.problems = std::move(problems);
    brief.generatedAt = now;
    return brief;
}

} // namespace mirvak
