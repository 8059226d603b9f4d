/*
 * Stores the upload queue in reverse and serves it to list views. setJobs() compares ids place by
 * place, then either rewrites the changed rows or resets the model; data() and jobAt() read the
 * stored rows. A reference from jobAt() must not be held across setJobs().
 */
#include "Mirvak/cloud-views/CloudUploadJobListModel.h"

#include "Mirvak/cloud-views/CloudJobStatusLabel.h"

namespace mirvak {

CloudUploadJobListModel::CloudUploadJobListModel(QObject* parent) : QAbstractListModel(parent) {}

void CloudUploadJobListModel::setJobs(const std::vector<CloudUploadJob>& jobs) {
    const std::size_t count = jobs.size();
    bool sameRows = count == jobs_.size();
    for (std::size_t row = 0; sameRows && row < count; ++row) {
        // With three jobs, row 0 is compared with jobs[2] and row 2 with jobs[0].
        sameRows = jobs_[row].id == jobs[count - 1 - row].id;
    }
    if (!sameRows) {
        beginResetModel();
        jobs_.assign(jobs.rbegin(), jobs.rend());
        endResetModel();
        return;
    }
    for (std::size_t row = 0; row < count; ++row) {
        const CloudUploadJob& job = jobs[count - 1 - row];
        if (!(jobs_[row] == job)) {
            // Stored before the signal goes out, because receivers read the new job through
            // jobAt() while it is being emitted.
            jobs_[row] = job;
            const QModelIndex changed = index(static_cast<int>(row));
            emit dataChanged(changed, changed);
        }
    }
}

const CloudUploadJob& CloudUploadJobListModel::jobAt(int row) const {
    // A row out of range throws; a negative one turns into a huge index and throws as well.
    return jobs_.at(static_cast<std::size_t>(row));
}

int CloudUploadJobListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(jobs_.size());
}

QVariant CloudUploadJobListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const CloudUploadJob& job = jobAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(job.meetingTitle);
    case Qt::AccessibleTextRole:
        return QString::fromStdString(job.meetingTitle + ", " + CloudJobStatusLabel::accessibleText(job));
    case Qt::ToolTipRole:
        return QString::fromStdString(CloudJobStatusLabel::toolTipText(job));
    case idRole:
        return QString::fromStdString(job.id);
    default:
        return {};
    }
}

} // namespace mirvak
