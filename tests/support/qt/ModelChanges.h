#pragma once

#include <QAbstractItemModel>
#include <QObject>

#include <string>

namespace mirvak::test {

// What a model tells its views, in order, as one text: "reset",
// "-first..last" for removed rows, "+first..last" for inserted ones and
// "~first..last" for changed ones, separated by spaces; empty while it
// told nothing.
class ModelChanges {
public:
    explicit ModelChanges(QAbstractItemModel& model) {
        QObject::connect(&model, &QAbstractItemModel::modelReset, &context_, [this] { add("reset"); });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &context_,
                         [this](const QModelIndex&, int first, int last) { add(range("-", first, last)); });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &context_,
                         [this](const QModelIndex&, int first, int last) { add(range("+", first, last)); });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &context_,
                         [this](const QModelIndex& first, const QModelIndex& last) {
                             add(range("~", first.row(), last.row()));
                         });
    }

    const std::string& told() const { return told_; }
    void clear() { told_.clear(); }

private:
    static std::string range(const char* sign, int first, int last) {
        return sign + std::to_string(first) + ".." + std::to_string(last);
    }
    void add(const std::string& change) { told_ += (told_.empty() ? "" : " ") + change; }

    QObject context_;
    std::string told_;
};

} // namespace mirvak::test
