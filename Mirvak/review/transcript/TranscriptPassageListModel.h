#pragma once

#include "Mirvak/review/transcript/TranscriptPassageListRules.h"

#include <QAbstractListModel>

#include <string>
#include <unordered_map>
#include <vector>

namespace mirvak {

// The entries of the transcript list as a Qt model: notices and placeholders
// first, then one entry per passage of the shown revision. Each passage row
// carries its identity (revision id and passage id) as roles, so scrolling
// to a find match or to the playing passage targets the row by identity.
class TranscriptPassageListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        RevisionIDRole,
        PassageIDRole,
    };

    explicit TranscriptPassageListModel(QObject* parent = nullptr);

    void setInputs(TranscriptPassageListInputs inputs);
    const TranscriptPassageListInputs& inputs() const { return inputs_; }
    const TranscriptPassageListRules::Item& item(int row) const { return items_.at(static_cast<std::size_t>(row)); }
    // The shown revision's passage of a row; none for other entries.
    const TranscriptUtterance* passage(int row) const;
    // The row of a passage of the shown revision; -1 when it has none.
    int rowOf(const TranscriptFindSelection& selection) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    TranscriptPassageListInputs inputs_;
    std::vector<TranscriptPassageListRules::Item> items_;
    std::unordered_map<std::string, int> rows_; // passage id → row, the first when ids repeat
};

} // namespace mirvak
