#pragma once

#include "Mirvak/archive/ArchivePresentation.h"
#include "Mirvak/cloud/CloudUploadJobIndex.h"
#include "Mirvak/archive/ArchiveTableSortOrder.h"
#include "Mirvak/catalog/SharedArchiveEntries.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mirvak {

class CloudUploadCoordinator;

struct ArchiveWorkspace;

// The archive table's rows: the browser's rows in the order of a list of
// comparisons, eight columns, and each row's summary preview.
//
// Cells are described only when the view asks for them (the rows on
// screen). A Description cell shows its preview once loaded, else the
// meeting's sources ("Video · App audio", "No sources"); asking for it
// starts a load for the current revision unless one is running or done.
// A new revision keeps the old text until the new one arrives; an answer
// for an older revision, or for rows replaced meanwhile, is dropped.
// GUI thread only; loads answer on it.
class ArchiveTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ArchiveTableModel(QObject* parent = nullptr);
    ~ArchiveTableModel() override;

    // New rows (in the browser's order) and revision, sorted by `order`.
    void setRows(SharedArchiveEntries entries, std::int64_t revision, const ArchiveTableSortOrder& order);
    void setSortOrder(const ArchiveTableSortOrder& order);
    void setDescriptionLoader(ArchiveDescriptionLoader loader) { loader_ = std::move(loader); }
    // Favourite and review-later marks of the title cells; none shows none.
    void setWorkspace(const ArchiveWorkspace* workspace);
    // The upload status lines of the title cells; none shows none. Call
    // `uploadsChanged` on each change of its jobs.
    void setCloudUploads(const CloudUploadCoordinator* cloud);
    void uploadsChanged();
    // The latest upload jobs of the meeting shown at `row`.
    CloudUploadJobIndex::Jobs uploadsAt(int row) const;

    const SharedArchiveEntries& entries() const { return entries_; }
    const ArchiveTableSortOrder& sortOrder() const { return sortOrder_; }
    // The row shown at `row`.
    const ArchiveEntry& entryAt(int row) const { return *entries_[shown_[static_cast<std::size_t>(row)]]; }
    // The rows in the order shown, for the review's neighbours.
    SharedArchiveEntries sortedEntries() const;
    // The shown row of the first row of `entries` with this meeting id.
    std::optional<int> rowOf(const std::string& meetingID) const;
    // The entry of the first row of `entries` with this meeting id.
    const ArchiveEntry* entryWithID(const std::string& meetingID) const;

    static constexpr const char* sizeHelp = "Total size of saved video and audio files.";
    static QString header(ArchiveTableColumn column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Roles of the title column's marks.
    static constexpr int favoriteRole = Qt::UserRole + 1;
    static constexpr int reviewLaterRole = Qt::UserRole + 2;
    // The number of upload status lines.
    static constexpr int uploadsRole = Qt::UserRole + 3;

private:
    struct Description {
        std::optional<std::string> text;
        std::int64_t requestedRevision = -1;
        std::uint64_t generation = 0;
    };
    QString descriptionText(const ArchiveEntry& entry) const;
    // The position in `entries_` of the first row with this meeting id.
    std::optional<std::size_t> indexOf(const std::string& meetingID) const;
    void requestLoads();

    SharedArchiveEntries entries_;
    std::vector<std::size_t> shown_; // indices into entries_, in the order shown
    ArchiveTableSortKeys keys_;
    ArchiveTableSortOrder sortOrder_;
    std::int64_t revision_ = 0;
    ArchiveDescriptionLoader loader_;
    const ArchiveWorkspace* workspace_ = nullptr;
    const CloudUploadCoordinator* cloud_ = nullptr;
    mutable std::map<std::string, Description> descriptions_;
    mutable std::set<std::string> wanted_;
    mutable bool loadScheduled_ = false;
    std::uint64_t generation_ = 0;
};

} // namespace mirvak
