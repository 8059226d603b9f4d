/*
 * Lays out the Rhythm page and keeps it in step with the chosen scope, the snapshot's build time
 * and the working hours. These three form a key; when it changes, rebuild() asks the model for a
 * report, applyReport() takes the answer if the key is still wanted, and render() fills the
 * widgets. The fixed parts are made once, with the first report, and refilled after that, while
 * the chart, the day grid and the day card are replaced. The fill methods read rhythm_ and
 * calendar_, so render() and selectDay() set the calendar before calling them.
 */
#include "Mirvak/explore-views/ExploreRhythmView.h"

#include "Mirvak/ui/ThemeFollower.h"
#include "Mirvak/explore-views/ExploreCard.h"
#include "Mirvak/explore-views/ExploreDurationText.h"
#include "Mirvak/explore-views/ExploreMeetingLink.h"
#include "Mirvak/explore-views/ExploreRhythmDayChart.h"
#include "Mirvak/explore-views/ExploreRhythmDayGrid.h"
#include "Mirvak/explore-views/ExploreRhythmHeatMap.h"
#include "Mirvak/explore-views/ExploreRhythmTint.h"
#include "Mirvak/explore-views/ExploreStatTile.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/CheckableButtonAccessible.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirvak {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The label belongs to `parent`. Only the headline style is drawn in demi-bold; the other styles
// get the normal weight.
QLabel* styledLabel(const std::string& text, TextStyle style, ColorRole role, QWidget* parent) {
    auto* label = new QLabel(qt(text), parent);
    setTextStyle(label, style, style == TextStyle::headline ? QFont::DemiBold : QFont::Normal);
    setTextColor(label, role);
    return label;
}

// Shows a part that was hidden on purpose. A part just added to a shown
// layout is left to the layout, which shows it with the next round of
// events, laid out once.
void reveal(QWidget* part) {
    if (part->isHidden() && part->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
        part->show();
    }
}

constexpr int columnSpacing = 18;
constexpr int pagePadding = 24;
constexpr int widest = 1100;
constexpr int tileWidth = 170;
constexpr int tileSpacing = 10;

} // namespace

ExploreRhythmView::ExploreRhythmView(const Theme& theme, RecorderStore& store,
                                     std::shared_ptr<const ExploreSnapshot> snapshot, QWidget* parent)
    : QWidget(parent), theme_(theme), store_(store), snapshot_(std::move(snapshot)) {
    setObjectName("exploreRhythm");
    // Read before the segments are made, because each button is checked by comparing its scope
    // with scope_.
    scope_ = ExploreRhythmRules::scopeOrDefault(store_.defaults().string(ExploreRhythmRules::scopeKey));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll_);

    auto* page = new QWidget(scroll_);
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(pagePadding, pagePadding, pagePadding, pagePadding);
    auto* column = new QWidget(page);
    column->setMaximumWidth(widest);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(columnSpacing);
    // The column's stretch of 100 against 1 on either side gives it nearly the whole width of a
    // narrow page. Once it reaches its maximum of 1100, the two side stretches share what is left
    // and keep it centred.
    pageRow->addStretch(1);
    pageRow->addWidget(column, 100);
    pageRow->addStretch(1);

    auto* header = new QWidget(column);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(header);
    group->setExclusive(true);
    auto* segments = new QWidget(header);
    segments->setAccessibleName("Scope");
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    // Joined segments; the chosen one on the accent, its title in the
    // accent's text colour, as a segmented control reads (the style's
    // pressed shade alone is barely told from the others on a dark window).
    const std::vector<Scope> scopes(std::begin(ExploreRhythm::allScopes()), std::end(ExploreRhythm::allScopes()));
    for (Scope scope : scopes) {
        auto* button = new QPushButton(qt(std::string(scopeTitle(scope))), segments);
        // Only the outer ends of the row are rounded. A segment after the first drops its left
        // border, so that two neighbours share one line instead of drawing two side by side.
        const bool first = scope == scopes.front();
        const bool last = scope == scopes.back();
        setThemedStyleSheet(
            button, QStringLiteral("QPushButton { padding: 3px 14px; border: 1px solid palette(mid); "
                                   "background: palette(button); color: palette(button-text); %1 %2 %3 }"
                                   "QPushButton:checked { background: palette(highlight); "
                                   "color: palette(highlighted-text); border-color: palette(highlight); }")
                        .arg(first ? "border-top-left-radius: 5px; border-bottom-left-radius: 5px;" : "",
                             last ? "border-top-right-radius: 5px; border-bottom-right-radius: 5px;" : "",
                             first ? "" : "border-left: none;"));
        button->setCheckable(true);
        CheckableButtonAccessible::install(button);
        button->setChecked(scope == scope_);
        group->addButton(button);
        segmentRow->addWidget(button);
        scopeButtons_[scope] = button;
        connect(button, &QPushButton::clicked, this, [this, scope] { setScope(scope); });
    }
    headerRow->addWidget(segments);
    headerRow->addStretch(1);
    hoursButton_ = new QToolButton(header);
    hoursButton_->setObjectName("rhythmWorkingHours");
    hoursButton_->setIcon(SymbolIcon::icon("clock"));
    hoursButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(hoursButton_, &QToolButton::clicked, this, &ExploreRhythmView::showHours);
    headerRow->addWidget(hoursButton_);
    columnLayout->addWidget(header);

    body_ = new QWidget(column);
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(columnSpacing);
    columnLayout->addWidget(body_);
    columnLayout->addStretch(1);
    scroll_->setWidget(page);

    popup_ = new QFrame(this, Qt::Popup);
    popup_->setObjectName("rhythmHoursPopup");
    popup_->setFrameShape(QFrame::StyledPanel);
    popup_->setFixedWidth(280);
    auto* form = new QFormLayout(popup_);
    start_ = new QSpinBox(popup_);
    end_ = new QSpinBox(popup_);
    start_->setAccessibleName("Start");
    end_->setAccessibleName("End");
    startLabel_ = new QLabel(popup_);
    endLabel_ = new QLabel(popup_);
    form->addRow(startLabel_, start_);
    form->addRow(endLabel_, end_);
    auto* note = styledLabel("Focus time and after-hours meetings use these hours on weekdays.", TextStyle::caption,
                             ColorRole::secondaryText, popup_);
    note->setWordWrap(true);
    form->addRow(note);
    // refreshHours() also moves the steppers. The flag separates those moves from the user's, so
    // that showing the stored hours doesn't write them back to the store.
    connect(start_, &QSpinBox::valueChanged, this, [this](int value) {
        if (!settingSteppers_) {
            setWorkStart(value);
        }
    });
    connect(end_, &QSpinBox::valueChanged, this, [this](int value) {
        if (!settingSteppers_) {
            setWorkEnd(value);
        }
    });

    // The setters for the hours only write to the user state; the page follows through this
    // signal. The steppers and the button title are refreshed on each signal, while rebuild()
    // returns at once if the hours in the key came out the same.
    connect(&store_.explore(), &ExploreModel::userStateChanged, this, [this] {
        refreshHours();
        rebuild();
    });
    refreshHours();
    // With no report yet this puts up the progress bar. The request comes after it, so its answer
    // finds the page already in a drawn state.
    render();
    rebuild();
}

ExploreRhythmView::~ExploreRhythmView() = default;

// The request itself passes only the scope. The snapshot counts through its build time in the key,
// so one with the same build time causes no new request.
bool ExploreRhythmView::setSnapshot(std::shared_ptr<const ExploreSnapshot> snapshot) {
    snapshot_ = std::move(snapshot);
    rebuild();
    return true;
}

void ExploreRhythmView::setTheme(const Theme& theme) {
    if (theme == theme_) {
        return;
    }
    theme_ = theme;
    // The comparison's arrow is a picture in the text colour it was drawn
    // in: it is drawn again with the report.
    comparisonSymbol_.clear();
    if (heatMap_) {
        heatMap_->setTheme(theme_);
    }
    // Rendering again recolours the labels and tiles and makes the chart or grid anew, with the
    // selected day kept. Without a report there are no such parts to recolour.
    if (rhythm_) {
        render();
    }
}

// Serves both a click on a segment and a call from code. The button is checked before the early
// return, so the segments agree with the scope in either case; setChecked() does not emit clicked,
// so this does not call itself again.
void ExploreRhythmView::setScope(Scope scope) {
    if (auto* button = scopeButton(scope)) {
        button->setChecked(true);
    }
    if (scope == scope_) {
        return;
    }
    scope_ = scope;
    store_.defaults().setString(ExploreRhythmRules::scopeKey, toString(scope));
    rebuild();
}

QAbstractButton* ExploreRhythmView::scopeButton(Scope scope) const {
    const auto found = scopeButtons_.find(scope);
    return found == scopeButtons_.end() ? nullptr : found->second;
}

// Runs from the click callbacks of the chart and the day grid. The selection is kept even without
// a report, but applyReport() clears it when one arrives, so it lasts only as long as the report
// on show.
void ExploreRhythmView::selectDay(std::optional<Date> day) {
    selected_ = day;
    if (!rhythm_) {
        return;
    }
    calendar_ = store_.explore().calendar();
    // Only the outlined day or bar and the day's card change.
    if (grid_) {
        grid_->setSelected(day);
    } else {
        fillChart(*rhythm_);
    }
    refreshDayCard();
}

// The stored hours are 64-bit, and narrowing them directly could turn a huge number into a
// plausible hour: 4294967305 would become 9. Clamping to -1…25 first keeps values outside 0…24
// recognisably outside, and repairedHours() then brings the pair into order.
ExploreRhythmRules::Hours ExploreRhythmView::hours() const {
    const ExploreUserState& state = store_.explore().user().state();
    return ExploreRhythmRules::repairedHours(static_cast<int>(std::clamp<std::int64_t>(state.workStart, -1, 25)),
                                             static_cast<int>(std::clamp<std::int64_t>(state.workEnd, -1, 25)));
}

// Without a snapshot a default date stands in, so the key can still be built and changes as soon
// as a snapshot with another build time arrives.
std::string ExploreRhythmView::rebuildKey() const {
    return ExploreRhythmRules::rebuildKey(scope_, snapshot_ ? snapshot_->builtAt : Date{}, hours());
}

// The start is held below the current end: with 9 to 18 stored, a request for 20 is stored as 17.
// Moving one hour therefore never pushes the other.
void ExploreRhythmView::setWorkStart(int start) {
    const ExploreRhythmRules::Hours now = hours();
    const int value = std::clamp(start, ExploreRhythmRules::startRange(now).first,
                                 ExploreRhythmRules::startRange(now).second);
    // Both hours are written, so that a repaired pair is what gets stored.
    store_.explore().user().update([&](ExploreUserState& state) {
        state.workStart = value;
        state.workEnd = now.end;
    });
}

// Mirrors setWorkStart(): the end stays at least one hour after the start, so with 9 to 18 stored
// a request for 5 becomes 10.
void ExploreRhythmView::setWorkEnd(int end) {
    const ExploreRhythmRules::Hours now = hours();
    const int value =
        std::clamp(end, ExploreRhythmRules::endRange(now).first, ExploreRhythmRules::endRange(now).second);
    store_.explore().user().update([&](ExploreUserState& state) {
        state.workStart = now.start;
        state.workEnd = value;
    });
}

void ExploreRhythmView::refreshHours() {
    const ExploreRhythmRules::Hours now = hours();
    hoursButton_->setText(qt(ExploreRhythmRules::workingHoursTitle(now)));
    // Both the ranges and the values are set under the flag, because QSpinBox also emits
    // valueChanged when a new range forces its value to move. The ranges go first, since
    // setValue() is cut to the range in force: raising the hours from 9–18 to 19–22 needs the
    // start's old maximum of 17 lifted before 19 can be set.
    settingSteppers_ = true;
    start_->setRange(ExploreRhythmRules::startRange(now).first, ExploreRhythmRules::startRange(now).second);
    end_->setRange(ExploreRhythmRules::endRange(now).first, ExploreRhythmRules::endRange(now).second);
    start_->setValue(now.start);
    end_->setValue(now.end);
    settingSteppers_ = false;
    startLabel_->setText(qt(ExploreRhythmRules::startStepperLabel(now.start)));
    endLabel_->setText(qt(ExploreRhythmRules::endStepperLabel(now.end)));
}

void ExploreRhythmView::showHours() {
    // The size is settled first because the position depends on the popup's width. Its right edge
    // is lined up with the button's: under a button 150 wide, the 280 wide popup starts 130 to the
    // left of the button's own left edge.
    popup_->adjustSize();
    popup_->move(hoursButton_->mapToGlobal(QPoint(hoursButton_->width() - popup_->width(), hoursButton_->height())));
    popup_->show();
    // The keyboard starts in the first stepper, as a menu starts in its
    // first entry; Tab moves to the second.
    start_->setFocus(Qt::PopupFocusReason);
}

// Asks for a report only when the key differs from the last one asked for, so repeated signals and
// snapshots cost nothing while a request is under way or already answered.
void ExploreRhythmView::rebuild() {
    const std::string key = rebuildKey();
    if (key == wantedKey_) {
        return;
    }
    // Stored before the request is made, because applyReport() compares against it, and an answer
    // given during the call itself must already find the new key.
    wantedKey_ = key;
    // The callback can outlive the page. The guarded pointer becomes null when the page is
    // destroyed, and the report is then dropped.
    QPointer<ExploreRhythmView> page(this);
    store_.explore().rhythm(scope_, [page, key](std::optional<ExploreRhythm> report) {
        if (page) {
            page->applyReport(key, std::move(report));
        }
    });
}

void ExploreRhythmView::applyReport(const std::string& key, std::optional<ExploreRhythm> report) {
    // The service may finish waiting requests in any order: only the
    // report for the key the page wants now may replace the one on show.
    if (key != wantedKey_) {
        return;
    }
    appliedKey_ = key;
    // A report holds every meeting of its period: the one it replaces is
    // let go of on the page's own worker, off the GUI thread.
    if (rhythm_) {
        disposer_.submit([old = std::move(rhythm_)] {});
    }
    // Moving from an optional leaves it engaged with an emptied report, so this assignment is what
    // truly replaces the old one. An answer without a report is taken too, and render() then goes
    // back to the progress bar.
    rhythm_ = std::move(report);
    // The selected day belonged to the replaced report. It is cleared before rendering, so the new
    // chart starts without an outline and no day card is made.
    selected_.reset();
    render();
    emit reportApplied();
}

// The ids of the whole day go along with the chosen one, in the day's stored order.
void ExploreRhythmView::openMeeting(const std::string& meetingID, const ExploreRhythm::Day& day) {
    store_.openExploreMeeting(meetingID, ExploreRhythmRules::meetingIds(day));
}

QLabel* ExploreRhythmView::comparisonLabel() const {
    // isHidden() tells whether the label itself was hidden, which fillAverage() does when there is
    // nothing to compare. isVisible() would also be false whenever the page as a whole is not on
    // screen.
    return rhythm_ && !comparison_->isHidden() ? comparison_ : nullptr;
}

void ExploreRhythmView::render() {
    if (!rhythm_) {
        // makeParts() creates the fixed parts together, so average_ stands for all of them. The
        // grid card is made separately and may be null, hence the test inside the loop.
        if (average_) {
            for (QWidget* part : std::initializer_list<QWidget*>{average_, chartCard_, gridCard_, tileHolder_, heatCard_}) {
                if (part) {
                    part->hide();
                }
            }
        }
        if (chart_) {
            chart_->hide();
            chart_->deleteLater();
            chart_ = nullptr;
        }
        // The grid lives inside the grid card and goes with it, so its pointer is cleared along
        // with the card's. Otherwise a later selectDay() would reach for a deleted grid.
        grid_ = nullptr;
        if (gridCard_) {
            gridCard_->deleteLater();
            gridCard_ = nullptr;
        }
        // The tile widgets stay in tiles_ for reuse. Emptying the shown list makes the next
        // fillTiles() see a changed count and place the tiles afresh, even if the column count has
        // moved on through resizing in the meantime.
        shownTiles_.clear();
        refreshDayCard();
        showProgress(true);
        return;
    }
    showProgress(false);
    // One calendar for the whole report: making one reads the zone and
    // the locale.
    calendar_ = store_.explore().calendar();
    makeParts();
    const ExploreRhythm& rhythm = *rhythm_;
    fillAverage(rhythm);
    fillChart(rhythm);
    refreshDayCard();
    fillTiles(rhythm);
    fillHeatMap(rhythm);
    // The chart card is left out because fillChart() decides about it: it stays hidden in the year
    // scope, where the day grid takes its place.
    for (QWidget* part : std::initializer_list<QWidget*>{average_, tileHolder_, heatCard_}) {
        reveal(part);
    }
}

void ExploreRhythmView::showProgress(bool shown) {
    if (!shown) {
        if (progress_) {
            progress_->hide();
            progress_->deleteLater();
            progress_ = nullptr;
        }
        return;
    }
    if (progress_) {
        return;
    }
    auto* bar = new QProgressBar(body_);
    bar->setObjectName("rhythmProgress");
    // Equal limits of 0 make QProgressBar show a busy indicator rather than a share of work done.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    auto* holder = new QWidget(body_);
    holder->setMinimumHeight(300);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->addWidget(bar, 0, Qt::AlignVCenter);
    // progress_ holds the wrapper and not the bar, so hiding and deleting it also removes the 300
    // high space around the bar.
    progress_ = holder;
    static_cast<QVBoxLayout*>(body_->layout())->insertWidget(0, holder);
}

// Builds the parts that last as long as the page, on the first report only. The order in which
// they are added matters later: the grid card is inserted after the chart card, and the day card
// before the tiles.
void ExploreRhythmView::makeParts() {
    if (average_) {
        return;
    }
    auto* layout = static_cast<QVBoxLayout*>(body_->layout());

    average_ = new QWidget(body_);
    average_->setObjectName("rhythmWeekdayAverage");
    auto* column = new QVBoxLayout(average_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(styledLabel("Weekday average", TextStyle::headline, ColorRole::secondaryText, average_));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    averageValue_ = new QLabel(average_);
    averageValue_->setFont(scaledFont(font(), 34.0 / 13.0, QFont::DemiBold));
    row->addWidget(averageValue_, 0, Qt::AlignBaseline);
    row->addWidget(styledLabel("in meetings a day", TextStyle::body, ColorRole::secondaryText, average_), 0,
                   Qt::AlignBaseline);
    comparisonIcon_ = new QLabel(average_);
    comparison_ = new QLabel(average_);
    comparison_->setObjectName("rhythmComparison");
    setTextStyle(comparison_, TextStyle::callout, QFont::Medium);
    row->addWidget(comparisonIcon_, 0, Qt::AlignBaseline);
    row->addWidget(comparison_, 0, Qt::AlignBaseline);
    row->addStretch(1);
    column->addLayout(row);
    period_ = styledLabel("", TextStyle::caption, ColorRole::secondaryText, average_);
    column->addWidget(period_);
    layout->addWidget(average_);

    // The day chart's card keeps its place; each chart is made in a slot
    // of it.
    auto* slot = new QWidget(body_);
    chartSlot_ = new QVBoxLayout(slot);
    chartSlot_->setContentsMargins(0, 0, 0, 0);
    chartCard_ = new ExploreCard("Meeting time per day", "Select a day to see its meetings", slot, body_);
    layout->addWidget(chartCard_);

    tileHolder_ = new QWidget(body_);
    tileLayout_ = new QGridLayout(tileHolder_);
    tileLayout_->setContentsMargins(0, 0, 0, 0);
    tileLayout_->setSpacing(tileSpacing);
    layout->addWidget(tileHolder_);

    auto* content = new QWidget(body_);
    auto* heatColumn = new QVBoxLayout(content);
    heatColumn->setContentsMargins(0, 0, 0, 0);
    // The heat map starts from an empty grid and an empty text; render() calls fillHeatMap()
    // afterwards, which supplies the real content through setContent().
    const ExploreRhythm::Grid empty{};
    heatMap_ = new ExploreRhythmHeatMap(theme_, empty, hours(), store_.explore().calendar(), store_.explore().now(),
                                        "", content);
    heatColumn->addWidget(heatMap_);
    heatColumn->addWidget(
        styledLabel("Lighter cells are your working hours.", TextStyle::caption2, ColorRole::secondaryText, content));
    heatCard_ = new ExploreCard("When your meetings happen", "", content, body_);
    layout->addWidget(heatCard_);
}

void ExploreRhythmView::fillAverage(const ExploreRhythm& rhythm) {
    const QString value = qt(exploreDurationText(rhythm.weekdayAverage));
    averageValue_->setText(value);
    const auto comparison = ExploreRhythmRules::comparison(rhythm);
    if (comparison) {
        comparison_->setText(qt(comparison->text));
        setTextColor(comparison_, exploreRhythmColor(theme_, comparison->tint));
        comparison_->setProperty("symbol", qt(comparison->symbol));
        // The picture is made again only when the symbol changes. setTheme() empties
        // comparisonSymbol_ to force this when only the colours have changed.
        if (comparison->symbol != comparisonSymbol_) {
            SymbolIcon::show(comparisonIcon_, SymbolIcon::icon(comparison->symbol), 14);
            comparisonSymbol_ = comparison->symbol;
        }
    }
    comparisonIcon_->setVisible(comparison.has_value());
    comparison_->setVisible(comparison.has_value());
    period_->setText(
        qt(ExploreRhythmRules::periodLine(rhythm, store_.explore().now(), *calendar_)));
    // The row is made of several labels, so its container gets one sentence for assistive
    // technology. The comparison is added only when there is one, since the hidden label still
    // holds the text of an earlier report.
    QString spoken = "Weekday average, " + value + " in meetings a day";
    if (comparison) {
        spoken += ", " + comparison_->text();
    }
    spoken += ", " + period_->text();
    if (spoken != average_->accessibleName()) {
        average_->setAccessibleName(spoken);
    }
}

void ExploreRhythmView::fillChart(const ExploreRhythm& rhythm) {
    auto* layout = static_cast<QVBoxLayout*>(body_->layout());
    // The old chart is deleted later and not at once, because this may be running inside its own
    // click callback through selectDay().
    if (chart_) {
        chart_->hide();
        chart_->deleteLater();
        chart_ = nullptr;
    }
    if (rhythm.scope == Scope::year) {
        chartCard_->hide();
        QWidget* card = dayGridCard(rhythm);
        if (gridCard_) {
            // replaceWidget() puts the new card at the old one's position and hands back the old
            // layout item, which the caller must delete. The old card is not deleted with it, so
            // that is done separately.
            delete layout->replaceWidget(gridCard_, card);
            gridCard_->hide();
            gridCard_->deleteLater();
        } else {
            layout->insertWidget(layout->indexOf(chartCard_) + 1, card);
        }
        gridCard_ = card;
        return;
    }
    if (gridCard_) {
        gridCard_->hide();
        gridCard_->deleteLater();
        gridCard_ = nullptr;
        // Cleared together with the card, so that selectDay() takes the chart's path again.
        grid_ = nullptr;
    }
    // Made in the card's slot but not yet shown, so nothing on screen is
    // laid out or painted for it until it is complete.
    chart_ = new ExploreRhythmDayChart(
        theme_, rhythm, *calendar_, selected_, [this](Date day) { selectDay(day); },
        chartSlot_->parentWidget());
    chartSlot_->addWidget(chart_);
    reveal(chartCard_);
}

// Replaces the day card, or only removes it when there is no report or no selected day. It needs
// calendar_ and the tile holder in place, which holds once render() has passed makeParts().
void ExploreRhythmView::refreshDayCard() {
    auto* layout = static_cast<QVBoxLayout*>(body_->layout());
    if (dayCard_) {
        layout->removeWidget(dayCard_);
        dayCard_->hide();
        dayCard_->deleteLater();
        dayCard_ = nullptr;
    }
    if (!rhythm_) {
        return;
    }
    if (const ExploreRhythm::Day* day =
            ExploreRhythmRules::selectedDay(*rhythm_, selected_, *calendar_)) {
        dayCard_ = dayDetail(*day);
        // Inserting at the tile holder's index places the card directly above the tiles, below
        // whichever of chart and grid is on show.
        layout->insertWidget(layout->indexOf(tileHolder_), dayCard_);
    }
}

// Reuses the widgets in tiles_, which only ever grows. Going from eight figures to seven rewrites
// the first seven and takes the eighth out of the layout, hidden but kept for a later report.
void ExploreRhythmView::fillTiles(const ExploreRhythm& rhythm) {
    const std::vector<ExploreRhythmRules::Tile> figures =
        ExploreRhythmRules::tiles(rhythm, store_.explore().now(), *calendar_);
    const std::size_t before = shownTiles_.size();
    for (std::size_t at = 0; at < figures.size(); ++at) {
        const ExploreRhythmRules::Tile& tile = figures[at];
        const QColor tint = exploreRhythmColor(theme_, tile.tint);
        if (at < tiles_.size()) {
            tiles_[at]->setFigures(tile.title, tile.value, tile.detail, tile.symbol, tint);
        } else {
            auto* widget = new ExploreStatTile(tile.title, tile.value, tile.detail, tile.symbol, tint, tileHolder_);
            widget->setMinimumWidth(tileWidth);
            tiles_.push_back(widget);
        }
    }
    shownTiles_.assign(tiles_.begin(), tiles_.begin() + static_cast<std::ptrdiff_t>(figures.size()));
    for (std::size_t at = figures.size(); at < tiles_.size(); ++at) {
        tileLayout_->removeWidget(tiles_[at]);
        tiles_[at]->hide();
    }
    // A column count of 0 can't come out of placeTiles(), so this makes it lay the tiles out again
    // even when the page's width is unchanged.
    if (shownTiles_.size() != before) {
        tileColumns_ = 0;
    }
    placeTiles();
    for (ExploreStatTile* tile : shownTiles_) {
        reveal(tile);
    }
}

void ExploreRhythmView::fillHeatMap(const ExploreRhythm& rhythm) {
    const ZonedCalendar& calendar = *calendar_;
    const Date now = store_.explore().now();
    const std::string busy = rhythm.busiestSlot ? ExploreRhythmRules::busiestText(*rhythm.busiestSlot, now, calendar)
                                                : std::string("No meetings yet");
    heatMap_->setContent(rhythm.grid, hours(), calendar, now, busy);
    heatCard_->subtitleLabel()->setText(qt(ExploreRhythmRules::heatSubtitle(rhythm, now, calendar)));
}

QWidget* ExploreRhythmView::dayGridCard(const ExploreRhythm& rhythm) {
    auto* content = new QWidget(body_);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea(content);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    area->setStyleSheet("QScrollArea { background: transparent; }");
    grid_ = new ExploreRhythmDayGrid(
        theme_, rhythm.year, *calendar_, selected_,
        [this](Date day) { selectDay(day); }, area);
    area->setWidget(grid_);
    // The scroll bars are switched off, so the area takes the grid's full height and no row is cut
    // off.
    area->setFixedHeight(grid_->sizeHint().height() + 2);
    column->addWidget(area);
    auto* legend = new QHBoxLayout;
    legend->setSpacing(4);
    legend->addWidget(styledLabel("Less", TextStyle::caption2, ColorRole::secondaryText, content));
    // Level 0 uses the same faint secondary colour as an empty day; the other four are shades of
    // the accent.
    for (double level : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        auto* swatch = new QLabel(content);
        swatch->setFixedSize(10, 10);
        const QColor fill = level == 0 ? exploreRhythmColor(theme_, ExploreRhythmRules::Tint::secondary,
                                                            ExploreRhythmRules::emptyOpacity)
                                       : exploreRhythmColor(theme_, ExploreRhythmRules::Tint::accent,
                                                            ExploreRhythmRules::legendOpacity(level));
        swatch->setStyleSheet(QString("background-color: rgba(%1,%2,%3,%4); border-radius: 2px;")
                                  .arg(fill.red())
                                  .arg(fill.green())
                                  .arg(fill.blue())
                                  .arg(fill.alphaF()));
        legend->addWidget(swatch);
    }
    legend->addWidget(
        styledLabel(ExploreRhythmRules::legendMore(rhythm.year), TextStyle::caption2, ColorRole::secondaryText, content));
    legend->addStretch(1);
    column->addLayout(legend);
    return new ExploreCard("Since your first recording", "Each square is a day; click one to see its meetings",
                           content, body_);
}

ExploreCard* ExploreRhythmView::dayDetail(const ExploreRhythm::Day& day) {
    const ZonedCalendar& calendar = *calendar_;
    auto* content = new QWidget(body_);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Every link's callback keeps its own copy of the day. `day` refers into the report, which
    // applyReport() may replace while a link of the old card still waits for its deferred
    // deletion.
    const ExploreRhythm::Day shown = day;
    for (const ExploreRhythm::Meeting& meeting : day.meetings) {
        const std::string id = meeting.id;
        column->addWidget(new ExploreMeetingLink(
            meeting.title, meeting.start,
            ExploreRhythmRules::meetingDetail(meeting, calendar),
            [this, id, shown] { openMeeting(id, shown); }, content));
    }
    auto* card = new ExploreCard(ExploreRhythmRules::dayTitle(day, calendar), ExploreRhythmRules::daySubtitle(day),
                                 content, body_);
    card->setObjectName("rhythmDayCard");
    return card;
}

void ExploreRhythmView::placeTiles() {
    // A resize can arrive before the first report, when the tile layout has not been made.
    if (!tileLayout_) {
        return;
    }
    // One spacing is added to the width because n tiles have only n - 1 gaps. A page 1000 wide
    // leaves 932, and 942 / 180 gives 5 columns; at the limit of 1100 it is 1110 / 180, so 6. The
    // lower bound of 1 keeps a very narrow page from dividing by zero below.
    const int available = std::min(widest, width() - 2 * pagePadding - 20);
    const int columns = std::clamp((available + tileSpacing) / (tileWidth + tileSpacing), 1, 8);
    if (columns == tileColumns_) {
        return;
    }
    tileColumns_ = columns;
    for (ExploreStatTile* tile : shownTiles_) {
        tileLayout_->removeWidget(tile);
    }
    // QGridLayout keeps its columns and their stretches after the widgets are gone. Without this
    // reset, going from 6 columns to 4 would leave two empty columns taking their share of the
    // width.
    for (int column = 0; column < tileLayout_->columnCount(); ++column) {
        tileLayout_->setColumnStretch(column, 0);
    }
    for (std::size_t at = 0; at < shownTiles_.size(); ++at) {
        const int index = static_cast<int>(at);
        // Fills row by row: with 5 columns, the tile at index 6 lands in row 1, column 1.
        tileLayout_->addWidget(shownTiles_[at], index / columns, index % columns);
    }
    for (int column = 0; column < columns; ++column) {
        tileLayout_->setColumnStretch(column, 1);
    }
}

void ExploreRhythmView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeTiles();
}

} // namespace mirvak
