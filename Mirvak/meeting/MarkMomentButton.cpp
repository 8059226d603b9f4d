/*
 * Shows a button for marking a moment and one line of feedback under it. The constructor builds
 * the widgets, wires them to the store and draws once. After that a click just calls the store,
 * and the feedback appears when the store signals a change and refresh() reads its state again.
 * The choice of the line is a pure function of a few facts, so it can be made without a widget.
 */
#include "Mirvak/meeting/MarkMomentButton.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace mirvak {

// The order of the checks is the priority: a problem hides the last mark, and the last mark hides
// the hint. With nothing marked or failed, isRecording true and canMarkMoment false give
// "Available while recording is running."; canMarkMoment true gives the default Status, kind none
// with empty text.
MarkMomentButton::Status MarkMomentButton::status(const Facts& facts) {
    if (facts.momentProblem) {
        return {Status::Kind::problem, *facts.momentProblem};
    }
    if (facts.lastMarkedMoment) {
        return {Status::Kind::marked, "Marked at " + facts.lastMarkedMoment->timestamp()};
    }
    if (facts.canMarkMoment) {
        return {};
    }
    return {Status::Kind::hint, facts.isRecording ? "Available while recording is running."
                                                  : "Start a recording to mark moments."};
}

MarkMomentButton::MarkMomentButton(RecorderStore& store, QWidget* parent) : QWidget(parent), store_(store) {
    setObjectName("markMomentButton");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // A large button whose label holds the title on the leading side and
    // the shortcut on the trailing side.
    button_ = new QPushButton(this);
    button_->setObjectName("markMomentPress");
    // The button has no text of its own, its title being a child label, so assistive technology
    // needs the name from here.
    button_->setAccessibleName("Mark Moment");
    button_->setToolTip(help);
    button_->setMinimumHeight(36);
    auto* label = new QHBoxLayout(button_);
    label->setContentsMargins(12, 0, 12, 0);
    label->setSpacing(8);
    auto* icon = new QLabel(button_);
    const int side = QFontMetrics(font()).height();
    icon->setVisible(SymbolIcon::showTinted(icon, "bookmark.fill", side, QPalette::ButtonText));
    // The labels lie on top of the button and let the mouse through to it.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* title = new QLabel("Mark Moment", button_);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    shortcut_ = new QLabel(button_);
    shortcut_->setObjectName("markMomentShortcut");
    shortcut_->setForegroundRole(QPalette::PlaceholderText);
    shortcut_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->addWidget(icon);
    label->addWidget(title);
    label->addStretch(1);
    label->addWidget(shortcut_);
    column->addWidget(button_);

    QFont caption = textFont(font(), TextStyle::caption);
    problem_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", this);
    problem_->setObjectName("markMomentProblem");
    problem_->setWrapping(true);
    problem_->setSelectable(true);
    problem_->setTextFont(caption);
    column->addWidget(problem_);
    status_ = new QLabel(this);
    status_->setObjectName("markMomentStatus");
    status_->setFont(caption);
    status_->setWordWrap(true);
    status_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(status_);

    // The uptime is read at the click, so the moment is the press itself.
    connect(button_, &QPushButton::clicked, this, [this] { store_.markMoment(hostUptime()); });
    connect(&store_, &RecorderStore::changed, this, &MarkMomentButton::refresh);
    refresh();
}

void MarkMomentButton::refresh() {
    button_->setEnabled(store_.canMarkMoment());
    shortcut_->setText(QString::fromStdString(store_.momentShortcut().displayText()));
    const Status shown =
        status(Facts{store_.canMarkMoment(), store_.isRecording(), store_.lastMarkedMoment(), store_.momentProblem()});
    // At most one of the two lines is visible; for kind none both are hidden.
    problem_->setVisible(shown.kind == Status::Kind::problem);
    status_->setVisible(shown.kind == Status::Kind::marked || shown.kind == Status::Kind::hint);
    const QString text = QString::fromStdString(shown.text);
    if (shown.kind == Status::Kind::problem && problem_->text() != text) {
        problem_->setText(text);
    } else if (status_->text() != text) {
        status_->setText(text);
    }
}

} // namespace mirvak
