/*
 * Turns the inputs into list entries and answers Qt's queries from them. setInputs is the only
 * method that changes state: it stores the inputs, derives the entries through
 * TranscriptPassageListRules::contents and indexes the passages by id. Lookups then run both ways,
 * passage() from a row to its utterance and rowOf() from an identity to its row. data() builds on
 * passage(), so an entry without an utterance falls back to its own text or to an empty value.
 */
#include "Mirvak/review/transcript/TranscriptPassageListModel.h"

#include "Mirvak/catalog/PlaybackTimestamp.h"
#include "Mirvak/insights/SentimentSignalBadge.h"

namespace mirvak {

TranscriptPassageListModel::TranscriptPassageListModel(QObject* parent) : QAbstractListModel(parent) {}

void TranscriptPassageListModel::setInputs(TranscriptPassageListInputs inputs) {
    // Passage entries hold offsets into the document in inputs_, so inputs, entries and index are
    // replaced together inside one reset.
    beginResetModel();
    inputs_ = std::move(inputs);
    items_ = TranscriptPassageListRules::contents(inputs_);
    rows_.clear();
    for (std::size_t row = 0; row < items_.size(); ++row) {
        if (const TranscriptUtterance* utterance = passage(static_cast<int>(row))) {
            // Row and offset differ by the entries above: under a single caption, utterance 0 is
            // row 1.
            rows_.emplace(utterance->id, static_cast<int>(row));
        }
    }
    endResetModel();
}

// The pointer leads into the document held by inputs_, so it must not be kept across setInputs.
const TranscriptUtterance* TranscriptPassageListModel::passage(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= items_.size() || !inputs_.displayedDocument) {
        return nullptr;
    }
    const TranscriptPassageListRules::Item& entry = items_[static_cast<std::size_t>(row)];
    if (entry.kind != TranscriptPassageListRules::Item::Kind::passage) {
        return nullptr;
    }
    return &inputs_.displayedDocument->utterances.at(entry.passage);
}

int TranscriptPassageListModel::rowOf(const TranscriptFindSelection& selection) const {
    // Passage ids are looked up only within the shown revision; a selection from another one must
    // not land on a row here.
    if (!inputs_.displayedDocument || inputs_.displayedDocument->id != selection.revisionID) {
        return -1;
    }
    const auto found = rows_.find(selection.passageID);
    return found == rows_.end() ? -1 : found->second;
}

int TranscriptPassageListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: entries have no children.
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant TranscriptPassageListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const TranscriptPassageListRules::Item& entry = item(index.row());
    const TranscriptUtterance* utterance = passage(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return QString::fromStdString(utterance ? utterance->text : entry.text);
    case Qt::ToolTipRole:
        if (utterance) {
            return QString::fromStdString("Go to " + playbackTimestamp(utterance->start, false) + " in the recording");
        }
        return {};
    case Qt::AccessibleDescriptionRole:
        // A flagged passage's badge is drawn, not a widget: its label is
        // read with the row.
        if (utterance) {
            if (const auto reading = inputs_.sentimentSignals.find(utterance->id);
                reading != inputs_.sentimentSignals.end()) {
                const std::string label = SentimentSignalBadge{Theme{}, reading->second}.accessibleLabel();
                // An empty label counts as no description.
                if (!label.empty()) {
                    return QString::fromStdString(label);
                }
            }
        }
        return {};
    case KindRole:
        return static_cast<int>(entry.kind);
    case RevisionIDRole:
        return utterance ? QString::fromStdString(inputs_.displayedDocument->id) : QVariant();
    case PassageIDRole:
        return utterance ? QString::fromStdString(utterance->id) : QVariant();
    default:
        return {};
    }
}

} // namespace mirvak
