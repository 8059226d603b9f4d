/*
 * Shows the action items of all meetings, grouped under meeting headers, with a filter, search,
 * focus and sort, a scan banner and a checklist export. Controls push a setting into the model;
 * its `changed` signal leads to `refresh`, which copies the model's state back into the widgets
 * and has `refreshList` place the rows. Edits go from a row through `applyChange` to the model and
 * come back to the row by way of `refresh`. Loads are tied to a key made of store revisions,
 * checked when the view is shown and when the store changes. A single-shot timer regroups the
 * items when a new day starts.
 */
#include "Mirvak/meeting/ActionItemsArchiveView.h"

#include "Mirvak/ui/CheckableButtonAccessible.h"
#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/meeting/ActionItemDetails.h"
#include "Mirvak/meeting/ActionItemRow.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/BusyBar.h"
#include "Mirvak/ui/MeetingExportSavePanel.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/ScrollPane.h"
#include "Mirvak/ui/SkeletonListRows.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/SearchFieldClearButton.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <set>

namespace mirvak {

namespace {

// Rows made at first, and added each time the list nears its end.
constexpr std::size_t rowBatch = 60;

QProgressBar* spinner(QWidget* parent) { return busyBar(QSize(48, 6), QString(), parent); }

// The newline keeps the two ids apart: "a" with "bc" and "ab" with "c" would both give "abc" if
// simply joined. The key is unique as long as a meeting id holds no newline.
std::string rowKey(const std::string& meetingID, const std::string& itemID) {
    return meetingID + "\n" + itemID;
}

// The scan banner's box: the text colour at 4.5 % in a rounded rectangle.
class BannerBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.045);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

} // namespace

// Builds the widgets first, then connects the model and the store, then restores the settings.
// That order matters: a restored setting can make the model emit `changed`, and `refresh` touches
// nearly all the widgets made here, so they must exist by then.
ActionItemsArchiveView::ActionItemsArchiveView(RecorderStore& store, Options options, QWidget* parent)
    : QWidget(parent), store_(store), options_(std::move(options)) {
    savePanel_ = new MeetingExportSavePanel(this);
    // Filled in before the model is made below, since the model is given `options_.desktop` in its
    // constructor. A chooser passed in by the caller is left alone.
    if (!options_.desktop.chooseDestination) {
        // The guard pointer covers a call that comes after the panel is gone: the answer is then
        // "no destination", and `done` still gets called.
        QPointer<MeetingExportSavePanel> panel(savePanel_);
        options_.desktop.chooseDestination = [panel](std::function<void(std::optional<std::filesystem::path>)> done) {
            if (!panel) {
                done(std::nullopt);
                return;
            }
            panel->choose(ActionItemsOverviewModel::exportFilename, tr(ActionItemsOverviewModel::exportTitle),
                          tr(ActionItemsOverviewModel::exportMessage),
                          MeetingExportSavePanel::ContentType::markdown(), {}, std::move(done));
        };
    }
    model_ = new ActionItemsOverviewModel(options_.desktop, this);
    context_ = std::make_shared<ActionItemRowContext>();
    context_->theme = options_.theme ? options_.theme() : Theme{};
    if (options_.desktop.calendar) {
        context_->calendar = std::make_shared<ZonedCalendar>(options_.desktop.calendar());
    }
    if (options_.desktop.now) {
        context_->now = options_.desktop.now;
    }
    // Starting values for `storeChanged`, which acts on a change from these and not on the state
    // itself.
    archivePresented_ = store_.archivePresented();
    wasRecording_ = store_.isRecording();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    // Header: title and subtitle, the load spinner and the filter.
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(5);
    auto* title = new QLabel(tr("Action items"), this);
    title->setFont(textFont(font(), TextStyle::title, QFont::Bold));
    auto* subtitle = new QLabel(tr("Follow-ups found in your meeting transcripts and the ones you added."), this);
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    loading_ = spinner(this);
    loading_->setAccessibleName(tr("Loading"));
    header->addWidget(loading_, 0, Qt::AlignTop);
    filterBox_ = new QWidget(this);
    filterBox_->setAccessibleName(tr("Show action items"));
    auto* segments = new QHBoxLayout(filterBox_);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    filterGroup_ = new QButtonGroup(this);
    filterGroup_->setExclusive(true);
    for (const ActionItemFilter filter : allActionItemFilters) {
        auto* segment = new QPushButton(QString::fromStdString(std::string(mirvak::title(filter))), filterBox_);
        segment->setCheckable(true);
        CheckableButtonAccessible::install(segment);
        segment->setAutoDefault(false);
        segments->addWidget(segment);
        filterGroup_->addButton(segment, int(filter));
    }
    connect(filterGroup_, &QButtonGroup::idClicked, this,
            [this](int id) { chooseFilter(ActionItemFilter(id)); });
    header->addWidget(filterBox_, 0, Qt::AlignTop);
    column->addLayout(header);

    // Toolbar: search, focus, sort and export.
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(12);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(tr("Search tasks, owners, or meetings"));
    search_->setAccessibleName(tr("Search action items"));
    enableNamedClearButton(*search_);
    // This signal also fires when `refresh` sets the text, which then passes the model the search
    // it already holds. The search isn't written to the defaults, unlike the filter, focus and
    // sort.
    connect(search_, &QLineEdit::textChanged, this,
            [this](const QString& text) { model_->setSearch(text.toStdString()); });
    toolbar->addWidget(search_, 1);
    toolbar->addWidget(new QLabel(tr("Focus"), this));
    focus_ = new QComboBox(this);
    focus_->setAccessibleName(tr("Focus"));
    for (const ActionItemFocus focus : allActionItemFocuses) {
        focus_->addItem(QString::fromStdString(capitalizedTitle(mirvak::title(focus))), int(focus));
    }
    // `activated` comes from the user's choice and not from `setCurrentIndex`, so `refresh` can
    // follow the model without storing anything. The choice must be stored as well as applied,
    // because `restoreSettings` overwrites the model from the defaults at each show.
    connect(focus_, &QComboBox::activated, this, [this](int index) {
        const auto focus = ActionItemFocus(focus_->itemData(index).toInt());
        store_.defaults().setString(focusKey, toString(focus));
        model_->setFocus(focus);
    });
    toolbar->addWidget(focus_);
    toolbar->addWidget(new QLabel(tr("Sort"), this));
    sort_ = new QComboBox(this);
    sort_->setAccessibleName(tr("Sort"));
    for (const ActionItemSort sort : allActionItemSorts) {
        sort_->addItem(QString::fromStdString(capitalizedTitle(mirvak::title(sort))), int(sort));
    }
    connect(sort_, &QComboBox::activated, this, [this](int index) {
        const auto sort = ActionItemSort(sort_->itemData(index).toInt());
        store_.defaults().setString(sortKey, toString(sort));
        model_->setSort(sort);
    });
    toolbar->addWidget(sort_);
    export_ = new QToolButton(this);
    export_->setText(tr("Export"));
    export_->setIcon(SymbolIcon::icon("square.and.arrow.up"));
    export_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    export_->setPopupMode(QToolButton::InstantPopup);
    export_->setToolTip(tr("Export the items currently shown"));
    // The button doesn't take ownership of a menu set on it, so the menu is given the button as
    // its parent.
    auto* exportMenu = new QMenu(export_);
    connect(exportMenu->addAction(SymbolIcon::icon("doc.on.doc"), tr("Copy Checklist")), &QAction::triggered, this,
            [this] { model_->copyChecklist(service()); });
    connect(exportMenu->addAction(SymbolIcon::icon("square.and.arrow.down"), tr("Save Markdown\u2026")),
            &QAction::triggered, this, [this] { model_->exportChecklist(service()); });
    export_->setMenu(exportMenu);
    toolbar->addWidget(export_);
    column->addLayout(toolbar);

    exportStatus_ = new QLabel(this);
    exportStatus_->setTextFormat(Qt::PlainText);
    exportStatus_->setFont(textFont(font(), TextStyle::caption));
    exportStatus_->setForegroundRole(QPalette::PlaceholderText);
    exportStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(exportStatus_);

    // The scan banner.
    banner_ = new BannerBox(this);
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(10, 10, 10, 10);
    bannerRow->setSpacing(10);
    // `icon` is still in scope in the `else` branch, which removes the label when no symbol could
    // be shown, so that the row has no empty gap.
    if (auto* icon = new QLabel(banner_);
        SymbolIcon::showTinted(icon, "sparkle.magnifyingglass", 16, QPalette::PlaceholderText)) {
        bannerRow->addWidget(icon);
    } else {
        delete icon;
    }
    bannerText_ = new QLabel(banner_);
    bannerText_->setWordWrap(true);
    bannerRow->addWidget(bannerText_, 1);
    scanning_ = spinner(banner_);
    scanning_->setAccessibleName(tr("Scanning"));
    bannerRow->addWidget(scanning_);
    find_ = new QPushButton(tr("Find Action Items"), banner_);
    find_->setDefault(true);
    connect(find_, &QPushButton::clicked, this,
            [this] { model_->scanUnscannedMeetings(store_.entries(), service()); });
    bannerRow->addWidget(find_);
    column->addWidget(banner_);

    problems_ = new QWidget(this);
    auto* problemLines = new QVBoxLayout(problems_);
    problemLines->setContentsMargins(0, 0, 0, 0);
    problemLines->setSpacing(4);
    problems_->hide();
    column->addWidget(problems_);

    // The main area: skeleton, empty state or the list.
    main_ = new QStackedWidget(this);
    skeleton_ = new SkeletonListRows(6, tr("Reading action items"), main_);
    main_->addWidget(skeleton_);
    empty_ = new QWidget(main_);
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->addStretch(1);
    if (auto* icon = new QLabel(empty_); !SymbolIcon::showTinted(icon, "checklist", 48, QPalette::PlaceholderText)) {
        delete icon;
    } else {
        icon->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(icon);
    }
    emptyTitle_ = new QLabel(empty_);
    emptyTitle_->setTextFormat(Qt::PlainText);
    emptyTitle_->setFont(textFont(font(), TextStyle::title2, QFont::Bold));
    emptyTitle_->setAlignment(Qt::AlignCenter);
    emptyDescription_ = new QLabel(empty_);
    emptyDescription_->setTextFormat(Qt::PlainText);
    emptyDescription_->setWordWrap(true);
    emptyDescription_->setAlignment(Qt::AlignCenter);
    emptyDescription_->setForegroundRole(QPalette::PlaceholderText);
    emptyColumn->addWidget(emptyTitle_);
    emptyColumn->addWidget(emptyDescription_);
    emptyColumn->addStretch(2);
    main_->addWidget(empty_);
    scroll_ = ScrollPane().horizontalBar(Qt::ScrollBarAsNeeded).make(main_);
    scroll_->setAccessibleName(tr("Action items by meeting"));
    listPage_ = new QWidget(scroll_);
    listLayout_ = new QVBoxLayout(listPage_);
    listLayout_->setContentsMargins(0, 0, 8, 0);
    listLayout_->setSpacing(6);
    scroll_->setWidget(listPage_);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { makeMoreRowsIfNearEnd(); });
    // When rows are added or the window is resized, the range moves while the value may stay the
    // same, so `valueChanged` alone would miss that the end is near.
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { makeMoreRowsIfNearEnd(); });
    main_->addWidget(scroll_);
    column->addWidget(main_, 1);

    // Single shot, since the wait differs from day to day; the handler arms the next one itself.
    dayTimer_ = new QTimer(this);
    dayTimer_->setSingleShot(true);
    connect(dayTimer_, &QTimer::timeout, this, [this] {
        // A new day: the day-bound focuses change, nothing is read again.
        model_->regroup();
        armDayTimer();
    });

    connect(model_, &ActionItemsOverviewModel::changed, this, [this] { refresh(); });
    connect(&store_, &RecorderStore::changed, this, [this] { storeChanged(); });
    restoreSettings();
    refresh();
}

ActionItemsArchiveView::~ActionItemsArchiveView() {
    keyedLoad_.request_stop();
}

// --- Rules -------------------------------------------------------------------

ActionItemsArchiveView::EmptyState ActionItemsArchiveView::emptyState(ActionItemFilter filter,
                                                                      ActionItemFocus focus,
                                                                      const std::string& search) {
    // A focus or search narrows the list, so the filter's own text would mislead: an empty "open"
    // list under a search for "budget" doesn't mean that there are no open items.
    if (focus != ActionItemFocus::everything || !search.empty()) {
        return {"No matching action items",
                "Try another focus or search. Tasks are matched by text, assigned owner, notes, and meeting title."};
    }
    const std::string description = "Open a transcribed meeting and choose Find Action Items, or add your own in the "
                                    "meeting\u2019s Action items section.";
    switch (filter) {
    case ActionItemFilter::open:
        return {"No open action items", description};
    case ActionItemFilter::done:
        return {"No completed action items", description};
    case ActionItemFilter::all:
        return {"No action items yet", description};
    }
    return {"No action items yet", description};
}

std::string ActionItemsArchiveView::bannerText(std::size_t unscanned) {
    if (unscanned == 1) {
        return tr("1 transcribed meeting hasn\u2019t been scanned for action items.").toStdString();
    }
    return (QLocale::system().toString(qulonglong(unscanned)) +
            tr(" transcribed meetings haven\u2019t been scanned for action items."))
        .toStdString();
}

// Raises the first character of the text and the first after a space, and leaves the rest: "due
// soon" becomes "Due Soon", while "follow-up" becomes "Follow-up", since a hyphen starts no word.
std::string ActionItemsArchiveView::capitalizedTitle(std::string_view title) {
    QString text = QString::fromUtf8(title.data(), qsizetype(title.size()));
    bool wordStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            text[i] = text[i].toUpper();
            wordStart = false;
        }
    }
    return text.toStdString();
}

// An absent value and one that doesn't parse both give the default, so an unknown setting can't
// keep the view from opening. The same holds for focus and sort below.
ActionItemFilter ActionItemsArchiveView::restoredFilter(const std::optional<std::string>& stored) {
    return stored ? parseActionItemFilter(*stored).value_or(ActionItemFilter::open) : ActionItemFilter::open;
}

ActionItemFocus ActionItemsArchiveView::restoredFocus(const std::optional<std::string>& stored) {
    return stored ? parseActionItemFocus(*stored).value_or(ActionItemFocus::everything) : ActionItemFocus::everything;
}

ActionItemSort ActionItemsArchiveView::restoredSort(const std::optional<std::string>& stored) {
    return stored ? parseActionItemSort(*stored).value_or(ActionItemSort::timeline) : ActionItemSort::timeline;
}

std::string ActionItemsArchiveView::meetingDate(Date date, const ZonedCalendar& calendar) {
    return ActionItemDetails::dateText("EEEMMMdy", date, calendar);
}

// Takes the start of today and adds a calendar day instead of 24 hours, because a day on which the
// clocks change can last 23 or 25 hours. At 22:30 on an ordinary day the result is 90 minutes, or
// 5,400,000 ms.
std::int64_t ActionItemsArchiveView::millisecondsToNextDay(Date now, const ZonedCalendar& calendar) {
    const auto start = calendar.startOfDay(now);
    const auto next = start ? calendar.addingDays(*start, 1) : std::nullopt;
    if (!next) {
        return 3'600'000; // look again in an hour
    }
    // At least a second: with 0.2 s left the timer waits 1000 ms, so it fires past midnight and
    // can't spin on tiny or negative waits.
    return std::max<std::int64_t>(1000, std::int64_t((next->secondsSince1970 - now.secondsSince1970) * 1000.0));
}

// --- State -------------------------------------------------------------------

ActionItemsOverviewModel::Service ActionItemsArchiveView::service() const {
    return options_.service ? *options_.service : ActionItemsOverviewModel::Service::of(store_.catalogService());
}

// Runs at construction and at each show, so a choice stored elsewhere while the view was hidden
// takes effect. The defaults win over whatever the model holds.
void ActionItemsArchiveView::restoreSettings() {
    const UserDefaults& defaults = store_.defaults();
    model_->setFilter(restoredFilter(defaults.string(filterKey)));
    model_->setFocus(restoredFocus(defaults.string(focusKey)));
    model_->setSort(restoredSort(defaults.string(sortKey)));
}

void ActionItemsArchiveView::chooseFilter(ActionItemFilter filter) {
    store_.defaults().setString(filterKey, toString(filter));
    model_->setFilter(filter);
}

void ActionItemsArchiveView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    restoreSettings();
    // The key changes when either revision or the number of entries does; revisions 4 and 7 with
    // 12 entries give "4:7:12". With an equal key the load already started for this state still
    // serves, so showing the view again reads nothing.
    const std::string key = std::to_string(store_.archiveRevision()) + ":" + std::to_string(store_.momentsRevision()) +
                            ":" + std::to_string(store_.entries().size());
    if (key != loadKey_) {
        startKeyedLoad();
    }
    // The top-level window can differ from one show to the next, if the view was given another
    // parent. Only the current window should report its activations here.
    if (QWidget* top = window(); top != watchedWindow_) {
        if (watchedWindow_) {
            watchedWindow_->removeEventFilter(this);
        }
        watchedWindow_ = top;
        top->installEventFilter(this);
    }
    armDayTimer();
}

void ActionItemsArchiveView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    dayTimer_->stop();
}

bool ActionItemsArchiveView::eventFilter(QObject* watched, QEvent* event) {
    // Coming back after a suspend or a clock or zone change: the next day
    // starts at another moment than the timer thought.
    if (watched == watchedWindow_ && event->type() == QEvent::WindowActivate && isVisible()) {
        // Put into the existing context instead of a new one, because the rows already made were
        // handed that object. It comes before `regroup`, so that a refresh caused by it finds the
        // new calendar.
        context_->calendar = std::make_shared<ZonedCalendar>(
            options_.desktop.calendar ? options_.desktop.calendar() : ZonedCalendar::current());
        model_->regroup();
        armDayTimer();
    }
    return QWidget::eventFilter(watched, event);
}

void ActionItemsArchiveView::armDayTimer() {
    const Date now = options_.desktop.now ? options_.desktop.now() : Date::now();
    const ZonedCalendar calendar = options_.desktop.calendar ? options_.desktop.calendar() : ZonedCalendar::current();
    // The cap is 25 hours, or 90,000,000 ms: room for a day lengthened by a clock change, and well
    // inside the `int` that the timer takes. Starting a running timer restarts it, so repeated
    // calls leave one pending shot.
    dayTimer_->start(int(std::min<std::int64_t>(millisecondsToNextDay(now, calendar), 24LL * 3600 * 1000 + 3'600'000)));
}

void ActionItemsArchiveView::startKeyedLoad() {
    // Recorded when the load starts, not when it ends, so that further store signals with the same
    // key leave the running load alone.
    loadKey_ = std::to_string(store_.archiveRevision()) + ":" + std::to_string(store_.momentsRevision()) + ":" +
               std::to_string(store_.entries().size());
    // Stops the previous keyed load first. A stop source stays stopped once asked, so a fresh one
    // is needed, or the new load would begin with a token that is already stopped.
    keyedLoad_.request_stop();
    keyedLoad_ = std::stop_source();
    model_->load(store_.entries(), service(), keyedLoad_.get_token());
}

void ActionItemsArchiveView::storeChanged() {
    const bool presented = store_.archivePresented();
    if (presented && !archivePresented_) {
        model_->load(store_.entries(), service());
    }
    archivePresented_ = presented;
    // A hidden view leaves `loadKey_` as it is; the mismatch remains, and `showEvent` starts the
    // load then.
    if (isVisible()) {
        const std::string key = std::to_string(store_.archiveRevision()) + ":" +
                                std::to_string(store_.momentsRevision()) + ":" + std::to_string(store_.entries().size());
        if (key != loadKey_) {
            startKeyedLoad();
        }
    }
    // Recording decides whether `find_` and the rows are enabled, but it is read from the store,
    // so the model's signal can't be relied on to bring this refresh.
    if (store_.isRecording() != wasRecording_) {
        wasRecording_ = store_.isRecording();
        refresh();
    }
}

// Brings the widgets in line with the model after a change. The filter, focus, sort and search
// controls are set only where they differ, which among other things leaves the cursor in the
// search field alone while the user types.
void ActionItemsArchiveView::refresh() {
    const ActionItemsOverviewModel& model = *model_;
    loading_->setVisible(model.isLoading());
    if (QAbstractButton* segment = filterGroup_->button(int(model.filter())); segment && !segment->isChecked()) {
        segment->setChecked(true);
    }
    if (const int index = focus_->findData(int(model.focus())); index != focus_->currentIndex()) {
        focus_->setCurrentIndex(index);
    }
    if (const int index = sort_->findData(int(model.sort())); index != sort_->currentIndex()) {
        sort_->setCurrentIndex(index);
    }
    if (search_->text().toStdString() != model.search()) {
        search_->setText(QString::fromStdString(model.search()));
    }
    export_->setEnabled(!model.groups().empty() && !model.isExporting());
    exportStatus_->setText(QString::fromStdString(model.exportStatus().value_or("")));
    exportStatus_->setVisible(model.exportStatus().has_value());

    const std::size_t unscanned = model.overview().unscannedMeetingIDs.size();
    banner_->setVisible(unscanned > 0);
    if (unscanned > 0) {
        bannerText_->setText(QString::fromStdString(bannerText(unscanned)));
    }
    scanning_->setVisible(model.isScanning());
    find_->setEnabled(!model.isScanning() && !store_.isRecording());

    refreshProblems();

    if (!model.hasLoaded()) {
        main_->setCurrentWidget(skeleton_);
    } else if (model.groups().empty()) {
        const EmptyState texts = emptyState(model.filter(), model.focus(), model.search());
        emptyTitle_->setText(QString::fromStdString(texts.title));
        emptyDescription_->setText(QString::fromStdString(texts.description));
        main_->setCurrentWidget(empty_);
    } else {
        main_->setCurrentWidget(scroll_);
    }
    refreshList();
}

void ActionItemsArchiveView::refreshProblems() {
    // The same problems leave the labels in place, so text selected in one survives the frequent
    // calls from `refresh`.
    if (problemsShown_ == model_->problems()) {
        return;
    }
    problemsShown_ = model_->problems();
    QLayout* lines = problems_->layout();
    while (QLayoutItem* item = lines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const std::string& problem : problemsShown_) {
        auto* label = new ProblemLabel(QString::fromStdString(problem), "exclamationmark.triangle.fill", problems_);
        label->setTextFont(textFont(font(), TextStyle::caption));
        label->setSelectable(true);
        label->setWrapping(true);
        lines->addWidget(label);
    }
    problems_->setVisible(!problemsShown_.empty());
}

// Enters the header in `headers_` itself, where `refreshList` then looks it up. Title, date and
// entry flag are kept beside the widget to tell later whether it still fits. Without an entry
// there is no button and `open` stays null.
QWidget* ActionItemsArchiveView::makeHeader(const ActionItemMeetingGroup& group, bool hasEntry) {
    auto* header = new QWidget(listPage_);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 12, 0, 2);
    auto* title = new QLabel(QString::fromStdString(group.title), header);
    title->setTextFormat(Qt::PlainText);
    title->setFont(textFont(font(), TextStyle::body, QFont::Bold));
    auto* date = new QLabel(QString::fromStdString(meetingDate(group.startedAt, *context_->calendar)), header);
    date->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(title);
    row->addWidget(date);
    row->addStretch(1);
    QPushButton* open = nullptr;
    if (hasEntry) {
        open = new QPushButton(tr("Open Meeting"), header);
        open->setFlat(true);
        open->setAutoDefault(false);
        open->setFont(textFont(font(), TextStyle::caption));
        const std::string meetingID = group.meetingID;
        connect(open, &QPushButton::clicked, this, [this, meetingID] {
            // Looked up by id at the click, since a load may have replaced the entries after the
            // header was made. For a meeting that is gone the click does nothing.
            const auto found = model_->entriesByID().find(meetingID);
            if (found != model_->entriesByID().end()) {
                store_.openReview(found->second);
            }
        });
        row->addWidget(open);
    }
    headers_[group.meetingID] = Header{header, open, group.title, group.startedAt, hasEntry};
    return header;
}

void ActionItemsArchiveView::applyChange(const std::string& meetingID, const ActionItemChange& change,
                                         std::function<void(bool)> done) {
    // Read at the moment of the change: a recording started since the row
    // was made refuses it.
    const auto found = model_->entriesByID().find(meetingID);
    // A refusal must still answer, or an editor waiting for it would stay in its saving state. The
    // answer comes before this call returns, so callers have to be ready for that.
    if (found == model_->entriesByID().end() || store_.isRecording()) {
        done(false);
        return;
    }
    model_->apply(change, found->second, store_.entries(), service(), std::move(done));
}

// Rebuilds the order of the list while keeping its widgets. Headers and rows that still show move
// from `headers_` and `rows_` into new maps, so what remains in the old ones is no longer wanted.
// Reusing a row, and not making it anew, is what keeps an edit in progress inside it.
void ActionItemsArchiveView::refreshList() {
    if (rowBudget_ == 0) {
        rowBudget_ = rowBatch;
    }
    const auto& groups = model_->groups();
    const auto& entries = model_->entriesByID();
    const bool busy = store_.isRecording() || model_->isChanging();

    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        delete item; // the widgets stay; they are placed again below
    }
    std::map<std::string, Header> headers;
    std::map<std::string, ActionItemRow*> rows;
    std::vector<ActionItemRow*> order;
    std::size_t made = 0;
    for (const ActionItemMeetingGroup& group : groups) {
        // Tested before the header is placed, so a meeting with no room for a row gets no header
        // either. With a budget of 60 and meetings of 40 and 50 items, the second shows its header
        // and 20 rows.
        if (made >= rowBudget_) {
            break;
        }
        const auto entry = entries.find(group.meetingID);
        const bool hasEntry = entry != entries.end();
        auto header = headers_.find(group.meetingID);
        // A header isn't updated in place; one that differs is replaced. The entry flag counts
        // too, since it decides whether there is an Open Meeting button.
        if (header != headers_.end() &&
            (header->second.title != group.title || header->second.hasEntry != hasEntry ||
             header->second.startedAt.secondsSince1970 != group.startedAt.secondsSince1970)) {
            header->second.widget->deleteLater();
            headers_.erase(header);
            header = headers_.end();
        }
        if (header == headers_.end()) {
            makeHeader(group, hasEntry);
            header = headers_.find(group.meetingID);
        }
        headers.insert(*header);
        headers_.erase(header);
        listLayout_->addWidget(headers.at(group.meetingID).widget);

        for (const ActionItem& item : group.items) {
            if (made >= rowBudget_) {
                break;
            }
            ++made;
            const std::string key = rowKey(group.meetingID, item.id);
            const bool disabled = !hasEntry || busy;
            ActionItemRow* row = nullptr;
            if (const auto existing = rows_.find(key); existing != rows_.end()) {
                row = existing->second;
                rows_.erase(existing);
                // Unchanged rows are skipped. The others get a copy of their present inputs with
                // the item and the flag replaced, which keeps `seek` and `apply`; those still work
                // because they capture ids and not the item.
                if (!(row->inputs().item == item) || row->inputs().disabled != disabled) {
                    ActionItemRow::Inputs inputs = row->inputs();
                    inputs.item = item;
                    inputs.disabled = disabled;
                    row->setInputs(std::move(inputs));
                }
            } else {
                ActionItemRow::Inputs inputs;
                inputs.item = item;
                inputs.disabled = disabled;
                const std::string meetingID = group.meetingID;
                // Finds the row again at the click, so the jump uses the item the row holds then
                // and not the one it was made with.
                inputs.seek = [this, meetingID, itemID = item.id] {
                    const auto found = model_->entriesByID().find(meetingID);
                    const auto shown = rows_.find(rowKey(meetingID, itemID));
                    if (found != model_->entriesByID().end() && shown != rows_.end()) {
                        store_.openActionItem(shown->second->inputs().item, found->second);
                    }
                };
                inputs.apply = [this, meetingID](const ActionItemChange& change, std::function<void(bool)> done) {
                    applyChange(meetingID, change, std::move(done));
                };
                row = new ActionItemRow(std::move(inputs), context_, listPage_);
            }
            rows.emplace(key, row);
            order.push_back(row);
            listLayout_->addWidget(row);
        }
    }
    listLayout_->addStretch(1);
    // What no longer shows goes; later, since one of them may be the row
    // whose own click led here.
    for (auto& [id, header] : headers_) {
        // Now outside the layout, these would keep their old place and lie over the others until
        // deleted, so they are hidden at once.
        header.widget->hide();
        header.widget->deleteLater();
    }
    for (auto& [key, row] : rows_) {
        row->hide();
        row->deleteLater();
    }
    for (auto& [id, header] : headers) {
        header.widget->show();
    }
    for (ActionItemRow* row : order) {
        row->show();
    }
    // Until this point the member maps lack the widgets already moved, so nothing in the loop may
    // rely on `row`, `openMeetingButton` or a seek.
    headers_ = std::move(headers);
    rows_ = std::move(rows);
    rowOrder_ = std::move(order);
}

void ActionItemsArchiveView::makeMoreRowsIfNearEnd() {
    std::size_t total = 0;
    for (const ActionItemMeetingGroup& group : model_->groups()) {
        total += group.items.size();
    }
    if (rowOrder_.size() >= total || main_->currentWidget() != scroll_) {
        return;
    }
    const QScrollBar* bar = scroll_->verticalScrollBar();
    // With a viewport 600 high and a maximum of 3000, more rows are asked for from a value of 2400
    // on, one viewport before the end.
    if (bar->maximum() - bar->value() <= scroll_->viewport()->height()) {
        // The budget goes 60, 120, 180, so a list of 150 items is complete after two additions.
        // Nothing here lowers it, so a later refresh keeps the rows that scrolling has reached.
        rowBudget_ += rowBatch;
        // After the current event: this runs from the scroll bar's signals.
        QTimer::singleShot(0, this, [this] { refreshList(); });
    }
}

// Null when the item isn't in the list, and also when it lies beyond the rows made so far.
ActionItemRow* ActionItemsArchiveView::row(const std::string& meetingID, const std::string& itemID) const {
    const auto found = rows_.find(rowKey(meetingID, itemID));
    return found == rows_.end() ? nullptr : found->second;
}

QPushButton* ActionItemsArchiveView::openMeetingButton(const std::string& meetingID) const {
    const auto found = headers_.find(meetingID);
    return found == headers_.end() ? nullptr : found->second.open;
}

std::vector<ActionItemRow*> ActionItemsArchiveView::rows() const {
    return rowOrder_;
}

} // namespace mirvak
