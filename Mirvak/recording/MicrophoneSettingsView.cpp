#include "Mirvak/recording/MicrophoneSettingsView.h"

#include "Mirvak/recording/MicrophonePicker.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/RecordingStyle.h"
#include "Mirvak/ui/TextStyle.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace mirvak {

const char* MicrophoneSettingsView::placesText(bool trayIconShown) {
    return trayIconShown ? "Used for manual and automatic recordings. You can also change the microphone in the "
                           "recording screen or the tray icon\u2019s menu, including during a recording."
                         : "Used for manual and automatic recordings. You can also change the microphone in the "
                           "recording screen, including during a recording.";
}

MicrophoneSettingsView::MicrophoneSettingsView(RecorderStore& store, QWidget* parent) : QWidget(parent) {
    setObjectName("microphone-settings");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    auto* section = new QGroupBox("Recording input", this);
    auto* column = new QVBoxLayout(section);
    column->setSpacing(10);
    picker_ = new MicrophonePicker(store, section);
    column->addWidget(picker_);
    places_ = new QLabel(QString::fromUtf8(placesText(store.trayIconShown())), section);
    places_->setWordWrap(true);
    setTextColor(places_, ColorRole::secondaryText);
    column->addWidget(places_);
    connect(&store, &RecorderStore::changed, this, [this, &store] {
        const QString text = QString::fromUtf8(placesText(store.trayIconShown()));
        if (places_->text() != text) {
            places_->setText(text);
        }
    });
    for (const char* text : {"System Default uses the system's default input when recording starts and keeps it "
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

QString MicrophoneSettingsView::placesShown() const { return places_->text(); }

} // namespace mirvak
