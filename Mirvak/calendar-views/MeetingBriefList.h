#pragma once

#include <QAbstractListModel>
#include <QString>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace mirvak {

// The rows of the Meeting Brief's list: one per upcoming meeting (its
// identity, title and start as shown), or the one hint an empty list
// shows. A new list changes the rows in place: the rows that left are
// removed and those that came are inserted in as few runs as the change
// allows, a row whose texts changed is told as changed, and an unchanged
// list tells nothing. So a calendar change or a minute tick costs the view
// and the screen reader only what changed, and the view keeps its place
// and its current row. Only when the kept rows changed their order (or two
// rows share an identity) is the model reset. Main thread only, like any
// model a view reads.
class MeetingBriefList : public QAbstractListModel {
    Q_OBJECT

public:
    struct Row {
        std::string identity;
        QString title;
        QString start;

        bool operator==(const Row&) const = default;
    };

    enum Role {
        identityRole = Qt::UserRole, // QString; absent on the hint
        startRole,                   // QString
    };

    explicit MeetingBriefList(QObject* parent = nullptr);

    void setRows(std::vector<Row> rows);
    // The list's only row, which cannot be selected.
    void setHint(const QString& hint);

    const std::vector<Row>& rows() const { return rows_; }
    const std::optional<QString>& hint() const { return hint_; }
    // The row of the meeting, else -1.
    int rowOf(const std::string& identity) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void reset(std::vector<Row> rows, std::optional<QString> hint);
    // `rowOf_` for the rows as they stand; false when two share an identity.
    bool reindex();

    std::vector<Row> rows_;
    std::optional<QString> hint_;
    std::unordered_map<std::string, int> rowOf_;
    bool unique_ = true;
};

} // namespace mirvak
