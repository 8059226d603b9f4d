#include "Mirvak/calendar-views/MeetingBriefWindow.h"

#include "Mirvak/ui/ScreenFit.h"
#include "Mirvak/ui/ThemeFollower.h"
#include "Mirvak/calendar-views/MeetingBriefPanelContent.h"
#include "Mirvak/calendar-views/MeetingBriefWindowRules.h"
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/calendar/MeetingBriefModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/SkeletonDateFormatter.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace mirvak {

namespace {

constexpr int defaultWidth = 900;
constexpr int defaultHeight = 680;
constexpr int smallestWidth = 760;
constexpr int smallestHeight = 520;
constexpr int sidebarMinimum = 220;
constexpr int sidebarIdeal = 260;
constexpr int detailPadding = 24;
constexpr int footPadding = 10;
constexpr int minuteMilliseconds = 60'000;
constexpr int emptySymbolSide = 48;
constexpr int identityRole = Qt::UserRole;

// Colours the texts of a meeting's row for the list's selection: on the
// accent the selection is filled with, both read in the colour for text on
// the accent; elsewhere the title is primary and the start secondary.
void paintRowText(QWidget* row, bool selected) {
    QLabel* title = row->findChild<QLabel*>("brief-row-title");
    QLabel* when = row->findChild<QLabel*>("brief-row-start");
    setTextColor(title, selected ? ThemedColor(QPalette::HighlightedText) : ThemedColor(ColorRole::primaryText));
    setTextColor(when, selected ? ThemedColor(QPalette::HighlightedText) : ThemedColor(ColorRole::secondaryText));
}

// One meeting of the list: its title on one line, its start below.
QWidget* rowWidget(const CalendarEvent& event, const QString& start) {
    auto* row = new QWidget;
    auto* stack = new QVBoxLayout(row);
    stack->setContentsMargins(6, 4, 6, 4);
    stack->setSpacing(2);
    auto* title = new QLabel(QString::fromStdString(event.title), row);
    title->setObjectName("brief-row-title");
    stack->addWidget(title);
    auto* when = new QLabel(start, row);
    when->setObjectName("brief-row-start");
    setTextStyle(when, TextStyle::caption);
    stack->addWidget(when);
    paintRowText(row, false);
    return row;
}

bool sameList(const std::vector<CalendarEvent>& left, const std::vector<CalendarEvent>& right) {
    if (left.size() != right.size()) {
        return false;
    }
    for (std::size_t index = 0; index < left.size(); ++index) {
        if (left[index].identity() != right[index].identity() || left[index].title != right[index].title ||
            left[index].start != right[index].start) {
            return false;
        }
    }
    return true;
}

} // namespace

MeetingBriefWindow::MeetingBriefWindow(RecorderStore& store, Services services, QWidget* parent)
    : QWidget(parent), store_(store), services_(std::move(services)) {
    if (!services_.now) {
        services_.now = [] { return Date::now(); };
    }
    setWindowTitle(MeetingBriefWindowRules::title);
    fitOnScreen(*this, QSize(defaultWidth, defaultHeight), QSize(smallestWidth, smallestHeight));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    layout->addWidget(split);

    auto* sidebar = new QWidget(split);
    sidebar->setMinimumWidth(sidebarMinimum);
    auto* side = new QVBoxLayout(sidebar);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    list_ = new QListWidget(sidebar);
    list_->setObjectName("brief-meetings");
    list_->setAccessibleName("Upcoming meetings");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The empty list's hint is an item, whose colour the list's palette
    // does not reach: it is coloured again when the colours change.
    followTheme(list_, ThemedAspect::look, [this](const Theme&) {
        if (upcoming_.empty() && list_->count() == 1) {
            list_->item(0)->setForeground(roleColor(list_->palette(), ColorRole::secondaryText));
        }
    });
    side->addWidget(list_, 1);
    settings_ = new MeetingBriefNotificationSettings(store_.briefs(), services_.notifications, sidebar);
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(footPadding, footPadding, footPadding, footPadding);
    foot->addStretch(1);
    foot->addWidget(settings_);
    foot->addStretch(1);
    side->addLayout(foot);

    detail_ = new QStackedWidget(split);
    empty_ = new QWidget(detail_);
    empty_->setObjectName("brief-choose");
    auto* emptyStack = new QVBoxLayout(empty_);
    emptyStack->addStretch(1);
    auto* symbol = new QLabel(empty_);
    SymbolIcon::show(symbol, SymbolIcon::icon("person.text.rectangle"), emptySymbolSide);
    symbol->setAlignment(Qt::AlignCenter);
    emptyStack->addWidget(symbol);
    auto* emptyTitle = new QLabel(MeetingBriefWindowRules::emptyTitle, empty_);
    setTextStyle(emptyTitle, TextStyle::title2, QFont::DemiBold);
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyStack->addWidget(emptyTitle);
    auto* description = new QLabel(MeetingBriefWindowRules::emptyDescription, empty_);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignCenter);
    setTextColor(description, ColorRole::secondaryText);
    emptyStack->addWidget(description);
    emptyStack->addStretch(1);
    detail_->addWidget(empty_);
    scroll_ = new QScrollArea(detail_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    detail_->addWidget(scroll_);
    split->addWidget(sidebar);
    split->addWidget(detail_);
    split->setStretchFactor(1, 1);
    split->setSizes({sidebarIdeal, defaultWidth - sidebarIdeal});

    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current) {
        if (syncing_ || !current) {
            return;
        }
        const QVariant identity = current->data(identityRole);
        if (identity.isValid()) {
            store_.briefs().setSelectedEventIdentity(identity.toString().toStdString());
        }
    });
    // The rows are widgets of their own over the list's selection: they
    // take the colours for text on it while they are selected.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        for (int row = 0; row < list_->count(); ++row) {
            QListWidgetItem* item = list_->item(row);
            if (QWidget* shown = list_->itemWidget(item)) {
                paintRowText(shown, item->isSelected());
            }
        }
    });
    connect(&store_.calendars(), &CalendarCoordinator::changed, this, &MeetingBriefWindow::refresh);
    connect(&store_.briefs(), &MeetingBriefModel::changed, this, &MeetingBriefWindow::showSelection);
    auto* timer = new QTimer(this);
    timer->setInterval(minuteMilliseconds);
    connect(timer, &QTimer::timeout, this, &MeetingBriefWindow::tick);
    timer->start();
    refresh();
}

void MeetingBriefWindow::tick() {
    refresh();
}

void MeetingBriefWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!selectedOnce_) {
        selectedOnce_ = true;
        MeetingBriefModel& model = store_.briefs();
        const std::optional<std::string> initial =
            MeetingBriefWindowRules::initialSelection(upcoming_, model.selectedEventIdentity());
        if (initial != model.selectedEventIdentity()) {
            model.setSelectedEventIdentity(initial);
        }
        showSelection();
    }
}

void MeetingBriefWindow::refresh() {
    const CalendarCoordinator& calendars = store_.calendars();
    std::vector<CalendarEvent> upcoming = MeetingBriefWindowRules::upcoming(calendars.events(), services_.now());
    const bool connected = calendars.appleEnabled() || !calendars.accounts().empty();
    // The rows stay as they are while the list did not change.
    if (!listed_ || !sameList(upcoming, upcoming_) || (upcoming.empty() && list_->count() == 1 && list_->item(0)->text().toStdString() != MeetingBriefWindowRules::emptyListText(connected))) {
        listed_ = true;
        upcoming_ = std::move(upcoming);
        syncing_ = true;
        list_->clear();
        if (upcoming_.empty()) {
            auto* item = new QListWidgetItem(QString::fromStdString(MeetingBriefWindowRules::emptyListText(connected)));
            item->setFlags(Qt::ItemIsEnabled);
            item->setForeground(roleColor(palette(), ColorRole::secondaryText));
            QFont font = item->font();
            item->setFont(textFont(font, TextStyle::callout));
            list_->addItem(item);
            list_->setWordWrap(true);
            // The hint reads as a note in the empty list, not as a row:
            // room around it, and no focus to mark it as the current row.
            list_->setSpacing(8);
            list_->setFocusPolicy(Qt::NoFocus);
            list_->setCurrentItem(nullptr);
        } else {
            list_->setSpacing(0);
            list_->setFocusPolicy(Qt::StrongFocus);
            const ZonedCalendar calendar = ZonedCalendar::current();
            const SkeletonDateFormatter dates(calendar.localeName(), calendar.timeZoneID());
            for (const CalendarEvent& event : upcoming_) {
                auto* item = new QListWidgetItem;
                item->setData(identityRole, QString::fromStdString(event.identity()));
                const QString start =
                    QString::fromStdString(dates.format(MeetingBriefWindowRules::rowSkeleton, event.start));
                // The row is drawn by its widget; screen readers read the item.
                item->setData(Qt::AccessibleTextRole, QString::fromStdString(event.title) + ", " + start);
                QWidget* row = rowWidget(event, start);
                item->setSizeHint(row->sizeHint());
                list_->addItem(item);
                list_->setItemWidget(item, row);
            }
        }
        syncing_ = false;
    }
    showSelection();
}

void MeetingBriefWindow::showSelection() {
    const std::optional<std::string>& selected = store_.briefs().selectedEventIdentity();
    // The list highlights the selection only when it is listed.
    syncing_ = true;
    QListWidgetItem* highlighted = nullptr;
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        if (selected && item->data(identityRole).toString().toStdString() == *selected) {
            highlighted = item;
        }
    }
    if (highlighted) {
        list_->setCurrentItem(highlighted);
    } else {
        list_->clearSelection();
        list_->setCurrentItem(nullptr);
    }
    syncing_ = false;

    const std::optional<CalendarEvent> event =
        MeetingBriefWindowRules::selectedEvent(upcoming_, store_.calendars().events(), selected);
    if (!event) {
        if (content_) {
            scroll_->takeWidget();
            content_->deleteLater();
            content_ = nullptr;
        }
        detail_->setCurrentWidget(empty_);
        return;
    }
    if (!content_ || !(content_->event() == *event)) {
        if (content_) {
            scroll_->takeWidget();
            content_->deleteLater();
        }
        auto* padded = new MeetingBriefPanelContent(store_, *event, std::nullopt, true,
                                                    services_.bringMainWindowToFront);
        padded->setContentsMargins(detailPadding, detailPadding, detailPadding, detailPadding);
        content_ = padded;
        scroll_->setWidget(content_);
    }
    detail_->setCurrentWidget(scroll_);
}

} // namespace mirvak
