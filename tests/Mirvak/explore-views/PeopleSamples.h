#pragma once

#include "MirvakCore/explore/ExplorePerson.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirvak::test {

constexpr double secondsPerDay = 86400;

// A person with one appearance per start in `starts` (give them newest
// first), each in the person's roles, in meetings "<key>-<n>".
inline ExplorePerson personNamed(std::string name, std::int64_t roles = ExplorePerson::Role::spoke,
                                 std::vector<Date> starts = {}, std::optional<double> medianGap = std::nullopt) {
    ExplorePerson person;
    person.key = name;
    for (char& c : person.key) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    person.name = std::move(name);
    person.roles = ExplorePerson::Role{roles};
    person.medianGap = medianGap;
    for (std::size_t index = 0; index < starts.size(); ++index) {
        ExplorePerson::Appearance appearance;
        appearance.meetingID = person.key + "-" + std::to_string(index);
        appearance.meetingTitle = "Meeting " + std::to_string(index + 1);
        appearance.startedAt = starts[index];
        appearance.roles = person.roles;
        person.appearances.push_back(std::move(appearance));
    }
    return person;
}

// `count` starts, `gapDays` apart, the newest `agoDays` before `now`.
inline std::vector<Date> startsBefore(Date now, double agoDays, std::size_t count, double gapDays) {
    std::vector<Date> starts;
    for (std::size_t index = 0; index < count; ++index) {
        starts.push_back(Date{now.secondsSince1970 - (agoDays + gapDays * static_cast<double>(index)) * secondsPerDay});
    }
    return starts;
}

} // namespace mirvak::test
