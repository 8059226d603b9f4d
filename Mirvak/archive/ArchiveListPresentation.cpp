/*
 * Shows the archive as a flat list of two-line rows and opens the meeting a row is activated for.
 * An update copies the context into the view, and the model then reads the entries straight from
 * that copy, building each text only when the list asks for it. Activation travels the other way,
 * from list row to entry to the context's open callback.
 */
#include "Mirvak/archive/ArchiveListPresentation.h"

#include "Mirvak/catalog/CollectionsViewRules.h"

#include <QAbstractListModel>
#include <QListView>
#include <QVBoxLayout>

namespace mirvak {

// The rows as a list model, described lazily.
class ArchiveListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // Borrows the pointer, so the entries must outlive the model's use of them. Later updates pass
    // the same address; it is the reset that makes the list reread the rows.
    void setEntries(const SharedArchiveEntries* entries) {
        beginResetModel();
        entries_ = entries;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        // A valid parent is a row, and rows have no children in a flat list.
        return parent.isValid() || !entries_ ? 0 : static_cast<int>(entries_->size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // With 3 entries, rows 0 to 2 pass; -1, from an invalid index, and 3 yield an empty value.
        if (!entries_ || index.row() < 0 || index.row() >= static_cast<int>(entries_->size())) {
            return {};
        }
        const ArchiveEntry& entry = *(*entries_)[static_cast<std::size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(entry.displayTitle() + "\n" + ArchiveListPresentation::detailLine(entry));
        case Qt::AccessibleTextRole:
        case Qt::ToolTipRole:
            return QString::fromStdString(entry.displayTitle());
        case Qt::UserRole:
            return QString::fromStdString(entry.id());
        default:
            return {};
        }
    }

private:
    const SharedArchiveEntries* entries_ = nullptr;
};

ArchiveListPresentation::ArchiveListPresentation(QWidget* parent) : ArchivePresentation(parent) {
    setObjectName("archiveListPresentation");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    list_ = new QListView(this);
    list_->setObjectName("archiveRows");
    list_->setAccessibleName("Meetings");
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSpacing(2);
    list_->setUniformItemSizes(true);
    list_->setTextElideMode(Qt::ElideRight);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setStyleSheet("QListView { background: transparent; } QListView::item { padding: 6px 8px; "
                         "border-radius: 6px; }");
    model_ = new ArchiveListModel(this);
    list_->setModel(model_);
    column->addWidget(list_);
    connect(list_, &QListView::activated, this, [this](const QModelIndex& index) { activate(index.row()); });
}

ArchiveListPresentation::~ArchiveListPresentation() = default;

std::string ArchiveListPresentation::detailLine(const ArchiveEntry& entry, const std::string& locale,
                                                const std::string& timeZone) {
    return CollectionsViewRules::rowDate(entry.startedAt(), locale, timeZone) + " · " + entry.durationText(locale) +
           " · " + entry.providerText() + " · " + entry.statusText();
}

void ArchiveListPresentation::update(const ArchivePresentationContext& context) {
    context_ = context;
    model_->setEntries(&context_.entries);
    // Runs after the model reset, which clears the list's current row. The first entry with the
    // selected id becomes current; if none matches, no row does.
    if (context_.bindings && context_.bindings->tableSelection) {
        for (std::size_t row = 0; row < context_.entries.size(); ++row) {
            if (context_.entries[row]->id() == *context_.bindings->tableSelection) {
                list_->setCurrentIndex(model_->index(static_cast<int>(row)));
                break;
            }
        }
    }
}

void ArchiveListPresentation::activate(int row) {
    // Without an open callback, activating a row does nothing.
    if (row < 0 || row >= static_cast<int>(context_.entries.size()) || !context_.openInSequence) {
        return;
    }
    // Held: opening may give this list new rows.
    const SharedArchiveEntry entry = context_.entries[static_cast<std::size_t>(row)];
    // The callback gets the rows as they stood at activation, even if an update replaces the
    // context meanwhile.
    const SharedArchiveEntries rows = context_.entries;
    context_.openInSequence(*entry, rows);
}

} // namespace mirvak
