/*
 * Lays out the finished figures once, from top to bottom: the metric columns, then chips or a
 * sentence in their place, then the footnote. The texts come from the rules, and the widget has no
 * way to take new habits, so other figures need a new widget.
 */
#include "Mirvak/insights/SpeakingHabitsContent.h"

#include "Mirvak/insights/SpeakingHabitsContentRules.h"
#include "Mirvak/insights/SpeakingHabitsMetric.h"
#include "Mirvak/meeting/FillerChips.h"
#include "Mirvak/ui/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace mirvak {

namespace {

using Rules = SpeakingHabitsContentRules;

QLabel* secondaryText(const std::string& text, TextStyle style, const Theme& theme, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setTextStyle(label, style);
    setTextColor(label, roleColor(theme, ColorRole::secondaryText));
    return label;
}

} // namespace

// `habits` is moved into `habits_`, so the body reads the member; the parameter is used up.
SpeakingHabitsContent::SpeakingHabitsContent(SpeakingHabits habits, const Theme& theme, QWidget* parent)
    : QWidget(parent), habits_(std::move(habits)) {
    setObjectName("speakingHabitsContent");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    // Each column takes its `Metric` by value, so nothing refers to the temporary list after the
    // loop.
    for (const Rules::Metric& metric : Rules::metrics(habits_)) {
        auto* column = new SpeakingHabitsMetric(metric, theme, this);
        metrics_.push_back(column);
        row->addWidget(column, 0, Qt::AlignTop);
    }
    // The stretch takes the spare width, which keeps the columns packed at the leading edge.
    row->addStretch(1);
    stack->addLayout(row);

    // Exactly one of `chips_` and `noFillers_` is created; the other stays null, and callers have
    // to check.
    if (!habits_.topFillers.empty()) {
        chips_ = new FillerChips(habits_.topFillers, this);
        stack->addWidget(chips_);
    } else {
        noFillers_ = secondaryText(Rules::noFillers, TextStyle::callout, theme, this);
        noFillers_->setObjectName("speakingHabitsNoFillers");
        stack->addWidget(noFillers_);
    }
    footnote_ = secondaryText(Rules::footnote(habits_.meetingCount), TextStyle::caption, theme, this);
    footnote_->setObjectName("speakingHabitsFootnote");
    stack->addWidget(footnote_);
}

} // namespace mirvak
