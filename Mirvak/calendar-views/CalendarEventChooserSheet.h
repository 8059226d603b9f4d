#pragma once

#include "Mirvak/calendar-views/CalendarReviewContent.h"

#include <QDialog>

#include <functional>
#include <vector>

namespace mirvak {

// The sheet in which the user picks the event a recording is linked to:
// a title, a note that the recording's title is kept, and one flat
// two-line button per overlapping event (at most 300 high, then it
// scrolls), or a hint when there is none; "Cancel" (also Escape) closes
// it. Window-modal over the review's window.
//
// Choosing a row closes the sheet and then calls `chosen` with the event;
// any other way of closing it calls nothing.
class CalendarEventChooserSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 520;
    static constexpr int maximumListHeight = 300;

    CalendarEventChooserSheet(const std::vector<CalendarReviewContent::Candidate>& candidates,
                              std::function<void(const CalendarEvent&)> chosen, QWidget* parent = nullptr);

    static constexpr const char* titleText = "Choose calendar event";
    static constexpr const char* noteText = "Events overlapping this recording from selected calendars. Changing the "
                                            "link preserves your recording title.";
    static constexpr const char* emptyText =
        "No overlapping events in the current calendar cache. Refresh calendars in Settings.";

private:
    std::function<void(const CalendarEvent&)> chosen_;
};

} // namespace mirvak
