/*
 * Shows the coordinator's current state as a column of labels that are made once and then
 * rewritten in place. The constructor lays them out, connects the coordinator's signal and ends
 * with a first refresh(). The issue labels are the exception: refresh() adds them as the list of
 * issues grows and hides the surplus when it shrinks.
 */
#include "Mirvak/detection-views/DetectionHealthView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/detection-views/DetectionViewStyle.h"
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/ui/ProblemLabel.h"

#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>

namespace mirvak {

using Role = TextStyle;

// The label pointers have no initial values, so refresh() may run only after all of them are
// assigned. It is therefore the last step here.
DetectionHealthView::DetectionHealthView(DetectionCoordinator& detection, QWidget* parent)
    : QGroupBox("Detection health", parent), detection_(detection) {
    setObjectName("detectionHealth");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    blockReason_ = DetectionViewStyle::label({}, Role::headline, false, this);
    blockReason_->setObjectName("recordingBlockReason");
    layout->addWidget(blockReason_);
    // The issues get a widget of their own so that refresh() can hide the block as a whole,
    // without leaving a gap between its neighbours.
    auto* issues = new QWidget(this);
    issuesLayout_ = new QVBoxLayout(issues);
    issuesLayout_->setContentsMargins(0, 0, 0, 0);
    issuesLayout_->setSpacing(10);
    layout->addWidget(issues);
    nativeStatus_ = DetectionViewStyle::label({}, Role::callout, false, this);
    nativeStatus_->setObjectName("healthNativeStatus");
    layout->addWidget(nativeStatus_);
    browserStatus_ = DetectionViewStyle::label({}, Role::callout, false, this);
    browserStatus_->setObjectName("healthBrowserStatus");
    layout->addWidget(browserStatus_);
    lastEvidence_ = DetectionViewStyle::label({}, Role::caption, false, this);
    lastEvidence_->setObjectName("lastBrowserEvidence");
    layout->addWidget(lastEvidence_);
    layout->addWidget(DetectionViewStyle::label(note, Role::caption, true, this));
    connect(&detection_, &DetectionCoordinator::changed, this, &DetectionHealthView::refresh);
    refresh();
}

// Asks isHidden() and not isVisible(), which would be false for each label while the window itself
// is not on screen.
std::vector<ProblemLabel*> DetectionHealthView::issueLabels() const {
    std::vector<ProblemLabel*> shown;
    for (ProblemLabel* label : issues_) {
        if (!label->isHidden()) {
            shown.push_back(label);
        }
    }
    return shown;
}

void DetectionHealthView::refresh() {
    blockReason_->setText(DetectionViewStyle::text(detection_.recordingBlockReason()));
    const std::vector<std::string>& issues = detection_.setupIssues();
    // Labels are added but not removed, so there are as many as the longest list so far. After
    // three issues and then one, the first label is rewritten and the other two are hidden with
    // their old text.
    while (issues_.size() < issues.size()) {
        auto* label = new ProblemLabel({}, "exclamationmark.triangle.fill", this);
        label->setWrapping(true);
        issuesLayout_->addWidget(label);
        issues_.push_back(label);
    }
    for (std::size_t index = 0; index < issues_.size(); ++index) {
        const bool shown = index < issues.size();
        if (shown) {
            issues_[index]->setText(DetectionViewStyle::text(issues[index]));
        }
        issues_[index]->setVisible(shown);
    }
    issuesLayout_->parentWidget()->setVisible(!issues.empty());
    nativeStatus_->setText(DetectionViewStyle::text(detection_.nativeStatus()));
    browserStatus_->setText(DetectionViewStyle::text(detection_.browserStatus()));
    if (const std::optional<Date>& last = detection_.lastBrowserEvidence()) {
        // Seconds with a fraction become whole milliseconds: 1.5 gives 1500.
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(last->secondsSince1970 * 1000));
        lastEvidence_->setText("Last browser evidence: " + DetectionViewStyle::dateAndTime(time));
    }
    lastEvidence_->setVisible(detection_.lastBrowserEvidence().has_value());
}

} // namespace mirvak
