/*
 * Shows a list of archive problems behind a checkable header button, and builds a one-off warning
 * label for a single problem elsewhere. The header's toggled signal leads to setExpanded, which is
 * also the way in for callers, so the button, the stored flag and the list's visibility change
 * together. setProblems replaces the rows without touching that flag, so new problems never fold
 * or unfold the list.
 */
#include "Mirvak/archive/ArchiveProblemsView.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/ScrollPane.h"
#include "Mirvak/ui/TextStyle.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirvak {

namespace {

QFont captionFont(const QWidget* widget) {
    QFont font = textFont(widget->font(), TextStyle::caption);
    return font;
}

QIcon warningIcon(const QWidget* widget) {
    return QIcon::fromTheme("dialog-warning", widget->style()->standardIcon(QStyle::SP_MessageBoxWarning));
}

} // namespace

ArchiveProblemsView::ArchiveProblemsView(QWidget* parent) : QWidget(parent) {
    setObjectName("archiveProblems");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    header_ = new QToolButton(this);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setAutoRaise(true);
    header_->setCheckable(true);
    header_->setIcon(warningIcon(this));
    header_->setFont(captionFont(this));
    layout->addWidget(header_, 0, Qt::AlignLeft);

    scroll_ = ScrollPane().horizontalBar(Qt::ScrollBarAsNeeded).verticalBar(Qt::ScrollBarAlwaysOn).make(this);
    scroll_->setMaximumHeight(120);
    rows_ = new QWidget(scroll_);
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 8, 0, 8);
    rowsLayout_->setSpacing(8);
    scroll_->setWidget(rows_);
    // Starts hidden to agree with the unchecked header and with expanded_ being false.
    scroll_->setVisible(false);
    layout->addWidget(scroll_);

    connect(header_, &QToolButton::toggled, this, &ArchiveProblemsView::setExpanded);
}

QString ArchiveProblemsView::labelText(std::size_t count) {
    return QStringLiteral("Archive needs attention (%1)").arg(static_cast<qulonglong>(count));
}

void ArchiveProblemsView::setProblems(const std::vector<std::string>& problems) {
    // The count is written before the comparison because a first call with an empty list equals
    // the empty problems_ and returns early; the header would otherwise have no text.
    header_->setText(labelText(problems.size()));
    if (problems == problems_) {
        return;
    }
    problems_ = problems;
    // Takes out the trailing stretch along with the rows. Its item has no widget, so the first
    // delete then gets null, which does nothing.
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const std::string& problem : problems_) {
        auto* row = new QLabel(QString::fromStdString(problem), rows_);
        row->setWordWrap(true);
        row->setFont(captionFont(this));
        row->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        rowsLayout_->addWidget(row);
    }
    // The stretch takes up spare height, so that a few short rows stay at the top.
    rowsLayout_->addStretch(1);
}

void ArchiveProblemsView::setExpanded(bool expanded) {
    expanded_ = expanded;
    // setChecked emits toggled only when the state changes, so the call back into this method ends
    // after one round.
    header_->setChecked(expanded);
    scroll_->setVisible(expanded);
}

QWidget* makeOrganizationProblemLabel(const std::string& text, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* icon = new QLabel(box);
    SymbolIcon::show(icon, warningIcon(box), 14);
    auto* label = new QLabel(QString::fromStdString(text), box);
    label->setFont(captionFont(box));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    return box;
}

} // namespace mirvak
