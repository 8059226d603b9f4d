#pragma once

#include "MirvakCore/calendar/MeetingBrief.h"
#include "MirvakCore/platform/Date.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QLabel;

namespace mirvak {

class MeetingBriefModel;

// One meeting brief, read-only: the header (title, start, how soon, the
// join link), who is on the call with what the user has with each of
// them, the earlier related meetings, the AI notes, and how the brief was
// made. The one way out is `openMeeting`, given by the host: without it
// every title and point is plain text.
class MeetingBriefView : public QWidget {
    Q_OBJECT

public:
    // Meeting id, optional source id, optional offset in seconds.
    using OpenMeeting =
        std::function<void(const std::string&, const std::optional<std::string>&, std::optional<double>)>;

    MeetingBriefView(MeetingBrief brief, MeetingBriefModel* model, OpenMeeting openMeeting, bool showsHeader,
                     QWidget* parent = nullptr);

    // The clock of the relative texts; the minute timer redraws the
    // header's with it.
    void setClock(std::function<Date()> now);

    const MeetingBrief& brief() const { return brief_; }

private:
    void build();
    void updateRelative();

    MeetingBrief brief_;
    MeetingBriefModel* model_ = nullptr;
    OpenMeeting openMeeting_;
    bool showsHeader_ = false;
    std::function<Date()> now_;
    QLabel* relative_ = nullptr;
};

} // namespace mirvak
