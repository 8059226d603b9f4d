#pragma once

#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/Mirvak/calendar-views/CalendarViewsFixture.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace mirvak::test {

// A real recorder over an empty library in a temporary folder, whose
// calendars read the fixed system calendar; its briefs are built by the
// real brief service.
class BriefStoreFixture : public testing::Test {
public:
    static constexpr double base = 1'800'000'000;

protected:
    BriefStoreFixture();
    ~BriefStoreFixture() override;

    // The store with the system calendar switched on (or not) and holding
    // `events` once its refresh has landed.
    std::unique_ptr<RecorderStore> makeStore(std::vector<CalendarEvent> events, bool appleEnabled = true);
    static bool serveUntil(const std::function<bool()>& done);

    TemporaryFolder folder;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<FixedCalendar> system = std::make_shared<FixedCalendar>();
};

// An event of the system calendar "work" with Ana Lima invited.
CalendarEvent briefEvent(const std::string& id, const std::string& title, double startOffset,
                         double duration = 1800);

} // namespace mirvak::test
