// Which microphones a capture epoch records and under which source:
// discovery at start, devices coming and going, and the switch of the
// single microphone source that the worker's microphone command asks for.
//
// Per-device mode (no microphoneSourceID in the request): each wanted
// device is a source "mic/<device id>" of its own. Single-source mode: one
// source with the request's id records whichever device is selected, and
// keeps its id, writer and segments across switches.

#include "Mirvak/capture/CaptureEngine.h"
#include "Mirvak/capture/CaptureEngineSupport.h"

#include <algorithm>
#include <set>

namespace mirvak {

namespace {
// Keeps the running microphone sessions in step with the connected devices and the current
// selection. Device lists are read on the discovery queue and passed to the writer queue, where
// the registrations change. registerMicrophone() opens a session under a fresh epoch;
// closeMicrophone() retires one and lets its late samples drain until microphoneClosed() runs.
// Samples of the source's next registration are held meanwhile, so the old device's sound is
// written first. Registering a device that has a session, or disconnecting one that has none, does
// nothing, so notifications and full lists may overlap.
constexpr const char* singleSourceName = "Microphone";
constexpr const char* disconnectedFault = "Microphone disconnected; other inputs continue recording";
constexpr const char* notConnectedFault = "Selected microphone disconnected; meeting audio continues recording";
} // namespace

// Passes through the discovery queue although the work belongs to the writer queue, so a
// notification stays behind a listing or switch already queued there. The weak reference keeps a
// waiting notification from prolonging the engine's life.
void CaptureEngine::handleMicrophoneDeviceNotification(MicrophoneDeviceMonitor::Change change,
                                                       const MicrophoneDevice& device) {
    std::weak_ptr<CaptureEngine> weak = weak_from_this();
    discovery_->submit([weak, change, device] {
        if (auto self = weak.lock()) {
            self->onQueue([change, device](CaptureEngine& engine) { engine.routeMicrophoneDeviceChange(change, device); });
        }
    });
}

void CaptureEngine::discoverMicrophones() {
    auto devices = backends_.availableMicrophones();
    onQueue([devices = std::move(devices)](CaptureEngine& self) { self.applyMicrophoneDevices(devices); });
}

// The devices are listed before the hop, so the writer queue does not wait for the listing and the
// choice travels with the list it is applied to.
void CaptureEngine::selectMicrophone(std::optional<std::string> deviceID) {
    auto devices = backends_.availableMicrophones();
    onQueue([deviceID = std::move(deviceID), devices = std::move(devices)](CaptureEngine& self) {
        self.switchMicrophone(deviceID, devices);
    });
}

void CaptureEngine::routeMicrophoneDeviceChange(MicrophoneDeviceMonitor::Change change,
                                                const MicrophoneDevice& device) {
    if (stopping_) {
        return;
    }
    if (change == MicrophoneDeviceMonitor::Change::disconnected) {
        microphoneDisconnected(device.id);
    } else {
        registerMicrophone(device.id, device.name);
    }
}

// Reconciles the sessions with a full device list: unwanted ones are closed, wanted ones
// registered, and expected but absent ones reported. Applying the same list again leaves running
// sessions alone, but reports the fault of an absent device again.
void CaptureEngine::applyMicrophoneDevices(const std::vector<MicrophoneDevice>& devices) {
    if (!options_.microphone || stopping_) {
        return;
    }
    // Set even for an empty list; from here on the health tick may report a missing microphone as
    // an error.
    microphoneDiscoveryFinished_ = true;

    std::vector<MicrophoneDevice> wanted;
    for (const auto& device : devices) {
        bool wants = false;
        if (!singleSourceMode()) {
            wants = capturesAllMicrophones() || std::find(request_.microphoneIDs.begin(), request_.microphoneIDs.end(),
                                                          device.id) != request_.microphoneIDs.end();
        } else {
            wants = selectedMicrophoneID_ && *selectedMicrophoneID_ == device.id;
        }
        if (wants) {
            wanted.push_back(device);
        }
    }
    std::set<std::string> wantedIDs;
    for (const auto& device : wanted) {
        wantedIDs.insert(device.id);
    }

    std::vector<std::string> registered;
    // The ids are copied first because microphoneDisconnected() erases from microphones_, which
    // would break a loop over the map itself.
    for (const auto& [id, handle] : microphones_) {
        registered.push_back(id);
    }
    // Closing must come before registering. In single-source mode old and new device share one
    // source id, and closeMicrophone() takes whatever epoch is current for that id; in the reverse
    // order it would retire the new registration's epoch.
    for (const auto& id : registered) {
        if (wantedIDs.count(id) == 0) {
            microphoneDisconnected(id);
        }
    }
    for (const auto& device : wanted) {
        registerMicrophone(device.id, device.name);
    }

    if (capturesAllMicrophones()) {
        const auto& warnings = meeting_->warnings;
        // The manifest's warnings are searched first, so that repeated empty lists do not record
        // the same warning again.
        if (wantedIDs.empty() && std::find(warnings.begin(), warnings.end(), noMicrophoneMessage) == warnings.end()) {
            recordDiscontinuity(noMicrophoneMessage);
        }
        return;
    }

    std::vector<std::string> expected;
    if (!singleSourceMode()) {
        expected = request_.microphoneIDs;
    } else if (selectedMicrophoneID_) {
        expected.push_back(*selectedMicrophoneID_);
    }
    // With requested ids {a, b} and only b connected, b is skipped and the fault goes to the
    // writer of "mic/a", if it has one.
    for (const auto& id : expected) {
        if (wantedIDs.count(id) != 0) {
            continue;
        }
        std::string sourceID;
        if (!singleSourceMode()) {
            sourceID = "mic/" + id;
        } else {
            sourceID = *request_.microphoneSourceID;
            // The single source may have no writer yet, because registerMicrophone() creates one
            // only for a connected device. Creating it here gives the fault a writer to be
            // reported on.
            if (writers_.count(sourceID) == 0) {
                ensureMicrophoneSource(sourceID, singleSourceName);
            }
        }
        if (auto writer = writers_.find(sourceID); writer != writers_.end()) {
            writer->second->reportFault(notConnectedFault);
        }
    }
}

// Lists the source in the manifest, gives it a writer if it has none, and starts a session. The
// check whether the device is wanted is repeated here because routeMicrophoneDeviceChange() passes
// on arriving devices unfiltered.
void CaptureEngine::registerMicrophone(const std::string& uniqueID, const std::string& name) {
    if (stopping_ || uniqueID.empty() || microphones_.count(uniqueID) != 0) {
        return;
    }
    std::string sourceID;
    std::string sourceName;
    if (!singleSourceMode()) {
        const bool wanted = capturesAllMicrophones() || std::find(request_.microphoneIDs.begin(),
                                                                  request_.microphoneIDs.end(),
                                                                  uniqueID) != request_.microphoneIDs.end();
        if (!wanted) {
            return;
        }
        sourceID = "mic/" + uniqueID;
        sourceName = name;
    } else {
        if (!selectedMicrophoneID_ || *selectedMicrophoneID_ != uniqueID) {
            return;
        }
        sourceID = *request_.microphoneSourceID;
        sourceName = singleSourceName;
    }

    auto& sources = meeting_->sources;
    const auto existing =
        std::find_if(sources.begin(), sources.end(), [&](const Source& source) { return source.id == sourceID; });
    // A returning device finds its earlier entry and writer, so its source is listed once and its
    // recording goes on in the same writer.
    if (existing == sources.end()) {
        sources.push_back(Source{sourceID, sourceName, "microphone"});
    }
    if (singleSourceMode()) {
        meeting_->primaryMic = sourceID;
    }
    // The manifest is saved before the writer is made, so a writer does not exist for a source
    // that could not be saved. On failure no session starts, and as microphones_ has no entry, a
    // later notification can try again.
    try {
        saveManifest();
        if (writers_.count(sourceID) == 0) {
            // Searched afresh, since `existing` may be the end iterator or may have been
            // invalidated by push_back().
            const auto source = std::find_if(sources.begin(), sources.end(),
                                             [&](const Source& candidate) { return candidate.id == sourceID; });
            writers_[sourceID] = makeWriter(*source);
        }
        event("microphone_connected", sourceID);
    } catch (const std::exception& error) {
        recordDiscontinuity(sourceID + ": cannot register microphone: " + describe(error));
        return;
    }

    const Uuid epoch = Uuid::random();
    // The epoch is stored before the session is made because both handlers carry it. It tells this
    // registration's samples from those of an earlier one on the same source.
    microphoneEpochs_.insert_or_assign(sourceID, epoch);
    sourceStarted_[sourceID] = backends_.uptime();
    std::shared_ptr<MicrophoneCaptureSession> session;
    try {
        session = backends_.makeMicrophone(uniqueID, name, microphoneSampleHandler(sourceID, epoch),
                                           microphoneFailureHandler(sourceID, epoch));
    } catch (const std::exception& error) {
        // The writer stays and carries the fault. The device is not entered in microphones_, so
        // registering it again remains possible.
        if (auto writer = writers_.find(sourceID); writer != writers_.end()) {
            writer->second->reportFault(describe(error));
        }
        return;
    }
    auto handle = std::make_shared<MicrophoneCaptureHandle>(std::move(session));
    microphones_[uniqueID] = handle;
    handle->start();
}

void CaptureEngine::microphoneDisconnected(const std::string& uniqueID) {
    const auto found = microphones_.find(uniqueID);
    if (found == microphones_.end()) {
        return;
    }
    auto handle = found->second;
    // Removed at once rather than when the session has stopped, so a device that reconnects in the
    // meantime can be registered again.
    microphones_.erase(found);
    const std::string sourceID = singleSourceMode() ? *request_.microphoneSourceID : "mic/" + uniqueID;
    // The segment is finished in the callback, not here, so that samples captured before the
    // disconnect but delivered late still land in it.
    closeMicrophone(std::move(handle), sourceID, backends_.uptime(), [sourceID](CaptureEngine& engine) {
        if (auto writer = engine.writers_.find(sourceID); writer != engine.writers_.end()) {
            writer->second->finishSegment();
            writer->second->reportFault(disconnectedFault);
        }
    });
}

// Creates the manifest entry and the writer without a session, for a selected device that is not
// connected. If the manifest cannot be saved no writer is made, which is why the caller looks the
// writer up again.
void CaptureEngine::ensureMicrophoneSource(const std::string& id, const std::string& name) {
    auto& sources = meeting_->sources;
    if (std::none_of(sources.begin(), sources.end(), [&](const Source& source) { return source.id == id; })) {
        sources.push_back(Source{id, name, "microphone"});
    }
    meeting_->primaryMic = id;
    try {
        saveManifest();
    } catch (const std::exception& error) {
        recordDiscontinuity("Cannot register microphone: " + describe(error));
        return;
    }
    if (writers_.count(id) == 0) {
        const auto source =
            std::find_if(sources.begin(), sources.end(), [&](const Source& candidate) { return candidate.id == id; });
        writers_[id] = makeWriter(*source);
    }
}

void CaptureEngine::switchMicrophone(std::optional<std::string> deviceID, const std::vector<MicrophoneDevice>& devices) {
    if (stopping_ || !singleSourceMode()) {
        return;
    }
    const std::string sourceID = *request_.microphoneSourceID;
    // Choosing the current device again closes nothing, but the list is still applied below and
    // can register the device if it has no session.
    if (deviceID != selectedMicrophoneID_) {
        // The old device's samples from before this moment still belong to
        // the source; the writer moves on to the next device once the old
        // one has delivered them.
        const auto beginEpoch = [sourceID](CaptureEngine& engine) {
            if (auto writer = engine.writers_.find(sourceID); writer != engine.writers_.end()) {
                writer->second->beginMicrophoneEpoch();
            }
        };
        // No handle is there to run beginEpoch when it closes, so it runs directly. An epoch can
        // still be stored, for instance when creating the session failed, and is dropped with it.
        if (microphones_.empty()) {
            microphoneEpochs_.erase(sourceID);
            beginEpoch(*this);
        }
        // One cut-off serves the whole switch. If it falls at 50.0, a sample captured at 49.9 and
        // delivered at 50.2 still belongs to the source, while one captured at 50.1 does not.
        const double switchedAt = backends_.uptime();
        for (auto& [id, handle] : microphones_) {
            closeMicrophone(handle, sourceID, switchedAt, beginEpoch);
        }
        microphones_.clear();
        // Dropping the mark here keeps the next health tick from journalling a return that is only
        // the effect of the switch.
        staleSources_.erase(sourceID);
        sourceStarted_[sourceID] = backends_.uptime();
        // Must change before the list is applied, because only the device matching the selection
        // is registered. Without a device, nothing is wanted or expected and the source stays off.
        selectedMicrophoneID_ = deviceID;
        try {
            event("microphone_selected", deviceID.value_or("off"));
        } catch (const std::exception& error) {
            recordDiscontinuity("Cannot save microphone change: " + describe(error));
        }
    }
    applyMicrophoneDevices(devices);
}

void CaptureEngine::closeMicrophone(std::shared_ptr<MicrophoneCaptureHandle> handle, const std::string& sourceID,
                                    double cutoff, std::function<void(CaptureEngine&)> closed) {
    std::optional<Uuid> epoch;
    // Moving the epoch from the current to the closing map keeps late samples recognisable and
    // frees the source for its next registration. Without a current epoch there is nothing to
    // move, but the session is still stopped and `closed` still runs.
    if (const auto current = microphoneEpochs_.find(sourceID); current != microphoneEpochs_.end()) {
        epoch = current->second;
        microphoneEpochs_.erase(current);
        closingMicrophones_[*epoch] = ClosingMicrophone{sourceID, cutoff};
    }
    group_->enter();
    // The session stops on its handle's thread, which must not hold the
    // engine: its last reference would end the handle from its own thread.
    std::weak_ptr<CaptureEngine> weak = weak_from_this();
    // The queue and the group are captured on their own, because this callback may run after the
    // engine is gone.
    handle->stop([weak, queue = queue_, group = group_, epoch, sourceID, closed = std::move(closed)] {
        queue->submit([weak, group, epoch, sourceID, closed] {
            if (auto self = weak.lock()) {
                // `closed` comes before microphoneClosed(): it ends the old segment or begins the
                // writer's next epoch, and only then may held samples of the next registration
                // reach the writer.
                if (closed) {
                    closed(*self);
                }
                self->microphoneClosed(epoch, sourceID);
            }
            // Outside the check for the engine, so that each enter() is matched even when the
            // engine no longer exists.
            group->leave();
        });
    });
    // Kept until its session has stopped, so that no thread waits for it here.
    retiredMicrophones_.push_back(std::move(handle));
}

void CaptureEngine::microphoneClosed(const std::optional<Uuid>& epoch, const std::string& sourceID) {
    if (epoch) {
        closingMicrophones_.erase(*epoch);
    }
    // After two quick switches, two registrations of one source can be closing at once; the held
    // samples wait for the last of them.
    if (isClosingMicrophone(sourceID)) {
        return;
    }
    // The list is taken out of the map before it is written, so nothing can be added to it during
    // the loop. Each sample is passed on with the epoch it arrived under.
    auto held = heldMicrophoneSamples_.extract(sourceID);
    if (!held.empty()) {
        for (auto& [heldEpoch, sample] : held.mapped()) {
            writeMicrophoneSample(std::move(sample), sourceID, heldEpoch);
        }
    }
    if (stopping_) {
        // The stop left this source's last segment open for what came in
        // until now.
        if (auto writer = writers_.find(sourceID); writer != writers_.end()) {
            writer->second->finishSegment();
        }
    }
}

bool CaptureEngine::isClosingMicrophone(const std::string& sourceID) const {
    // The map is keyed by epoch, so a source has to be searched for by value and may appear more
    // than once.
    return std::any_of(closingMicrophones_.begin(), closingMicrophones_.end(),
                       [&](const auto& entry) { return entry.second.sourceID == sourceID; });
}

} // namespace mirvak
