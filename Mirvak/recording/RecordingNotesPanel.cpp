#include "Mirvak/recording/RecordingNotesPanel.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/meeting/MarkMomentButton.h"
#include "Mirvak/meeting/MarkedMomentsView.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recorder/RecordingNoteComposer.h"
#include "Mirvak/recording/RecordingNoteComposerView.h"
#include "Mirvak/ui/ScrollPane.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QHBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mirvak {

RecordingNotesPanel::RecordingNotesPanel(RecorderStore& store, ArchiveEntry entry, RecordingNoteComposer& composer,
                                         QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)) {
    setObjectName("recording-notes-panel");
    setAccessibleName("Notes");
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* layout = new QVBoxLayout();
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(20);
    outer->addLayout(layout);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    QFont title = textFont(font(), TextStyle::title2, QFont::DemiBold);
    const int side = QFontMetrics(title).height();
    auto* icon = new QLabel(this);
    SymbolIcon::show(icon, SymbolIcon::icon("note.text"), side);
    icon->setVisible(!icon->pixmap().isNull());
    auto* label = new QLabel("Notes", this);
    label->setFont(title);
    heading->addWidget(icon);
    heading->addWidget(label);
    heading->addStretch(1);
    layout->addLayout(heading);

    composerView_ = new RecordingNoteComposerView(composer, this);
    layout->addWidget(composerView_);
    layout->addWidget(new MarkMomentButton(store, this));

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    outer->addWidget(divider);

    // The moments marked so far, without play or clip: the recording is
    // still being written. The note open in the composer is left out.
    auto* scroll = ScrollPane().named("recordingMomentsScroll").make(this);
    auto* holder = new QWidget(scroll);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(16, 16, 16, 16);
    QPointer<RecorderStore> recorder(&store);
    QPointer<RecordingNoteComposer> notes(&composer);
    const auto inputs = [this, recorder, notes] {
        MarkedMomentsView::Inputs inputs(entry_);
        inputs.revision = recorder ? recorder->momentsRevision() : 0;
        if (notes && notes->marker()) {
            inputs.excludingID = notes->marker()->id;
        }
        return inputs;
    };
    moments_ = new MarkedMomentsView(inputs(), MarkedMomentsView::Loaders::of(store.catalogService()), {}, holder);
    holderLayout->addWidget(moments_);
    holderLayout->addStretch(1);
    scroll->setWidget(holder);
    outer->addWidget(scroll, 1);

    connect(&store, &RecorderStore::changed, composerView_, &RecordingNoteComposerView::refresh);
    connect(&store, &RecorderStore::changed, moments_, [this, inputs] { moments_->setInputs(inputs()); });
    connect(&composer, &RecordingNoteComposer::changed, moments_, [this, inputs] { moments_->setInputs(inputs()); });
}

} // namespace mirvak
