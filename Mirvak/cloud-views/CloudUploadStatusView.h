#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace mirvak {

class CloudJobStatusLabel;
class CloudUploadCoordinator;
class RecorderStore;

// The compact upload status of one meeting: one `CloudJobStatusLabel` per
// latest job (synced folder first), one under the other, following each
// change of cloud backup. Without jobs it shows nothing and takes no
// room. GUI thread only.
class CloudUploadStatusView : public QWidget {
    Q_OBJECT

public:
    CloudUploadStatusView(ArchiveEntry entry, CloudUploadCoordinator& coordinator, QWidget* parent = nullptr);

    // The review's slot: nothing without a recorder.
    static QWidget* make(const ArchiveEntry& entry, RecorderStore* store, QWidget* parent);

    std::vector<CloudJobStatusLabel*> labels() const { return labels_; }
    void refresh();

private:
    ArchiveEntry entry_;
    QPointer<CloudUploadCoordinator> coordinator_;
    std::vector<CloudJobStatusLabel*> labels_;
};

} // namespace mirvak
