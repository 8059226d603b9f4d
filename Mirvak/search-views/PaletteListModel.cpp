/*
 * Flattens the palette's sections into one list of lines, a header line followed by that section's
 * rows, for a Qt view to read. `setSections` replaces the lines and works out their derived texts
 * up front, so `data` has little left to compute. The selection is kept as a row id beside the
 * lines, not as a position, so it survives a replacement and shows again if that id is still
 * present.
 */
#include "Mirvak/search-views/PaletteListModel.h"

#include "Mirvak/search-views/PaletteRowView.h"

namespace mirvak {

PaletteListModel::PaletteListModel(QObject* parent) : QAbstractListModel(parent) {}

void PaletteListModel::setSections(const std::vector<PaletteSection>& sections, const std::string& locale) {
    beginResetModel();
    lines_.clear();
    for (const PaletteSection& section : sections) {
        lines_.push_back(Line{section.title, std::nullopt, {}, section.title, {}, {}});
        for (const PaletteRow& row : section.rows) {
            Line line;
            line.row = row;
            line.id = row.id();
            if (const PaletteMeeting* meeting = row.asMeeting()) {
                line.subtitle = PaletteRowView::subtitle(*meeting, locale);
            }
            line.trailing = PaletteRowView::trailingText(row);
            line.accessibleLabel = PaletteRowView::accessibleLabel(row.title(), line.subtitle, line.trailing);
            lines_.push_back(std::move(line));
        }
    }
    endResetModel();
}

void PaletteListModel::setSelectedID(const std::optional<std::string>& id) {
    const std::string next = id.value_or("");
    if (next == selectedID_) {
        return;
    }
    // The old line is found before `selectedID_` is overwritten, so both it and the new one are
    // announced to the view; -1 stands for no line.
    const int before = selectedID_.empty() ? -1 : lineOf(selectedID_);
    selectedID_ = next;
    const int after = selectedID_.empty() ? -1 : lineOf(selectedID_);
    for (int line : {before, after}) {
        if (line >= 0) {
            emit dataChanged(index(line), index(line), {SelectedRole});
        }
    }
}

int PaletteListModel::lineOf(const std::string& id) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        // Headers have no id, so without the empty check an empty id would match the first header.
        if (!id.empty() && lines_[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int PaletteListModel::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, so a valid parent has zero rows.
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant PaletteListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(lines_.size())) {
        return {};
    }
    const Line& line = lines_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(line.header ? *line.header : line.row->title());
    case Qt::AccessibleTextRole:
        return QString::fromStdString(line.accessibleLabel);
    case HeaderRole:
        return line.header.has_value();
    case RowIDRole:
        return QString::fromStdString(line.id);
    case SelectedRole:
        return !line.id.empty() && line.id == selectedID_;
    default:
        return {};
    }
}

Qt::ItemFlags PaletteListModel::flags(const QModelIndex& index) const {
    // Headers stay enabled but not selectable, so the view cannot select them.
    if (!index.isValid() || lines_[static_cast<std::size_t>(index.row())].header) {
        return Qt::ItemIsEnabled;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace mirvak
