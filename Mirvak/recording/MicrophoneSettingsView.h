#pragma once

#include <QWidget>

class QLabel;

namespace mirvak {

class MicrophonePicker;
class RecorderStore;

// The settings window's "Audio" tab: the microphone picker under the
// heading "Recording input", with what the choice means.
class MicrophoneSettingsView : public QWidget {
    Q_OBJECT

public:
    explicit MicrophoneSettingsView(RecorderStore& store, QWidget* parent = nullptr);

    MicrophonePicker* picker() const { return picker_; }
    // Where else the microphone can be changed: the tray icon's menu only
    // while the tray shows it.
    static const char* placesText(bool trayIconShown);
    QString placesShown() const;

private:
    MicrophonePicker* picker_;
    QLabel* places_;
};

} // namespace mirvak
