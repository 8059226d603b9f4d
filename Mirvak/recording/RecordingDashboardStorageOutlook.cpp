#include "Mirvak/recording/RecordingDashboardStorageOutlook.h"

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/RecordingStorageOutlook.h"

#include <QVBoxLayout>

namespace mirvak {

RecordingDashboardStorageOutlook::RecordingDashboardStorageOutlook(RecorderStore& store, QWidget* parent)
    : QWidget(parent), store_(store) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    outlook_ = new RecordingStorageOutlook(store_.recordingQuality(), !store_.selectedMics().empty(),
                                           store_.archive().root(), this);
    column->addWidget(outlook_);
    connect(&store_, &RecorderStore::changed, this, [this] {
        outlook_->setInputs(store_.recordingQuality(), !store_.selectedMics().empty(), store_.archive().root());
    });
}

} // namespace mirvak
