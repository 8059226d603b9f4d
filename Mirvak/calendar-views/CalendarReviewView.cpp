/*
 * Draws one meeting's calendar link as a column of widgets and carries out linking, unlinking and
 * choosing. Its rows come from redraw(), which derives the content from the entry and the
 * coordinator, empties the column and fills it again. saveLink raises the saving flag, hands the
 * write to the service and, once the result is back, lowers the flag and redraws. The chooser is a
 * separate dialog that feeds its choice into saveLink.
 */
#include "Mirvak/calendar-views/CalendarReviewView.h"

#include "Mirvak/calendar-views/CalendarEventChooserSheet.h"
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/ui/SkeletonDateFormatter.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace mirvak {

namespace {

QLabel* line(const std::string& text, TextStyle style, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setTextStyle(label, style);
    return label;
}

} // namespace

// The formatter takes the zone that is current at construction and is not replaced later. It and
// the column are made in the initializer list because the redraw at the end of the body needs
// both.
CalendarReviewView::CalendarReviewView(ArchiveEntry entry, CatalogService& service, CalendarCoordinator* calendars,
                                       std::function<void()> changed, QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)), service_(service), calendars_(calendars),
      changed_(std::move(changed)),
      formatter_(std::make_unique<SkeletonDateFormatter>(std::string(), ZonedCalendar::currentZoneID())),
      column_(new QVBoxLayout(this)) {
    setObjectName("calendarReviewSection");
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(6);
    column_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (calendars) {
        // The candidates are the coordinator's events: a refresh may add or
        // take away "Link calendar event…" without anything else happening.
        connect(calendars, &CalendarCoordinator::changed, this, &CalendarReviewView::redraw);
    }
    redraw();
}

// The sheet's parent is the window, not this view, so it would outlive the view while its callback
// still points here. A sheet that has already deleted itself leaves chooser_ null.
CalendarReviewView::~CalendarReviewView() {
    if (chooser_) {
        delete chooser_.data();
    }
}

void CalendarReviewView::setEntry(ArchiveEntry entry) {
    entry_ = std::move(entry);
    redraw();
}

void CalendarReviewView::setChoosing(bool choosing) {
    // Asking for the present state does nothing. This also guarantees that chooser_ is set when
    // reject is called below, and that a second sheet is not opened over the first.
    if (choosing == this->choosing()) {
        return;
    }
    if (!choosing) {
        // Rejecting emits finished, and the handler connected below clears chooser_ and emits
        // stateChanged, so nothing is left to do here.
        chooser_->reject();
        return;
    }
    // The sheet copies the events it is given. A coordinator refresh may replace content_ while
    // the sheet is open, but its rows stay as they were.
    auto* sheet = new CalendarEventChooserSheet(
        content_.candidates,
        [this](const CalendarEvent& event) { saveLink(event); }, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    chooser_ = sheet;
    // However the sheet ends, it is no longer shown; only a row's choice
    // (inside the sheet) starts a change.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // The comparison keeps a late signal from an earlier sheet from clearing the pointer to a
        // newer one. When a row is chosen this runs before saveLink, so choosing() is already
        // false when the write starts.
        if (chooser_ == sheet) {
            chooser_ = nullptr;
        }
        emit stateChanged();
    });
    sheet->open();
    emit stateChanged();
}

void CalendarReviewView::saveLink(std::optional<CalendarEvent> event) {
    // The flag and the cleared problem come before the redraw, so the buttons are drawn disabled
    // and the old message is gone before the write is requested.
    saving_ = true;
    problem_.reset();
    redraw();
    const Meeting& meeting = entry_.meeting;
    std::future<ArchiveEntry> written =
        service_.setCalendarEvent(entry_.directory, meeting.id(), std::move(event), false, meeting.title(), false);
    continueOnGuiThread(this, std::move(written), [this](std::future<ArchiveEntry> result) {
        try {
            // A failed write is rethrown here, which skips changed_ and leaves the entry as it
            // was. A std::exception thrown by changed_ itself would also end up as the problem
            // text.
            result.get();
            if (changed_) {
                changed_();
            }
        } catch (const std::exception& error) {
            problem_ = describe(error);
        }
        // The owner may already have called setEntry from changed_, which redraws with the buttons
        // still disabled. Lowering the flag and drawing once more enables them, after a failure
        // too.
        saving_ = false;
        redraw();
    });
}

QPushButton* CalendarReviewView::linkButton(const char* title, const std::string& url, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(QString::fromStdString(url));
    setButtonTextColor(button, ColorRole::accent);
    // The handler keeps its own copy of the address, because content_ is replaced on each redraw.
    // Strict mode makes a malformed address an invalid URL instead of having Qt correct it.
    connect(button, &QPushButton::clicked, this,
            [url] { QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode)); });
    return button;
}

void CalendarReviewView::clearRows() {
    // takeAt hands the layout item to the caller, hence the delete, but does not delete the
    // widget. The widget may be the button whose click led here, so it is hidden at once and
    // destroyed only when control is back in the event loop.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

void CalendarReviewView::redraw() {
    // Computed before anything is built, so every row below comes from the same snapshot. With no
    // link, no candidate and no problem the column stays empty.
    content_ = CalendarReviewContent::of(entry_.meeting, calendars_.data(), *formatter_);
    clearRows();
    using State = CalendarReviewContent::State;
    if (content_.state == State::linked) {
        auto* header = new QWidget(this);
        auto* headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(0, 0, 0, 0);
        headerRow->setSpacing(6);
        auto* symbol = new QLabel(header);
        // The icon's side is the line height of the title's text style, so it scales with the
        // font.
        const int side = QFontMetrics(textFont(font(), TextStyle::callout)).height();
        SymbolIcon::show(symbol, SymbolIcon::icon("calendar"), side);
        headerRow->addWidget(symbol);
        QLabel* title = line(content_.titleLine, TextStyle::callout, header);
        setTextStyle(title, TextStyle::callout, QFont::Medium);
        headerRow->addWidget(title, 1);
        column_->addWidget(header);
        QLabel* start = line(content_.startLine, TextStyle::caption, this);
        setTextColor(start, ColorRole::secondaryText);
        column_->addWidget(start);
        if (content_.attendeeLine) {
            QLabel* attendees = line(*content_.attendeeLine, TextStyle::callout, this);
            setTextColor(attendees, ColorRole::secondaryText);
            column_->addWidget(attendees);
        }
        if (content_.organizerLine) {
            QLabel* organizer = line(*content_.organizerLine, TextStyle::caption, this);
            setTextColor(organizer, ColorRole::secondaryText);
            column_->addWidget(organizer);
        }
        auto* controls = new QWidget(this);
        auto* row = new QHBoxLayout(controls);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        if (content_.eventURL) {
            row->addWidget(linkButton(CalendarReviewContent::openEventTitle, *content_.eventURL, controls));
        }
        if (content_.joinURL) {
            row->addWidget(linkButton(CalendarReviewContent::meetingLinkTitle, *content_.joinURL, controls));
        }
        auto* unlink = new QPushButton(CalendarReviewContent::unlinkTitle, controls);
        // Only controls that can lead to a write are disabled while saving; the link buttons stay
        // usable.
        unlink->setEnabled(!saving_);
        connect(unlink, &QPushButton::clicked, this, [this] { saveLink(std::nullopt); });
        row->addWidget(unlink);
        if (content_.choosesAnother) {
            auto* another = new QPushButton(CalendarReviewContent::chooseAnotherTitle, controls);
            another->setEnabled(!saving_);
            connect(another, &QPushButton::clicked, this, [this] { setChoosing(true); });
            row->addWidget(another);
        }
        // This has to follow the last addWidget, since it styles the buttons that are children of
        // controls at this moment.
        for (QPushButton* button : controls->findChildren<QPushButton*>()) {
            setTextStyle(button, TextStyle::caption);
        }
        column_->addWidget(controls);
    } else if (content_.state == State::offer) {
        auto* link = new QPushButton(SymbolIcon::icon("calendar.badge.plus"), CalendarReviewContent::linkTitle, this);
        link->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        setTextStyle(link, TextStyle::callout);
        link->setEnabled(!saving_);
        connect(link, &QPushButton::clicked, this, [this] { setChoosing(true); });
        column_->addWidget(link);
    }
    // Outside the state branches, so a failed first link shows its message below the offer button,
    // and a failed unlink below the linked event.
    if (problem_) {
        QLabel* problem = line(*problem_, TextStyle::caption, this);
        problem->setObjectName("calendarLinkProblem");
        problem->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setTextColor(problem, ColorRole::concern);
        column_->addWidget(problem);
    }
    emit stateChanged();
}

} // namespace mirvak
