/*
 * Shows the brief of one event by following the model: load() asks for the brief and redraw()
 * draws whatever the model holds at that moment. A change in the model only redraws, while a
 * change in the store asks again first. redraw() compares the new state with the four values it
 * remembers and replaces the single body widget only when one differs, so frequent signals cost
 * little more than a comparison. The event is fixed for the widget's life; another event needs
 * another widget.
 */
#include "Mirvak/calendar-views/MeetingBriefPanelContent.h"

#include "Mirvak/calendar-views/MeetingBriefView.h"
#include "Mirvak/calendar/MeetingBriefModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/LoadingSpinner.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/TextStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace mirvak {

namespace {

// A small spinner beside "Reading earlier meetings…" in the secondary
// colour, read as that text.
QWidget* loadingRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    const QString text = QString::fromUtf8(MeetingBriefPanelContent::loadingText);
    row->setAccessibleName(text);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* spinner = new LoadingSpinner(14, row);
    spinner->setObjectName("brief-loading-spinner");
    layout->addWidget(spinner, 0, Qt::AlignVCenter);
    auto* label = new QLabel(text, row);
    label->setObjectName("brief-loading-text");
    label->setTextFormat(Qt::PlainText);
    setTextColor(label, ColorRole::secondaryText);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

} // namespace

MeetingBriefPanelContent::MeetingBriefPanelContent(RecorderStore& store, CalendarEvent event,
                                                   std::optional<std::string> excluding, bool showsHeader,
                                                   std::function<void()> bringMainWindowToFront, QWidget* parent)
    : QWidget(parent), store_(store), event_(std::move(event)), excluding_(std::move(excluding)),
      showsHeader_(showsHeader), bringMainWindowToFront_(std::move(bringMainWindowToFront)),
      layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    MeetingBriefModel& model = store_.briefs();
    connect(&model, &MeetingBriefModel::changed, this, &MeetingBriefPanelContent::redraw);
    // The archive moving on changes what the brief is built from; the
    // model builds again only when the key did change.
    connect(&store_, &RecorderStore::changed, this, [this] {
        load();
        redraw();
    });
    model.refreshEnhancer();
    // Both signals are connected before this, so a change the model reports during the load is not
    // missed. The redraw after it shows a brief the model already has, or else the problem or the
    // loading row.
    load();
    redraw();
}

void MeetingBriefPanelContent::load() {
    MeetingBriefModel& model = store_.briefs();
    model.load(event_, store_.entries(), MeetingBriefModel::loadKey(event_, model.recorder()), excluding_);
}

void MeetingBriefPanelContent::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    store_.briefs().refreshEnhancer();
    // There is no notice of a changed AI setting: it is read again each
    // time the window comes forward.
    QWidget* top = window();
    // The widget can be shown again inside another window. The filter then moves along, so
    // activating the old window no longer refreshes; the same window keeps the filter it has.
    if (top != watchedWindow_) {
        if (watchedWindow_) {
            watchedWindow_->removeEventFilter(this);
        }
        watchedWindow_ = top;
        top->installEventFilter(this);
    }
}

bool MeetingBriefPanelContent::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::WindowActivate) {
        store_.briefs().refreshEnhancer();
    }
    // The event is only observed. The base class returns false, so the window still handles its
    // own activation.
    return QWidget::eventFilter(watched, event);
}

void MeetingBriefPanelContent::redraw() {
    const MeetingBriefModel& model = store_.briefs();
    const std::optional<MeetingBrief> brief = model.brief(event_);
    const bool opens = !store_.isRecording();
    Shown shown = Shown::loading;
    std::string problem;
    // A finished brief wins over a problem recorded for the same event, and loading is what
    // remains when there is neither.
    if (brief) {
        shown = Shown::brief;
    } else if (const auto found = model.problems().find(event_.identity()); found != model.problems().end()) {
        shown = Shown::problem;
        problem = found->second;
    }
    // The brief is drawn again only when something it shows changed.
    if (shown == shown_ && brief == shownBrief_ && problem == shownProblem_ && opens == shownOpens_) {
        return;
    }
    shown_ = shown;
    shownBrief_ = brief;
    shownProblem_ = problem;
    shownOpens_ = opens;
    if (body_) {
        // Hidden now so that the old and the new body are not seen together. Deletion waits
        // because a click inside the body goes through the store, whose change signal can lead
        // back here while the button is still handling it.
        body_->hide();
        body_->deleteLater();
        body_ = nullptr;
    }
    switch (shown) {
    case Shown::brief: {
        MeetingBriefView::OpenMeeting open;
        // While a recording runs the callback stays empty, and the view then makes plain labels
        // where it would make links.
        if (opens) {
            open = [this](const std::string& meetingID, const std::optional<std::string>& sourceID,
                          std::optional<double> offset) {
                // A click on a meeting's title carries neither source nor offset and so arrives
                // here as an empty source and offset 0.
                store_.openExploreMoment(meetingID, sourceID.value_or(std::string()), offset.value_or(0));
                if (bringMainWindowToFront_) {
                    bringMainWindowToFront_();
                }
            };
        }
        body_ = new MeetingBriefView(*brief, &store_.briefs(), std::move(open), showsHeader_, this);
        break;
    }
    case Shown::problem:
        body_ = new ProblemLabel(QString::fromStdString(problem), "exclamationmark.triangle", this);
        break;
    case Shown::loading:
    // Not reached with the states chosen above; it shares this branch so that every case sets
    // body_, which is used right after the switch.
    case Shown::nothing:
        body_ = loadingRow(this);
        break;
    }
    body_->setObjectName("brief-content-body");
    layout_->addWidget(body_);
}

} // namespace mirvak
