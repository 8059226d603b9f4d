/*
 * Builds and keeps up to date the page that sums up the recorder's library. Recorder changes,
 * resizes, palette changes and theme changes all lead to refresh, which compares what the page was
 * built from with the present state and then does nothing, re-arranges the existing cards, or
 * builds new ones. A build empties the stack and puts in either the empty state or a scrolling
 * page, whose cards arrange then lays out for the width class. The stored key and the width class
 * must be set before build, since the building code reads them. The speaking-habits summary and
 * the chosen activity metric carry over from one page to the next.
 */
#include "Mirvak/recording/dashboard/RecordingDashboardView.h"

#include "Mirvak/insights/SpeakingHabitsSummary.h"
#include "Mirvak/meeting/MeetingInsightsService.h"
#include "Mirvak/ui/ArchiveEmptyStateView.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/RecordingDashboardStorageOutlook.h"
#include "Mirvak/recording/dashboard/DashboardActivityCard.h"
#include "Mirvak/recording/dashboard/DashboardCard.h"
#include "Mirvak/ui/DashboardColors.h"
#include "Mirvak/recording/dashboard/DashboardMetric.h"
#include "Mirvak/recording/dashboard/DashboardRecentRow.h"
#include "Mirvak/recording/dashboard/DashboardStorageCard.h"
#include "Mirvak/recording/dashboard/DashboardWeightedRow.h"
#include "Mirvak/ui/WallpaperBackground.h"
#include "Mirvak/ui/ThemeFollower.h"
#include "Mirvak/ui/ScrollPane.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <unicode/calendar.h>

#include <algorithm>
#include <memory>

namespace mirvak {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The button is made without a parent; whoever places it takes it over. Its Maximum width policy
// stops it from growing beyond its text, so the hand cursor and the hover underline do not spread
// over the empty rest of the row.
QPushButton* linkButton(const std::string& text, const Theme& theme, const QFont& font) {
    auto* button = new QPushButton(qt(text));
    button->setFlat(true);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    button->setStyleSheet(QString("QPushButton { border: none; padding: 0; text-align: left; color: %1; }"
                                  "QPushButton:hover { text-decoration: underline; }")
                              .arg(Theme::toQColor(theme.accent()).name()));
    return button;
}

} // namespace

RecordingDashboardView::RecordingDashboardView(RecorderStore& store, ThemeSource theme,
                                               std::shared_ptr<MeetingInsightsService> insights, QWidget* parent)
    : QWidget(parent), store_(store), themeSource_(std::move(theme)),
      insights_(insights ? std::move(insights) : std::make_shared<MeetingInsightsService>()) {
    setObjectName("recordingDashboard");
    // Holds one widget at a time, the empty state or the page: build clears it before adding the
    // next.
    stack_ = new QStackedLayout(this);
    connect(&store_, &RecorderStore::changed, this, [this] { refresh(); });
    // The page sets the theme's whole palette on itself and builds its
    // cards in the theme's colours: it is built again in the new colours.
    followTheme(this, ThemedAspect::look, [this](const Theme&) { refresh(); });
}

RecordingDashboardView::~RecordingDashboardView() = default;

// The cheap comparisons come first and end the check early; the Trash is walked only when all of
// them agree. The width is not part of the key, because refresh handles it by re-arranging alone.
bool RecordingDashboardView::keyChanged(const Theme& theme) const {
    if (!built_.built || built_.revision != store_.archiveRevision() || built_.empty != store_.entries().empty() ||
        built_.trashLoading != store_.organizationLoading() || !(built_.theme == theme)) {
        return true;
    }
    // Compared in place: a search keystroke must not copy the Trash's ids.
    const auto& trash = store_.organization().trash;
    // With both ends given for both ranges, a Trash of another length counts as a change without
    // reading past either. The order counts too: the same meetings in another order build the page
    // again.
    return !std::equal(built_.trash.begin(), built_.trash.end(), trash.begin(), trash.end(),
                       [](const std::string& id, const ArchiveEntry& entry) { return id == entry.id(); });
}

bool RecordingDashboardView::refresh() {
    const Theme theme = themeSource_ ? themeSource_() : Theme{};
    const bool wide = DashboardRules::isWide(width());
    if (!keyChanged(theme)) {
        // The key is unchanged here, so crossing the width limit is the one thing that can still
        // need work. A resize within the same class ends here, without touching a card.
        if (wide == wide_) {
            return false;
        }
        wide_ = wide;
        arrange();
        return true;
    }
    // The whole key is stored before build runs. Setting the palette in build sends a palette
    // change back into refresh, which must find the key already matching or it would start a
    // second build inside the first.
    built_.built = true;
    built_.revision = store_.archiveRevision();
    built_.empty = store_.entries().empty();
    built_.trashLoading = store_.organizationLoading();
    built_.theme = theme;
    built_.trash.clear();
    for (const ArchiveEntry& entry : store_.organization().trash) {
        built_.trash.push_back(entry.id());
    }
    // Set ahead of build, as the arrange call at the end of buildPage reads it. A change of both
    // key and width class therefore costs one build and no separate arrangement.
    wide_ = wide;
    build();
    return true;
}

void RecordingDashboardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // While nothing has been built the key always counts as changed, so the first resize can also
    // be what builds the page, at a width that is already known.
    refresh();
}

void RecordingDashboardView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The application's theme arrives as a new application palette.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) {
        refresh();
    }
}

// The pointer is null while a page with recordings stands, since build clears it and sets it again
// just for an empty library.
bool RecordingDashboardView::showsEmptyState() const { return empty_ && stack_->currentWidget() == empty_; }

void RecordingDashboardView::build() {
    ++builds_;
    // The summary is a child of the old page's card and would be deleted along with it. Making it
    // a child of this view keeps it alive until speakingHabitsCard places it again.
    if (habits_) {
        // Out of the old page before it goes; the new one takes it over.
        habits_->hide();
        habits_->setParent(this);
    }
    while (stack_->count() > 0) {
        QWidget* old = stack_->widget(0);
        stack_->removeWidget(old);
        // Gone from the page at once (no search finds it); deleted later,
        // as the press that led here may still be on its way out of it.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    // These point into the page that was just handed to deleteLater and would dangle once it is
    // gone. Clearing metrics_ also tells arrange that there is nothing to lay out.
    empty_ = nullptr;
    pageHolder_ = nullptr;
    scroll_ = nullptr;
    activity_ = nullptr;
    storage_ = nullptr;
    habitsCard_ = nullptr;
    metrics_ = nullptr;
    metricCards_.clear();
    pairs_.clear();
    setPalette(built_.theme.windowPalette());
    if (store_.entries().empty()) {
        // With no recordings there is no card to hold the summary, so it goes. The next page with
        // recordings finds the pointer null and makes a new one.
        delete habits_;
        habits_ = nullptr;
        // The empty state lies on the window background, never on the
        // wallpaper.
        empty_ = new ArchiveEmptyStateView(this);
        empty_->setAutoFillBackground(true);
        empty_->show("waveform", "No Recordings Yet",
                     "Your recording activity and storage appear here after your first meeting.", "New Recording",
                     "record.circle", true, [this] { newRecording(); });
        empty_->action()->setObjectName("dashboardNewRecording");
        stack_->addWidget(empty_);
        stack_->setCurrentWidget(empty_);
        return;
    }
    buildPage();
}

RecordingDashboardStatistics RecordingDashboardView::statistics(const RecorderStore& store, Date now) {
    // Both lists hold pointers into the store's own entries, which spares copying each meeting.
    // They are good only while the store stays unchanged, so they must not be kept beyond this
    // call.
    std::vector<const Meeting*> meetings;
    meetings.reserve(store.entries().size());
    for (const ArchiveEntry& entry : store.entries()) {
        meetings.push_back(&entry.meeting);
    }
    std::vector<const Meeting*> trashed;
    trashed.reserve(store.organization().trash.size());
    for (const ArchiveEntry& entry : store.organization().trash) {
        trashed.push_back(&entry.meeting);
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    return RecordingDashboardStatistics::over(meetings, trashed, now, *calendar);
}

void RecordingDashboardView::buildPage() {
    // One moment is taken for the whole build, so the statistics and the recent rows agree on what
    // now is, even around midnight.
    const Date now = Date::now();
    const RecordingDashboardStatistics stats = statistics(store_, now);

    pageHolder_ = new QWidget(this);
    pageHolder_->setObjectName("dashboardPage");
    WallpaperBackground::apply(pageHolder_);
    auto* holderLayout = new QVBoxLayout(pageHolder_);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    scroll_ = ScrollPane().named("dashboardScroll").overWallpaper().make(pageHolder_);
    holderLayout->addWidget(scroll_);
    auto* page = new QWidget();
    page->setObjectName("dashboardContent");
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(24, 24, 24, 24);
    centring->setSpacing(0);
    auto* columnHolder = new QWidget(page);
    columnHolder->setMaximumWidth(1180);
    auto* column = new QVBoxLayout(columnHolder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // The column is at most 1180 px wide, centred in what is left.
    centring->addStretch(1);
    // The weights 1, 1000 and 1 give the column nearly all the width until it reaches its maximum.
    // Of 1380 px inside the margins it takes 1180 and the two stretches share the other 200, 100
    // on each side; of 752 px each stretch gets less than one.
    centring->addWidget(columnHolder, 1000);
    centring->addStretch(1);

    column->addWidget(metricGrid(stats, columnHolder));
    // The callback stores the metric the user picks in metric_, and the next build passes it in
    // again, so a rebuilt card opens on the same choice.
    auto* activity = new DashboardActivityCard(stats, metric_, built_.theme,
                                               [this](DashboardRules::Metric metric) { metric_ = metric; });
    activity_ = activity;
    // The cards of a pair can be made without a parent because pair() moves them under the holder.
    // The activity card gets two shares of the width against one for the recent recordings; the
    // storage and drive cards get equal shares.
    pairs_.push_back(pair(activity, recentCard(now, nullptr), 2, columnHolder));
    storage_ = new DashboardStorageCard(stats, store_.organizationLoading(), built_.theme);
    pairs_.push_back(pair(storage_, driveCard(nullptr), 1, columnHolder));
    for (const Pair& each : pairs_) {
        column->addWidget(each.holder);
    }
    column->addWidget(speakingHabitsCard(columnHolder));
    column->addStretch(1);
    // Runs before the page is in the scroll area, so arrange only places the cards this time and
    // skips the layout request to the scroll area.
    arrange();
    scroll_->setWidget(page);
    stack_->addWidget(pageHolder_);
    stack_->setCurrentWidget(pageHolder_);
}

// Only groups the two cards under a new holder. The holder has no layout until arrangePair gives
// it one, which needs the weight kept here.
RecordingDashboardView::Pair RecordingDashboardView::pair(QWidget* first, QWidget* second, double leadingWeight,
                                                          QWidget* parent) {
    auto* holder = new QWidget(parent);
    first->setParent(holder);
    second->setParent(holder);
    return {holder, first, second, leadingWeight};
}

void RecordingDashboardView::arrange() {
    ++arrangements_;
    // No page stands, either because the library is empty or because a build is under way. The new
    // width class is already stored and the next page is laid out for it.
    if (!metrics_) {
        return;
    }
    arrangeMetrics();
    for (const Pair& each : pairs_) {
        arrangePair(each);
    }
    // The page's new height reaches the scroll area now rather than with
    // the next turn of the event loop: a picture taken of the page right
    // after a resize would show the scroll bar of the old arrangement.
    metrics_->updateGeometry();
    for (const Pair& each : pairs_) {
        each.holder->updateGeometry();
    }
    // Each level between the cards and the scroll area is told that its size may have changed,
    // from the inside out, before the request is sent. Without that, a level in between could
    // answer with the size it remembers.
    if (QWidget* page = scroll_->widget()) {
        metrics_->parentWidget()->updateGeometry();
        page->updateGeometry();
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(scroll_, &request);
    }
}

// A new layout over the same widgets: deleting a layout leaves the widgets
// it placed where they are, and the new one takes them over.
void RecordingDashboardView::arrangePair(const Pair& pair) {
    // A widget holds one layout at a time, so the old one has to go before the new one is made on
    // the holder. On the first arrangement there is none, and deleting null does nothing.
    delete pair.holder->layout();
    pair.holder->setObjectName(wide_ ? "dashboardRow" : "dashboardStack");
    if (wide_) {
        // Side by side, both as tall as the taller.
        auto* row = new DashboardWeightedRow(pair.leadingWeight, 16, pair.holder);
        row->addWidget(pair.first);
        row->addWidget(pair.second);
    } else {
        auto* stacked = new QVBoxLayout(pair.holder);
        stacked->setContentsMargins(0, 0, 0, 0);
        stacked->setSpacing(16);
        stacked->addWidget(pair.first);
        stacked->addWidget(pair.second);
    }
}

void RecordingDashboardView::arrangeMetrics() {
    // A fresh grid also forgets the column settings of the old one. If it were reused when going
    // from four columns to two, the third and fourth would keep their stretch and minimum width
    // and take space while empty.
    delete metrics_->layout();
    auto* layout = new QGridLayout(metrics_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(12);
    const int columns = wide_ ? 4 : 2;
    for (std::size_t index = 0; index < metricCards_.size(); ++index) {
        const int at = static_cast<int>(index);
        // Fills row by row. The fourth card, index 3, lands in row 0, column 3 of four columns,
        // and in row 1, column 1 of two.
        layout->addWidget(metricCards_[index], at / columns, at % columns);
    }
    for (int column = 0; column < columns; ++column) {
        // Equal stretch gives the columns equal shares of the spare width, whatever the length of
        // the figures in them.
        layout->setColumnStretch(column, 1);
        layout->setColumnMinimumWidth(column, 10);
    }
}

QWidget* RecordingDashboardView::metricGrid(const RecordingDashboardStatistics& stats, QWidget* parent) {
    const Theme& theme = built_.theme;
    auto* grid = new QWidget(parent);
    grid->setObjectName("dashboardMetrics");
    QWidget* longestLink = nullptr;
    // Without a longest entry the link stays null, and the Longest card is made without one.
    if (const auto longest = DashboardRules::longestEntry(stats, store_.entries())) {
        auto* link = linkButton(DashboardRules::displayTitle(longest->meeting.title()), theme,
                                textFont(font(), TextStyle::callout));
        link->setObjectName("dashboardLongestLink");
        link->setToolTip(qt(DashboardRules::openHelp(longest->meeting.title())));
        // The handler holds its own copy of the entry, so a click does not depend on the listing
        // that was current when the card was built.
        connect(link, &QPushButton::clicked, this, [this, entry = *longest] { store_.openReview(entry); });
        longestLink = link;
    }
    metricCards_ = {
        new DashboardMetric("Recordings", "rectangle.stack", theme.accent(),
                            {{DashboardRules::integer(stats.recordingCount), ""}},
                            DashboardRules::recordingsDetail(stats.recentRecordingCount()), nullptr, theme, grid),
        new DashboardMetric("Total Time", "clock", theme.paletteColor(1), DashboardRules::durationParts(stats.totalDuration),
                            std::string("Including pauses and gaps"), nullptr, theme, grid),
        new DashboardMetric("Average Length", "timer", theme.paletteColor(4),
                            DashboardRules::durationParts(stats.averageDuration()), std::string("Per recording"),
                            nullptr, theme, grid),
        new DashboardMetric("Longest", "hourglass", theme.paletteColor(1),
                            DashboardRules::durationParts(stats.longestDuration), std::nullopt, longestLink, theme, grid),
    };
    metrics_ = grid;
    return grid;
}

QWidget* RecordingDashboardView::recentCard(Date now, QWidget* parent) {
    const Theme& theme = built_.theme;
    auto* card = new DashboardCard("Recent Recordings", std::nullopt, nullptr, theme, parent);
    card->setObjectName("dashboardRecent");
    QPushButton* showAllButton = linkButton("Show All", theme, textFont(font(), TextStyle::callout));
    showAllButton->setObjectName("dashboardShowAll");
    connect(showAllButton, &QPushButton::clicked, this, &RecordingDashboardView::showAll);
    card->setAccessory(showAllButton);
    auto* rows = new QVBoxLayout();
    rows->setSpacing(0);
    // The rows reach 8 px past the card's inset, so that their hover wash
    // lines up with the header's text.
    rows->setContentsMargins(-8, 0, -8, 0);
    const auto recent = DashboardRules::recentEntries(store_.entries());
    for (std::size_t index = 0; index < recent.size(); ++index) {
        auto* row = new DashboardRecentRow(recent[index], now, theme, card);
        // The entry is captured by value because the list of recent entries ends with this method,
        // while the row lives on.
        connect(row, &QAbstractButton::clicked, this, [this, entry = recent[index]] { store_.openReview(entry); });
        rows->addWidget(row);
        // A divider stands only between rows, none after the last: five rows get four dividers,
        // and a single row gets none.
        if (index + 1 < recent.size()) {
            QWidget* line = DashboardCard::divider(44, theme, card);
            line->setObjectName("dashboardRecentDivider");
            rows->addWidget(line);
        }
    }
    card->content()->addLayout(rows);
    return card;
}

QWidget* RecordingDashboardView::driveCard(QWidget* parent) {
    auto* card = new DashboardCard("Recording Drive", std::string("Space for new recordings"), nullptr, built_.theme,
                                   parent);
    card->setObjectName("dashboardDrive");
    card->content()->addWidget(new RecordingDashboardStorageOutlook(store_, card));
    return card;
}

QWidget* RecordingDashboardView::speakingHabitsCard(QWidget* parent) {
    auto* card = new DashboardCard("Speaking Habits", std::string("Last 30 days \u00B7 transcribed meetings"), nullptr,
                                   built_.theme, parent);
    card->setObjectName("dashboardSpeakingHabits");
    // The first page with recordings creates the summary. Later pages move the existing one into
    // their new card and hand it the theme and listing that may have changed since.
    if (!habits_) {
        habits_ = new SpeakingHabitsSummary(store_.sharedEntries(), store_.archiveRevision(),
                                            SpeakingHabitsSummary::of(insights_), built_.theme, card);
    } else {
        habits_->setParent(card);
        habits_->setTheme(built_.theme);
        habits_->setInputs(store_.sharedEntries(), store_.archiveRevision());
    }
    card->content()->addWidget(habits_);
    // build hid the summary explicitly, and a widget hidden that way does not reappear just
    // because its parent is shown.
    habits_->show();
    habitsCard_ = card;
    return card;
}

// Both actions may end this page: the window swaps its section view as
// soon as the recorder tells of the new section or presentation. They keep
// the recorder in a local and touch nothing of the page after the first
// change.
void RecordingDashboardView::newRecording() {
    RecorderStore& store = store_;
    if (store.isRecording()) {
        return;
    }
    // Each of these calls may set off the recorder's change signal, and with it the end of this
    // page. That is why the rest goes through the local reference and not through a member.
    store.setSelection(std::nullopt);
    store.setArchivePresented(false);
    store.onboarding().dismiss();
}

void RecordingDashboardView::showAll() {
    RecorderStore& store = store_;
    if (store.isRecording()) {
        return;
    }
    // The section is chosen before the archive is shown, and the search and the loading of the
    // organization are asked for after that, all through the local reference.
    store.setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::meetings));
    store.showArchive();
    store.scheduleSearch(true);
    store.loadOrganization();
}

} // namespace mirvak
