#pragma once

#include "Mirvak/ui/Theme.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <functional>
#include <memory>

namespace mirvak {

// What every row of one list shares: the window's theme, the user's
// calendar (one per list, not one per row) and the clock. The list that
// builds the rows owns it and hands the same one to each row.
struct ActionItemRowContext {
    Theme theme;
    std::shared_ptr<ZonedCalendar> calendar = std::make_shared<ZonedCalendar>(ZonedCalendar::current());
    std::function<Date()> now = [] { return Date::now(); };
};

} // namespace mirvak
