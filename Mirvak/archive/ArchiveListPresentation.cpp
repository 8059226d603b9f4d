#include "Mirvak/archive/ArchiveListPresentation.h"

#include "Mirvak/catalog/CollectionsViewRules.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace mirvak {

ArchiveListPresentation::ArchiveListPresentation(QWidget* parent) : ArchivePresentation(parent) {
    setObjectName("archiveListPresentation");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    list_ = new QListWidget(this);
    list_->setObjectName("archiveRows");
    list_->setAccessibleName("Meetings");
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSpacing(2);
    list_->setWordWrap(false);
    list_->setTextElideMode(Qt::ElideRight);
    list_->setStyleSheet("QListWidget { background: transparent; } QListWidget::item { padding: 6px 8px; "
                         "border-radius: 6px; }");
    column->addWidget(list_);
    connect(list_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { activate(list_->row(item)); });
}

std::string ArchiveListPresentation::detailLine(const ArchiveEntry& entry, const std::string& locale,
                                                const std::string& timeZone) {
    return CollectionsViewRules::rowDate(entry.startedAt(), locale, timeZone) + " · " + entry.durationText(locale) +
           " · " + entry.providerText() + " · " + entry.statusText();
}

void ArchiveListPresentation::update(const ArchivePresentationContext& context) {
    context_ = context;
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (const ArchiveEntry& entry : context_.entries) {
        const QString title = QString::fromStdString(entry.displayTitle());
        auto* item = new QListWidgetItem(title + "\n" + QString::fromStdString(detailLine(entry)), list_);
        item->setData(Qt::UserRole, QString::fromStdString(entry.id()));
        item->setData(Qt::AccessibleTextRole, title);
        item->setToolTip(title);
        if (context_.bindings && context_.bindings->tableSelection == entry.id()) {
            list_->setCurrentItem(item);
        }
    }
}

void ArchiveListPresentation::activate(int row) {
    if (row < 0 || row >= static_cast<int>(context_.entries.size()) || !context_.openInSequence) {
        return;
    }
    context_.openInSequence(context_.entries[static_cast<std::size_t>(row)], context_.entries);
}

} // namespace mirvak
