#pragma once

#include "Mirvak/search-views/PaletteSection.h"

#include <QAbstractListModel>

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The palette's sections as one flat list for a list view: each section's
// header line, then its rows. The view builds only the lines in sight.
class PaletteListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        HeaderRole = Qt::UserRole + 1, // bool: a section header
        RowIDRole,                     // QString: the row's id
        SelectedRole,                  // bool
    };

    struct Line {
        std::optional<std::string> header; // a header's title
        std::optional<PaletteRow> row;
        std::string id; // the row's id, empty for headers
        std::string accessibleLabel;
        std::string subtitle;
        std::string trailing;
    };

    explicit PaletteListModel(QObject* parent = nullptr);

    // Replaces the lines; the locale names the subtitles' date format.
    void setSections(const std::vector<PaletteSection>& sections, const std::string& locale = {});
    void setSelectedID(const std::optional<std::string>& id);
    const std::vector<Line>& lines() const { return lines_; }
    // The line of the row with that id, or -1.
    int lineOf(const std::string& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<Line> lines_;
    std::string selectedID_;
};

} // namespace mirvak
