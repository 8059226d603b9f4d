#pragma once

#include "Mirvak/calendar-views/CalendarConnectionView.h"
#include "MirvakCore/archive/library/manifest/CalendarProvider.h"
#include "MirvakCore/platform/Date.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace mirvak {

class CalendarCoordinator;
class SkeletonDateFormatter;

// The "Calendars" pane of the settings window: whether event titles name
// recordings, the system calendar with its calendars, the Google and
// Microsoft accounts with theirs, the refresh with the last problem, and
// the next meeting. It keeps no calendar state: it draws the coordinator
// (again on each of its changes) and each control calls one coordinator
// operation. "Connect another account…" opens the connection sheet for
// its provider.
//
// While the coordinator is busy or connecting the controls that start
// work are disabled and a spinner shows; "Use event titles for
// recordings" and "Join meeting" never are.
//
// GUI thread only. `now` is the clock the next meeting is chosen by.
class CalendarSettingsView : public QWidget {
    Q_OBJECT

public:
    explicit CalendarSettingsView(CalendarCoordinator& model, QWidget* parent = nullptr,
                                  std::function<Date()> now = {});
    ~CalendarSettingsView() override;

    const std::optional<CalendarProvider>& connectingProvider() const { return connectingProvider_; }
    // Opens the connection sheet for `provider`; none closes it.
    void setConnectingProvider(std::optional<CalendarProvider> provider);
    CalendarConnectionView* connectionSheet() const { return sheet_; }

private:
    void redraw();

    CalendarCoordinator& model_;
    std::function<Date()> now_;
    std::unique_ptr<SkeletonDateFormatter> formatter_;
    std::optional<CalendarProvider> connectingProvider_;
    QPointer<CalendarConnectionView> sheet_;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_;
};

} // namespace mirvak
