#pragma once

#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/calendar/MeetingBrief.h"
#include "MirvakCore/explore/ExploreMeeting.h"
#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace mirvak {

// Builds the brief of one calendar event from the library's earlier
// meetings: who the event's people are (not the user, rooms, resource
// calendars or note-taking bots), in which earlier meetings each was
// recognised (by address, calendar name, speaker name, or tentatively by a
// first name that only one speaker had), their open action items, and the
// related earlier meetings with a few summary points each.
//
// Pure functions: no clock (the caller passes `now`), no input or output,
// no state; any thread may call them. Keys compare folded
// (MeetingBriefPeople::fold). Each earlier meeting is visited once and its
// participant sets and speaker keys are made once per call.
struct MeetingBriefBuilder {
    static constexpr std::size_t appearanceLimit = 5;
    static constexpr std::size_t itemLimit = 5;
    static constexpr std::size_t meetingLimit = 4;
    static constexpr std::size_t pointLimit = 4;

    using Keys = std::unordered_set<std::string>;

    // One person of the event.
    struct Person {
        std::string id; // the normalised address, else "name:" + name key
        std::string name;
        std::optional<std::string> email; // normalised
        Keys nameKeys;                    // of the name and of the address
        std::optional<std::string> firstName;
        bool isOrganizer = false;
        bool firstNameIsUnique = false; // no other person of the event has it
        bool operator==(const Person&) const = default;
    };

    // What is known of the people of one earlier meeting.
    struct Participants {
        Keys emails;        // of the kept calendar attendees, folded
        Keys calendarNames; // their name keys and address keys
        Keys speakerNames;  // name keys of the other people's speaker labels
        bool hasCalendarAttendees = false;
        std::int64_t headcount = 0; // kept attendees, else speakers
    };

    // The event's people: its attendees in order, then the organiser,
    // leaving out the user (`isSelf`, or a key among `selfNames`), rooms,
    // resources and bots, entries without address or key, repeats of an
    // id, and entries without address whose keys an earlier person has.
    static std::vector<Person> people(const CalendarEvent& event, const Keys& selfNames);
    // Whether `people` gives anyone, answered at the first person found:
    // the first entry that passes the rules of one entry is always kept.
    static bool hasPeople(const CalendarEvent& event, const Keys& selfNames);

    static Participants participants(const ExploreMeeting& meeting, const Keys& selfNames);

    // How the person was recognised in the meeting, if at all: the first of
    // address, a multi-word calendar name, a multi-word speaker name, or a
    // unique first name that is the only speaker with that first word in a
    // meeting without calendar attendees.
    static std::optional<MeetingBriefMatch> match(const Person& person, const Participants& participants);

    // The meeting's open items that the person owns, that the user owes
    // them from a meeting of the two, or whose text names them.
    static std::vector<MeetingBriefItem> openItems(const Person& person, const ExploreMeeting& meeting,
                                                   std::int64_t headcount);

    // Whether the text names the person: one of its multi-word keys, or its
    // unique first name of three or more characters, as whole words,
    // folded, hyphens read as spaces.
    static bool mentions(const Person& person, std::string_view text);

    // The overview, two decisions, four topics and one question, repeats
    // (folded) dropped, the first four kept.
    static std::vector<MeetingBriefPoint> points(const std::optional<SummaryDocument>& summary);
    static std::optional<MeetingBriefPoint> point(const SummaryClaim& claim, MeetingBriefPoint::Kind kind);

    // The brief of the event over the meetings that started before it
    // (`excluding` left out), newest first. Cannot fail.
    static MeetingBrief build(const CalendarEvent& event,
                              const std::vector<std::shared_ptr<const ExploreMeeting>>& meetings,
                              std::vector<std::string> problems, const Keys& selfNames,
                              const std::optional<std::string>& excluding, Date now);
};

} // namespace mirvak
