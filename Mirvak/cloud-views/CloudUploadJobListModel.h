#pragma once

#include "Mirvak/cloud/CloudUploadJob.h"

#include <QAbstractListModel>

#include <vector>

namespace mirvak {

// Every upload job of the queue, newest first (the reverse of the stored
// order), for the settings section's "Uploads (N)" list. A new state with
// the same jobs in the same places only marks the rows whose job changed,
// so a snapshot during an upload repaints one row; any other change resets
// the list. GUI thread only.
class CloudUploadJobListModel : public QAbstractListModel {
    Q_OBJECT

public:
    // The row's job id.
    static constexpr int idRole = Qt::UserRole + 1;

    explicit CloudUploadJobListModel(QObject* parent = nullptr);

    // `jobs` in their stored order, most recently added last.
    void setJobs(const std::vector<CloudUploadJob>& jobs);
    const CloudUploadJob& jobAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<CloudUploadJob> jobs_; // newest first
};

} // namespace mirvak
