#pragma once

#include "MirvakCore/archive/library/manifest/CalendarAttendee.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The invited people of a calendar event: a list of attendees that copies
// share. The occurrences of a recurring event all hold the people of their
// series, and a series may invite a thousand people; each copy holding its
// own list would make the memory and the work of a calendar grow with
// occurrences times attendees instead of with what the calendar holds.
//
// Reads go to the shared list and never copy it. Every change first gives
// this value a list of its own when another one still shares it (copy on
// write), so a change never shows in any other copy. A reference or
// iterator taken from one copy stays valid until that copy changes or
// ends. Like a std::vector, one value is not safe to change on one thread
// while another reads it; distinct copies are, on any threads, whichever
// list they share.
class CalendarAttendees {
public:
    using value_type = CalendarAttendee;
    using size_type = std::size_t;
    using const_iterator = std::vector<CalendarAttendee>::const_iterator;
    using iterator = const_iterator;
    using const_reference = const CalendarAttendee&;

    CalendarAttendees() = default;
    CalendarAttendees(std::vector<CalendarAttendee> attendees); // NOLINT: a list stands for its people
    CalendarAttendees(std::initializer_list<CalendarAttendee> attendees);

    // The list as it stands; empty when there is none.
    const std::vector<CalendarAttendee>& list() const;
    operator const std::vector<CalendarAttendee>&() const { return list(); } // NOLINT: read like the list

    bool empty() const { return !items_ || items_->empty(); }
    std::size_t size() const { return items_ ? items_->size() : 0; }
    const_iterator begin() const { return list().begin(); }
    const_iterator end() const { return list().end(); }
    const CalendarAttendee& operator[](std::size_t index) const { return list()[index]; }
    const CalendarAttendee& at(std::size_t index) const { return list().at(index); }
    const CalendarAttendee& front() const { return list().front(); }
    const CalendarAttendee& back() const { return list().back(); }

    // The list of this value alone, to change in place: copied first when
    // another value shares it.
    std::vector<CalendarAttendee>& edit();
    void push_back(CalendarAttendee attendee) { edit().push_back(std::move(attendee)); }
    template <class... Arguments>
    CalendarAttendee& emplace_back(Arguments&&... arguments) {
        return edit().emplace_back(std::forward<Arguments>(arguments)...);
    }
    void reserve(std::size_t count) { edit().reserve(count); }
    void clear() { items_.reset(); }

    // Whether the two share one list (then they are equal without a look
    // at the people).
    bool sharesListWith(const CalendarAttendees& other) const { return items_ == other.items_; }

    bool operator==(const CalendarAttendees& other) const;
    bool operator==(const std::vector<CalendarAttendee>& other) const { return list() == other; }

private:
    // Null for an empty list. Only ever changed while this value holds it
    // alone.
    std::shared_ptr<std::vector<CalendarAttendee>> items_;
};

// JSON form: the array of the attendees.
void to_json(nlohmann::json& json, const CalendarAttendees& attendees);

} // namespace mirvak
