/*
 * Shows a stack of status labels for the jobs of one meeting and hides itself when there are none.
 * Construction and each change signal of the coordinator lead to refresh(), which reads the jobs
 * anew and matches them to labels_ by position.
 */
#include "Mirvak/cloud-views/CloudUploadStatusView.h"

#include "Mirvak/cloud-views/CloudJobStatusLabel.h"
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"

#include <QVBoxLayout>

namespace mirvak {

CloudUploadStatusView::CloudUploadStatusView(ArchiveEntry entry, CloudUploadCoordinator& coordinator,
                                             QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)), coordinator_(&coordinator) {
    setObjectName("cloudUploadStatus");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    connect(&coordinator, &CloudUploadCoordinator::changed, this, &CloudUploadStatusView::refresh);
    refresh();
}

QWidget* CloudUploadStatusView::make(const ArchiveEntry& entry, RecorderStore* store, QWidget* parent) {
    if (!store) {
        return nullptr;
    }
    return new CloudUploadStatusView(entry, store->cloudUploads(), parent);
}

void CloudUploadStatusView::refresh() {
    std::vector<CloudUploadJob> jobs;
    // Once the coordinator is gone the list stays empty, so a refresh removes the labels and hides
    // the view.
    if (coordinator_) {
        for (const CloudUploadJob& job : coordinator_->jobs(entry_.id())) {
            jobs.push_back(job);
        }
    }
    // The labels are kept and given their new jobs; only a change in the
    // number of jobs adds or removes one.
    for (std::size_t index = 0; index < jobs.size(); ++index) {
        // A label belongs to a position, not to a job id: with two labels and three jobs, the
        // first two are given new jobs and a third is made.
        if (index < labels_.size()) {
            labels_[index]->setJob(jobs[index]);
        } else {
            auto* label = new CloudJobStatusLabel(jobs[index], this);
            layout()->addWidget(label);
            labels_.push_back(label);
        }
    }
    while (labels_.size() > jobs.size()) {
        // Deleting the label also takes it out of the layout; its pointer is dropped at once so
        // that labels() does not return it.
        delete labels_.back();
        labels_.pop_back();
    }
    setVisible(!jobs.empty());
}

} // namespace mirvak
