#pragma once

#include "Mirvak/onboarding/MicrophoneChoice.h"
#include "Mirvak/onboarding/MicrophoneSelection.h"

#include <QWidget>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QComboBox;

namespace mirvak {

class RecorderStore;

// The one control that chooses the microphone recorded beside the meeting
// audio, before and during a recording: "System Default — <name>", the
// connected devices, a chosen device that is gone ("<name> — Unavailable"),
// and "No Microphone". The selection is the recorder's; a choice goes to
// RecorderStore::selectMicrophone and the box then reads the recorder again,
// so a refused choice springs back. Disabled while the microphone cannot
// change. Each time it is shown it joins the setup's running refresh of
// the devices, or starts one.
class MicrophonePicker : public QWidget {
    Q_OBJECT

public:
    struct Entry {
        std::string text;
        MicrophoneSelection selection;
        bool separator = false;
        bool operator==(const Entry&) const = default;
    };
    // What the entries are made of, read from the recorder and the setup.
    struct Inputs {
        std::vector<MicrophoneChoice> microphones;
        // The device the system-default entry names.
        std::optional<std::string> systemDefaultDevice;
        MicrophoneSelection current;
        std::map<std::string, std::string> names;
    };

    explicit MicrophonePicker(RecorderStore& store, QWidget* parent = nullptr);

    // During a recording in any mode but a chosen device, the input
    // resolved when it started (the first selected id); otherwise the
    // system's default input.
    static std::optional<std::string> systemDefaultDevice(bool isRecording, bool selectedDeviceMode,
                                                          const std::set<std::string>& selectedMics,
                                                          const std::optional<std::string>& systemMicrophoneID);
    static std::vector<Entry> entries(const Inputs& inputs);
    // What the entries are made of now, for every picker of the microphone
    // (this box and the tray menu's section).
    static Inputs inputsOf(const RecorderStore& store);

    QComboBox* box() const { return box_; }
    void redraw();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Inputs inputs() const;

    RecorderStore& store_;
    QComboBox* box_;
    std::vector<Entry> shown_;
    bool redrawing_ = false;
};

} // namespace mirvak
