#pragma once

#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/calendar/MeetingBrief.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QVBoxLayout;

namespace mirvak {

class RecorderStore;

// The brief of one calendar event: the brief once it is built, the
// model's problem when building failed, a loading row meanwhile. It asks
// the model for the brief itself whenever what the brief is built from
// changes, and re-reads the AI setting when shown and whenever its window
// becomes active. An earlier meeting opens in the main window; while a
// recording runs the brief opens nothing.
class MeetingBriefPanelContent : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* loadingText = "Reading earlier meetings\u2026";

    // `bringMainWindowToFront` runs after an earlier meeting was opened.
    MeetingBriefPanelContent(RecorderStore& store, CalendarEvent event, std::optional<std::string> excluding,
                             bool showsHeader, std::function<void()> bringMainWindowToFront = {},
                             QWidget* parent = nullptr);

    const CalendarEvent& event() const { return event_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Shown { nothing,
                       brief,
                       problem,
                       loading };

    void load();
    void redraw();

    RecorderStore& store_;
    CalendarEvent event_;
    std::optional<std::string> excluding_;
    bool showsHeader_ = false;
    std::function<void()> bringMainWindowToFront_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* body_ = nullptr;
    Shown shown_ = Shown::nothing;
    std::optional<MeetingBrief> shownBrief_;
    std::string shownProblem_;
    bool shownOpens_ = false;
    QObject* watchedWindow_ = nullptr;
};

} // namespace mirvak
