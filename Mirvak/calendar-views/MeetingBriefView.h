#pragma once

#include "MirvakCore/calendar/MeetingBrief.h"
#include "MirvakCore/platform/Date.h"

#include <QWidget>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QTimer;
class QVBoxLayout;

namespace mirvak {

class MeetingBriefModel;

// One meeting brief, read-only: the header (title, start, how soon, the
// join link), who is on the call with what the user has with each of
// them, the earlier related meetings, the AI notes, and how the brief was
// made. The one way out is `openMeeting`, given by the host: without it
// every title and point is plain text.
//
// A large brief makes its first attendee cards at once and holds a
// placeholder of about the card's height, named for the attendee, for each
// of the others; the cards are made in small steps after the first paint,
// a placeholder that comes into view first.
class MeetingBriefView : public QWidget {
    Q_OBJECT

public:
    // Meeting id, optional source id, optional offset in seconds.
    using OpenMeeting =
        std::function<void(const std::string&, const std::optional<std::string>&, std::optional<double>)>;

    MeetingBriefView(MeetingBrief brief, MeetingBriefModel* model, OpenMeeting openMeeting, bool showsHeader,
                     QWidget* parent = nullptr);
    ~MeetingBriefView() override;

    // The clock of the relative texts; the minute timer redraws the
    // header's with it.
    void setClock(std::function<Date()> now);

    const MeetingBrief& brief() const { return brief_; }

    // Whether every attendee has its card (no placeholder is left).
    bool cardsComplete() const { return placeholders_.empty(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct CardParts;

    void build();
    void updateRelative();
    QWidget* makeCard(const MeetingBriefAttendee& person);
    // Puts the card of attendee `index` where its placeholder is.
    void placeCard(std::size_t index);
    // Brings attendee `index` forward in the queue of cards to make.
    void wantCard(std::size_t index);
    void makeNextCards();

    MeetingBrief brief_;
    MeetingBriefModel* model_ = nullptr;
    OpenMeeting openMeeting_;
    bool showsHeader_ = false;
    std::function<Date()> now_;
    QLabel* relative_ = nullptr;
    std::unique_ptr<CardParts> parts_;
    QVBoxLayout* people_ = nullptr;
    // Attendee index → placeholder, for the cards not made yet.
    std::map<std::size_t, QWidget*> placeholders_;
    std::vector<std::size_t> wanted_;
    QTimer* filler_ = nullptr;
};

} // namespace mirvak
