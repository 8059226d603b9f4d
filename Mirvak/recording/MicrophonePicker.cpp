/*
 * Offers the microphones in a combo box and keeps it in step with the recorder. inputsOf collects
 * the state, entries turns it into a list, and redraw puts that list into the box. An entry has
 * the same index in shown_ as in the box, which is how an activated index leads back to a
 * selection. The choice goes to the store, and redraw then shows what the store holds.
 */
#include "Mirvak/recording/MicrophonePicker.h"

#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace mirvak {

MicrophonePicker::MicrophonePicker(RecorderStore& store, QWidget* parent) : QWidget(parent), store_(store) {
    setObjectName("microphone-picker");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* label = new QLabel("Microphone", this);
    row->addWidget(label);
    box_ = new QComboBox(this);
    box_->setObjectName("microphone-picker-box");
    box_->setAccessibleName("Microphone");
    box_->setToolTip("Record one microphone alongside meeting audio. You can change it during recording.");
    box_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    label->setBuddy(box_);
    row->addWidget(box_, 1);
    connect(box_, &QComboBox::activated, this, [this](int index) {
        // A separator takes up an index of its own but stands for no choice, so it is turned away
        // along with indexes outside the list.
        if (redrawing_ || index < 0 || static_cast<std::size_t>(index) >= shown_.size() ||
            shown_[static_cast<std::size_t>(index)].separator) {
            return;
        }
        store_.selectMicrophone(shown_[static_cast<std::size_t>(index)].selection);
        // A refused choice springs back to what the recorder still has.
        redraw();
    });
    connect(&store_, &RecorderStore::changed, this, &MicrophonePicker::redraw);
    redraw();
}

// During a recording that is not in selected-device mode, the answer comes from selectedMics, the
// first in the set's sorted order, and not from the system's present default. An empty set gives
// no device, which entries then labels "Unavailable".
std::optional<std::string> MicrophonePicker::systemDefaultDevice(bool isRecording, bool selectedDeviceMode,
                                                                 const std::set<std::string>& selectedMics,
                                                                 const std::optional<std::string>& systemMicrophoneID) {
    if (isRecording && !selectedDeviceMode) {
        if (selectedMics.empty()) {
            return std::nullopt;
        }
        return *selectedMics.begin();
    }
    return systemMicrophoneID;
}

std::vector<MicrophonePicker::Entry> MicrophonePicker::entries(const Inputs& inputs) {
    std::vector<Entry> result;
    std::string defaultName = "Unavailable";
    for (const MicrophoneChoice& microphone : inputs.microphones) {
        if (inputs.systemDefaultDevice && microphone.id == *inputs.systemDefaultDevice) {
            defaultName = microphone.name;
            break;
        }
    }
    result.push_back({"System Default — " + defaultName, MicrophoneSelection::systemDefault(), false});
    bool currentListed = false;
    for (const MicrophoneChoice& microphone : inputs.microphones) {
        result.push_back({microphone.name, MicrophoneSelection::device(microphone.id), false});
        currentListed = currentListed || inputs.current == MicrophoneSelection::device(microphone.id);
    }
    // A chosen device that is no longer among the microphones still gets a row, so redraw finds
    // something to select. If its id is remembered as "Desk Mic", the row reads "Desk Mic —
    // Unavailable".
    if (inputs.current.kind == MicrophoneSelection::Kind::device && !currentListed) {
        const auto remembered = inputs.names.find(inputs.current.deviceID);
        const std::string name = remembered != inputs.names.end() ? remembered->second : "Selected microphone";
        result.push_back({name + " — Unavailable", inputs.current, false});
    }
    // The separator carries the same selection as "No Microphone" after it, so searches must test
    // the flag first or they would stop at the separator.
    result.push_back({"", MicrophoneSelection::off(), true});
    result.push_back({"No Microphone", MicrophoneSelection::off(), false});
    return result;
}

MicrophonePicker::Inputs MicrophonePicker::inputsOf(const RecorderStore& store) {
    const OnboardingCoordinator& setup = store.onboarding();
    Inputs result;
    result.microphones = setup.microphones();
    result.systemDefaultDevice =
        systemDefaultDevice(store.isRecording(), setup.configuration().microphoneMode == MicrophoneMode::selectedDevice,
                            store.selectedMics(), setup.systemMicrophoneID());
    result.current = store.currentMicrophoneID();
    result.names = store.microphoneNames();
    return result;
}

MicrophonePicker::Inputs MicrophonePicker::inputs() const {
    return inputsOf(store_);
}

void MicrophonePicker::redraw() {
    const Inputs now = inputs();
    const std::vector<Entry> wanted = entries(now);
    // Makes the activated handler ignore anything that arrives while the box is being changed.
    redrawing_ = true;
    // An unchanged list is left alone, so a changed signal about something else does not clear and
    // refill the box.
    if (wanted != shown_) {
        shown_ = wanted;
        box_->clear();
        for (const Entry& entry : shown_) {
            if (entry.separator) {
                // Inserting at count() appends, which keeps the box's indexes equal to those of
                // shown_.
                box_->insertSeparator(box_->count());
            } else {
                box_->addItem(QString::fromStdString(entry.text));
            }
        }
    }
    // Runs even when the list was kept, since the current selection can change on its own, and has
    // to follow the refill because clear drops the box's index.
    for (std::size_t index = 0; index < shown_.size(); ++index) {
        if (!shown_[index].separator && shown_[index].selection == now.current) {
            box_->setCurrentIndex(static_cast<int>(index));
            break;
        }
    }
    box_->setEnabled(store_.canChangeMicrophone());
    redrawing_ = false;
}

void MicrophonePicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    OnboardingCoordinator& setup = store_.onboarding();
    // No refresh is requested during shutdown; the box keeps what the last redraw put there.
    if (setup.isShuttingDown()) {
        return;
    }
    // The refresh may finish after the picker has been destroyed; the QPointer is null by then,
    // and the callback does nothing.
    QPointer<MicrophonePicker> self(this);
    const auto done = [self] {
        if (self) {
            self->redraw();
        }
    };
    // Joins the refresh already running, or starts one.
    setup.refresh(done);
}

} // namespace mirvak
