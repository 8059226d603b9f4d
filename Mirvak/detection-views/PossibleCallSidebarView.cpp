#include "Mirvak/detection-views/PossibleCallSidebarView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/ui/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvak {

PossibleCallSidebarView::PossibleCallSidebarView(PossibleCallSource* source, QWidget* parent)
    : QWidget(parent), source_(source) {
    setObjectName("possibleCallCard");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 12);
    column->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    icon_ = new QLabel(this);
    const QIcon icon = SymbolIcon::icon("phone.badge.waveform");
    SymbolIcon::show(icon_, icon, 16);
    icon_->setVisible(!icon.isNull());
    title_ = new QLabel(this);
    title_->setObjectName("possibleCallTitle");
    title_->setWordWrap(true);
    titleRow->addWidget(icon_, 0, Qt::AlignTop);
    titleRow->addWidget(title_, 1);
    column->addLayout(titleRow);
    explanation_ = new QLabel(this);
    explanation_->setObjectName("possibleCallExplanation");
    explanation_->setWordWrap(true);
    QFont small = textFont(explanation_->font(), TextStyle::caption);
    explanation_->setFont(small);
    setTextColor(explanation_, ColorRole::secondaryText);
    column->addWidget(explanation_);
    record_ = new QPushButton("Record Manually…", this);
    dismiss_ = new QPushButton("Dismiss", this);
    column->addWidget(record_, 0, Qt::AlignLeft);
    column->addWidget(dismiss_, 0, Qt::AlignLeft);

    connect(record_, &QPushButton::clicked, this, [this] {
        if (!source_ || !shown_) {
            return;
        }
        const PossibleCall call = *shown_;
        const std::function<void()> openSetup = source_->openManualSetup();
        source_->dismissPossibleCall(call);
        if (openSetup) {
            openSetup();
        }
        refresh();
    });
    connect(dismiss_, &QPushButton::clicked, this, [this] {
        if (source_ && shown_) {
            source_->dismissPossibleCall(*shown_);
            refresh();
        }
    });
    refresh();
}

void PossibleCallSidebarView::setSource(PossibleCallSource* source) {
    source_ = source;
    refresh();
}

void PossibleCallSidebarView::refresh() {
    const std::vector<PossibleCall> calls = source_ ? source_->possibleCalls() : std::vector<PossibleCall>{};
    if (calls.empty()) {
        shown_.reset();
        setVisible(false);
        return;
    }
    shown_ = calls.front();
    title_->setText(QString::fromStdString("Possible call in " + shown_->name));
    explanation_->setText(QString::fromStdString(source_->possibleCallStatus(shown_->bundleID, shown_->provider)));
    setVisible(true);
}

} // namespace mirvak
