#include "Mirvak/recording/RecordingNotesPanel.h"

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/RecordingNoteComposerView.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace mirvak {

RecordingNotesPanel::RecordingNotesPanel(RecorderStore& store, ArchiveEntry entry, RecordingNoteComposer& composer,
                                         QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)) {
    setObjectName("recording-notes-panel");
    setAccessibleName("Notes");
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(20);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    QFont title = font();
    title.setPointSizeF(title.pointSizeF() * 1.3);
    title.setWeight(QFont::DemiBold);
    const int side = QFontMetrics(title).height();
    auto* icon = new QLabel(this);
    icon->setPixmap(SymbolIcon::icon("note.text").pixmap(side, side));
    icon->setVisible(!icon->pixmap().isNull());
    auto* label = new QLabel("Notes", this);
    label->setFont(title);
    heading->addWidget(icon);
    heading->addWidget(label);
    heading->addStretch(1);
    layout->addLayout(heading);

    composerView_ = new RecordingNoteComposerView(composer, this);
    layout->addWidget(composerView_);
    layout->addStretch(1);

    connect(&store, &RecorderStore::changed, composerView_, &RecordingNoteComposerView::refresh);
}

} // namespace mirvak
