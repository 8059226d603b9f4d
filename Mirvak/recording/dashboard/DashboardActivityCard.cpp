/*
 * Builds the activity card and keeps its header figure and chart in step with two pieces of state,
 * the chosen metric and the selected day. Clicks on the switch go through setMetric and the
 * chart's picks through selectDay. Both drop calls that change nothing and otherwise end in
 * refreshFigures, which fills the header and chart again from the stored days. The chart gets the
 * selection back through setDays, so the card's copy is the one that decides what is shown.
 */
#include "Mirvak/recording/dashboard/DashboardActivityCard.h"

#include "Mirvak/ui/CheckableButtonAccessible.h"
#include "Mirvak/ui/FocusRing.h"
#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/recording/dashboard/DashboardActivityChart.h"
#include "Mirvak/ui/DashboardColors.h"
#include "Mirvak/recording/dashboard/DashboardValue.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirvak {

namespace {

// The Recordings or Time switch: two joined buttons, the chosen one filled.
QWidget* metricSwitch(const Theme& theme, QAbstractButton** recordings, QAbstractButton** time) {
    // Has no parent yet; setAccessory makes it the card's child, and the buttons and the group go
    // with it.
    auto* holder = new QWidget();
    holder->setObjectName("dashboardMetricSwitch");
    holder->setAccessibleName("Show");
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* group = new QButtonGroup(holder);
    // Checking one button unchecks the other, so the rest of the card only ever calls
    // setChecked(true).
    group->setExclusive(true);
    // HexArgb writes the alpha too, so a translucent theme colour stays translucent in the style
    // sheet.
    const QString text = DashboardColors::text(theme).name(QColor::HexArgb);
    const QString border = DashboardColors::separator(theme).name(QColor::HexArgb);
    const QString chosen = Theme::toQColor(theme.accent()).name(QColor::HexArgb);
    const QString chosenText = theme.windowPalette().color(QPalette::HighlightedText).name(QColor::HexArgb);
    const QString track = DashboardColors::quaternary(theme).name(QColor::HexArgb);
    // The name is both the text and the end of the object name: "Time" gives "dashboardShowTime".
    // The side rules come after the common border in the same block, so the Time button's
    // "border-left: none" wins and the joined edge is one line wide, not two.
    const auto make = [&](const char* name, const char* side) {
        auto* button = new QToolButton(holder);
        button->setText(name);
        button->setCheckable(true);
        CheckableButtonAccessible::install(button);
        button->setAutoRaise(false);
        button->setObjectName(QString("dashboardShow") + name);
        button->setStyleSheet(QString("QToolButton { color: %1; background: %4; border: 1px solid %2; padding: 2px "
                                      "10px; %5 } QToolButton:checked { background: %3; color: %6; border-color: %3; }")
                                  .arg(text, border, chosen, track, side, chosenText));
        // The sheet draws the button without the style's focus; chosen, it
        // lies on the accent.
        FocusRing::install(button, 5, nullptr, FocusRing::whileChecked());
        group->addButton(button);
        row->addWidget(button);
        return button;
    };
    *recordings = make("Recordings", "border-top-left-radius: 6px; border-bottom-left-radius: 6px;");
    *time = make("Time", "border-left: none; border-top-right-radius: 6px; border-bottom-right-radius: 6px;");
    return holder;
}

} // namespace

DashboardActivityCard::DashboardActivityCard(const RecordingDashboardStatistics& stats, Metric metric,
                                             const Theme& theme, std::function<void(Metric)> metricChosen,
                                             QWidget* parent)
    : DashboardCard("Activity", DashboardRules::activitySubtitle(stats.recentRecordingCount(), stats.recentActiveDays()),
                    nullptr, theme, parent),
      activity_(stats.activity), metric_(metric), metricChosen_(std::move(metricChosen)) {
    setObjectName("dashboardActivity");
    // The call to metricSwitch also fills in both button pointers, which the next lines use.
    setAccessory(metricSwitch(theme, &recordingsButton_, &timeButton_));
    (metric == Metric::recordings ? recordingsButton_ : timeButton_)->setChecked(true);
    // setChecked doesn't emit clicked, so checking a button from code doesn't come back through
    // setMetric.
    connect(recordingsButton_, &QAbstractButton::clicked, this, [this] { setMetric(Metric::recordings); });
    connect(timeButton_, &QAbstractButton::clicked, this, [this] { setMetric(Metric::time); });

    auto* header = new QVBoxLayout();
    header->setSpacing(2);
    headerLabel_ = label({}, textFont(font(), TextStyle::subheadline), DashboardColors::secondary(theme), this);
    headerLabel_->setObjectName("dashboardActivityHeader");
    header->addWidget(headerLabel_);
    headerValue_ = new DashboardValue({}, 24, theme, this);
    header->addWidget(headerValue_);
    content()->addLayout(header);
    chart_ = new DashboardActivityChart([this](std::optional<std::size_t> day) { selectDay(day); }, this);
    content()->addWidget(chart_);
    // Comes last, as it writes to the label, the value and the chart made above.
    refreshFigures();
}

QAbstractButton* DashboardActivityCard::metricButton(Metric metric) const {
    return metric == Metric::recordings ? recordingsButton_ : timeButton_;
}

// Checks the button before the early return, so that a call from code moves the switch as a click
// does. metricChosen_ may be empty; it is called only on a real change, after the figures have
// been refreshed.
void DashboardActivityCard::setMetric(Metric metric) {
    metricButton(metric)->setChecked(true);
    if (metric == metric_) {
        return;
    }
    metric_ = metric;
    refreshFigures();
    if (metricChosen_) {
        metricChosen_(metric);
    }
}

// An index past the last day counts as no selection: with 28 days, 27 stays and 28 becomes empty.
// The comparison comes after that, so a second bad index in a row refreshes nothing.
void DashboardActivityCard::selectDay(std::optional<std::size_t> index) {
    if (index && *index >= activity_.size()) {
        index.reset();
    }
    if (index == selected_) {
        return;
    }
    selected_ = index;
    refreshFigures();
}

// Indexes activity_ without a check, relying on selectDay to store valid indices only. An empty
// day asks the rules for the figure without a selection.
void DashboardActivityCard::refreshFigures() {
    const std::optional<Day> day = selected_ ? std::optional<Day>(activity_[*selected_]) : std::nullopt;
    headerLabel_->setText(QString::fromStdString(DashboardRules::headerLabel(day)));
    headerValue_->setParts(DashboardRules::valueParts(activity_, metric_, day));
    chart_->setDays(activity_, metric_, selected_, theme());
}

} // namespace mirvak
