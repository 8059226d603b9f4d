#pragma once

#include "Mirvak/calendar-views/CalendarEventChooserSheet.h"
#include "Mirvak/calendar-views/CalendarReviewContent.h"
#include "Mirvak/catalog/ArchiveEntry.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace mirvak {

class CalendarCoordinator;
class CatalogService;
class SkeletonDateFormatter;

// The calendar section of a recording's review: the linked event (title,
// start, attendees, organizer, its safe links) with "Unlink event" and,
// with a coordinator, "Choose another event…"; without a link, "Link
// calendar event…" while the coordinator holds an overlapping event; and
// the problem of the last failed change in orange.
//
// A change is written by the catalog service's calendar link writer (by
// hand: reviewed, the title kept), the same writer the recorder's
// automatic enrichment uses. The view never edits its entry: after a
// success it calls `changed`, and the owner hands it the reloaded entry
// through `setEntry`.
//
// Threading: GUI thread only. The write runs on the catalog service's
// executor; its result comes back through `continueOnGuiThread`, dropped
// once the view is gone. The coordinator is held weakly and its `changed`
// redraws the section.
class CalendarReviewView : public QWidget {
    Q_OBJECT

public:
    CalendarReviewView(ArchiveEntry entry, CatalogService& service, CalendarCoordinator* calendars,
                       std::function<void()> changed, QWidget* parent = nullptr);
    ~CalendarReviewView() override;

    const ArchiveEntry& entry() const { return entry_; }
    // The owner's reloaded entry (the same meeting, or after navigation
    // another one).
    void setEntry(ArchiveEntry entry);

    // Links `event`, or unlinks with none; returns at once.
    void saveLink(std::optional<CalendarEvent> event);

    bool choosing() const { return chooser_ != nullptr; }
    // Opens or closes the chooser sheet.
    void setChoosing(bool choosing);
    bool saving() const { return saving_; }
    const std::optional<std::string>& problem() const { return problem_; }
    // What is shown now.
    const CalendarReviewContent& content() const { return content_; }
    CalendarEventChooserSheet* chooser() const { return chooser_; }

signals:
    // The section's state (saving, problem, choosing) or content changed.
    void stateChanged();

private:
    void redraw();
    void clearRows();
    QPushButton* linkButton(const char* title, const std::string& url, QWidget* parent);

    ArchiveEntry entry_;
    CatalogService& service_;
    QPointer<CalendarCoordinator> calendars_;
    std::function<void()> changed_;
    std::unique_ptr<SkeletonDateFormatter> formatter_;
    bool saving_ = false;
    std::optional<std::string> problem_;
    CalendarReviewContent content_;
    QPointer<CalendarEventChooserSheet> chooser_;
    QVBoxLayout* column_;
};

} // namespace mirvak
