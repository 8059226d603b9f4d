/*
 * Shows a sidebar of trackers beside a detail area that holds the empty state, the overview, one
 * tracker or a progress bar. Both sides draw on the last reports that landed, so they can lag
 * behind an edit. compute() asks for new reports when its key changes; pairs are worked out on a
 * worker thread and the result is swapped in on the GUI thread if its generation is still current.
 * Edits go through change() to the user store, and userStateChanged leads back through refresh().
 * Selecting a tracker also schedules the note of a visit.
 */
#include "Mirvak/explore-views/ExploreTrackersView.h"

#include "Mirvak/explore-views/ExploreBadge.h"
#include "Mirvak/explore-views/ExploreCard.h"
#include "Mirvak/explore-views/ExploreDetail.h"
#include "Mirvak/explore-views/ExploreEmptyState.h"
#include "Mirvak/explore-views/ExploreSparkline.h"
#include "Mirvak/explore-views/ExploreSplit.h"
#include "Mirvak/explore-views/ExploreTrackerDetail.h"
#include "Mirvak/explore-views/ExploreTrackerEditorRules.h"
#include "Mirvak/explore-views/ExploreTrackersRules.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/explore/ExploreUndoStack.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/MnemonicText.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/platform/Uuid.h"

#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <utility>

#include <algorithm>

namespace mirvak {

namespace {

// Holds the row's selection value: a tracker id or the overview value. The "Trackers" header has
// none, which is how rowValue() tells it apart.
constexpr int valueRole = Qt::UserRole + 1;

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// A filled circle whose setters repaint when the colour really differs, so refilling a row with
// the same values costs no drawing.
class Dot : public QWidget {
public:
    Dot(QColor color, int size, QWidget* parent) : QWidget(parent), color_(std::move(color)) {
        setFixedSize(size, size);
    }

    void setColor(const QColor& color) {
        if (color != color_) {
            color_ = color;
            update();
        }
    }
    // A ring around the dot (an invalid colour: none), so that its colour
    // still shows on a background of the same hue.
    void setRing(const QColor& ring) {
        if (ring != ring_) {
            ring_ = ring;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(color_);
        if (ring_.isValid()) {
            // The pen is centred on the outline, so the circle is drawn in by half its width, 0.75
            // on each side; otherwise the widget's edge would cut the ring.
            constexpr qreal ring = 1.5;
            painter.setPen(QPen(ring_, ring));
            painter.drawEllipse(QRectF(rect()).adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
            return;
        }
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor color_;
    QColor ring_;
};

// The reports of a large library hold hundreds of thousands of mentions:
// those a newer computation replaces are freed on a thread of their own,
// so that the window does not stall while they go.
// Never destroyed: reports may still be let go while the program exits.
SerialExecutor& worker() {
    static SerialExecutor* worker = new SerialExecutor;
    return *worker;
}

// Takes the vector by value so that callers move into it; a copy would leave the original to be
// freed on the calling thread. The swap with an empty vector frees the memory while the task runs
// on the worker, whatever becomes of the closure afterwards.
void releaseLater(std::vector<ExploreTrackerReport> replaced) {
    (void)worker().submit([replaced = std::move(replaced)]() mutable { std::vector<ExploreTrackerReport>().swap(replaced); });
}

// One tracker's sidebar row (dot, name over its mentions, a bell when it
// notifies, the "new" capsule and the weekly sparkline), made once and
// filled again with each newer report at its place: the widgets stay, and
// only texts, colours and counts that changed ask for a new layout or a
// repaint. On the selected row the texts, the sparkline and the capsule take
// the selection's text colour and the dot a ring of it, so that they stay
// readable on its highlight (the accent, which a tracker's colour may be).
class TrackerRow : public QWidget {
public:
    explicit TrackerRow(const Theme& theme, QWidget* parent) : QWidget(parent) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(6, 3, 6, 3);
        layout->setSpacing(8);
        dot_ = new Dot(QColor(), 9, this);
        dot_->setObjectName("trackerRowDot");
        layout->addWidget(dot_, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        name_ = new QLabel(this);
        texts->addWidget(name_);
        mentions_ = new QLabel(this);
        mentions_->setFont(textFont(font(), TextStyle::caption));
        texts->addWidget(mentions_);
        layout->addLayout(texts);
        layout->addStretch(1);
        bell_ = new QLabel(this);
        SymbolIcon::show(bell_, SymbolIcon::icon("bell.fill"), 12);
        bell_->setToolTip("Notifies about new meetings");
        bell_->setAccessibleName("Notifications on");
        bell_->setVisible(false);
        layout->addWidget(bell_);
        badge_ = new ExploreBadge(QString(), QColor(), this);
        badge_->setVisible(false);
        layout->addWidget(badge_);
        spark_ = new ExploreSparkline(theme, {}, 16, QColor(), this);
        spark_->setObjectName("trackerRowSparkline");
        spark_->setFixedWidth(44);
        layout->addWidget(spark_);
    }

    // Works on a row that may have shown another tracker before, so everything that depends on the
    // report or the selection is set again, including what has to be turned off, such as the ring
    // and the bell.
    void fill(const Theme& theme, const ExploreTrackerReport& report, bool selected) {
        const QColor tint = Theme::toQColor(ExploreTrackersRules::trackerColor(report.tracker.colorIndex, theme));
        const QColor onSelection = palette().color(QPalette::HighlightedText);
        const QColor mark = selected ? onSelection : tint;
        dot_->setColor(tint);
        dot_->setRing(selected ? onSelection : QColor());
        name_->setText(qt(report.tracker.name));
        name_->setForegroundRole(selected ? QPalette::HighlightedText : QPalette::NoRole);
        mentions_->setText(qt(ExploreTrackersRules::mentionsText(report.mentionCount())));
        mentions_->setForegroundRole(selected ? QPalette::HighlightedText : QPalette::PlaceholderText);
        bell_->setVisible(report.tracker.notifies());
        // Counted from the last visit, or from the tracker's creation if there was none. At zero
        // the capsule is hidden and its old text may stay.
        const std::int64_t fresh = report.newMeetings(ExploreTrackersRules::lastVisit(report.tracker));
        if (fresh >= 1) {
            badge_->setText(qt(ExploreTrackersRules::newBadgeText(fresh)));
            badge_->setTint(mark);
        }
        badge_->setVisible(fresh >= 1);
        spark_->setValues(report.weekly);
        spark_->setTint(mark);
    }

private:
    Dot* dot_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* mentions_ = nullptr;
    QLabel* bell_ = nullptr;
    ExploreBadge* badge_ = nullptr;
    ExploreSparkline* spark_ = nullptr;
};

} // namespace

ExploreTrackersView::ExploreTrackersView(const Theme& theme, RecorderStore& store,
                                         std::shared_ptr<const ExploreSnapshot> snapshot,
                                         ExploreTrackerEditor::Notifications notifications, QWidget* parent)
    : QWidget(parent), theme_(theme), store_(store), snapshot_(std::move(snapshot)),
      notifications_(std::move(notifications)), selection_(std::string(ExploreTrackersRules::overview)) {
    // A tracker counts as visited after staying selected for two seconds. The timer has the view
    // as its context, so it does not fire once the view is gone.
    schedule_ = [this](std::function<void()> mark) { QTimer::singleShot(2000, this, std::move(mark)); };

    auto* list = new QWidget(this);
    list->setAutoFillBackground(true);
    list->setBackgroundRole(QPalette::Base);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    sidebar_ = new QListWidget(list);
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setContextMenuPolicy(Qt::CustomContextMenu);
    // rebuildSidebar() changes rows and the current row itself, and without the flag that would
    // come back here as a selection by the user. The header and a row of -1 have no value and
    // leave the selection as it is.
    connect(sidebar_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!rebuilding_) {
            if (auto value = rowValue(row)) {
                select(value);
            }
        }
    });
    connect(sidebar_, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A click in a gap finds no item and the header has no value; both end without a menu.
        // popup() returns at once, so the menu lives on the heap and deletes itself when closed.
        QListWidgetItem* item = sidebar_->itemAt(at);
        if (QMenu* menu = rowMenu(item ? rowValue(sidebar_->row(item)) : std::nullopt, this)) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(sidebar_->viewport()->mapToGlobal(at));
        }
    });
    listLayout->addWidget(sidebar_, 1);
    auto* divider = new QFrame(list);
    divider->setFrameShape(QFrame::HLine);
    divider->setForegroundRole(QPalette::Mid);
    listLayout->addWidget(divider);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(10, 10, 10, 10);
    newButton_ = new QToolButton(list);
    newButton_->setAutoRaise(true);
    newButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    newButton_->setIcon(SymbolIcon::icon("plus"));
    newButton_->setText("New Tracker");
    connect(newButton_, &QToolButton::clicked, this, [this] { newTracker(); });
    bar->addWidget(newButton_);
    bar->addStretch(1);
    listLayout->addLayout(bar);

    detailHost_ = new QWidget(this);
    detailLayout_ = new QVBoxLayout(detailHost_);
    detailLayout_->setContentsMargins(0, 0, 0, 0);
    split_ = new ExploreSplit(list, detailHost_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split_);

    connect(&store_.explore(), &ExploreModel::userStateChanged, this, &ExploreTrackersView::refresh);
    rebuildSidebar();
    rebuildDetail();
    compute();
}

ExploreTrackersView::~ExploreTrackersView() = default;

ExploreUserStore& ExploreTrackersView::user() const {
    return store_.explore().user();
}

const std::vector<ExploreTracker>& ExploreTrackersView::stored() const {
    return user().state().trackers;
}

void ExploreTrackersView::setSnapshot(std::shared_ptr<const ExploreSnapshot> snapshot) {
    snapshot_ = std::move(snapshot);
    compute();
    // The detail is rebuilt even if the key stays the same, because the empty state takes its
    // topics from the snapshot. Until new reports land it shows the old ones.
    rebuildDetail();
}

void ExploreTrackersView::setTheme(const Theme& theme) {
    if (theme == theme_) {
        return;
    }
    theme_ = theme;
    // Colours are set when the widgets are filled or built, so both halves are done again. The
    // reports do not depend on the theme and are kept.
    rebuildSidebar();
    rebuildDetail();
}

void ExploreTrackersView::refresh() {
    // Returns at once when just a visit was stored. The sidebar is gone through regardless, since
    // the "New Tracker" button depends on the stored count, which changes before the reports do.
    compute();
    rebuildSidebar();
    // The detail shows the reports of the last computation: a change of
    // the trackers leaves it as it is until their new reports land, unless
    // it now calls for another detail (the empty state, progress).
    if (shownDetail() != shown_) {
        rebuildDetail();
    }
}

// The kind alone would not tell two trackers apart, so the id of the reported one goes with it.
// For the other kinds the id stays at its default.
ExploreTrackersView::Shown ExploreTrackersView::shownDetail() const {
    const ExploreTrackerReport* report = nullptr;
    Shown shown;
    shown.kind = ExploreTrackersRules::detail(stored(), selection_, reports_, &report);
    if (report) {
        shown.trackerID = report->tracker.id;
    }
    return shown;
}

void ExploreTrackersView::compute() {
    const std::string key = ExploreTrackersRules::computationKey(snapshot_ ? snapshot_->builtAt : Date{}, stored());
    // The same key means that the reports are here or already on their way: computedKey_ is set
    // before the request, so calls made while it runs do not start it again.
    if (key == computedKey_) {
        return;
    }
    computedKey_ = key;
    // The newest request wins: when run 5 starts while run 4 is under way, the answer of 4 finds
    // generation_ at 5 and is thrown away.
    const std::uint64_t generation = ++generation_;
    QPointer<ExploreTrackersView> self(this);
    store_.explore().reports(stored(), [self, generation](std::vector<ExploreTrackerReport> reports) {
        // Only the computation for the current inputs lands.
        if (!self || self->generation_ != generation) {
            releaseLater(std::move(reports));
            return;
        }
        // The overview's pairs of trackers that share meetings go through
        // every mentioning meeting of every report: worked out on the
        // worker, so that the GUI thread only swaps the results in.
        (void)worker().submit([self, generation, reports = std::move(reports)]() mutable {
            // The queued lambda holds its captures as const, so the result sits behind a shared
            // pointer from which the GUI thread can still move the reports out without copying
            // them.
            auto landed = std::make_shared<Landed>();
            // Pairs are taken before the reports are moved away.
            landed->pairs = ExploreTrackersRules::togetherPairs(reports);
            landed->reports = std::move(reports);
            // The view may be going away on the GUI thread meanwhile, so this
            // thread never reads it: the GUI thread checks it there.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, generation, landed] {
                    // Checked again because a newer request may have started while the pairs were
                    // worked out or the call waited in the queue.
                    if (!self || self->generation_ != generation) {
                        releaseLater(std::move(landed->reports));
                        return;
                    }
                    releaseLater(std::exchange(self->reports_, std::move(landed->reports)));
                    self->pairs_ = std::move(landed->pairs);
                    self->rebuildSidebar();
                    if (!self->updateOverview()) {
                        self->rebuildDetail();
                    }
                },
                Qt::QueuedConnection);
        });
    });
}

std::optional<std::string> ExploreTrackersView::rowValue(int row) const {
    const QListWidgetItem* item = sidebar_->item(row);
    if (!item || !item->data(valueRole).isValid()) {
        return std::nullopt;
    }
    return item->data(valueRole).toString().toStdString();
}

void ExploreTrackersView::rebuildSidebar() {
    // Keeps setCurrentRow() below from being taken for a click. Must be cleared on the way out, or
    // later clicks would be ignored.
    rebuilding_ = true;
    // Made on the first pass and kept: the rest of the method relies on the overview being row 0
    // and the header row 1. Without the selectable flag the header cannot be chosen.
    if (sidebar_->count() == 0) {
        auto* overview = new QListWidgetItem(SymbolIcon::icon("chart.xyaxis.line"), "Overview", sidebar_);
        overview->setData(valueRole, qt(std::string(ExploreTrackersRules::overview)));
        auto* header = new QListWidgetItem("Trackers", sidebar_);
        header->setFlags(Qt::ItemIsEnabled);
        header->setTextAlignment(Qt::AlignLeft | Qt::AlignBottom);
    }
    QListWidgetItem* overview = sidebar_->item(0);
    QListWidgetItem* header = sidebar_->item(1);
    header->setFont(textFont(font(), TextStyle::caption, QFont::DemiBold));
    header->setForeground(palette().color(QPalette::PlaceholderText));
    // Rows of their own height, like the tracker rows under them: the
    // default is the text's height alone, which packs "Overview" and the
    // header against each other.
    const int line = fontMetrics().height();
    overview->setSizeHint(QSize(1, line + 14));
    header->setSizeHint(QSize(1, line + 16));
    // The rows of trackers stay and take the new reports in order; only a
    // change in their number adds or removes rows.
    constexpr int firstTracker = 2;
    // Three reports make five rows. Surplus rows go from the end, and takeItem() hands the item
    // over, so it has to be deleted here.
    const int rows = firstTracker + static_cast<int>(reports_.size());
    while (sidebar_->count() > rows) {
        delete sidebar_->takeItem(sidebar_->count() - 1);
    }
    for (std::size_t r = 0; r < reports_.size(); ++r) {
        const ExploreTrackerReport& report = reports_[r];
        const int at = firstTracker + static_cast<int>(r);
        QListWidgetItem* item = sidebar_->item(at);
        // The cast holds because rows from index 2 on get a TrackerRow as their widget at the end
        // of this loop. A missing item gives null, and the new one is appended, which is the right
        // place because the loop runs in order.
        auto* row = item ? static_cast<TrackerRow*>(sidebar_->itemWidget(item)) : nullptr;
        if (!row) {
            item = new QListWidgetItem(sidebar_);
            row = new TrackerRow(theme_, sidebar_);
        }
        // The id is written on every pass, as a row may now stand for another tracker: when the
        // first of three goes, the first row takes over the second tracker.
        item->setData(valueRole, qt(report.tracker.id));
        item->setData(Qt::AccessibleTextRole, qt(report.tracker.name));
        row->fill(theme_, report, selection_ == report.tracker.id);
        item->setSizeHint(row->sizeHint());
        if (sidebar_->itemWidget(item) != row) {
            sidebar_->setItemWidget(item, row);
        }
    }
    int current = -1;
    for (int row = 0; row < sidebar_->count(); ++row) {
        if (selection_ && rowValue(row) == selection_) {
            current = row;
        }
    }
    // No row while the selected tracker's report is computed (-1 clears
    // the highlight too).
    if (current != sidebar_->currentRow()) {
        sidebar_->setCurrentRow(current);
    }
    // Goes by the stored trackers, not by the rows, which may lag behind them.
    newButton_->setEnabled(ExploreTrackersRules::canAddTracker(stored().size()));
    rebuilding_ = false;
}

void ExploreTrackersView::rebuildDetail() {
    // The old detail may hold the control being used (the topic menu):
    // it goes once the event is done. It stays a child until then: on its
    // own it would be a window that outlives the page and the store, and
    // still hears application-wide changes such as the palette.
    while (QLayoutItem* item = detailLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The widgets behind these pointers are about to go. Null also means "not on show" to
    // updateOverview(), updateLegend(), setSelectedWeek() and eventFilter(), so one left set would
    // lead them to a hidden widget.
    empty_ = nullptr;
    topicButton_ = nullptr;
    progress_ = nullptr;
    overview_ = nullptr;
    chart_ = nullptr;
    legend_ = nullptr;
    together_ = nullptr;
    detail_ = nullptr;
    series_.clear();
    yAxis_ = nullptr;
    rule_ = nullptr;
    pairsLayout_ = nullptr;
    pairsNone_ = nullptr;
    pairRows_.clear();
    const ExploreTrackerReport* report = nullptr;
    // Remembered so that refresh() can tell whether the detail still fits. The rule is asked again
    // in the switch because the report itself is needed there, not just its id.
    shown_ = shownDetail();
    switch (ExploreTrackersRules::detail(stored(), selection_, reports_, &report)) {
    case ExploreTrackersRules::Detail::emptyState:
        detailLayout_->addWidget(makeEmptyState());
        return;
    case ExploreTrackersRules::Detail::overview:
        overview_ = new ExploreDetail(false, "Select an item", "sidebar.left", {makeOverview()}, detailHost_);
        detailLayout_->addWidget(overview_);
        return;
    case ExploreTrackersRules::Detail::tracker: {
        // The callback can run after newer reports have replaced these, so it holds a copy and not
        // a pointer into reports_.
        const ExploreTracker copy = report->tracker;
        detail_ = new ExploreTrackerDetail(theme_, store_, *report, store_.explore().now(),
                                           [this, copy] { edit(copy); });
        detailLayout_->addWidget(new ExploreDetail(false, "Select an item", "sidebar.left", {detail_}, detailHost_));
        return;
    }
    case ExploreTrackersRules::Detail::progress: {
        auto* bar = new QProgressBar(detailHost_);
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setMaximumWidth(200);
        progress_ = new QWidget(detailHost_);
        auto* centre = new QHBoxLayout(progress_);
        centre->addWidget(bar, 0, Qt::AlignCenter);
        detailLayout_->addWidget(progress_);
        return;
    }
    }
}

QWidget* ExploreTrackersView::makeEmptyState() {
    empty_ = new QWidget(detailHost_);
    auto* column = new QVBoxLayout(empty_);
    column->addStretch(1);
    auto* state = new ExploreEmptyState("No Trackers Yet", "scope",
                                        "A tracker follows a subject across every meeting: a product, a competitor, "
                                        "a customer. Give it several words, like price, pricing and preço.",
                                        empty_);
    column->addWidget(state);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* create = new QToolButton(empty_);
    create->setText("New Tracker");
    create->setObjectName("emptyNewTracker");
    connect(create, &QToolButton::clicked, this, [this] { newTracker(0); });
    actions->addWidget(create);
    const std::vector<ExploreTopic> noTopics;
    const auto topics = ExploreTrackersRules::topicChoices(snapshot_ ? snapshot_->topics : noTopics);
    if (!topics.empty()) {
        topicButton_ = new QToolButton(empty_);
        topicButton_->setText("Start from a Topic");
        topicButton_->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(topicButton_);
        for (const ExploreTopic* topic : topics) {
            // A copy, because the snapshot may be replaced while the menu is open.
            const ExploreTopic copy = *topic;
            connect(menu->addAction(literalMnemonicText(topic->title)), &QAction::triggered, this,
                    [this, copy] { startFromTopic(copy); });
        }
        topicButton_->setMenu(menu);
        actions->addWidget(topicButton_);
    }
    actions->addStretch(1);
    column->addLayout(actions);
    column->addStretch(1);
    return empty_;
}

QWidget* ExploreTrackersView::makeOverview() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    const std::int64_t weeks = ExploreTrackersRules::weeks(reports_);
    // The x axis is built for this many weeks; updateOverview() compares the number to see whether
    // it still fits.
    overviewWeeks_ = weeks;

    auto* chartBox = new QWidget(content);
    auto* chartLayout = new QVBoxLayout(chartBox);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 24, 0));
    auto* xAxis = new QCategoryAxis;
    xAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // At least one unit wide, so that a single week does not leave the axis without extent.
    xAxis->setRange(0, static_cast<double>(std::max<std::int64_t>(weeks - 1, 1)));
    for (std::int64_t i = 0; i < weeks; ++i) {
        const std::string label = ExploreTrackersRules::axisLabel(i, weeks);
        // Category labels must differ: unlabelled marks get distinct blanks.
        xAxis->append(label.empty() ? QString(static_cast<int>(i) + 1, QChar(' ')) : qt(label),
                      static_cast<double>(i));
    }
    xAxis->setLabelsColor(palette().color(QPalette::WindowText));
    xAxis->setLabelsFont(textFont(font(), TextStyle::caption));
    xAxis->setTruncateLabels(false);
    auto* yAxis = new QValueAxis;
    yAxis->setLabelFormat("%d");
    yAxis->setLabelsColor(palette().color(QPalette::WindowText));
    // The chart's own grid is white on a dark scheme; a faint line of the
    // text colour suits both schemes.
    QColor rule = palette().color(QPalette::WindowText);
    rule.setAlpha(40);
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(xAxis), static_cast<QAbstractAxis*>(yAxis)}) {
        axis->setGridLineColor(rule);
        axis->setLinePenColor(rule);
    }
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    yAxis_ = yAxis;
    // Series go in empty and in report order, because fillChart() pairs series_[r] with
    // reports_[r]. A series and its axes must belong to the chart before they are attached.
    for (std::size_t r = 0; r < reports_.size(); ++r) {
        auto* series = new QLineSeries;
        series->setPointsVisible(true);
        chart->addSeries(series);
        series->attachAxis(xAxis);
        series->attachAxis(yAxis);
        series_.push_back(series);
    }
    // Done before the marker is added, because its height is the rounded top of the y axis.
    const std::int64_t highest = fillChart();
    // Two points with the same x draw a vertical line through the selected week, from 0 to the top
    // of the axis.
    if (selectedWeek_) {
        rule_ = new QLineSeries;
        QColor secondary = palette().color(QPalette::PlaceholderText);
        secondary.setAlphaF(0.5);
        rule_->setColor(secondary);
        rule_->append(static_cast<double>(*selectedWeek_), 0);
        rule_->append(static_cast<double>(*selectedWeek_), static_cast<double>(highest));
        chart->addSeries(rule_);
        rule_->attachAxis(xAxis);
        rule_->attachAxis(yAxis);
    }
    chart_ = new QChartView(chart, chartBox);
    chart_->setRenderHint(QPainter::Antialiasing);
    chart_->setFixedHeight(220);
    chart_->setStyleSheet("background: transparent");
    // Without tracking, moves arrive only while a button is held. A scroll area gets its mouse
    // events on the viewport, so that is where the filter listens.
    chart_->setMouseTracking(true);
    chart_->viewport()->setMouseTracking(true);
    chart_->viewport()->installEventFilter(this);
    chartLayout->addWidget(chart_);
    legend_ = new QLabel(chartBox);
    legend_->setTextFormat(Qt::RichText);
    chartLayout->addWidget(legend_);
    updateLegend();
    column->addWidget(new ExploreCard("Mentions per week",
                                      "All trackers over the last " + std::to_string(weeks) + " weeks", chartBox,
                                      content));

    auto* pairsBox = new QWidget(content);
    pairsLayout_ = new QVBoxLayout(pairsBox);
    pairsLayout_->setContentsMargins(0, 0, 0, 0);
    fillPairs(pairsBox);
    together_ = new ExploreCard("Together", "Meetings where two trackers both came up", pairsBox, content);
    column->addWidget(together_);
    return content;
}

std::int64_t ExploreTrackersView::fillChart() {
    // Starts at 1 so that the axis keeps some height when there are no mentions.
    std::int64_t highest = 1;
    for (std::size_t r = 0; r < reports_.size() && r < series_.size(); ++r) {
        const ExploreTrackerReport& report = reports_[r];
        QLineSeries* series = series_[r];
        series->setName(qt(report.tracker.name));
        series->setColor(Theme::toQColor(ExploreTrackersRules::trackerColor(report.tracker.colorIndex, theme_)));
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(report.weekly.size()));
        for (std::size_t i = 0; i < report.weekly.size(); ++i) {
            points.append(QPointF(static_cast<double>(i), static_cast<double>(report.weekly[i])));
            highest = std::max(highest, report.weekly[i]);
        }
        // Unchanged counts leave the series and its drawing as they are.
        if (series->points() != points) {
            series->replace(points);
        }
    }
    // Whole counts: a tick every step, about four steps high.
    const std::int64_t step = std::max<std::int64_t>(1, (highest + 3) / 4);
    highest = (highest + step - 1) / step * step;
    yAxis_->setRange(0, static_cast<double>(highest));
    yAxis_->setTickType(QValueAxis::TicksDynamic);
    yAxis_->setTickAnchor(0);
    yAxis_->setTickInterval(static_cast<double>(step));
    return highest;
}

void ExploreTrackersView::fillPairs(QWidget* box) {
    // The rows stay with new reports and take the new pairs' texts.
    if (!pairsNone_) {
        pairsNone_ = new QLabel("No two trackers share a meeting yet.", box);
        pairsNone_->setForegroundRole(QPalette::PlaceholderText);
        pairsLayout_->addWidget(pairsNone_);
    }
    pairsNone_->setVisible(pairs_.empty());
    const std::size_t shown = std::min<std::size_t>(pairs_.size(), ExploreTrackersRules::pairLimit);
    while (pairRows_.size() > shown) {
        // Rows are appended to the layout and to pairRows_ together, so the last of each belong to
        // one another. Deleting a layout leaves its labels alive, hence the separate deletes.
        QLayoutItem* item = pairsLayout_->takeAt(pairsLayout_->count() - 1);
        delete pairRows_.back().first;
        delete pairRows_.back().second;
        pairRows_.pop_back();
        delete item;
    }
    while (pairRows_.size() < shown) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(box);
        row->addWidget(label);
        row->addStretch(1);
        auto* count = new QLabel(box);
        count->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(count);
        pairsLayout_->addLayout(row);
        pairRows_.emplace_back(label, count);
    }
    for (std::size_t i = 0; i < shown; ++i) {
        pairRows_[i].first->setText(qt(pairs_[i].label));
        pairRows_[i].second->setText(qt(ExploreTrackersRules::meetingsText(pairs_[i].shared)));
    }
}

bool ExploreTrackersView::updateOverview() {
    // New reports of the same trackers, as after a new snapshot or a
    // change of colour: the chart keeps its series and takes the new
    // counts, so that the GUI thread does not build the chart again.
    const ExploreTrackerReport* report = nullptr;
    // Refilling works when the chart has the right number of series and weeks and no marker. A
    // marked week has a line as tall as the axis, which new counts may change, so that case goes
    // through a rebuild.
    if (!overview_ || !yAxis_ || series_.size() != reports_.size() || rule_ ||
        ExploreTrackersRules::detail(stored(), selection_, reports_, &report) != ExploreTrackersRules::Detail::overview ||
        overviewWeeks_ != ExploreTrackersRules::weeks(reports_)) {
        return false;
    }
    fillChart();
    fillPairs(pairsLayout_->parentWidget());
    updateLegend();
    return true;
}

void ExploreTrackersView::updateLegend() {
    if (!legend_) {
        return;
    }
    if (!selectedWeek_) {
        legend_->hide();
        legend_->clear();
        return;
    }
    const std::int64_t weeks = ExploreTrackersRules::weeks(reports_);
    // The label shows rich text, so names are escaped and ampersands or angle brackets in them
    // appear as typed.
    QString html = "<span style=\"font-weight:500\">" +
                   qt(ExploreTrackersRules::weekName(*selectedWeek_, weeks)).toHtmlEscaped() + "</span>";
    for (const ExploreTrackerReport& report : reports_) {
        const QColor tint = Theme::toQColor(ExploreTrackersRules::trackerColor(report.tracker.colorIndex, theme_));
        html += QString("&nbsp;&nbsp;&nbsp;&nbsp;<span style=\"color:%1\">\u25CF %2 %3</span>")
                    .arg(tint.name(), qt(report.tracker.name).toHtmlEscaped())
                    .arg(ExploreTrackersRules::weekCount(report, *selectedWeek_));
    }
    legend_->setText(html);
    legend_->show();
}

void ExploreTrackersView::setSelectedWeek(std::optional<std::int64_t> week) {
    // Pointer moves within one week end here, so the chart is built again when the week changes
    // and not with each move.
    if (week == selectedWeek_) {
        return;
    }
    selectedWeek_ = week;
    // With another detail on show the week is kept and takes effect at the next overview.
    if (overview_) {
        rebuildDetail();
    }
}

bool ExploreTrackersView::eventFilter(QObject* watched, QEvent* event) {
    if (chart_ && watched == chart_->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const auto* move = static_cast<QMouseEvent*>(event);
            const QRectF plot = chart_->chart()->plotArea();
            // The pointer goes from viewport to scene to chart coordinates, the ones plotArea() is
            // given in. Off the plot weekAt() gives none, which clears the marker.
            const QPointF inScene = chart_->mapToScene(move->position().toPoint());
            const QPointF inChart = chart_->chart()->mapFromScene(inScene);
            const auto week = ExploreTrackersRules::weekAt(inChart.x(), plot.left(), plot.right(),
                                                           ExploreTrackersRules::weeks(reports_));
            // Rebuilding the chart under the pointer would end this event's
            // widget; apply once the event is done.
            QTimer::singleShot(0, this, [this, week] { setSelectedWeek(week); });
        } else if (event->type() == QEvent::Leave) {
            QTimer::singleShot(0, this, [this] { setSelectedWeek(std::nullopt); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ExploreTrackersView::select(const std::optional<std::string>& selection) {
    if (selection == selection_) {
        return;
    }
    selection_ = selection;
    // The time noted is that of the selection, not of the timer. If another row is chosen and
    // still selected when the delay ends, the check of selection_ drops the note, so a tracker
    // passed over quickly is not marked.
    if (selection_ && *selection_ != ExploreTrackersRules::overview) {
        const std::string id = *selection_;
        const Date now = store_.explore().now();
        QPointer<ExploreTrackersView> self(this);
        schedule_([self, id, now] {
            if (!self || self->selection_ != id) {
                return;
            }
            // A visit is bookkeeping: saved, but no undo step.
            self->user().update([&](ExploreUserState& state) { ExploreTrackersRules::markViewed(state, id, now); });
        });
    }
    rebuildSidebar();
    rebuildDetail();
}

void ExploreTrackersView::change(const std::string& actionName,
                                 const std::function<void(ExploreUserState&)>& apply) {
    QWidget* top = window();
    // The undo stack is looked for among the window's direct children. Without one the change is
    // still made, but with no undo passed along.
    QUndoStack* stack = top ? top->findChild<QUndoStack*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (stack) {
        ExploreUndoStack undo(stack);
        user().update(actionName, &undo, apply);
    } else {
        user().update(actionName, nullptr, apply);
    }
}

void ExploreTrackersView::newTracker() {
    // The count of stored trackers serves as colour index, so new ones step through the palette:
    // with eight stored, 8 % 8 gives slot 0 again.
    newTracker(static_cast<std::int64_t>(stored().size()));
}

void ExploreTrackersView::newTracker(std::int64_t colorIndex) {
    edit(ExploreTrackersRules::newTracker(Uuid::random().text(), colorIndex, store_.explore().now()));
}

void ExploreTrackersView::edit(const ExploreTracker& tracker) {
    // One editor at a time: a second request while it is open is dropped.
    if (editor_) {
        return;
    }
    // Looked up by id, so a tracker deleted since the caller took its copy opens as new.
    const bool isNew = ExploreTrackersRules::menuTarget(stored(), tracker.id) == nullptr;
    // The editor belongs to the window and may outlive this view, so its callback goes through a
    // guarded pointer.
    QPointer<ExploreTrackersView> self(this);
    editor_ = new ExploreTrackerEditor(
        theme_, store_, tracker, isNew,
        [self](const ExploreTracker& result) {
            if (self) {
                self->save(result);
            }
        },
        notifications_, window());
    editor_->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog deletes itself after closing; clearing the pointer lets the next one open. open()
    // returns at once, so the result arrives through the callback.
    connect(editor_, &QDialog::finished, this, [this] { editor_ = nullptr; });
    editor_->open();
}

void ExploreTrackersView::save(const ExploreTracker& tracker) {
    // The name is worked out before the change stores the tracker. Selecting comes last: a new
    // tracker has no report yet, so the detail shows progress until one lands, and an edited one
    // already selected stays as it is.
    const std::string action(ExploreTrackersRules::saveActionName(stored(), tracker));
    change(action, [&](ExploreUserState& state) { ExploreTrackersRules::save(state, tracker); });
    select(tracker.id);
}

void ExploreTrackersView::remove(const ExploreTracker& tracker) {
    // Copied first, because the argument could be an element of the very list the change shortens.
    const std::string id = tracker.id;
    change("Delete Tracker", [&](ExploreUserState& state) { ExploreTrackersRules::remove(state, id); });
    // Otherwise the selection would name a tracker that gets no further reports, and the detail
    // could wait on the progress bar.
    if (selection_ == id) {
        select(std::string(ExploreTrackersRules::overview));
    }
}

void ExploreTrackersView::startFromTopic(const ExploreTopic& topic) {
    const std::string id = Uuid::random().text();
    const Date now = store_.explore().now();
    // Stored directly, without the editor, and the selection stays where it was.
    change("New Tracker",
           [&](ExploreUserState& state) { state.trackTopic(topic, id, now); });
}

QMenu* ExploreTrackersView::rowMenu(const std::optional<std::string>& rowValue, QWidget* parent) {
    const ExploreTracker* found = ExploreTrackersRules::menuTarget(stored(), rowValue);
    if (!found) {
        return nullptr;
    }
    // The stored trackers may change while the menu is open, so its actions hold a copy and not
    // the pointer found above.
    const ExploreTracker copy = *found;
    auto* menu = new QMenu(parent);
    connect(menu->addAction(SymbolIcon::icon("pencil"), "Edit\u2026"), &QAction::triggered, this,
            [this, copy] { edit(copy); });
    connect(menu->addAction(SymbolIcon::icon("trash"), "Delete"), &QAction::triggered, this,
            [this, copy] { remove(copy); });
    return menu;
}

} // namespace mirvak
