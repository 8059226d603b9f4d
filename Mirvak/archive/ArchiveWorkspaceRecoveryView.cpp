/*
 * Builds the recovery block once in the constructor and from then on only updates it from the
 * model. A click on the button calls the model's load, the model's changed signal leads back to
 * refresh, and refresh reads the problem and the saving and loading state anew. The view keeps no
 * state of its own beyond its child widgets, and it holds the model by reference, so the model has
 * to outlive it.
 */
#include "Mirvak/archive/ArchiveWorkspaceRecoveryView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/archive/ArchiveWorkspaceLooks.h"
#include "Mirvak/archive/ArchiveWorkspaceModel.h"
#include "Mirvak/ui/ProblemLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvak {

ArchiveWorkspaceRecoveryView::ArchiveWorkspaceRecoveryView(ArchiveWorkspaceModel& workspace, QWidget* parent)
    : QWidget(parent), workspace_(workspace) {
    setObjectName("archiveWorkspaceRecovery");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    problem_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", this);
    problem_->setObjectName("archiveWorkspaceRecoveryProblem");
    problem_->setWrapping(true);
    problem_->setSelectable(true);
    problem_->setTextFont(textFont(font(), TextStyle::callout));
    reload_ = new QPushButton("Reload Organization", this);
    reload_->setObjectName("reloadOrganization");
    auto* caption = ArchiveWorkspaceLooks::secondaryLabel("Reloading keeps your draft.", this);
    caption->setFont(textFont(font(), TextStyle::caption));
    busy_ = new QWidget(this);
    auto* busyRow = new QHBoxLayout(busy_);
    busyRow->setContentsMargins(0, 0, 0, 0);
    busyRow->setSpacing(8);
    auto* spinner = new QProgressBar(busy_);
    // An equal minimum and maximum of 0 put the bar in Qt's indeterminate mode: it moves without
    // claiming a percentage, as a load reports none here.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumSize(60, 8);
    spinner->setAccessibleName("Reloading organization…");
    auto* busyText = ArchiveWorkspaceLooks::secondaryLabel("Reloading organization…", busy_);
    busyText->setFont(textFont(font(), TextStyle::caption));
    busyRow->addWidget(spinner);
    busyRow->addWidget(busyText, 1);
    column->addWidget(problem_);
    column->addWidget(reload_, 0, Qt::AlignLeft);
    column->addWidget(caption);
    column->addWidget(busy_);

    // The sheet stays open and keeps what was typed: the reload only reads
    // the file again.
    connect(reload_, &QPushButton::clicked, this, [this] { workspace_.load(); });
    connect(&workspace_, &ArchiveWorkspaceModel::changed, this, &ArchiveWorkspaceRecoveryView::refresh);
    // Brings the widgets in line with a model that already holds a problem or is loading, since
    // changed reports only what happens after the connection.
    refresh();
}

void ArchiveWorkspaceRecoveryView::refresh() {
    const auto& problem = workspace_.problem();
    // Hides the children too, so a load that runs without a problem shows no busy line here. With
    // a problem and a running load, the block is visible, the button disabled and the busy line
    // shown.
    setVisible(problem.has_value());
    problem_->setText(QString::fromStdString(problem.value_or("")));
    reload_->setEnabled(!workspace_.isSaving() && !workspace_.isLoading());
    busy_->setVisible(workspace_.isLoading());
}

} // namespace mirvak
