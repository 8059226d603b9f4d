#pragma once

#include <QWidget>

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

private:
    MicrophonePicker* picker_;
};

} // namespace mirvak
