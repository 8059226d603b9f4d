// The microphone a recording captures: which one is in use as the views
// show it, whether it may be switched now, and the switch itself, which
// during a recording tells the running worker on its standard input.
#include "Mirvak/recorder/RecorderStore.h"

#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "MirvakCore/archive/library/MicrophoneCommand.h"
#include "MirvakCore/platform/Error.h"

#include <cerrno>
#include <exception>
#include <utility>

namespace mirvak {
namespace {

// Compares ids exactly; an empty list gives false.
bool connected(const std::vector<MicrophoneChoice>& microphones, const std::string& id) {
    for (const MicrophoneChoice& choice : microphones) {
        if (choice.id == id) {
            return true;
        }
    }
    return false;
}

} // namespace

// Outside a recording this is the choice made in the setup. During one it is derived from what the
// recording captures, so a recording started without a microphone shows as off whatever the setup
// says.
MicrophoneSelection RecorderStore::currentMicrophoneID() const {
    if (!isRecording()) {
        return onboarding_->microphoneSelection();
    }
    if ((activeRecordingOptions_ && !activeRecordingOptions_->microphone) || selectedMics_.empty()) {
        return MicrophoneSelection::off();
    }
    const std::string& id = *selectedMics_.begin();
    // The id is shown only when a particular device was chosen. With "usb-1" in selectedMics_,
    // selectedDevice mode gives device("usb-1"), and any other mode gives the system default.
    if (onboarding_->configuration().microphoneMode == MicrophoneMode::selectedDevice) {
        return MicrophoneSelection::device(id);
    }
    return MicrophoneSelection::systemDefault();
}

bool RecorderStore::canChangeMicrophone() const {
    if (isQuitting_ || startReservation_) {
        return false;
    }
    if (!isRecording()) {
        return true;
    }
    const bool withoutMicrophone = activeRecordingOptions_ && !activeRecordingOptions_->microphone;
    // A requested stop does not block the switch while the recording is paused.
    const bool stopping = requestedStop_ && !isPaused_;
    return !(withoutMicrophone || stopping || phase_ == "Starting capture");
}

// Checks first, then tells the worker, then updates the store and the setup. A refusal or failed
// write therefore leaves the previous microphone in place everywhere.
void RecorderStore::selectMicrophone(const MicrophoneSelection& selection) {
    if (!canChangeMicrophone()) {
        return;
    }
    onboarding_->updateAccess();
    std::optional<std::string> deviceID;
    switch (selection.kind) {
    case MicrophoneSelection::Kind::device:
        deviceID = selection.deviceID;
        break;
    case MicrophoneSelection::Kind::systemDefault:
        deviceID = onboarding_->systemMicrophoneID();
        break;
    case MicrophoneSelection::Kind::off:
        break;
    }
    // Only a running recording needs a usable device at once. When idle, a disconnected microphone
    // may still be chosen, and turning the microphone off needs neither permission nor a device.
    if (isRecording() && selection.kind != MicrophoneSelection::Kind::off) {
        if (!onboarding_->access().microphoneAuthorized()) {
            setProblem(MirvakProblem::make(
                "Microphone Access Needed",
                "Allow Mirvak to use the microphone in the desktop’s settings, then choose an input.",
                MirvakProblem::Recovery{SetupPermission::microphone}));
            return;
        }
        // `deviceID` is also empty here when the system default was chosen but there is no default
        // microphone.
        if (!deviceID || !connected(onboarding_->microphones(), *deviceID)) {
            setProblem(MirvakProblem::make("Microphone Unavailable",
                                           "The selected microphone isn’t connected. Choose a connected input."));
            return;
        }
    }
    // For off, the command goes out with no device id.
    if (process_) {
        try {
            sendMicrophoneCommand(MicrophoneCommand{"microphone", deviceID});
        } catch (const std::exception& error) {
            setProblem(MirvakProblem::make("Couldn’t Change Microphone", describe(error)));
            return;
        }
    }
    setSelectedMics(deviceID ? std::set<std::string>{*deviceID} : std::set<std::string>());
    setPrimaryMic(deviceID.value_or(""));
    setMicrophones(onboarding_->microphones());
    // Names are merged into the existing map, not replaced, so a microphone that has been
    // unplugged keeps the name it was last seen with.
    for (const MicrophoneChoice& choice : microphones_) {
        std::map<std::string, std::string> names = microphoneNames_;
        names[choice.id] = choice.name;
        setMicrophoneNames(std::move(names));
    }
    onboarding_->selectMicrophone(selection);
}

// Throws when there is no worker or the write fails; selectMicrophone turns the exception into a
// problem for the user.
void RecorderStore::sendMicrophoneCommand(const MicrophoneCommand& command) {
    if (!process_) {
        throw PosixError(EBADF, environment_.workerExecutable.string(), "write to standard input");
    }
    // One short line, below PIPE_BUF: the worker reads it whole.
    process_->writeToStandardInput(command.line());
}

} // namespace mirvak
