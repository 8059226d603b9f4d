#include "Mirvak/calendar-views/MeetingBriefWindow.h"

#include "Mirvak/ui/ScreenFit.h"
#include "Mirvak/calendar-views/MeetingBriefList.h"
#include "Mirvak/calendar-views/MeetingBriefPanelContent.h"
#include "Mirvak/calendar-views/MeetingBriefWindowRules.h"
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/calendar/MeetingBriefModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/SkeletonDateFormatter.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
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
constexpr int rowHorizontalPadding = 6;
constexpr int rowVerticalPadding = 4;
constexpr int rowLineSpacing = 2;

// The fonts of a meeting's row: its title in the list's font, its start in
// the caption style.
QFont startFont(const QStyleOptionViewItem& option) { return textFont(option.font, TextStyle::caption); }

// The hint of the empty list: callout text in the secondary colour,
// wrapped as the list wraps it.
QStyleOptionViewItem hintOption(const QStyleOptionViewItem& option) {
    QStyleOptionViewItem hint = option;
    hint.font = textFont(option.font, TextStyle::callout);
    hint.palette.setColor(QPalette::Text, roleColor(option.palette, ColorRole::secondaryText));
    return hint;
}

// One meeting of the list: its title on one line, its start below, each
// cut with an ellipsis where the column ends. On the list's selection both
// read in the colour for text on the accent it is filled with; elsewhere
// the title is primary and the start secondary. Colours are read from the
// palette as each row is drawn, so they follow the desktop's scheme.
class MeetingRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!index.data(MeetingBriefList::identityRole).isValid()) {
            return QStyledItemDelegate::sizeHint(hintOption(option), index);
        }
        // No width of its own: the row spans the column, and a long title
        // is cut rather than widening the list.
        return {0, 2 * rowVerticalPadding + QFontMetrics(option.font).height() + rowLineSpacing +
                       QFontMetrics(startFont(option)).height()};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!index.data(MeetingBriefList::identityRole).isValid()) {
            QStyledItemDelegate::paint(painter, hintOption(option), index);
            return;
        }
        // The item's own look (selection, hover, focus) without its text.
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : option.state & QStyle::State_Active   ? QPalette::Active
                                                                                   : QPalette::Inactive;
        const QColor onSelection = option.palette.color(group, QPalette::HighlightedText);
        const QRect box = option.rect.adjusted(rowHorizontalPadding, rowVerticalPadding, -rowHorizontalPadding,
                                               -rowVerticalPadding);
        const QFontMetrics titleMetrics(option.font);
        const QFont caption = startFont(option);
        const QFontMetrics captionMetrics(caption);
        painter->save();
        painter->setFont(option.font);
        painter->setPen(selected ? onSelection : roleColor(option.palette, ColorRole::primaryText));
        painter->drawText(QRect(box.left(), box.top(), box.width(), titleMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, box.width()));
        painter->setFont(caption);
        painter->setPen(selected ? onSelection : roleColor(option.palette, ColorRole::secondaryText));
        painter->drawText(
            QRect(box.left(), box.top() + titleMetrics.height() + rowLineSpacing, box.width(), captionMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            captionMetrics.elidedText(index.data(MeetingBriefList::startRole).toString(), Qt::ElideRight, box.width()));
        painter->restore();
    }
};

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
    rows_ = new MeetingBriefList(this);
    list_ = new QListView(sidebar);
    list_->setObjectName("brief-meetings");
    list_->setAccessibleName("Upcoming meetings");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setItemDelegate(new MeetingRowDelegate(list_));
    list_->setModel(rows_);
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

    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (syncing_ || !current.isValid()) {
            return;
        }
        const QVariant identity = current.data(MeetingBriefList::identityRole);
        if (identity.isValid()) {
            store_.briefs().setSelectedEventIdentity(identity.toString().toStdString());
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

MeetingBriefWindow::~MeetingBriefWindow() = default;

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
    upcoming_ = MeetingBriefWindowRules::upcoming(calendars.events(), services_.now());
    const bool connected = calendars.appleEnabled() || !calendars.accounts().empty();
    // A meeting chosen in the list that leaves it (it ended, or left the
    // calendars) gives way to the next one while the window shows, so that
    // neither the detail nor the list's current row, which a screen reader
    // reads, stays on a meeting no longer listed.
    MeetingBriefModel& model = store_.briefs();
    std::optional<std::string> selection = model.selectedEventIdentity();
    if (isVisible() && selection) {
        std::vector<std::string> listed;
        listed.reserve(rows_->rows().size());
        for (const MeetingBriefList::Row& row : rows_->rows()) {
            listed.push_back(row.identity);
        }
        selection = MeetingBriefWindowRules::selectionAfterChange(listed, upcoming_, selection);
    }
    // The rows change in place: an unchanged list keeps them all, and the
    // view and the screen reader hear only of the rows that came or went.
    syncing_ = true;
    if (upcoming_.empty()) {
        rows_->setHint(QString::fromStdString(MeetingBriefWindowRules::emptyListText(connected)));
        // The hint reads as a note in the empty list, not as a row: room
        // around it, wrapped, and no focus to mark it as the current row;
        // a list that had the focus hands it on.
        if (list_->hasFocus()) {
            focusNextChild();
        }
        setListLook(true);
        list_->setCurrentIndex({});
    } else {
        setListLook(false);
        rows_->setRows(listRows());
    }
    syncing_ = false;
    if (selection != model.selectedEventIdentity()) {
        model.setSelectedEventIdentity(selection); // shows it, as the model tells of the change
        return;
    }
    showSelection();
}

std::vector<MeetingBriefList::Row> MeetingBriefWindow::listRows() {
    const ZonedCalendar calendar = ZonedCalendar::current();
    // The starts as shown, kept from one change to the next while the
    // locale and the time zone stay: most rows of a change are those of the
    // one before.
    if (calendar.localeName() != startsLocale_ || calendar.timeZoneID() != startsZone_) {
        startsLocale_ = calendar.localeName();
        startsZone_ = calendar.timeZoneID();
        starts_.clear();
        dates_.reset();
    }
    std::unordered_map<std::int64_t, QString> shown;
    std::vector<MeetingBriefList::Row> rows;
    rows.reserve(upcoming_.size());
    for (const CalendarEvent& event : upcoming_) {
        const auto second = static_cast<std::int64_t>(std::floor(event.start.secondsSince1970));
        auto found = shown.find(second);
        if (found == shown.end()) {
            const auto known = starts_.find(second);
            if (known != starts_.end()) {
                found = shown.emplace(second, known->second).first;
            } else {
                if (!dates_) {
                    dates_ = std::make_unique<SkeletonDateFormatter>(startsLocale_, startsZone_);
                }
                found = shown
                            .emplace(second, QString::fromStdString(
                                                 dates_->format(MeetingBriefWindowRules::rowSkeleton, event.start)))
                            .first;
            }
        }
        rows.push_back({event.identity(), QString::fromStdString(event.title), found->second});
    }
    starts_ = std::move(shown);
    return rows;
}

void MeetingBriefWindow::setListLook(bool hint) {
    if (list_->wordWrap() == hint && list_->uniformItemSizes() == !hint) {
        return;
    }
    list_->setWordWrap(hint);
    list_->setSpacing(hint ? 8 : 0);
    list_->setFocusPolicy(hint ? Qt::NoFocus : Qt::StrongFocus);
    // Every meeting's row is as high as the next, so the view measures one
    // of them, not each.
    list_->setUniformItemSizes(!hint);
}

void MeetingBriefWindow::showSelection() {
    const std::optional<std::string>& selected = store_.briefs().selectedEventIdentity();
    // The list highlights the selection only when it is listed.
    syncing_ = true;
    const int row = selected && !rows_->hint() ? rows_->rowOf(*selected) : -1;
    if (row >= 0) {
        list_->setCurrentIndex(rows_->index(row));
    } else {
        list_->clearSelection();
        list_->setCurrentIndex({});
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
