#include "Mirvak/detection-views/RecordingSetupDetectionView.h"

#include "Mirvak/ui/DisclosureArrow.h"
#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/detection-views/DetectionStatusView.h"
#include "Mirvak/detection-views/DetectionViewStyle.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirvak {

RecordingSetupDetectionView::RecordingSetupDetectionView(RecorderStore& store, QWidget* parent) : QWidget(parent) {
    setObjectName("recordingSetupDetection");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(0);
    DetectionCoordinator* detection = store.detection();
    if (!detection) {
        return;
    }
    // The disclosure arrow and the labelled symbol open and close together.
    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    QToolButton* arrow = disclosureArrow("Meeting detection", this);
    arrow->setCheckable(true);
    disclosure_ = new QToolButton(this);
    disclosure_->setObjectName("meetingDetectionDisclosure");
    disclosure_->setText("Meeting detection");
    disclosure_->setIcon(SymbolIcon::icon("sparkle.magnifyingglass"));
    disclosure_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure_->setCheckable(true);
    disclosure_->setAutoRaise(true);
    disclosure_->setFont(textFont(disclosure_->font(), TextStyle::callout));
    connect(arrow, &QToolButton::toggled, disclosure_, &QToolButton::setChecked);
    connect(disclosure_, &QToolButton::toggled, arrow, [arrow](bool open) { setDisclosureArrowOpen(arrow, open); });
    header->addWidget(arrow);
    header->addWidget(disclosure_);
    header->addStretch();
    layout->addLayout(header);
    status_ = DetectionStatusView::forRecorder(store, this);
    layout->addSpacing(12);
    layout->addWidget(status_);
    status_->setVisible(false);
    connect(disclosure_, &QToolButton::toggled, this, [this](bool open) {
        status_->setVisible(open);
        if (!open) {
            return;
        }
        // The page scrolls to show the box once it has its size.
        QTimer::singleShot(0, this, [this] {
            for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
                if (auto* scroll = qobject_cast<QScrollArea*>(ancestor)) {
                    scroll->ensureWidgetVisible(status_, 0, 12);
                    return;
                }
            }
        });
    });
}

} // namespace mirvak
