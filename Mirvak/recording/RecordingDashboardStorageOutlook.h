#pragma once

#include <QWidget>

namespace mirvak {

class RecorderStore;
class RecordingStorageOutlook;

// The storage outlook over the recorder's own quality, microphones and
// library, following their changes: the dashboard's "Recording Drive".
class RecordingDashboardStorageOutlook : public QWidget {
    Q_OBJECT

public:
    explicit RecordingDashboardStorageOutlook(RecorderStore& store, QWidget* parent = nullptr);

    RecordingStorageOutlook* outlook() const { return outlook_; }

private:
    RecorderStore& store_;
    RecordingStorageOutlook* outlook_ = nullptr;
};

} // namespace mirvak
