/*
 * Works out which calendar event a recording belongs to and shows its brief in a collapsible row.
 * A calendar change, the minute timer, a new clock and a pick in the menu all lead to tick(),
 * which stores the candidates and the event and then calls redraw(). redraw() brings the widgets
 * in line with that state and the expanded flag, so it can run at any time after construction. It
 * keeps the menu and the brief while what they were made from is the same, so a tick that finds
 * nothing new leaves both alone.
 */
#include "Mirvak/calendar-views/MeetingBriefPanel.h"

#include "Mirvak/calendar-views/MeetingBriefPanelContent.h"
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/SkeletonDateFormatter.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/MnemonicText.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace mirvak {

namespace {

constexpr int minuteMilliseconds = 60'000;
constexpr int symbolSide = 16;
constexpr int contentInset = 10;
// The locale's short time: hour in its cycle and minutes.
constexpr const char* timeSkeleton = "jmm";

} // namespace

MeetingBriefPanel::MeetingBriefPanel(RecorderStore& store, ArchiveEntry entry, QWidget* parent)
    : QWidget(parent), store_(store), entry_(std::move(entry)), now_([] { return Date::now(); }) {
    setObjectName("recording-meeting-brief");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    toggle_ = new QToolButton(this);
    toggle_->setObjectName("brief-toggle");
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setAutoRaise(true);
    toggle_->setCheckable(true);
    toggle_->setFont(textFont(font(), TextStyle::headline));
    row->addWidget(toggle_);
    plainTitle_ = new QLabel("Brief", this);
    plainTitle_->setObjectName("brief-plain-title");
    setTextStyle(plainTitle_, TextStyle::headline);
    row->addWidget(plainTitle_);
    row->addStretch(1);
    menuButton_ = new QToolButton(this);
    menuButton_->setObjectName("brief-event-menu");
    menuButton_->setAutoRaise(true);
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menu_ = new QMenu(menuButton_);
    menuButton_->setMenu(menu_);
    row->addWidget(menuButton_);
    column->addLayout(row);
    connect(toggle_, &QToolButton::toggled, this, [this](bool on) { setExpanded(on); });
    // The event follows the calendar's events and the minute, not every
    // change of the recorder: a running recording changes it several times
    // a second, and each tick is a pass over every calendar event.
    connect(&store_.calendars(), &CalendarCoordinator::changed, this, &MeetingBriefPanel::tick);
    auto* timer = new QTimer(this);
    timer->setInterval(minuteMilliseconds);
    connect(timer, &QTimer::timeout, this, &MeetingBriefPanel::tick);
    timer->start();
    // Comes last because redraw() uses the toggle, the plain title and the menu button without
    // checking them. It also fills the panel now rather than after the first minute.
    tick();
}

std::optional<CalendarEvent> MeetingBriefPanel::eventFor(const std::vector<CalendarEvent>& candidates,
                                                         const std::optional<std::string>& chosenIdentity,
                                                         const std::optional<CalendarEvent>& automatic) {
    // The match is returned from the fresh candidates, so a new title or time of the picked event
    // shows at the next tick.
    if (chosenIdentity) {
        for (const CalendarEvent& candidate : candidates) {
            if (candidate.identity() == *chosenIdentity) {
                return candidate;
            }
        }
    }
    return automatic;
}

std::optional<std::string> MeetingBriefPanel::menuTitle(bool hasEvent, std::size_t candidates) {
    // A single candidate leaves nothing to choose between; the empty result makes redraw() hide
    // the menu button.
    if (candidates < 2) {
        return std::nullopt;
    }
    return hasEvent ? "Change Event" : "Choose Event";
}

std::string MeetingBriefPanel::itemTitle(const CalendarEvent& event, const std::string& time) {
    return event.title + " \u00b7 " + time;
}

void MeetingBriefPanel::setClock(std::function<Date()> now) {
    now_ = std::move(now);
    tick();
}

void MeetingBriefPanel::setExpanded(bool expanded) {
    if (expanded_ == expanded) {
        return;
    }
    expanded_ = expanded;
    redraw();
}

void MeetingBriefPanel::choose(const std::string& identity) {
    // The identity is kept without a check. While no candidate carries it, tick() falls back to
    // the store's event, and the pick wins again once such a candidate returns.
    chosenIdentity_ = identity;
    tick();
}

void MeetingBriefPanel::tick() {
    const Date now = now_();
    candidates_ = store_.briefCandidates(entry_, now);
    // No automatic event is passed in, so an empty result means that no pick applies, and only
    // then is the store asked for its own choice.
    std::optional<CalendarEvent> event = eventFor(candidates_, chosenIdentity_, std::nullopt);
    if (!event) {
        event = store_.briefEvent(entry_, now);
    }
    event_ = std::move(event);
    redraw();
}

void MeetingBriefPanel::redraw() {
    const std::optional<std::string> menuTitle = MeetingBriefPanel::menuTitle(event_.has_value(), candidates_.size());
    // With neither an event nor a choice to offer the whole panel goes. The pointer is cleared at
    // once although the deletion is deferred, so the next redraw builds new content instead of
    // using the dying one.
    if (!event_ && !menuTitle) {
        setVisible(false);
        if (content_) {
            content_->deleteLater();
            content_ = nullptr;
        }
        return;
    }
    setVisible(true);
    const QIcon symbol = SymbolIcon::icon("person.text.rectangle");
    toggle_->setVisible(event_.has_value());
    // Several candidates without an event still need a heading beside "Choose Event", so the plain
    // title takes the toggle's place.
    plainTitle_->setVisible(!event_);
    if (event_) {
        toggle_->setText(literalMnemonicText("Brief: " + event_->title));
        toggle_->setIcon(symbol);
        toggle_->setIconSize(QSize(symbolSide, symbolSide));
        toggle_->setArrowType(expanded_ ? Qt::DownArrow : Qt::RightArrow);
        // setChecked() emits toggled when the state differs. With signals blocked, writing the
        // state back does not come round to setExpanded() again.
        toggle_->blockSignals(true);
        toggle_->setChecked(expanded_);
        toggle_->blockSignals(false);
    }
    menuButton_->setVisible(menuTitle.has_value());
    if (menuTitle) {
        menuButton_->setText(literalMnemonicText(*menuTitle));
    }
    // The menu is made again only for other candidates.
    if (menuTitle && candidates_ != menuCandidates_) {
        // Remembered only when the menu is really filled. If the candidates drop below two and the
        // same ones return later, the list still matches the old entries and nothing is rebuilt.
        menuCandidates_ = candidates_;
        menu_->clear();
        const ZonedCalendar calendar = ZonedCalendar::current();
        const SkeletonDateFormatter dates(calendar.localeName(), calendar.timeZoneID());
        for (const CalendarEvent& candidate : candidates_) {
            QAction* action =
                menu_->addAction(literalMnemonicText(itemTitle(candidate, dates.format(timeSkeleton, candidate.start))));
            // Held by value in the action, since each tick replaces candidates_.
            const std::string identity = candidate.identity();
            action->setData(QString::fromStdString(identity));
            connect(action, &QAction::triggered, this, [this, identity] { choose(identity); });
        }
    }
    // The brief is made again only for another event.
    const bool wanted = event_ && expanded_;
    // The events are compared with ==, not by identity() alone, so the same event with changed
    // details can also get a new brief.
    if (content_ && (!wanted || !(content_->event() == *event_))) {
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
    if (wanted && !content_) {
        // The recording's own meeting ID goes in as `excluding`, which the content hands to the
        // model with each load. The empty function means that no window is brought forward after a
        // meeting is opened.
        content_ = new MeetingBriefPanelContent(store_, *event_, entry_.meeting.id(), false, {}, this);
        content_->setContentsMargins(0, contentInset, 0, 0);
        layout()->addWidget(content_);
    }
}

} // namespace mirvak
