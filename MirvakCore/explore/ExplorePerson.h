#pragma once

#include "MirvakCore/explore/ExploreMoment.h"
#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirvak {

class ZonedCalendar;

// One person of the people directory: somebody who spoke in the user's
// meetings, was invited to them or is talked about in them, with one
// appearance per meeting. Identified across builds by `key`.
struct ExplorePerson {
    // Moments are shared, not copied: the directory hands out the ones a
    // meeting's prepared parts made once, so that a directory of a whole
    // library (and every copy of it) copies no text. Several people, and a
    // line and a mention of one person, may share one moment.
    using Moment = std::shared_ptr<const ExploreMoment>;

    // A set of roles over an integer raw value.
    struct Role {
        std::int64_t rawValue = 0;

        static constexpr std::int64_t spoke = 1;
        static constexpr std::int64_t attended = 2;
        static constexpr std::int64_t mentioned = 4;

        bool contains(std::int64_t role) const { return (rawValue & role) == role; }
        void insert(std::int64_t role) { rawValue |= role; }
        Role united(Role other) const { return Role{rawValue | other.rawValue}; }
        bool operator==(const Role&) const = default;
    };

    struct Appearance {
        std::string meetingID;
        // The meeting's display title.
        std::string meetingTitle;
        Date startedAt;
        Role roles;
        double talkSeconds = 0;
        // talkSeconds over the meeting's whole talk time; none when either
        // is zero.
        std::optional<double> talkShare;
        std::int64_t mentionCount = 0;
        // The person's best spoken line, else the first mention; null when
        // neither.
        Moment line;

        const std::string& id() const { return meetingID; }
        // Equal fields, the line compared by value.
        bool operator==(const Appearance& other) const;
    };

    // The folded name the person was first collected under.
    std::string key;
    // That name as written.
    std::string name;
    std::optional<std::string> email;
    Role roles;
    // Newest meeting first.
    std::vector<Appearance> appearances;
    double talkSeconds = 0;
    // The surfaces of the strongest terms near the person's lines and
    // mentions, strongest first.
    std::vector<std::string> topTerms;
    // The lines that mention the person, at most three per meeting; newest
    // meeting first, then latest offset. None is null.
    std::vector<Moment> mentions;
    // Action items not done in the person's name.
    std::vector<ExploreMoment> openItems;
    // Seconds: the lower median of the gaps longer than an hour between the
    // person's meetings; none without such a gap.
    std::optional<double> medianGap;

    const std::string& id() const { return key; }
    std::int64_t meetingCount() const { return static_cast<std::int64_t>(appearances.size()); }
    // The newest and the oldest appearance's start.
    std::optional<Date> lastSeen() const;
    std::optional<Date> firstSeen() const;

    // Three appearances or more, a median gap, and more than
    // max(1.5 × medianGap, 14 days) since the last one.
    bool isFading(Date now) const;

    // For each of the `months` calendar months up to the one holding `now`,
    // oldest first: its first instant and the appearances from then up to
    // the next month's first instant. A month the calendar cannot form is
    // left out; `months` of 0 or less gives none.
    std::vector<std::pair<Date, std::int64_t>> monthly(Date now, const ZonedCalendar& calendar,
                                                       std::int64_t months) const;

    // Equal fields, the mentions compared by value.
    bool operator==(const ExplorePerson& other) const;
};

} // namespace mirvak
