#include "Mirvak/recording/MicrophoneSettingsView.h"

#include "Mirvak/recording/MicrophonePicker.h"
#include "Mirvak/recording/RecordingStyle.h"
#include "Mirvak/ui/TextStyle.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace mirvak {

MicrophoneSettingsView::MicrophoneSettingsView(RecorderStore& store, QWidget* parent) : QWidget(parent) {
    setObjectName("microphone-settings");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    auto* section = new QGroupBox("Recording input", this);
    auto* column = new QVBoxLayout(section);
    column->setSpacing(10);
    picker_ = new MicrophonePicker(store, section);
    column->addWidget(picker_);
    for (const char* text : {"Used for manual and automatic recordings. You can also change the microphone in the "
                             "recording screen or menu bar, including during a recording.",
                             "System Default uses the system's default input when recording starts and keeps it "
                             "until you select another input. No Microphone leaves meeting audio on.",
                             "Your selected microphone records even when the meeting app is muted."}) {
        auto* note = new QLabel(text, section);
        note->setWordWrap(true);
        setTextColor(note, ColorRole::secondaryText);
        column->addWidget(note);
    }
    outer->addWidget(section);
    outer->addStretch(1);
}

} // namespace mirvak
